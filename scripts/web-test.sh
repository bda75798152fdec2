#!/usr/bin/env bash
# The browser build's tests: builds it, compares its command line under node with the desktop
# build's (build/release/kickrun must be built) and drives the page in Debian's chromium as a
# phone, through puppeteer-core from npm (installed into build/web-test).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/web.sh --build
tests/platform/web/compare_test.sh build/release/kickrun build/web/kickrun_node.js
mkdir -p build/web-test
if ! cmp -s tests/platform/web/package-lock.json build/web-test/package-lock.json ||
   [ ! -d build/web-test/node_modules/puppeteer-core ]; then
  cp tests/platform/web/package.json tests/platform/web/package-lock.json build/web-test/
  (cd build/web-test && npm ci --no-audit --no-fund --loglevel=error)
fi
NODE_PATH=build/web-test/node_modules node tests/platform/web/page_test.js build/web
