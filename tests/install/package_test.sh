#!/usr/bin/env bash
# The Debian packages as a packager builds them (debian/, dpkg-buildpackage -b), twice, from
# copies of the tree in two different folders: every package made, -dbgsym included, lintian
# clean and byte for byte the same from both; the packages unpacked into a scratch root
# (installed_tree.sh, the programs in /usr/games) and the autopkgtest run on the runner there.
# Before that, plain CMake without the test libraries: it says what it skips, and an install
# before anything is built refuses and leaves the prefix empty.
#
#   package_test.sh [JOBS]    JOBS: the build's parallel jobs, shared by the two builds
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
jobs=${1:-$(nproc)}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "package: $*" >&2; failed=1; }
. "$here/installed_tree.sh"

echo "== plain CMake, without the test libraries" >&2
configure_log=$(cmake -S "$source_dir" -B "$scratch/plain" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON) || { echo "$configure_log" >&2; exit 1; }
grep -q 'Tests skipped: GoogleTest not found' <<<"$configure_log" || fail "no word on skipped tests"
grep -q 'Benchmarks skipped' <<<"$configure_log" || fail "no word on skipped benchmarks"
if install_log=$(cmake --install "$scratch/plain" --prefix "$scratch/early" 2>&1); then
  fail "an install before the build went ahead"
fi
grep -q 'Build everything first' <<<"$install_log" || fail "the early install says: $install_log"
[ -z "$(ls -A "$scratch/early" 2>/dev/null)" ] || fail "the refused install left files behind"

# The source package's copy: what git tracks and would track (no build trees), else the folder
# without build/ and .git/. Its folder is <source>-<version>, as dpkg-source names it.
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
copy_tree() {
  mkdir -p "$1"
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
      (cd "$source_dir" && xargs -0 cp --parents -a -t "$1" 2>/dev/null || true)
  else
    tar -C "$source_dir" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
  fi
}
# The two builds side by side, each with half the jobs; the second folder's path is longer, so
# that a path kept anywhere in a binary changes its bytes.
one=$scratch/one/intercept-shield-$version
two=$scratch/two/a/longer/path/intercept-shield-$version
builds_ok=1
pids=()
for tree in "$one" "$two"; do
  copy_tree "$tree"
  # DH_VERBOSE: the log names every command, so that a package that is missing can be traced.
  (cd "$tree" && DH_VERBOSE=1 DEB_BUILD_OPTIONS="parallel=$(((jobs + 1) / 2))" \
    dpkg-buildpackage -b -us -uc >"$tree.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || builds_ok=0; done
if [ "$builds_ok" = 0 ]; then
  for tree in "$one" "$two"; do tail -n 40 "$tree.log" >&2; done
  echo "package: dpkg-buildpackage failed" >&2
  exit 1
fi
grep -q 'verify-replays: [1-9][0-9]* replays verified' "$one.log" ||
  fail "the build did not verify the stored replays"

echo "== lintian" >&2
# Debian's debhelper names the -dbgsym packages .deb, Ubuntu's .ddeb.
mapfile -t packages < <(cd "$(dirname "$one")" && shopt -s nullglob && printf './%s\n' *.deb *.ddeb)
for name in intercept-shield intercept-shield-video intercept-shield-board; do
  for suffix in "_${version}_" "-dbgsym_${version}_"; do
    if ! printf '%s\n' "${packages[@]}" | grep -q "^./$name$suffix"; then
      fail "no package $name$suffix*; what the build did with its files:"
      grep -E "dh_dwz|dh_strip|dwz |objcopy|debian/$name/" "$one.log" | tail -n 40 >&2
    fi
  done
done
(cd "$(dirname "$one")" && lintian --fail-on error,warning --info "${packages[@]}") >&2 ||
  fail "lintian reports errors or warnings"
# Hardened as Debian asks: fortified, PIE, RELRO, BIND_NOW, stack protector.
hardening=$(cd "$(dirname "$one")" && lintian --display-info "${packages[@]}" 2>/dev/null |
  grep -E 'hardening-' || true)
[ -z "$hardening" ] || fail "not hardened: $hardening"

echo "== the two builds' packages, byte for byte" >&2
for package in "${packages[@]}"; do
  if ! cmp -s "$(dirname "$one")/$package" "$(dirname "$two")/$package"; then
    mkdir -p "$scratch/diff/one" "$scratch/diff/two"
    dpkg-deb -x "$(dirname "$one")/$package" "$scratch/diff/one"
    dpkg-deb -x "$(dirname "$two")/$package" "$scratch/diff/two"
    fail "$package differs between the two build folders: $(diff -rq "$scratch/diff/one" \
      "$scratch/diff/two" | head -n 5)"
    rm -rf "$scratch/diff"
  fi
done

echo "== the packages, unpacked" >&2
deb() { echo "$(dirname "$one")/$1_${version}_$(dpkg --print-architecture).deb"; }
field() { dpkg-deb --field "$(deb "$1")" "$2"; }
for name in intercept-shield intercept-shield-video intercept-shield-board; do
  [ "$(field "$name" Section)" = games ] || fail "$name: section $(field "$name" Section)"
  dpkg-deb --extract "$(deb "$name")" "$scratch/root"
done
for need in "intercept-shield Depends libsdl2" "intercept-shield Depends libpng16" \
  "intercept-shield Recommends intercept-shield-video" "intercept-shield-video Depends libavcodec" \
  "intercept-shield-video Depends intercept-shield" "intercept-shield-board Depends libpq" \
  "intercept-shield-board Depends libsqlite3"; do
  set -- $need
  field "$1" "$2" | grep -q "$3" || fail "$1's $2 lacks $3: $(field "$1" "$2")"
done
field intercept-shield Depends | grep -q libav && fail "the game depends on FFmpeg's libraries"
field intercept-shield-board Depends | grep -q libSDL2 && fail "the board depends on SDL"
apt-get install --simulate "$(deb intercept-shield)" "$(deb intercept-shield-video)" \
  "$(deb intercept-shield-board)" >/dev/null || fail "apt cannot install the packages here"

check_tree "$scratch/root/usr" 1 games 1 "$scratch/root/lib/systemd/system"
for name in intercept-shield intercept-shield-video intercept-shield-board; do
  grep -qx 'License: MIT' "$scratch/root/usr/share/doc/$name/copyright" ||
    fail "$name has no MIT copyright file"
done
man_text "$scratch/root/usr/share/man/man6/intercept-shield-board.6" |
  grep -qx '.I /lib/systemd/system/intercept-shield-board.service' ||
  fail "intercept-shield-board(6) does not name the unit where the package puts it"
[ -f "$scratch/root/etc/default/intercept-shield-board" ] || fail "no /etc/default/intercept-shield-board"
[ "$version" = "$("$scratch/root/usr/games/intercept-shield-sim" --version | cut -d' ' -f2)" ] ||
  fail "the package's version $version is not the runner's"
# The autopkgtest, on the unpacked runner.
(cd "$one" && INTERCEPT_SHIELD_SIM=$scratch/root/usr/games/intercept-shield-sim \
  debian/tests/verify-replays) >&2 || fail "the autopkgtest fails on the packaged runner"

[ "$failed" = 0 ] && echo "package: plain configure, refused early install, the packages lintian clean, reproducible and in order" >&2
exit "$failed"
