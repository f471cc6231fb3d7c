#!/usr/bin/env bash
# Lays the build out as a user gets it and starts the installed program offscreen: it must find
# its resources there (and say so when they are gone), the reader beside it, and the desktop
# entry, the icons, the AppStream metadata and the man page must lie at the freedesktop places.
# Usage: installed_tree.sh BUILD_DIR             (cmake --install into a temporary prefix)
#        installed_tree.sh --deb BUILD_DIR       (the Debian package of cpack, unpacked with dpkg-deb -x)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
deb=0
if [[ "$1" == --deb ]]; then deb=1; shift; fi
build="$1"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if (( deb )); then
  cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" > "$scratch/cpack.log" 2>&1 \
    || { cat "$scratch/cpack.log"; exit 1; }
  package=("$scratch"/package/tavrel_*.deb)
  [[ -f "${package[0]}" ]] || { echo "cpack wrote no tavrel_*.deb"; cat "$scratch/cpack.log"; exit 1; }
  # The package depends on the Debian packages of the libraries the programs link, and on what
  # Qt loads at run time.
  depends="$(dpkg-deb -f "${package[0]}" Depends)"
  for dep in libqt6widgets6 libqt6svg6 libhdf5 libmatio libsnappy qml6-module-qtquick-controls; do
    [[ "$depends" == *"$dep"* ]] || { echo "the package does not depend on $dep: $depends"; exit 1; }
  done
  dpkg-deb -x "${package[0]}" "$scratch/root"
  prefix="$scratch/root/usr"
else
  prefix="$scratch/prefix"
  cmake --install "$build" --prefix "$prefix" > /dev/null
fi

for f in bin/tavrel bin/tavrel-reader bin/kaldex \
         share/tavrel/resources/icons/exit.svg share/tavrel/resources/icons/icone-Tavrel.png \
         share/tavrel/resources/help/tavrel_help.html share/tavrel/resources/about/ack.jpg \
         share/applications/tavrel.desktop share/metainfo/org.tavrel.Tavrel.metainfo.xml \
         share/icons/hicolor/scalable/apps/tavrel.svg share/man/man1/kaldex.1; do
  [[ -f "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/tavrel.png"
  [[ -f "$icon" ]] || { echo "not installed: the ${size} px icon"; exit 1; }
  # A PNG's width and height are the big-endian words at bytes 16 and 20.
  [[ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ')" == " $size $size" ]] \
    || { echo "the ${size} px icon has another size"; exit 1; }
done
grep -qx 'Exec=tavrel' "$prefix/share/applications/tavrel.desktop"
grep -qx 'Icon=tavrel' "$prefix/share/applications/tavrel.desktop"
if command -v appstreamcli > /dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.tavrel.Tavrel.metainfo.xml" > "$scratch/appstream.log" \
    || { cat "$scratch/appstream.log"; exit 1; }
fi

# Runs the installed program for a moment; prints its standard error. Still running when
# stopped (status 124) means it started.
start() {
  local status=0
  HOME="$scratch" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/tavrel" 2> "$scratch/stderr" > /dev/null || status=$?
  [[ $status -eq 124 ]] || { echo "the installed program ended with status $status"; cat "$scratch/stderr"; exit 1; }
}

start
if grep -q "resources folder not found" "$scratch/stderr"; then
  echo "the installed program did not find its resources:"; cat "$scratch/stderr"; exit 1
fi

# The installed reader is the one started: a stand-in beside the programs leaves a mark and
# hands over to it. The installed kaldex tool looks for it as the program does.
mv "$prefix/bin/tavrel-reader" "$prefix/bin/tavrel-reader.real"
printf '#!/bin/sh\ntouch "%s"\nexec "%s" "$@"\n' "$scratch/reader-started" "$prefix/bin/tavrel-reader.real" \
  > "$prefix/bin/tavrel-reader"
chmod +x "$prefix/bin/tavrel-reader"
"$prefix/bin/kaldex" channels "$here/../../examples/vibration.h5" > "$scratch/channels"
[[ -f "$scratch/reader-started" ]] || { echo "the installed reader beside the programs was not started"; exit 1; }
grep -q 'accelerometers/drive_end' "$scratch/channels" || { echo "the installed tool read nothing:"; cat "$scratch/channels"; exit 1; }

mv "$prefix/share/tavrel/resources" "$prefix/share/tavrel/moved"
start
grep -q "resources folder not found" "$scratch/stderr" || { echo "a missing resources folder went unnoticed"; exit 1; }
echo "installed tree starts and finds its resources and its reader"
