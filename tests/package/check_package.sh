#!/usr/bin/env bash
# The Debian packages as users get them: one check per run, on the packages that
# scripts/build-deb.sh left in DIST_FOLDER (wavheader, libwavheader1, libwavheader-dev,
# python3-wavheader), unpacked with dpkg-deb into a scratch folder; never installed on this
# machine.
# Usage: check_package.sh CHECK DIST_FOLDER VERSION [ARTEFACT_FOLDER]
#   lint        lintian finds no error and no warning in any of the four (every tag is shown)
#   metadata    desktop-file-validate and appstreamcli validate --no-net: no error, no warning
#   manual      groff -man -ww -z warns about nothing in any manual page
#   contents    what each package holds (contents.txt) and declares, all under /usr, named by
#               one id, with one version
#   install     each package installed and removed by dpkg in a root of its own
#   programs    both programs' --version, the window's wrong command line, a repair by wavheader
#   completion  what bash completion offers for wavheader
#   window      the window under Xvfb opened with a file, then "Corriger un fichier" pressed
#   library     tests/library's demo built from libwavheader-dev and libwavheader1 alone, linked
#               against the shared library and statically, run by its driver
#   python      tests/python's tests over python3-wavheader, libwavheader1 and wavheader
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../support/xvfb_window.sh
source "$here/../support/xvfb_window.sh"

check=$1
dist=$2
version=$3
artefacts=${4:-}
require_tools dpkg dpkg-deb
packages=(wavheader libwavheader1 libwavheader-dev python3-wavheader)

# package_file PACKAGE: the .deb of PACKAGE, of this machine's architecture or of all
package_file() {
  local file
  for file in "$dist/$1_${version}_$(dpkg --print-architecture).deb" "$dist/$1_${version}_all.deb"; do
    [ -f "$file" ] && { echo "$file"; return; }
  done
  echo "FAIL: no package $1 $version in $dist" >&2
  exit 1
}
declare -A debs
for package in "${packages[@]}"; do debs[$package]=$(package_file "$package") || exit 1; done
deb=${debs[wavheader]}

work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-package-XXXXXX")
trap cleanup EXIT
# unpack FOLDER PACKAGE...: the packages' files under FOLDER, as dpkg would install them
unpack() {
  local folder=$1 package
  shift
  for package in "$@"; do dpkg-deb -x "${debs[$package]}" "$folder"; done
}
root=$work/root
unpack "$root" "${packages[@]}"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)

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
  # All four at once: lintian then also judges them as the packages of one source.
  local package files=()
  for package in "${packages[@]}"; do files+=("${debs[$package]}"); done
  lintian --fail-on error,warning --display-info "${files[@]}" ||
    fail "lintian found errors or warnings"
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
  local page warnings
  for page in man1/wavheader.1 man1/wavheader-gui.1 man3/wavheader.3; do
    expect_file "usr/share/man/$page.gz"
    warnings=$(zcat "$root/usr/share/man/$page.gz" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
  done
}

# listing DEB: the files and links DEB holds, "PATH" or "PATH -> TARGET", folders left out
listing() {
  dpkg-deb -c "$1" | sed -nE '/^d/! s/^([^ ]+ +){5}\.//p' | LC_ALL=C sort
}

# expected PACKAGE: what contents.txt says PACKAGE holds
expected() {
  awk -v section="[$1]" '/^\[/ { taking = $0 == section; next } taking && NF' "$here/contents.txt" |
    sed -e "s|@MULTIARCH@|$multiarch|g" -e "s|@VERSION@|$version|g" -e "s|@ID@|$app_id|g" |
    LC_ALL=C sort
}

# control_members DEB: the files of DEB's control archive, on one line
control_members() {
  dpkg-deb --ctrl-tarfile "$1" | tar -t | sed -n 's|^\./\(.\)|\1|p' | LC_ALL=C sort | paste -sd ' '
}

contents_listed() {
  local package differences outside twice
  for package in "${packages[@]}"; do
    differences=$(diff <(expected "$package") <(listing "${debs[$package]}")) ||
      fail "$package does not hold what contents.txt says (<: missing, >: not listed):"$'\n'"$differences"
    outside=$(dpkg-deb --fsys-tarfile "${debs[$package]}" | tar -t | grep -vE '^\./(usr/.*)?$' || true)
    [ -z "$outside" ] || fail "$package: files outside /usr: $outside"
  done
  twice=$(for package in "${packages[@]}"; do listing "${debs[$package]}"; done |
    sed 's/ -> .*//' | LC_ALL=C sort | uniq -d)
  [ -z "$twice" ] || fail "files in two packages: $twice"
}

