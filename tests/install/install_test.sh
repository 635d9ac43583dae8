#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses it from there as a user would: the programs
# find their data under the prefix, a host builds against the library through pkg-config, and the
# desktop files pass their validators.
#   install_test.sh BUILD_DIR HOST_SOURCE
set -euo pipefail
build=$(realpath "$1")
host_source=$(realpath "$2")
work=$(mktemp -d "${TMPDIR:-/tmp}/qx-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install"
for f in bin/qxplay bin/qxdc bin/qxreg bin/zelko-design-render lib/libqx.so include/qx.h \
         lib/pkgconfig/qx.pc share/zelko/designs/zelko.des share/zelko/demo.mod \
         share/applications/net.korvid.Zelko.desktop share/mime/packages/zelko.xml \
         share/metainfo/net.korvid.Zelko.metainfo.xml share/icons/hicolor/48x48/apps/zelko.png \
         share/man/man1/qxplay.1 share/man/man1/zelko.1; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done

# Away from the build tree: no settings, no user data, no build folders on the way.
export ZELKO_CONFIG_DIR=$work/config XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config
export XDG_RUNTIME_DIR=$work/run QX_AUDIO=null
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
cd "$work"

"$prefix/bin/qxplay" info "$prefix/share/zelko/demo.mod" | grep "title:       qx demo" >/dev/null ||
  fail "qxplay info of the installed demo"
"$prefix/bin/qxplay" render "$prefix/share/zelko/demo.mod" -o demo.flac --seconds 1 ||
  fail "qxplay render to FLAC"
"$prefix/bin/qxdc" list "$prefix/share/zelko/designs/zelko.des" | grep "Schemes:Classic" >/dev/null ||
  fail "qxdc list of the installed design"
cp -r "$prefix/share/zelko/design-sources/zelko" source
rm -f source/zelko.des
"$prefix/bin/qxdc" source/zelko.qxd >/dev/null && [ -s source/zelko.des ] ||
  fail "qxdc compiling the installed design source"
"$prefix/bin/zelko-design-render" "$prefix/share/zelko/designs/zelko.des" 0 classic.png &&
  [ -s classic.png ] || fail "zelko-design-render"

if [ -x "$prefix/bin/zelko" ]; then
  # The player starts on the installed design and plays until SIGTERM, which saves and ends it.
  QT_QPA_PLATFORM=offscreen QX_AUDIO="wav:$work/zelko.wav" \
    "$prefix/bin/zelko" "$prefix/share/zelko/demo.mod" >zelko.log 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ "$(stat -c %s zelko.wav 2>/dev/null || echo 0)" -gt 100000 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ "$(stat -c %s zelko.wav 2>/dev/null || echo 0)" -gt 100000 ] ||
    { kill "$pid" 2>/dev/null; cat zelko.log >&2; fail "zelko did not play the demo"; }
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat zelko.log >&2; fail "zelko ended with $status"; }
  "$prefix/bin/qxreg" dump 'HKCU\Software\Korvid\ZelkoPlayer\1' >settings.reg ||
    fail "qxreg dump"
  grep -q "\"Design path\"" settings.reg || fail "no design path stored"
  grep -F -q "$prefix/share/zelko/designs/zelko.des" settings.reg ||
    { cat settings.reg >&2; fail "the stored design is not the installed one"; }
fi

# A host built against the installed library through pkg-config.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
c++ -o host "$host_source" $(pkg-config --cflags --libs qx) || fail "building a host with pkg-config"
LD_LIBRARY_PATH=$(pkg-config --variable=libdir qx) ./host "$prefix/share/zelko/demo.mod" |
  grep "qx demo, Standard module, 4 channels" >/dev/null || fail "the host's output"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/net.korvid.Zelko.desktop" ||
    fail "desktop-file-validate"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/net.korvid.Zelko.metainfo.xml" ||
    fail "appstreamcli validate"
fi
if command -v xmllint >/dev/null; then
  xmllint --noout "$prefix/share/mime/packages/zelko.xml" || fail "the MIME package"
fi
if command -v update-mime-database >/dev/null; then
  XDG_DATA_DIRS=$prefix/share update-mime-database "$prefix/share/mime" ||
    fail "update-mime-database"
  [ -s "$prefix/share/mime/audio/x-far.xml" ] || fail "the MIME package's types"
fi
echo "installed and used from $prefix"
