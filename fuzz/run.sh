#!/usr/bin/env bash
# Fuzzes module loading and sound-effect loading for SECONDS each (default 60).
#   fuzz/run.sh [SECONDS]
# Builds the targets with clang into build-fuzz, seeds each from ../shared/corpus/good and from the
# fixtures the test writers produce, and keeps what it finds in fuzz/findings-<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
jobs=$(nproc)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_BUILD_FUZZ=ON \
  -DQX_SANITIZE=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target qx_fuzz_load qx_fuzz_fxload

seeds=build-fuzz/seeds
mkdir -p "$seeds/load" "$seeds/fxload"
if [ -d ../shared/corpus/good ]; then
  find ../shared/corpus/good -type f -size -1M -exec cp -n {} "$seeds/load/" \;
fi
[ -d tests/fixtures/fuzz ] && cp -n tests/fixtures/fuzz/* "$seeds/load/" 2>/dev/null || true
[ -d tests/fixtures/wav ] && cp -n tests/fixtures/wav/* "$seeds/fxload/" 2>/dev/null || true
# A few well-formed effects to start from.
printf 'RIFF\x2c\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x44\xac\x00\x00\x88\x58\x01\x00\x02\x00\x10\x00data\x08\x00\x00\x00\x00\x10\x00\x20\x00\x30\x00\x40' \
  > "$seeds/fxload/mono16.wav"
printf 'RIFF\x28\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x22\x56\x00\x00\x01\x00\x08\x00data\x04\x00\x00\x00\x80\x90\xa0\xb0' \
  > "$seeds/fxload/mono8.wav"

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for target in load fxload; do
  work=build-fuzz/corpus-$target
  findings=fuzz/findings-$target
  mkdir -p "$work" "$findings"
  echo "== fuzzing $target for ${seconds}s"
  build-fuzz/bin/qx_fuzz_$target "$work" "$seeds/$target" -max_total_time="$seconds" \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 -max_len=1048576 \
    -artifact_prefix="$findings/" -print_final_stats=1 2>&1 | tail -n 25 || status=1
done
exit $status
