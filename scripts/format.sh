#!/usr/bin/env bash
# Formats the C++ sources by the repository's .clang-format.
#   scripts/format.sh                    reformats every tracked C++ file in place
#   scripts/format.sh --check [FILE...]  changes nothing; lists the files that differ from the format
#                                        (all tracked C++ files when none are named) and exits 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi

if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (Debian package clang-format)" >&2
  exit 2
fi

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.cc' '*.h')
  else
    mapfile -t files < <(find library program platform tools tests bench fuzz \
      -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.h' \) | sort)
  fi
fi

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r clang-format -i
  exit 0
fi

# One clang-format run for all files; each finding names its file as FILE:LINE:COL: error: ...
report=$(printf '%s\0' "${files[@]}" | xargs -0 -r clang-format --dry-run -Werror 2>&1 >/dev/null) || true
mapfile -t bad < <(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$report" ] && [ ${#bad[@]} -eq 0 ]; then
  printf '%s\n' "$report" >&2  # clang-format failed for another reason
  exit 2
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "These files differ from .clang-format (scripts/format.sh reformats them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: ${#files[@]} files match .clang-format"
