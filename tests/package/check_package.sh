#!/usr/bin/env bash
# The Debian package as users get it, without installing it: one check per run, on the package
# that scripts/build-deb.sh left in DIST_FOLDER, unpacked with dpkg-deb into a scratch folder.
# Usage: check_package.sh CHECK DIST_FOLDER VERSION [ARTEFACT_FOLDER]
#   lint        lintian finds no error (every tag is shown)
#   metadata    desktop-file-validate and appstreamcli validate --no-net: no error, no warning
#   manual      groff -man -ww -z warns about nothing in either manual page
#   contents    what is installed where, all under /usr, named by one id, with one version
#   programs    both programs' --version, the window's wrong command line, a repair by wavheader
#   completion  what bash completion offers for wavheader
#   window      the window under Xvfb opened with a file, then "Corriger un fichier" pressed
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
# shellcheck source=../support/xvfb_window.sh
source "$(dirname "$0")/../support/xvfb_window.sh"

check=$1
version=$3
artefacts=${4:-}
require_tools dpkg dpkg-deb
deb="$2/wavheader_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no package $deb" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-package-XXXXXX")
trap cleanup EXIT
root=$work/root
dpkg-deb -x "$deb" "$root"

# The reverse-DNS id: the one desktop entry's name, which the icon and the metadata share.
app_id=$(basename "$root"/usr/share/applications/*.desktop .desktop)
entry=$root/usr/share/applications/$app_id.desktop
metainfo=$root/usr/share/metainfo/$app_id.metainfo.xml

expect_file() { [ -f "$root/$1" ] || fail "the package has no /$1"; }
expect_line() {  # expect_line FILE LINE: FILE holds LINE exactly
  grep -qxF -- "$2" "$1" || fail "$(basename "$1") has no line '$2'"
}

check_lint() {
  require_tools lintian
  lintian --fail-on error --display-info "$deb" || fail "lintian found errors"
}

check_metadata() {
  require_tools desktop-file-validate appstreamcli
  local said
  said=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $said"
  if grep -E 'error|warning' <<<"$said"; then fail "desktop-file-validate complains"; fi
  appstreamcli validate --no-net --pedantic "$metainfo" | tee "$work/appstream.txt" ||
    fail "appstreamcli validate failed"
  if grep -E '^[EW]:' "$work/appstream.txt"; then fail "appstreamcli warns"; fi
}

check_manual() {
  require_tools groff zcat
  local name warnings
  for name in wavheader wavheader-gui; do
    expect_file "usr/share/man/man1/$name.1.gz"
    warnings=$(zcat "$root/usr/share/man/man1/$name.1.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $name(1): $warnings"
  done
}

check_contents() {
  require_tools file
  local outside size
  outside=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -vE '^\./(usr/.*)?$' || true)
  [ -z "$outside" ] || fail "files outside /usr: $outside"
  for program in wavheader wavheader-gui; do
    expect_file "usr/bin/$program"
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    expect_file "usr/share/man/man1/$program.1.gz"
  done
  expect_file usr/share/bash-completion/completions/wavheader
  expect_file usr/share/doc/wavheader/copyright
  expect_file usr/share/doc/wavheader/changelog.gz
  expect_file "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
  for size in 16 32 48 128 256; do
    expect_file "usr/share/icons/hicolor/${size}x$size/apps/$app_id.png"
    file "$root/usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" |
      grep -q "PNG image data, $size x $size," || fail "the $size px icon is not $size x $size"
  done

  expect_line "$entry" "Exec=wavheader-gui %f"
  expect_line "$entry" "MimeType=audio/x-wav;audio/wav;audio/vnd.wave;"
  expect_line "$entry" "Icon=$app_id"
  expect_line "$entry" "Name=Création header wave"
  grep -q '^Comment\[en\]=.' "$entry" || fail "the desktop entry has no English comment"
  grep -q '^Keywords=.' "$entry" || fail "the desktop entry has no keywords"
  grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not launch $app_id.desktop"
  grep -qF '<content_rating type="oars-' "$metainfo" || fail "the metadata has no content rating"

  # One version: the package's, the metadata's release, the manual pages', the change log's.
  local packaged
  packaged=$(dpkg-deb -f "$deb" Version)
  [ "$packaged" = "$version" ] || fail "package version $packaged"
  grep -qF "<release version=\"$version\"" "$metainfo" ||
    fail "the metadata's release is not $version"
  for program in wavheader wavheader-gui; do
    zcat "$root/usr/share/man/man1/$program.1.gz" | grep -q "^\.TH .*\"wavheader $version\"" ||
      fail "$program(1) is not of version $version"
  done
  zcat "$root/usr/share/doc/wavheader/changelog.gz" | head -n1 | grep -qF "wavheader ($version)" ||
    fail "the change log does not start with $version"
  echo "PASS: contents of $(basename "$deb")"
}

check_programs() {
  require_tools sox
  local out status
  [ "$("$root/usr/bin/wavheader" --version)" = "wavheader $version" ] || fail "wavheader --version"
  # No display: --version and a wrong command line must not need one.
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/wavheader-gui" --version)
  [ "$out" = "wavheader-gui $version" ] || fail "wavheader-gui --version says '$out'"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/wavheader-gui" a.wav b.wav \
    >"$work/out.txt" 2>"$work/err.txt" || status=$?
  [ "$status" = 2 ] || fail "two files: exit status $status, not 2"
  [ ! -s "$work/out.txt" ] || fail "two files: something on standard output"
  head -n2 "$work/err.txt" | diff - <(printf '%s\n' "wavheader-gui: more than one FILE" \
    "Usage: wavheader-gui [FILE]") || fail "two files: not the usage message"

  sox -n -r 8000 -c 1 -b 16 "$work/original.wav" synth 0.5 sine 440
  damage "$work/original.wav" "$work/damaged.wav"
  "$root/usr/bin/wavheader" fix "$work/damaged.wav" >/dev/null
  check_repaired "$work/original.wav" "$work/damaged.wav"
}

check_completion() {
  require_tools bash
  local completions=/usr/share/bash-completion/bash_completion
  [ -f "$completions" ] || { echo "SKIP: bash-completion is not installed"; exit 77; }
  mkdir -p "$work/recordings/monday"
  touch "$work/recordings/"{a.wav,B.WAV,notes.txt,-take2.wav,long.rf64}
  cd "$work/recordings"
  # complete LINE: what completion offers at the end of LINE, sorted, on one line
  local line offered expected failed=0
  while IFS='|' read -r line expected; do
    offered=$(bash -c '
      source "$1"; source "$2"; line=$3
      COMP_LINE=$line COMP_POINT=${#line}
      read -ra COMP_WORDS <<<"$line"
      [[ $line == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      _wavheader wavheader "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd " "' \
      complete "$completions" "$root/usr/share/bash-completion/completions/wavheader" "$line")
    if [ "$offered" != "$expected" ]; then
      echo "'$line': offered '$offered', expected '$expected'" >&2
      failed=1
    fi
  done <<'CASES'
wavheader |--help --version check fix format header rebuild
wavheader f|fix format
wavheader --v|--version
wavheader --version |
wavheader fix --|-- --dry-run --help --jobs --json --no-progress --recursive
wavheader header --|-- --help --jobs --json --no-progress --recursive
wavheader check -|-- --help --jobs --json --no-progress --recursive -j -r
wavheader check -j |
wavheader check |-take2.wav B.WAV a.wav long.rf64 monday
wavheader fix --dry-run a|a.wav
wavheader check -- -|-take2.wav
wavheader rebuild --|-- --dry-run --format --help --json --like --offset --output --rate --undo
wavheader rebuild --format s2|s24:
wavheader rebuild --like |-take2.wav B.WAV a.wav long.rf64 monday
wavheader rebuild n|notes.txt
wavheader rebuild --rate |
CASES
  ((failed == 0)) || fail "completion"
  echo "PASS: completion"
}

check_window() {
  require_tools Xvfb xdotool xprop import convert sox od dd cmp
  [ -n "$artefacts" ] || fail "no artefact folder"
  start_xvfb "$artefacts"
  mkdir -p "$work/recordings"
  sox -n -r 8000 -c 1 -b 16 "$work/original.wav" synth 1 sine 440
  damage "$work/original.wav" "$work/recordings/damaged.wav"
  cp "$work/recordings/damaged.wav" "$work/as-damaged.wav"

  # As a file manager starts it, with a file; here a path relative to the working folder.
  (cd "$work/recordings" && exec "$root/usr/bin/wavheader-gui" damaged.wav) \
    >"$artefacts/program.log" 2>&1 &
  app_pid=$!
  wait_for 15 "the window \"Création header wave\"" find_window
  wait_for 5 "the path in the edit box" has_ink edit 12 44 540 13
  shot opened.png
  (($(ink opened.png 92 188 465 89) <= 5)) || fail "a command ran at the start: ListBox1 is filled"
  cmp -s "$work/as-damaged.wav" "$work/recordings/damaged.wav" ||
    fail "the file changed at the start"
  xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "the window has no 16 px icon"

  click 468 20  # "Corriger un fichier" (376,8 185x25)
  wait_for 10 "the repaired file" cmp -s "$work/original.wav" "$work/recordings/damaged.wav"
  shot after-correction.png
  only_main_window || fail "a box opened during the correction"
  check_repaired "$work/original.wav" "$work/recordings/damaged.wav"
  stop "$app_pid"
  app_pid=""
  echo "PASS: the window from the package"
}

case $check in
  lint | metadata | manual | contents | programs | completion | window) "check_$check" ;;
  *)
    echo "usage: $0 lint|metadata|manual|contents|programs|completion|window" \
         "DIST_FOLDER VERSION [ARTEFACT_FOLDER]" >&2
    exit 2
    ;;
esac
