#!/usr/bin/env bash
# format_check_test.sh SOURCE_DIR: scripts/format.sh --check fails, naming the file, on a file that
# breaks .clang-format, passes on the same code formatted, and reformats in place without --check.
set -u
src=$1
command -v clang-format >/dev/null || { echo "clang-format missing: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/.clang-format" "$work/"
printf 'int  Twice(int x){return 2*x;}\n' > "$work/bad.cpp"
printf 'int Twice(int x) {\n  return 2 * x;\n}\n' > "$work/good.cpp"
fail() { echo "FAIL: $*"; exit 1; }

out=$("$src/scripts/format.sh" --check "$work/bad.cpp" "$work/good.cpp" 2>&1)
[ $? -eq 1 ] || fail "a misformatted file passed the check: $out"
grep -q "bad.cpp" <<<"$out" || fail "the report does not name the file: $out"
grep -q "good.cpp" <<<"$out" && fail "the report names a formatted file: $out"

"$src/scripts/format.sh" --check "$work/good.cpp" >/dev/null 2>&1 || fail "a formatted file failed"

"$src/scripts/format.sh" "$work/bad.cpp" || fail "reformatting failed"
cmp -s "$work/bad.cpp" "$work/good.cpp" || fail "reformatting gave: $(cat "$work/bad.cpp")"
echo "ok"
