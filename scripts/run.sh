#!/usr/bin/env bash
# Installs what is missing, builds and runs the game: in a window where there is a display,
# otherwise the headless demo, which plays a level and prints what happened.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build build -j "$(nproc)" --target quorvane
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/quorvane "$@"
else
  echo "No display found: running the headless demo."
  exec ./build/quorvane --headless --demo "$@"
fi
