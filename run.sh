#!/usr/bin/env bash
# Builds what it runs (the library, qxplay, the demo module and, where there is a display, the
# player with its default design; not the tests or benchmarks), then plays the built-in demo
# module: where there is a display ($DISPLAY or $WAYLAND_DISPLAY) in the skinned player, zelko;
# otherwise it prints the module's information, renders it to build/demo.wav, and plays it on the
# sound card when there is one. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
display=${DISPLAY:-}${WAYLAND_DISPLAY:-}
targets=(qxplay demo_module)
[ -n "$display" ] && targets+=(zelko zelko_default_design)
cmake --build build -j"$(nproc)" --target "${targets[@]}"

demo=build/share/qx/demo.mod
if [ -n "$display" ]; then
  echo "Starting zelko on $demo (Alt+X or the close button ends it)"
  exec build/bin/zelko "$demo"
fi
build/bin/qxplay info "$demo"
build/bin/qxplay render "$demo" -o build/demo.wav
echo "Rendered build/demo.wav"
if [ -t 0 ] && [ "${QX_AUDIO:-alsa}" != null ]; then
  build/bin/qxplay play "$demo" || echo "(no sound device: listen to build/demo.wav instead)"
fi
