#!/bin/sh
# Installs a build into scratch folders, under a prefix and under DESTDIR, and checks what lands
# there: both programs, the launcher entry, the icons and the man pages, each in working order.
#
#   install_test.sh BUILD_DIR WITH_WINDOW(0|1)
set -eu
build=$1
with_window=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "install: $*"; failed=1; }

# The width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

check_tree() {
  root=$1
  [ -x "$root/bin/intercept-shield-sim" ] || fail "no bin/intercept-shield-sim in $root"
  "$root/bin/intercept-shield-sim" --help >/dev/null || fail "the installed runner does not start"
  [ -f "$root/share/man/man6/intercept-shield-sim.6" ] || fail "no man6/intercept-shield-sim.6"
  for size in 256 64; do
    icon=$root/share/icons/hicolor/${size}x${size}/apps/intercept-shield.png
    if [ ! -f "$icon" ]; then
      fail "no ${size}x${size} icon"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
      fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
  done
  if [ "$with_window" = 1 ]; then
    [ -x "$root/bin/intercept-shield" ] || fail "no bin/intercept-shield in $root"
    "$root/bin/intercept-shield" --version >/dev/null || fail "the installed game does not start"
    [ -f "$root/share/man/man6/intercept-shield.6" ] || fail "no man6/intercept-shield.6"
    desktop=$root/share/applications/intercept-shield.desktop
    if [ ! -f "$desktop" ]; then
      fail "no share/applications/intercept-shield.desktop"
    else
      grep -qx 'Name=Continental Intercept Shield' "$desktop" || fail "the launcher's Name"
      grep -qx 'Exec=intercept-shield' "$desktop" || fail "the launcher's Exec"
      grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the launcher's Categories"
      if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the launcher"
      else
        echo "install: desktop-file-validate not installed, launcher checked by hand only"
      fi
    fi
  fi
  if command -v groff >/dev/null; then
    for page in "$root"/share/man/man6/*.6; do
      warnings=$(groff -man -ww -z "$page" 2>&1) || true
      [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    done
  fi
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
check_tree "$scratch/prefix"
DESTDIR="$scratch/destdir" cmake --install "$build" --prefix /usr/local >/dev/null
check_tree "$scratch/destdir/usr/local"
[ -z "$(ls -A "$scratch/destdir" | grep -vx usr)" ] || fail "DESTDIR holds more than usr/"

[ "$failed" = 0 ] && echo "install: every file in place"
exit "$failed"
