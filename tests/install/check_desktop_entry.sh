#!/usr/bin/env bash
# Installs the build into a scratch folder and checks that the desktop entry registers the
# deep-link scheme and hands the link over as the program's one argument.
set -euo pipefail
build_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
DESTDIR="$scratch" cmake --install "$build_dir" --prefix /usr/local >/dev/null
entry="$scratch/usr/local/share/applications/tessivar.desktop"
test -x "$scratch/usr/local/bin/tessivar"
grep -qx 'MimeType=x-scheme-handler/tessivar;' "$entry"
grep -qx 'Exec=/usr/local/bin/tessivar %u' "$entry"
test -f "$scratch/usr/local/share/icons/hicolor/32x32/apps/tessivar.png"
echo "desktop entry ok"
