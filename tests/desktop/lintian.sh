#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it as Debian's archive would:
# lintian at its pedantic level with no error or warning, and no tag at all
# about hardening or needless sections; then the hardening itself, read off
# the two programs.
#
#   lintian.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

deb=$(pack "$build" "$scratch")

# Every tag, down to the informational and pedantic ones, is printed; the
# kept ones are named in the README.
status=0
# lintian's own scratch files (its ELF databases) go to the scratch folder.
TMPDIR=$scratch lintian --pedantic --info --display-info --display-experimental --color never \
    --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
cat "$scratch/lintian.log"
[ $status -eq 0 ] || fail "lintian found errors or warnings (exit $status)"
if grep -E '^[A-Z]: [^ ]+: (hardening-|binary-has-unneeded-section)' "$scratch/lintian.log"; then
    fail "lintian finds the programs unhardened or carrying needless sections"
fi

dpkg-deb --extract "$deb" "$scratch/root"
for program in "$scratch"/root/usr/bin/*; do
    name=${program##*/}
    header=$(readelf --file-header --wide "$program")
    dynamic=$(readelf --dynamic --wide "$program")
    segments=$(readelf --segments --wide "$program")
    symbols=$(readelf --dyn-syms --wide "$program")
    sections=$(readelf --section-headers --wide "$program")
    grep -q 'Type: *DYN' <<<"$header" && grep -q 'Flags:.* PIE' <<<"$dynamic" ||
        fail "$name is not a position-independent executable"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$name has no read-only relocations segment"
    grep -q 'BIND_NOW' <<<"$dynamic" || fail "$name does not bind its symbols at start-up"
    grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    if grep -q '\.comment' <<<"$sections"; then
        fail "$name keeps a .comment section"
    fi
    echo "$name: PIE, relro, bind now, stack protector, no .comment"
done
