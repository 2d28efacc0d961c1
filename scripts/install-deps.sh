#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wine64
  xvfb xauth procps
  libswscale-dev libavutil-dev
  libpng-dev
  libtiff-dev libgif-dev libjpeg-turbo-progs pngcheck libtiff-tools netpbm
  cups-daemon cups-client libcups2-dev libcupsimage2-dev cups-ppdc
  cups-filters ghostscript poppler-utils libpoppler-cpp-dev libcairo2-dev libjpeg-dev
  libfreetype-dev fonts-dejavu-core
  libsane-dev sane-utils
  libtesseract-dev tesseract-ocr-eng libleptonica-dev unrtf
  libtiff-dev libgif-dev libjpeg-turbo-progs pngcheck libtiff-tools netpbm python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
