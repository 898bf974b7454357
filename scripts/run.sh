#!/usr/bin/env bash
# Installs what is missing, builds and runs the game: in a window where there is a display,
# otherwise the headless demo, which plays a level and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Tests and benchmarks keep whatever build/ was configured with (scripts/test.sh turns them on):
# only the game is built here, so they cost nothing, and the two scripts never undo each other.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target quorvane
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/quorvane "$@"
else
  echo "No display found: running the headless demo."
  exec ./build/quorvane --headless --demo "$@"
fi
