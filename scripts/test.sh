#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: once optimised
# with gcc, once under AddressSanitizer and UndefinedBehaviorSanitizer with clang. Both builds
# treat warnings as errors, so the code stays clean under both compilers.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
# KICKRUN_JOBS caps the build and test jobs on a machine shared with other work.
jobs=${KICKRUN_JOBS:-$(nproc)}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
for preset in release sanitize; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
# The browser build, against the desktop build just tested.
scripts/web-test.sh
