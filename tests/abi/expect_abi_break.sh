#!/usr/bin/env bash
# Passes when the ABI guard catches a changed library:
#   expect_abi_break.sh BITS NAME GUARD ARGS...
# The guard must fail with every bit of BITS in its status (4: a change, 8: an incompatible one),
# without abidiff's own error bits (1, 2), and its report must name NAME, the changed type or
# function: a variant that failed for some other reason would not pass.
set -uo pipefail
bits=$1 name=$2
shift 2
report=$("$@" 2>&1)
status=$?
echo "$report"
if (( (status & 3) != 0 || (status & bits) != bits )); then
  echo "expect_abi_break.sh: the guard's status is $status; expected the bits $bits and no error" >&2
  exit 1
fi
if ! grep -q -- "$name" <<<"$report"; then
  echo "expect_abi_break.sh: the guard's report does not name $name" >&2
  exit 1
fi
echo "expect_abi_break.sh: caught (status $status)"
