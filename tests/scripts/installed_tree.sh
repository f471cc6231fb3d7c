#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program offscreen: it
# must find its resources there (and say so when they are gone), and the desktop entry and
# icon must lie at the freedesktop places.
# Usage: installed_tree.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null

for f in bin/tavrel share/tavrel/resources/icons/exit.svg share/tavrel/resources/icons/icone-Tavrel.png \
         share/tavrel/resources/help/tavrel_help.html share/tavrel/resources/about/ack.jpg \
         share/applications/tavrel.desktop share/icons/hicolor/256x256/apps/tavrel.png \
         share/icons/hicolor/scalable/apps/tavrel.svg; do
  [[ -f "$prefix/$f" ]] || { echo "not installed: $f"; exit 1; }
done
grep -qx 'Exec=tavrel' "$prefix/share/applications/tavrel.desktop"
grep -qx 'Icon=tavrel' "$prefix/share/applications/tavrel.desktop"

# Runs the installed program for a moment; prints its standard error. Still running when
# stopped (status 124) means it started.
start() {
  local status=0
  HOME="$prefix" QT_QPA_PLATFORM=offscreen timeout 3 "$prefix/bin/tavrel" 2> "$prefix/stderr" > /dev/null || status=$?
  [[ $status -eq 124 ]] || { echo "the installed program ended with status $status"; cat "$prefix/stderr"; exit 1; }
}

start
if grep -q "resources folder not found" "$prefix/stderr"; then
  echo "the installed program did not find its resources:"; cat "$prefix/stderr"; exit 1
fi
mv "$prefix/share/tavrel/resources" "$prefix/share/tavrel/moved"
start
grep -q "resources folder not found" "$prefix/stderr" || { echo "a missing resources folder went unnoticed"; exit 1; }
echo "installed tree starts and finds its resources"
