#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Tidewick need.
# Idempotent: runs apt-get only for packages that are missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config make
  qt6-base-dev qt6-svg-dev qt6-pdf-dev qt6-multimedia-dev qt6-image-formats-plugins
  qcoro-qt6-dev nlohmann-json3-dev libsqlite3-dev libzip-dev zlib1g-dev libpugixml-dev
  libzxing-dev qtkeychain-qt6-dev libgl-dev libssl-dev libfontconfig-dev
  libicu-dev libxcb1-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format
  gstreamer1.0-plugins-good
  fonts-dejavu-core
  xvfb xauth openbox libx11-dev libxtst-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "install-deps: installing ${missing[*]}"
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
