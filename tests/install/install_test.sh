#!/bin/sh
# Installs a build into scratch folders, under a prefix and under DESTDIR, and checks what lands
# there (installed_tree.sh).
#
#   install_test.sh BUILD_DIR WITH_WINDOW(0|1) WITH_VIDEO(0|1)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$1
with_window=$2
with_video=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "install: $*"; failed=1; }
. "$here/installed_tree.sh"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix" "$with_window" bin "$with_video"
DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$scratch/destdir/usr/local" "$with_window" bin "$with_video"
[ -z "$(ls -A "$scratch/destdir" | grep -vx usr)" ] || fail "DESTDIR holds more than usr/"

[ "$failed" = 0 ] && echo "install: every file in place"
exit "$failed"
