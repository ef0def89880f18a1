#!/usr/bin/env bash
# Packs the two cross-built Windows programs (and, in the zip, libwavheader) for users:
#   OUT_FOLDER/wavheader-VERSION-windows-x64.zip    unpack anywhere and run
#   OUT_FOLDER/wavheader-VERSION-setup-x64.exe      per-user installer (NSIS), no administrator
# Both hold the programs (stripped), README.txt, LICENSE.txt and THIRD-PARTY-NOTICES.txt, text
# with CRLF line ends so that Notepad shows them as meant. The zip also holds libwavheader for
# the developers of recorders: wavheader.dll (stripped) at the top beside the programs, as a
# program that uses it ships it, include/wavheader.h and lib/libwavheader.dll.a, the import
# library MinGW's -lwavheader finds.
# The version and home page come from CMakeLists.txt's project().
# Usage: packaging/windows/package.sh OUT_FOLDER WAVHEADER_EXE WAVHEADER_GUI_EXE WAVHEADER_DLL \
#                                     IMPORT_LIBRARY [ICON]
#   ICON: the window's .ico, which the installer then shows too (else NSIS's own)
# scripts/build-windows.sh builds the programs and calls this; so does the windows-package test.
set -euo pipefail
[ $# -eq 5 ] || [ $# -eq 6 ] ||
  { echo "usage: $0 OUT_FOLDER WAVHEADER_EXE WAVHEADER_GUI_EXE WAVHEADER_DLL IMPORT_LIBRARY [ICON]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=$1
cli=$2
gui=$3
dll=$4
import_library=$5
icon=()
[ -z "${6:-}" ] || icon=(-DICON="$(cd "$(dirname "$6")" && pwd)/$(basename "$6")")
for built in "$cli" "$gui" "$dll" "$import_library"; do
  [ -f "$built" ] || { echo "$0: no file $built" >&2; exit 1; }
done

version=$(grep -oP '^project\(\s*wavheader\s+VERSION\s+\K[0-9]+\.[0-9]+\.[0-9]+' "$root/CMakeLists.txt")
homepage=$(grep -oP 'HOMEPAGE_URL\s+"\K[^"]+' "$root/CMakeLists.txt")
release_date=$(grep -oP 'set\(WAVHEADER_RELEASE_DATE\s+\K[0-9-]+' "$root/CMakeLists.txt")
[ -n "$version" ] && [ -n "$homepage" ] && [ -n "$release_date" ] ||
  { echo "$0: no version, home page or release date in CMakeLists.txt" >&2; exit 1; }

stage_root=$(mktemp -d "${TMPDIR:-/tmp}/wavheader-windows-XXXXXX")
trap 'rm -rf "$stage_root"' EXIT
name=wavheader-$version-windows-x64
stage=$stage_root/$name
mkdir -p "$stage/include" "$stage/lib" "$out"
out=$(cd "$out" && pwd)

# The same bytes for the same sources: strip dates the programs' headers at the release (it
# would date them now), the zip's files are dated the same and listed in a fixed order, with no
# extra fields (zip -X) and no folder entries.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$release_date 12:00" +%s)}
# The build may carry debug information; users need none of it.
x86_64-w64-mingw32-strip -o "$stage/wavheader.exe" "$cli"
x86_64-w64-mingw32-strip -o "$stage/wavheader-gui.exe" "$gui"
x86_64-w64-mingw32-strip -o "$stage/wavheader.dll" "$dll"
cp "$import_library" "$stage/lib/libwavheader.dll.a"
cp "$root/libwavheader/wavheader.h" "$stage/include/wavheader.h"
crlf() { sed "s/@VERSION@/$version/g; s/\r*\$/\r/" "$1" >"$2"; }
crlf "$here/README.txt" "$stage/README.txt"
crlf "$root/LICENSE" "$stage/LICENSE.txt"
crlf "$here/THIRD-PARTY-NOTICES.txt" "$stage/THIRD-PARTY-NOTICES.txt"

files=(wavheader.exe wavheader-gui.exe README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt)
library=(wavheader.dll include/wavheader.h lib/libwavheader.dll.a)  # the zip's only
for f in "${files[@]}" "${library[@]}"; do touch -d "@$SOURCE_DATE_EPOCH" "$stage/$f"; done
zip_file=$out/$name.zip
rm -f "$zip_file"  # zip adds to an archive that exists
(cd "$stage_root" && TZ=UTC zip -q -X -D "$zip_file" "${files[@]/#/$name/}" "${library[@]/#/$name/}")

makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DSTAGE="$stage" \
         -DOUTFILE="$out/wavheader-$version-setup-x64.exe" -DHOMEPAGE="$homepage" "${icon[@]}" \
         "$here/wavheader.nsi"
echo "$zip_file"
echo "$out/wavheader-$version-setup-x64.exe"
