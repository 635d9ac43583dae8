#!/usr/bin/env bash
# Builds the library, the tools and the player, then plays the built-in demo module: where there is
# a display ($DISPLAY or $WAYLAND_DISPLAY) in the skinned player, zelko; otherwise it prints the
# module's information, renders it to build/demo.wav, and plays it on the sound card when there is
# one. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

demo=build/share/qx/demo.mod
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting zelko on $demo (Alt+X or the close button ends it)"
  exec build/bin/zelko "$demo"
fi
build/bin/qxplay info "$demo"
build/bin/qxplay render "$demo" -o build/demo.wav
echo "Rendered build/demo.wav"
if [ -t 0 ] && [ "${QX_AUDIO:-alsa}" != null ]; then
  build/bin/qxplay play "$demo" || echo "(no sound device: listen to build/demo.wav instead)"
fi
