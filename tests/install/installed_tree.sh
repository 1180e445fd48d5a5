# Checks an installed tree: the programs running, the launcher entry and the metainfo valid, the
# icons at their sizes, the man pages clean, the board's service, the licence, and one version everywhere. Sourced by
# install_test.sh and package_test.sh; calls fail() for each fault.
#
#   check_tree ROOT WITH_WINDOW(0|1) [BINDIR [WITH_VIDEO(0|1) [UNIT_DIR]]]
#     ROOT: the prefix; BINDIR: the programs' folder in it (default bin); WITH_VIDEO: the video
#     program is built (default 0); UNIT_DIR: the systemd unit's folder (default
#     ROOT/lib/systemd/system)

# The width and height of a PNG, from its header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }'; }

# A man page's text, compressed or not.
man_text() { if [ -f "$1.gz" ]; then gzip -dc "$1.gz"; else cat "$1"; fi; }

check_tree() {
  root=$1
  with_window=$2
  bindir=${3:-bin}
  with_video=${4:-0}
  unit_dir=${5:-$root/lib/systemd/system}
  runner=$root/$bindir/intercept-shield-sim
  [ -x "$runner" ] || { fail "no $bindir/intercept-shield-sim in $root"; return; }
  # The runner loads no encoder; the video program beside it does, and --video reaches it.
  ! ldd "$runner" | grep -q 'libav' || fail "the installed runner loads FFmpeg's libraries"
  if [ "$with_video" = 1 ]; then
    [ -x "$root/$bindir/intercept-shield-video" ] || fail "no $bindir/intercept-shield-video"
    video_dir=$(mktemp -d)
    "$runner" --until 0.5 --video "$video_dir/v.webm" 2>/dev/null && [ -s "$video_dir/v.webm" ] ||
      fail "the installed runner's --video makes no video"
    rm -rf "$video_dir"
    video_usage=$("$root/$bindir/intercept-shield-video" --help) || true
    case $video_usage in
      "Usage: intercept-shield-video "* | *"
Usage: intercept-shield-video "*) ;;
      *) fail "intercept-shield-video --help does not give its own name" ;;
    esac
    man_text "$root/share/man/man6/intercept-shield-video.6" 2>/dev/null |
      grep -qx '.so man6/intercept-shield-sim.6' ||
      fail "intercept-shield-video(6) is not the runner's page"
  fi
  "$runner" --help >/dev/null || fail "the installed runner does not start"
  version=$("$runner" --version) || fail "the installed runner has no --version"
  case $version in
    "intercept-shield-sim "[0-9]*.[0-9]*.[0-9]*) ;;
    *) fail "the runner's --version says '$version'" ;;
  esac
  version=${version#intercept-shield-sim }

  pages="intercept-shield-sim intercept-shield-board"
  [ "$with_window" = 1 ] && pages="$pages intercept-shield"
  for page in $pages; do
    file=$root/share/man/man6/$page.6
    [ -f "$file" ] || [ -f "$file.gz" ] || { fail "no man6/$page.6"; continue; }
    man_text "$file" | head -n 1 | grep -q "\"Continental Intercept Shield $version\"" ||
      fail "$page(6) does not give version $version"
    if command -v groff >/dev/null; then
      warnings=$(man_text "$file" | groff -man -ww -z 2>&1) || true
      [ -z "$warnings" ] || fail "$page(6): $warnings"
    fi
  done

  board=$root/$bindir/intercept-shield-board
  [ "$("$board" --version 2>/dev/null)" = "intercept-shield-board $version" ] ||
    fail "no $bindir/intercept-shield-board of version $version"
  unit=$unit_dir/intercept-shield-board.service
  if [ ! -f "$unit" ]; then
    fail "no $unit"
  else
    grep -q "^ExecStart=/.*/$bindir/intercept-shield-board " "$unit" ||
      fail "the service does not start $bindir/intercept-shield-board: $(grep ^ExecStart "$unit")"
    for setting in DynamicUser=yes ProtectSystem=strict NoNewPrivileges=yes StateDirectory=; do
      grep -q "^$setting" "$unit" || fail "the service lacks $setting"
    done
  fi

  icons=$root/share/icons/hicolor
  for size in 48 64 128 256; do
    icon=$icons/${size}x${size}/apps/intercept-shield.png
    if [ ! -f "$icon" ]; then
      fail "no ${size}x${size} icon"
    elif [ "$(png_size "$icon")" != "${size}x${size}" ]; then
      fail "the ${size}x${size} icon is $(png_size "$icon")"
    fi
  done
  grep -q '<svg' "$icons/scalable/apps/intercept-shield.svg" 2>/dev/null || fail "no scalable icon"

  # The licence: as it stands in a plain install, in Debian's form in the package.
  doc=$root/share/doc/intercept-shield
  grep -qx 'MIT License' "$doc/LICENSE" 2>/dev/null || grep -qx 'License: MIT' "$doc/copyright" 2>/dev/null ||
    fail "no MIT licence in share/doc/intercept-shield"

  if [ "$with_window" = 1 ]; then
    [ -x "$root/$bindir/intercept-shield" ] || fail "no $bindir/intercept-shield in $root"
    [ "$("$root/$bindir/intercept-shield" --version)" = "intercept-shield $version" ] ||
      fail "the game's --version differs from the runner's $version"
    desktop=$root/share/applications/intercept-shield.desktop
    if [ ! -f "$desktop" ]; then
      fail "no share/applications/intercept-shield.desktop"
    else
      grep -qx 'Exec=intercept-shield' "$desktop" || fail "the launcher's Exec"
      grep -qx 'Icon=intercept-shield' "$desktop" || fail "the launcher's Icon"
      grep -qx 'Categories=Game;ArcadeGame;' "$desktop" || fail "the launcher's Categories"
      desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the launcher"
    fi
    set -- "$root"/share/metainfo/*.metainfo.xml
    if [ ! -f "$1" ]; then
      fail "no share/metainfo/*.metainfo.xml"
    else
      appstreamcli validate --no-net --explain "$1" >/dev/null ||
        fail "appstreamcli refuses the metainfo: $(appstreamcli validate --no-net "$1")"
      grep -q "<release version=\"$version\"" "$1" || fail "the metainfo's release is not $version"
      grep -q "<launchable type=\"desktop-id\">intercept-shield.desktop<" "$1" ||
        fail "the metainfo does not launch the desktop entry"
    fi
  fi
}