# Each package's fields: one source, one version; no maintainer script in any (the library's
# ldconfig runs through its trigger); the Depends each must hold, as patterns.
contents_declared() {
  local package section architecture members depends field wanted
  while IFS='|' read -r package section architecture members depends; do
    for field in Section:$section Architecture:$architecture Version:$version; do
      [ "$(dpkg-deb -f "${debs[$package]}" "${field%%:*}")" = "${field#*:}" ] ||
        fail "$package: ${field%%:*} is '$(dpkg-deb -f "${debs[$package]}" "${field%%:*}")', not '${field#*:}'"
    done
    field=$(dpkg-deb -f "${debs[$package]}" Source)
    [ "${field:-$package}" = wavheader ] || fail "$package: made from source '$field', not wavheader"
    field=$(control_members "${debs[$package]}")
    [ "$field" = "$members" ] || fail "$package: control files '$field', not '$members'"
    IFS=';' read -ra wanted <<<"$depends"
    for field in "${wanted[@]}"; do
      dpkg-deb -f "${debs[$package]}" Depends | tr ',' '\n' | sed 's/^ *//' | grep -qx "$field" ||
        fail "$package: Depends '$(dpkg-deb -f "${debs[$package]}" Depends)' lacks '$field'"
    done
  done <<TABLE
wavheader|sound|$(dpkg --print-architecture)|control md5sums|qt6-qpa-plugins
libwavheader1|libs|$(dpkg --print-architecture)|control md5sums shlibs triggers|libc6 (>= .*)
libwavheader-dev|libdevel|$(dpkg --print-architecture)|control md5sums|libwavheader1 (= $version)
python3-wavheader|python|all|control md5sums|libwavheader1 (= $version);python3
TABLE
}

# The library as programs find it: by its soname, exporting the C interface alone; the static
# library without debug information; pkg-config's paths where the packages put the files.
contents_of_library() {
  local lib=$root/usr/lib/$multiarch said
  said=$(dpkg-deb -I "${debs[libwavheader1]}" shlibs)
  [ "$said" = "libwavheader 1 libwavheader1 (>= $version)" ] || fail "libwavheader1's shlibs: '$said'"
  said=$(dpkg-deb -I "${debs[libwavheader1]}" triggers)
  [ "$said" = "activate-noawait ldconfig" ] || fail "libwavheader1's triggers: '$said'"
  readelf -d "$lib/libwavheader.so.$version" | grep -qF 'Library soname: [libwavheader.so.1]' ||
    fail "the shared library's soname is not libwavheader.so.1"
  file "$lib/libwavheader.so.$version" | grep -q ', stripped' || fail "the shared library is not stripped"
  said=$(nm -D --defined-only "$lib/libwavheader.so.$version" | awk '{ print $NF }' |
    grep -vE '^(wh_[a-z_]+@@WAVHEADER_1|WAVHEADER_1)$' || true)
  [ -z "$said" ] || fail "the shared library exports more than wh_*: $said"
  # grep reads to the end (no -q): readelf, cut short, would fail the pipe and hide the match.
  if readelf -S -W "$lib/libwavheader.a" | grep -F ' .debug_' >/dev/null; then
    fail "the static library holds debug information"
  fi
  expect_line "$lib/pkgconfig/wavheader.pc" "prefix=/usr"
  expect_line "$lib/pkgconfig/wavheader.pc" "libdir=/usr/lib/$multiarch"
  expect_line "$lib/pkgconfig/wavheader.pc" "includedir=/usr/include"
  expect_line "$lib/pkgconfig/wavheader.pc" "Version: $version"
  zcat "$root/usr/share/man/man3/wavheader.3.gz" | grep "^\.TH .*\"wavheader $version\"" >/dev/null ||
    fail "wavheader(3) is not of version $version"
}

check_contents() {
  require_tools file readelf nm
  contents_listed
  contents_declared
  contents_of_programs
  contents_of_library
  local package
  for package in "${packages[@]}"; do
    zcat "$root/usr/share/doc/$package/changelog.gz" | head -n1 | grep -qF "wavheader ($version)" ||
      fail "$package's change log does not start with $version"
  done
  echo "PASS: contents of the four packages"
}

