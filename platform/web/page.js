// The page around the game: checks for WebGL 2, shows the download, starts the module with
// the arguments the address asks for, and keeps the browser's own touch gestures away.
(function () {
  'use strict';
  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var fill = document.getElementById('fill');
  var label = document.getElementById('label');

  function showMessage(text) {
    loading.style.display = 'none';
    var m = document.getElementById('message');
    m.textContent = text;
    m.style.display = 'block';
  }

  if (!document.createElement('canvas').getContext('webgl2')) {
    showMessage('Kickrun needs WebGL 2, which this browser does not offer. ' +
                'Please try an up-to-date Chrome, Firefox or Safari.');
    return;
  }

  // No page scroll, pinch zoom, long-press menu or double-tap zoom over the game.
  function stop(e) { e.preventDefault(); }
  ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (t) {
    canvas.addEventListener(t, stop, { passive: false });
  });
  ['contextmenu', 'gesturestart', 'selectstart', 'dblclick'].forEach(function (t) {
    document.addEventListener(t, stop, { passive: false });
  });

  // ?autoplay=1&level=N&levels=K&seed=S: the built-in player on this page's saved data.
  var query = new URLSearchParams(location.search);
  function whole(name, fallback) {
    var v = query.get(name);
    return v !== null && /^[0-9]{1,9}$/.test(v) ? v : fallback;
  }
  var args = ['--data-dir', '/data'];
  if (query.get('autoplay') === '1') {
    args.push('--headless', 'play', '--autoplay', '--level', whole('level', '1'),
              '--levels', whole('levels', '1'), '--seed', whole('seed', '1'));
  }

  var firstFrame = null;
  window.kickrunFirstFrameMs = null;
  var Module = {
    canvas: canvas,
    arguments: args,
    print: function (line) { console.log(line); },
    printErr: function (line) { console.warn(line); },
    onFrame: function () {
      if (firstFrame !== null) return;
      firstFrame = performance.now();
      window.kickrunFirstFrameMs = firstFrame;
      loading.style.display = 'none';
    },
    onAbort: function (what) { showMessage('Kickrun stopped: ' + what); },
    // The module's download, with its progress on the bar.
    instantiateWasm: function (imports, done) {
      fetch('kickrun.wasm').then(function (response) {
        if (!response.ok) throw new Error('kickrun.wasm: HTTP ' + response.status);
        var total = Number(response.headers.get('Content-Length')) || 0;
        if (!response.body || !total) return response.arrayBuffer();
        var reader = response.body.getReader(), parts = [], got = 0;
        return (function pump() {
          return reader.read().then(function (r) {
            if (r.done) {
              var all = new Uint8Array(got), at = 0;
              parts.forEach(function (p) { all.set(p, at); at += p.length; });
              return all.buffer;
            }
            parts.push(r.value);
            got += r.value.length;
            fill.style.width = Math.min(100, 100 * got / total) + '%';
            return pump();
          });
        })();
      }).then(function (bytes) {
        label.textContent = 'Starting…';
        return WebAssembly.instantiate(bytes, imports);
      }).then(function (r) {
        done(r.instance, r.module);
      }).catch(function (e) {
        showMessage('Kickrun could not load: ' + e);
      });
      return {};
    }
  };
  window.Module = Module;

  // Read-only test hook: what the game shows and stores now.
  window.kickrunStatus = function () {
    if (!Module._kickrun_status) return { scene: '', level: 0, coins: 0, fps: 0, loading: true };
    return JSON.parse(Module.UTF8ToString(Module._kickrun_status()));
  };

  // A hidden tab gets no animation frames, so the game stands still; its sound stops too.
  function audioContext() { return Module.SDL2 && Module.SDL2.audioContext; }
  document.addEventListener('visibilitychange', function () {
    var ctx = audioContext();
    if (!ctx) return;
    if (document.hidden) ctx.suspend(); else ctx.resume();
    if (document.hidden && Module.kickrunFlush) Module.kickrunFlush();
  });
  // Browsers start sound only after a touch or a click.
  ['touchend', 'mouseup', 'keydown'].forEach(function (t) {
    document.addEventListener(t, function () {
      var ctx = audioContext();
      if (ctx && ctx.state === 'suspended' && !document.hidden) ctx.resume();
    }, true);
  });
  window.addEventListener('pagehide', function () { if (Module.kickrunFlush) Module.kickrunFlush(); });

  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js').catch(function (e) {
      console.warn('kickrun: no offline copy: ' + e);
    });
  }

  var script = document.createElement('script');
  script.src = 'kickrun.js';
  script.onerror = function () { showMessage('Kickrun could not load kickrun.js.'); };
  document.body.appendChild(script);
})();
