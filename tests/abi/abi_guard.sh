#!/usr/bin/env bash
# The ABI guard: a built libwavheader against the committed description of its interface.
#   abi_guard.sh DESCRIPTION LIBRARY
# Exits with abidiff's status: 0 when the interface is the described one; bit 4 set when it
# changed (a type's layout, the soname...), bit 8 too when a symbol is gone; 1 when nothing could
# be compared (no debug information, an unreadable file).
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DESCRIPTION LIBRARY" >&2
  exit 2
fi
description=$1 library=$2

# Without DWARF abidiff compares the symbol names alone and passes a changed struct.
if ! readelf -S --wide "$library" | grep -q ' \.debug_info '; then
  echo "abi_guard.sh: $library has no debug information: its types cannot be compared" >&2
  exit 1
fi
# No --headers-dir2: the description holds no locations, so abidiff would take all its types for
# private ones and filter out every change to them. The description already holds only the types
# the wh_* functions reach, which are the public header's.
abidiff --exported-interfaces-only --no-show-locs "$description" "$library"
status=$?
if ((status & 12)); then
  echo "abi_guard.sh: the interface of $library differs from $description (abidiff status $status)."
  echo "A change made on purpose is a new version of the library: update the description with"
  echo "scripts/update-abi.sh BUILD_FOLDER and commit it with the change."
fi
exit "$status"