# The programs' package: stripped programs, icons of their sizes, the desktop entry and the
# metadata naming one id, one version everywhere.
contents_of_programs() {
  local size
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
}

# Each package installed and removed by dpkg, in a root and a package database of this run's own
# (dpkg --root), never the machine's: the check needs no privileges and leaves no trace.
# Covered: dpkg unpacks each package and records it, finds no file of one package in another,
# honours the Depends between them (libwavheader1 cannot go while the others need it), reports
# no error or warning, and takes every file and folder away again.
# Not covered: maintainer scripts (none is shipped, and contents checks that; dpkg would run one
# chrooted into the root, where no shell is, and fail); the ldconfig trigger (no package in the
# root takes an interest in it, so nothing runs; contents checks that it is declared); the
# system's packages, which stand in the database as stubs, so the Depends on them are not judged.
check_install() {
  local target=$work/installed package order=(libwavheader1 libwavheader-dev python3-wavheader wavheader)
  mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
  : >"$target/var/lib/dpkg/available"
  stub_system_packages "$target/var/lib/dpkg"
  for package in "${order[@]}"; do
    in_root "$target" --install "${debs[$package]}"
    [ "$(dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${Status}' "$package")" = \
      "install ok installed" ] || fail "$package is not recorded as installed"
    expect_installed "$target" "$package" present
  done
  if dpkg --root="$target" --force-not-root --log=/dev/null --remove libwavheader1 \
    >"$work/dpkg.log" 2>&1; then
    fail "libwavheader1 was removed while libwavheader-dev and python3-wavheader need it"
  fi
  for package in libwavheader-dev python3-wavheader; do
    grep -qF " $package depends on libwavheader1 (= $version)" "$work/dpkg.log" ||
      fail "removing libwavheader1, dpkg does not name $package: $(cat "$work/dpkg.log")"
  done
  expect_installed "$target" libwavheader1 present
  for ((i = ${#order[@]} - 1; i >= 0; i--)); do
    in_root "$target" --purge "${order[i]}"
    expect_installed "$target" "${order[i]}" absent
    ((i == 0)) || expect_installed "$target" "${order[i - 1]}" present
  done
  local left
  left=$(cd "$target" && find . -mindepth 1 -not -path './var' -not -path './var/*')
  [ -z "$left" ] || fail "left behind after all were removed: $left"
  echo "PASS: each package installs and removes cleanly"
}

# in_root ROOT DPKG_ACTION...: dpkg on the packages of ROOT; any word on standard error fails.
# The machine's dpkg configuration may leave out documentation (path-exclude): taken in again.
in_root() {
  local target=$1
  shift
  dpkg --root="$target" --force-not-root --log=/dev/null --path-include='*' "$@" \
    >"$work/dpkg.log" 2>"$work/dpkg.err" || fail "dpkg $*: $(cat "$work/dpkg.log" "$work/dpkg.err")"
  [ ! -s "$work/dpkg.err" ] || fail "dpkg $* said: $(cat "$work/dpkg.err")"
}

# expect_installed ROOT PACKAGE present|absent: every file and link of PACKAGE is in ROOT, or none
expect_installed() {
  local target=$1 package=$2 state=$3 path
  while read -r path; do
    path=${path%% -> *}
    if [ -e "$target$path" ] || [ -L "$target$path" ]; then
      [ "$state" = present ] || fail "$package removed, but $path is still there"
    else
      [ "$state" = absent ] || fail "$package installed, but $path is not there"
    fi
  done < <(listing "${debs[$package]}")
}

# stub_system_packages ADMINDIR: the packages of the system that ours depend on, recorded as
# installed (and holding no file), so that dpkg installs ours without the system in the root.
stub_system_packages() {
  local admin=$1 package name
  for package in "${packages[@]}"; do
    dpkg-deb -f "${debs[$package]}" Depends | sed -E 's/[,|]/\n/g' | sed -E 's/^ *([^ :(]+).*/\1/'
  done | LC_ALL=C sort -u | while read -r name; do
    if [ -z "$name" ] || [[ " ${packages[*]} " == *" $name "* ]]; then continue; fi
    # Epoch 99: newer than any version a Depends may ask for.
    printf 'Package: %s\nStatus: install ok installed\nVersion: 99:0\nArchitecture: all\n' "$name"
    printf 'Maintainer: none\nDescription: stands in for the system package\n\n'
    : >"$admin/info/$name.list"
  done >"$admin/status"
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
wavheader fix --|-- --dry-run --help --jobs --json --keep-mtime --min-age --no-progress --recursive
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

# tests/library's demo built from the two library packages alone, unpacked into a root of their
# own, with the flags pkg-config gives (its sysroot set to that root): linked against the shared
# library, and statically; each run by tests/library/library_demo_test.sh on damaged files.
check_library() {
  require_tools cc pkg-config readelf ldd
  local sysroot=$work/library demo_source=$here/../library/library_demo.c
  local driver=$here/../library/library_demo_test.sh linking said
  unpack "$sysroot" libwavheader1 libwavheader-dev
  local lib=$sysroot/usr/lib/$multiarch
  export PKG_CONFIG_SYSROOT_DIR=$sysroot PKG_CONFIG_LIBDIR=$lib/pkgconfig
  unset PKG_CONFIG_PATH
  # shellcheck disable=SC2046 # pkg-config's flags are words
  cc -std=c99 -Wall -Wextra -pedantic -Werror -o "$work/demo-shared" "$demo_source" \
    $(pkg-config --cflags --libs wavheader) || fail "the demo does not build against the shared library"
  # shellcheck disable=SC2046
  cc -std=c99 -static -o "$work/demo-static" "$demo_source" \
    $(pkg-config --static --cflags --libs wavheader) || fail "the demo does not link statically"

  said=$(LD_LIBRARY_PATH=$lib ldd "$work/demo-shared" | grep 'libwavheader\.so\.1' || true)
  [[ $said == *"=> $lib/libwavheader.so.1 "* ]] || fail "the demo finds the library elsewhere: $said"
  if readelf -d "$work/demo-static" | grep -q NEEDED; then
    fail "the static demo needs shared libraries: $(readelf -d "$work/demo-static" | grep NEEDED)"
  fi
  for linking in shared static; do
    said=$(LD_LIBRARY_PATH=$lib bash "$driver" "" "$work/demo-$linking" "$work/run-$linking" 2>&1) ||
      fail "the demo linked $linking:"$'\n'"$said"
    grep -qxF "library_demo $version: every case as expected" <<<"$said" ||
      fail "the demo linked $linking is not of version $version: $said"
  done
  echo "PASS: the demo over the packaged library, linked against the shared library and statically"
}

# tests/python's tests, run by Debian's python3 and pytest over the module, the library and the
# command-line tool of the packages, unpacked into a root of their own.
check_python() {
  require_tools /usr/bin/python3
  /usr/bin/python3 -c 'import pytest' 2>/dev/null || { echo "SKIP: python3-pytest is not installed"; exit 77; }
  local sysroot=$work/python said
  unpack "$sysroot" python3-wavheader libwavheader1 wavheader
  export PYTHONPATH=$sysroot/usr/lib/python3/dist-packages LD_LIBRARY_PATH=$sysroot/usr/lib/$multiarch
  export WAVHEADER_CLI=$sysroot/usr/bin/wavheader PYTHONDONTWRITEBYTECODE=1
  # The module and the library it loads are the packages', not the source tree's or the system's.
  said=$(cd "$work" && /usr/bin/python3 -c '
import wavheader
print(wavheader.__file__, wavheader.__version__)
print(*[line.split()[-1] for line in open("/proc/self/maps") if "libwavheader" in line][:1])')
  [ "$said" = "$PYTHONPATH/wavheader/__init__.py $version"$'\n'"$LD_LIBRARY_PATH/libwavheader.so.$version" ] ||
    fail "python3 does not take the packages' module and library: $said"
  (cd "$work" && /usr/bin/python3 -m pytest -q -p no:cacheprovider --basetemp="$work/pytest" \
    "$here/../python/test_wavheader.py") || fail "the Python module's tests over the packages"
  echo "PASS: the Python module's tests over the packages"
}

case $check in
  lint | metadata | manual | contents | install | programs | completion | window | library | python)
    "check_$check" ;;
  *)
    echo "usage: $0 lint|metadata|manual|contents|install|programs|completion|window|library|python" \
         "DIST_FOLDER VERSION [ARTEFACT_FOLDER]" >&2
    exit 2
    ;;
esac
