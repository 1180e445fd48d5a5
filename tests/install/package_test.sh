#!/usr/bin/env bash
# The build as a packager makes it, in one build tree: plain CMake with the test and benchmark
# libraries hidden, the game alone built and an install tried (it must refuse and leave the prefix
# empty), everything built and installed (installed_tree.sh), then the Debian package: lintian
# clean, unpacked into a scratch root (the games in /usr/games), its runner run from there.
#
#   package_test.sh BUILD_DIR [JOBS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
build=$1
jobs=${2:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "package: $*" >&2; failed=1; }
. "$here/installed_tree.sh"

echo "== $build: plain CMake, without the test libraries" >&2
configure_log=$(cmake -S "$source_dir" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON) || { echo "$configure_log" >&2; exit 1; }
grep -q 'Tests skipped: GoogleTest not found' <<<"$configure_log" || fail "no word on skipped tests"
grep -q 'Benchmarks skipped' <<<"$configure_log" || fail "no word on skipped benchmarks"

# The game alone, as ./play once built it: the install refuses before copying anything. (What
# an earlier run built is removed first, the programs and the icons, so that only the game is.)
rm -f "$build/intercept-shield" "$build/intercept-shield-sim" "$build/intercept-shield-video" \
  "$build"/desktop/icon*.png \
  "$build/desktop/icon.svg"
cmake --build "$build" -j "$jobs" --target intercept-shield >/dev/null
if install_log=$(cmake --install "$build" --prefix "$scratch/early" 2>&1); then
  fail "an install after a game-only build went ahead"
fi
grep -q 'Build everything first' <<<"$install_log" || fail "the early install says: $install_log"
[ -z "$(ls -A "$scratch/early" 2>/dev/null)" ] || fail "the refused install left files behind"

cmake --build "$build" -j "$jobs" >/dev/null
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
with_video=0
[ -x "$build/intercept-shield-video" ] && with_video=1
check_tree "$scratch/prefix" 1 bin "$with_video"

echo "== $build: cpack -G DEB" >&2
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$build" -maxdepth 1 -name 'intercept-shield_*.deb' -newer "$build/CMakeCache.txt")
[ -f "$deb" ] || { echo "package: no .deb built" >&2; exit 1; }
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Section)" = games ] || fail "section $(field Section), not games"
for library in libsdl2 libpng16 libc6 libstdc++6; do
  field Depends | grep -q "$library" || fail "Depends lacks $library: $(field Depends)"
done
lintian --fail-on error "$deb" >&2 || fail "lintian reports errors"
# Hardened as Debian asks (fortified, RELRO, BIND_NOW, stack protector), and the debug
# information beside it in an -dbgsym package.
hardening=$(lintian --display-info "$deb" 2>/dev/null | grep -E 'hardening-' || true)
[ -z "$hardening" ] || fail "not hardened: $hardening"
dbgsym=$(find "$build" -maxdepth 1 -name 'intercept-shield-dbgsym_*.ddeb' -newer "$build/CMakeCache.txt")
# (Its listing read whole: a grep that stops early would break dpkg-deb's pipe.)
debug_files=$( { [ -f "$dbgsym" ] && dpkg-deb --contents "$dbgsym" | grep -c '/usr/lib/debug/.build-id/.*\.debug$'; } || true)
[ "${debug_files:-0}" -ge 2 ] || fail "no -dbgsym package with the programs' debug information"
apt-get install --simulate "$(realpath "$deb")" >/dev/null || fail "apt cannot install the package here"

dpkg-deb --extract "$deb" "$scratch/root"
check_tree "$scratch/root/usr" 1 games "$with_video"
[ "$(field Version)" = "$("$scratch/root/usr/games/intercept-shield-sim" --version | cut -d' ' -f2)" ] ||
  fail "the package's version $(field Version) is not the runner's"
"$scratch/root/usr/games/intercept-shield-sim" --keys "1:space 1.5:space" --until 3 \
  --screen "$scratch/screen.png" && [ "$(png_size "$scratch/screen.png")" = 640x350 ] ||
  fail "the packaged runner does not play"

[ "$failed" = 0 ] && echo "package: plain build, refused early install, install and .deb in order" >&2
exit "$failed"
