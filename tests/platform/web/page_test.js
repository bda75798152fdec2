// The browser build in Debian's chromium, emulating a phone with touch: consent by a tap,
// TAP TO PLAY, a drag that steers the hero, the autoplay hook winning level 1 with its
// result stored, and a start with the server gone (the service worker's copy).
// usage: NODE_PATH=<folder with puppeteer-core> node page_test.js BUILD_WEB_DIR
'use strict';
const assert = require('assert');
const { execFileSync } = require('child_process');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../../scripts/web-serve.js');

const dir = process.argv[2];
if (!dir) {
  console.error('usage: node page_test.js BUILD_WEB_DIR');
  process.exit(2);
}
const chromium = process.env.KICKRUN_CHROMIUM ||
                 execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const phone = {
  viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/126.0.0.0 Mobile Safari/537.36',
};

const errors = [];
const lines = [];
const everything = [];  // shown when the test fails
function step(what) { console.log('page test: ' + what); }

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.emulate(phone);
  page.on('console', (m) => {
    everything.push(`${m.type()}: ${m.text()}`);
    if (m.type() === 'error') errors.push(m.text());
    if (m.type() === 'log') lines.push(m.text());
  });
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  await page.goto(url);
  await page.waitForFunction(() => window.kickrunFirstFrameMs !== null || false,
                             { timeout: 60000, polling: 50 });
  return { page, firstFrameMs: Date.now() - started };
}

const status = (page) => page.evaluate(() => window.kickrunStatus());

async function until(page, what, test, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const s = await status(page);
    if (test(s)) return s;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; status ${JSON.stringify(s)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

async function tapButton(page, name) {
  const s = await until(page, `button ${name}`, (s) => s.buttons.some((b) => b.name === name));
  const b = s.buttons.find((b) => b.name === name);
  await page.touchscreen.tap(b.x + b.w / 2, b.y + b.h / 2);
  await until(page, `button ${name} to go`, (s) => !s.buttons.some((b) => b.name === name));
}

async function main() {
  let server;
  const port = await new Promise((resolve) => { server = serve(dir, 0, resolve); });
  const base = `http://127.0.0.1:${port}/`;
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-quic', ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    step('first visit: consent, TAP TO PLAY, a drag');
    const first = await openPage(browser, base);
    step(`first frame ${first.firstFrameMs} ms after navigation`);
    let page = first.page;
    await tapButton(page, 'AcceptGDPR');
    assert.strictEqual((await status(page)).consent, 1, 'consent stored');
    await tapButton(page, 'PlayButton');
    const before = await until(page, 'the hero', (s) => s.hero);
    // Held and dragged right and down until the hero has run and turned (a slow machine draws
    // few frames a second, so the drag lasts as long as it needs, up to a limit).
    await page.touchscreen.touchStart(195, 560);
    let during = before, moved = 0;
    const end = Date.now() + 30000;
    for (let i = 1; Date.now() < end; ++i) {
      await page.touchscreen.touchMove(195 + Math.min(4 * i, 120), 560 + Math.min(2 * i, 60));
      await new Promise((r) => setTimeout(r, 30));
      if (i % 10) continue;
      during = await status(page);
      moved = Math.hypot(during.hero.x - before.hero.x, during.hero.z - before.hero.z);
      if (moved > 1 && Math.abs(during.hero.yaw - before.hero.yaw) > 5) break;
    }
    await page.touchscreen.touchEnd();
    assert.ok(moved > 1, `the drag moves the hero (moved ${moved.toFixed(2)})`);
    assert.ok(Math.abs(during.hero.yaw - before.hero.yaw) > 5,
              `the drag turns the hero (yaw ${before.hero.yaw} to ${during.hero.yaw})`);
    await page.close();

    step('autoplay hook: level 1 won and stored');
    lines.length = 0;
    ({ page } = await openPage(browser, base + '?autoplay=1&level=1&levels=1&seed=1'));
    await page.waitForFunction(() => window.Module.kickrunSaved && window.Module.kickrunSaved(),
                               { timeout: 60000, polling: 50 });
    // The same lines as the headless command line: events, then the summary last.
    const played = lines.slice(lines.indexOf('level 1 start attempt 1 enemies 1'));
    assert.ok(played.length >= 3, lines.join('\n'));
    assert.ok(played.some((l) => /^level 1 result won after [0-9.]+s$/.test(l)), lines.join('\n'));
    assert.match(played[played.length - 1], /^autoplay: .*\b1 won\b/);
    await page.close();
    ({ page } = await openPage(browser, base));
    assert.strictEqual((await status(page)).level, 2, 'the reload shows stored level 2');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.close();

    step('offline: the server is gone');
    await new Promise((r) => { server.closeAllConnections(); server.close(r); });
    ({ page } = await openPage(browser, base));
    const offline = await until(page, 'the level scene', (s) => s.scene !== '');
    assert.strictEqual(offline.level, 2, 'offline start keeps the saved level');
    await page.close();

    assert.deepStrictEqual(errors, [], 'no console errors');
    step('passed');
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error('page test FAILED: ' + (e && e.stack || e));
  console.error('the page said:\n' + everything.slice(-40).join('\n'));
  process.exit(1);
});
