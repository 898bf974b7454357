#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests twice: a normal GCC build in build/, then
# a Clang build under AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/, which plays
# fewer levels through the binary and runs the fuzz targets (README, "Tests").
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)

# Tests and benchmarks are named here: scripts/run.sh configures the same build/ without them.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_BUILD_TESTS=ON \
  -DQV_BUILD_BENCH=ON
cmake --build build -j "$jobs"
(cd build && ctest --no-tests=error --output-on-failure -j "$jobs")

# A build folder keeps the compiler it was configured with, and switching it in place drops the
# other settings; one made with another compiler (GCC, as this script once used) starts afresh.
if [ -f build-asan/CMakeCache.txt ] &&
  ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++-14$' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
# QV_FUZZ adds the fuzz targets of tests/fuzz to this build, each run by ctest for 30 s from its
# seeds; a crash, a sanitizer report or a hang fails the run (README, "Tests").
# -O1 rather than -O0: the level runs cost a fraction as much and the traces still point at
# the right lines (the frame pointer stays, see QV_SANITIZE in CMakeLists.txt).
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DQV_SANITIZE=ON -DQV_FUZZ=ON -DQV_BUILD_TESTS=ON -DQV_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions="$PWD/../scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer \
  ctest --no-tests=error --output-on-failure -j "$jobs")
