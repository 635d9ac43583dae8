#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Uses sudo unless running as root.
set -euo pipefail

packages=(cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev libasound2-dev
          libsqlite3-dev libsndfile1-dev clang clang-format libclang-rt-dev qt6-base-dev xvfb xauth
          sox dbus-daemon dbus-bin desktop-file-utils appstream shared-mime-info xdg-utils
          xdg-user-dirs)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
