#!/usr/bin/env bash
# The Windows downloads as users get them, from DIST_FOLDER (packaging/windows/package.sh):
# one check per run, each in a Wine prefix of its own, made fresh and removed at the end.
# Usage: check_windows_package.sh CHECK DIST_FOLDER VERSION
#   zip        the zip holds exactly the programs, README, LICENSE and notices, and the library
#              (wavheader.dll, include/wavheader.h, lib/libwavheader.dll.a); both programs
#              are 64-bit, of the right subsystem, declare long-path awareness, and need no
#              DLL that Windows lacks, nor does the DLL, which is stripped and exports the
#              header's calls and nothing else; the command-line tool runs from the unpacked
#              folder and repairs a recording; the window program opens its window there; a
#              C program built against the zip's header and import library repairs one too
#   installer  a silent install for the user: files, Start-menu entry, "Open with" and
#              uninstall entries, the user's .wav default untouched, the tool runs and the
#              window opens from the install folder; then a silent uninstall leaves none of
#              it behind
# Exits 77 (skipped) when a tool is missing.
set -euo pipefail

check=$1
dist=$2
version=$3
name=wavheader-$version-windows-x64
zip_file=$dist/$name.zip
setup=$dist/wavheader-$version-setup-x64.exe
app_name="Création header wave"
shipped=(wavheader.exe wavheader-gui.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
library=(wavheader.dll include/wavheader.h lib/libwavheader.dll.a)  # the zip's only
source_root=$(cd "$(dirname "$0")/../.." && pwd)

work=""
cleanup() {
  # Ends the Wine processes of this prefix only (the persistent wineserver with them).
  [ -z "${WINEPREFIX:-}" ] || [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
}
work=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-windows-package-XXXXXX")

# A prefix of our own: no dialog for add-ons Wine would download, no menu entries or file
# associations written into the desktop of the machine, no window (no display).
start_wine() {
  require_tools wine wineserver wineboot winepath
  export WINEPREFIX=$work/prefix HOME=$work/home WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  mkdir -p "$HOME" "$WINEPREFIX"
  # One server for the whole check: each program then starts in a fraction of a second.
  wineserver -p
  wineboot -i >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wineboot"; }
}
win() { wine "$@" 2>>"$work/wine.log" | tr -d '\r'; }  # a Windows program; its text in Unix lines
unix_path() { winepath -u "$1" 2>/dev/null; }

expect_version() {  # expect_version WINDOWS_PATH_OF_WAVHEADER_EXE
  local said
  said=$(win "$1" --version) || fail "$1 --version failed: $said"
  [ "$said" = "wavheader $version" ] || fail "$1 --version says '$said', not 'wavheader $version'"
}

# The window program starts and shows its window, on an Xvfb display of its own. The prefix's
# server and desktop were started without a display, so they are ended first and after: the
# window then gets a desktop on that display, and the checks after it none again.
expect_window() {  # expect_window WINDOWS_PATH_OF_WAVHEADER_GUI_EXE
  require_tools Xvfb xdotool
  local number_file=$work/display-number xvfb program display found=""
  : >"$number_file"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$number_file" ] && break; sleep 0.1; done
  display=":$(head -n 1 "$number_file")"
  wineserver -k 2>/dev/null || true; wineserver -w
  DISPLAY=$display wine "$1" >>"$work/wine.log" 2>&1 &
  program=$!
  for _ in $(seq 300); do
    # The title's last words only: xdotool's pattern need not match the accent in any locale.
    if DISPLAY=$display xdotool search --onlyvisible --name 'header wave$' 2>/dev/null | grep -q .; then
      found=1
      break
    fi
    sleep 0.2
  done
  wineserver -k 2>/dev/null || true; wineserver -w
  wait "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  wineserver -p
  [ -n "$found" ] || fail "$1 showed no window \"$app_name\""
}

# The bytes of a text file as shipped: CRLF at every line end, else the same text.
expect_text() {  # expect_text FILE SOURCE
  [ -f "$1" ] || fail "no $(basename "$1")"
  if grep -q $'[^\r]$\|^$' "$1"; then fail "$(basename "$1") has a line without CRLF"; fi
  [ -z "${2:-}" ] || cmp -s <(tr -d '\r' <"$1") "$2" || fail "$(basename "$1") is not $2"
}

check_zip() {
  require_tools unzip file x86_64-w64-mingw32-objdump
  [ -f "$zip_file" ] || fail "no $zip_file"
  local expected listed
  expected=$(printf "$name/%s\n" "${shipped[@]}" "${library[@]}" | sort)
  listed=$(unzip -Z1 "$zip_file" | sort)
  [ "$listed" = "$expected" ] || fail "the zip holds:"$'\n'"$listed"$'\n'"instead of:"$'\n'"$expected"
  unzip -q "$zip_file" -d "$work/unpacked"
  local folder=$work/unpacked/$name
  file -b "$folder/wavheader.exe" | grep -q '^PE32+ executable (console) x86-64' ||
    fail "wavheader.exe is $(file -b "$folder/wavheader.exe")"
  # A window program built for the console subsystem would open a console beside it.
  file -b "$folder/wavheader-gui.exe" | grep -q '^PE32+ executable (GUI) x86-64' ||
    fail "wavheader-gui.exe is $(file -b "$folder/wavheader-gui.exe")"
  # Where Windows allows long paths, both reach them in any form, not only in the \\?\ form
  # their file layer gives: the loader ignores the setting without a word when it is missing,
  # or in another namespace.
  local program
  for program in wavheader.exe wavheader-gui.exe; do
    grep -aqF '<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>' \
      "$folder/$program" || fail "$program declares no long-path awareness in its manifest"
  done

  check_library_files "$folder"
  expect_text "$folder/LICENSE.txt" "$source_root/LICENSE"
  expect_text "$folder/THIRD-PARTY-NOTICES.txt" "$source_root/packaging/windows/THIRD-PARTY-NOTICES.txt"
  expect_text "$folder/README.txt"
  grep -q "Version $version\." "$folder/README.txt" || fail "README.txt does not give version $version"
  local notice
  for notice in "GCC Runtime Library Exception" "MinGW-w64 runtime" "winpthreads" "CLI11" \
                "JSON for Modern C++"; do
    grep -qF "$notice" "$folder/THIRD-PARTY-NOTICES.txt" || fail "no notice for $notice"
  done

  start_wine
  # Linked statically, the programs import only what every Windows has: a DLL that a fresh
  # prefix lacks (libstdc++-6.dll, libwinpthread-1.dll...) would be missing on the user's too.
  local exe dll
  for exe in wavheader.exe wavheader-gui.exe wavheader.dll; do
    while read -r dll; do
      [ -n "$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll")" ] ||
        fail "$exe needs $dll, which Windows does not have"
    done < <(x86_64-w64-mingw32-objdump -p "$folder/$exe" | sed -n 's/^\s*DLL Name: //p')
  done
  expect_version "$(winepath -w "$folder/wavheader.exe")"
  expect_window "$(winepath -w "$folder/wavheader-gui.exe")"

  # The packed tool does its work, stripped as it is: a recording cut off before its recorder
  # wrote the sizes gets them from fix.
  local wave=$work/cut-off.wav
  cut_off_wave "$wave"
  win "$(winepath -w "$folder/wavheader.exe")" fix "$(winepath -w "$wave")" >/dev/null ||
    fail "wavheader.exe fix failed"
  [ "$(sizes_of "$wave")" = "992 956" ] || fail "wavheader.exe fix wrote the sizes $(sizes_of "$wave"), not 992 956"
  expect_library_repairs "$folder"
}

cut_off_wave() {  # cut_off_wave FILE: 1,000 bytes, both sizes 0, the audio not silence
  { printf 'RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0'
    printf 'data\0\0\0\0'; head -c 956 /dev/zero | tr '\0' U; } >"$1"
}
sizes_of() { echo "$(od -An -tu4 -j4 -N4 "$1") $(od -An -tu4 -j40 -N4 "$1")" | xargs; }  # RIFF, data

# The library as a C developer takes it from the unpacked zip.
check_library_files() {  # check_library_files UNPACKED_FOLDER
  local folder=$1 headers exported declared
  headers=$(x86_64-w64-mingw32-objdump -p "$folder/wavheader.dll")
  file -b "$folder/wavheader.dll" | grep -q '^PE32+ executable (DLL) .*x86-64' ||
    fail "wavheader.dll is $(file -b "$folder/wavheader.dll")"
  ! x86_64-w64-mingw32-objdump -h "$folder/wavheader.dll" | grep -q '\.debug' ||
    fail "wavheader.dll keeps its debug information"
  cmp -s "$folder/include/wavheader.h" "$source_root/libwavheader/wavheader.h" ||
    fail "include/wavheader.h is not libwavheader/wavheader.h"
  # Exactly the calls the header declares: none of the core's C++ names, none missing.
  exported=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' <<<"$headers" | sort)
  declared=$(grep -oP '^WH_API\b.*\b\K(wh_\w+)(?=\()' "$folder/include/wavheader.h" | sort)
  if [ -z "$exported" ] || [ "$exported" != "$declared" ]; then
    fail "wavheader.dll exports:"$'\n'"$exported"$'\n'"and the header declares:"$'\n'"$declared"
  fi
  grep -qP '^Name\s.*\swavheader\.dll$' <<<"$headers" ||
    fail "wavheader.dll does not call itself so"
}

# A recorder's program, written in C against the zip's header and import library and shipped
# with wavheader.dll beside it, repairs a recording as wavheader.exe did.
expect_library_repairs() {  # expect_library_repairs UNPACKED_FOLDER
  require_tools x86_64-w64-mingw32-gcc
  local folder=$1 app=$work/recorder wave=$work/cut-off-for-the-library.wav said
  mkdir -p "$app"
  x86_64-w64-mingw32-gcc -std=c99 -Wall -Wextra -pedantic -Werror -I "$folder/include" \
    -o "$app/library_demo.exe" "$source_root/tests/library/library_demo.c" -L "$folder/lib" -lwavheader ||
    fail "a C program does not build against the zip's header and import library"
  grep -q 'DLL Name: wavheader\.dll' <<<"$(x86_64-w64-mingw32-objdump -p "$app/library_demo.exe")" ||
    fail "a program linked with -lwavheader does not load wavheader.dll"
  cp "$folder/wavheader.dll" "$app/"
  cut_off_wave "$wave"
  said=$(win "$(winepath -w "$app/library_demo.exe")" fix "$(winepath -w "$wave")") ||
    fail "library_demo fix failed: $said"
  grep -q "^version $version\$" <<<"$said" || fail "the DLL's wh_version is not $version: $said"
  [ "$(sizes_of "$wave")" = "992 956" ] || fail "the library wrote the sizes $(sizes_of "$wave"), not 992 956"
}

# reg_value KEY NAME: the value NAME ('@' for the default) of the registry key KEY, as text.
# Through reg export, which writes UTF-16, so that the window's accented name survives.
reg_value() {
  win reg export "$1" "$(winepath -w "$work/key.reg")" /y >/dev/null || return 1
  local pattern='"'$2'"='
  [ "$2" != @ ] || pattern='@='
  # awk -v would take the backslashes of the paths for escapes; the environment does not.
  iconv -f UTF-16 -t UTF-8 "$work/key.reg" | tr -d '\r' |
    key="[${1/#HKCU\\/HKEY_CURRENT_USER\\}]" pattern=$pattern awk '
      /^\[/ { inside = ($0 == ENVIRON["key"]) }
      inside && index($0, ENVIRON["pattern"]) == 1 {
        value = substr($0, length(ENVIRON["pattern"]) + 1)
        if (value ~ /^"/) {
          value = substr(value, 2, length(value) - 2)
          gsub(/\\"/, "\"", value); gsub(/\\\\/, "\\", value)
        }
        print value; found = 1; exit
      }
      END { exit !found }'
}
key_exists() { wine reg query "$1" >/dev/null 2>&1; }
expect_value() {  # expect_value KEY NAME VALUE
  local value
  value=$(reg_value "$1" "$2") || fail "no value $2 in $1"
  [ "$value" = "$3" ] || fail "$1 $2 is '$value', not '$3'"
}

check_installer() {
  require_tools iconv strings
  [ -f "$setup" ] || fail "no $setup"
  start_wine
  local classes='HKCU\Software\Classes'
  local uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\wavheader'
  # The user's own default program for .wav, which the installer must leave alone.
  win reg add "$classes\\.wav" /ve /d Other.Player.wav /f >/dev/null

  win "$(winepath -w "$setup")" /S || fail "the silent install failed"
  local instdir instdir_unix start_menu shortcut
  instdir="$(win cmd /c echo %LOCALAPPDATA%)\\Programs\\wavheader"
  instdir_unix=$(unix_path "$instdir")
  [ -d "$instdir_unix" ] || fail "nothing installed in $instdir"
  local expected installed
  expected=$(printf '%s\n' "${shipped[@]}" uninstall.exe | sort)
  installed=$(cd "$instdir_unix" && find . -mindepth 1 -printf '%P\n' | sort)
  [ "$installed" = "$expected" ] || fail "$instdir holds:"$'\n'"$installed"
  expect_version "$instdir\\wavheader.exe"
  expect_window "$instdir\\wavheader-gui.exe"

  start_menu="$(win cmd /c echo %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs"
  shortcut=$(unix_path "$start_menu\\$app_name.lnk")
  [ -f "$shortcut" ] || fail "no Start-menu entry $start_menu\\$app_name.lnk"
  # The link holds its target's full path in UTF-16, after a character of its length.
  strings -el "$shortcut" | target="$instdir\\wavheader-gui.exe" awk '
      substr($0, length($0) - length(ENVIRON["target"]) + 1) == ENVIRON["target"] { found = 1 }
      END { exit !found }' ||
    fail "the Start-menu entry does not start $instdir\\wavheader-gui.exe"

  expect_value "$uninstall_key" DisplayName "$app_name"
  expect_value "$uninstall_key" DisplayVersion "$version"
  expect_value "$uninstall_key" InstallLocation "$instdir"
  expect_value "$uninstall_key" UninstallString "\"$instdir\\uninstall.exe\""
  local app_key="$classes\\Applications\\wavheader-gui.exe"
  expect_value "$app_key" FriendlyAppName "$app_name"
  expect_value "$app_key\\shell\\open\\command" @ "\"$instdir\\wavheader-gui.exe\" \"%1\""
  expect_value "$app_key\\SupportedTypes" .wav ""
  key_exists "$classes\\.wav\\OpenWithList\\wavheader-gui.exe" || fail "not in .wav's Open with list"
  expect_value "$classes\\.wav" @ Other.Player.wav

  # The uninstaller runs from a copy of itself in the temporary folder and returns at once.
  win "$instdir\\uninstall.exe" /S || fail "the silent uninstall failed"
  local deadline=$((SECONDS + 60))
  while [ -e "$instdir_unix" ] || key_exists "$uninstall_key"; do
    ((SECONDS < deadline)) || fail "after the uninstall, $instdir or its entry is still there"
    sleep 0.2
  done
  [ ! -e "$shortcut" ] || fail "the uninstall left the Start-menu entry"
  for key in "$app_key" "$classes\\.wav\\OpenWithList" "$classes\\Applications"; do
    ! key_exists "$key" || fail "the uninstall left $key"
  done
  expect_value "$classes\\.wav" @ Other.Player.wav
  # Nothing else named after the programs anywhere in the user's registry, which the server
  # writes out as it stops.
  wineserver -k
  wineserver -w
  if grep -in 'wavheader\|header wave' "$WINEPREFIX/user.reg"; then
    fail "the uninstall left the registry entries above"
  fi
}

case $check in
  zip) check_zip ;;
  installer) check_installer ;;
  *) echo "usage: $0 zip|installer DIST_FOLDER VERSION" >&2; exit 2 ;;
esac
echo "PASS: $check"
