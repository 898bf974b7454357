#!/usr/bin/env bash
# Installs the Debian packages Quorvane builds and runs with. Safe to run again: apt-get skips
# what is already there. Works as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  # The sanitizer build of scripts/test.sh: Clang, its sanitizer and libFuzzer runtimes and
  # llvm-symbolizer (the last two are only recommended by clang-14, and recommendations are
  # skipped below).
  clang-14 libclang-rt-14-dev llvm-14
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl1 libgles2 mesa-utils
  libbullet-dev libopenal-dev libsqlite3-dev libglm-dev libfmt-dev nlohmann-json3-dev
  libstb-dev libfontconfig-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  # Packaging and its checks: dpkg-shlibdeps (dpkg-dev), the desktop entry and AppStream
  # validators, and the GLSL ES compiler every shader is checked with.
  dpkg-dev desktop-file-utils appstream glslang-tools
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
