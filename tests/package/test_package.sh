#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
# SPDX-License-Identifier: MIT
# The Debian package as a user meets it: built, its contents and dependencies checked, lintian
# run on it, installed with dpkg, the installed program started from / in a real X session
# (the key asked for on first use, a forecast with its pictures from the stand-in service),
# purged, and nothing of it left. Installs into the system: run as root (or with sudo).
set -euo pipefail
cd "$(dirname "$0")/../.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
unpacked=$(mktemp -d)
passed=""
# Every way out but the last line's is a failure, and says so in the closing line.
finish() {
  rm -rf "$unpacked"
  [ -n "$passed" ] || echo "package: 0 passed, 1 failed"
}
trap finish EXIT
fail() { echo "package: $*" >&2; exit 1; }

deb=$(scripts/package | tail -n 1) || fail "scripts/package could not build the package"
echo "== $deb"
[[ "$deb" =~ build-package/velmora2_[0-9.]+_amd64\.deb$ ]] || fail "unexpected package name $deb"

# What it holds: exactly the expected files, and a picture for every one the build drew.
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort)
pictures=$(grep -c '^/usr/share/velmora2/WeatherIconsBMP/[0-9]\{3\}[dn]\(@2x\)\?\.bmp$' <<<"$contents" || true)
drawn=$(ls build-package/WeatherIconsBMP/*.bmp | wc -l)
[ "$pictures" -eq "$drawn" ] && [ "$drawn" -gt 0 ] || fail "$pictures condition pictures packed, $drawn drawn"
diff -u tests/package/contents.txt <(grep -v '^/usr/share/velmora2/WeatherIconsBMP/' <<<"$contents") \
  || fail "the package's files differ from tests/package/contents.txt"

depends=$(dpkg-deb --field "$deb" Depends)
for needed in "libcurl4t64 (>= 7.87) | libcurl4 (>= 7.87)" ca-certificates libqt6widgets6 libpugixml1v5 libc6; do
  grep -qF "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ "$(dpkg-deb --field "$deb" Recommends)" = "fonts-wine, qt6-wayland" ] \
  || fail "Recommends is not fonts-wine, qt6-wayland"

echo "== hardening"
dpkg-deb --extract "$deb" "$unpacked"
fortified=$(readelf --wide --dyn-syms "$unpacked/usr/bin/velmora2" | grep -c '__[a-z_]*_chk@' || true)
echo "fortified imports: $fortified"
[ "$fortified" -gt 0 ] || fail "the program imports no fortified function: built without _FORTIFY_SOURCE"

echo "== lintian"
report=$(lintian --fail-on error,warning --display-info "$deb") || fail "lintian reports errors or warnings: $report"
echo "$report"
! grep -q 'hardening-' <<<"$report" || fail "lintian finds the hardening incomplete"

echo "== install, run from /, purge"
$sudo dpkg --purge velmora2 >/dev/null 2>&1 || true
$sudo dpkg --install "$deb"
installed=$(dpkg-query --listfiles velmora2 | while read -r path; do [ ! -f "$path" ] || echo "$path"; done)
[ -x /usr/bin/velmora2 ] && [ -n "$installed" ] || fail "nothing installed"
env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/velmora2 --help | grep -q '^  --print <place>' \
  || fail "the installed program's command line does not answer without a display"
status=0
runtime=$(mktemp -d)  # a runtime folder of its own, where the session's accessibility bus is found
XDG_RUNTIME_DIR=$runtime dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 \
  tests/desktop/desktop_session.py build --installed /usr/bin/velmora2 || status=$?
rm -rf "$runtime"
$sudo dpkg --purge velmora2
[ "$status" -eq 0 ] || fail "the installed program did not show a forecast"
left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done <<<"$installed")
[ -z "$left" ] || fail "left after purge: $left"
passed=yes
echo "package: 1 passed, 0 failed"
