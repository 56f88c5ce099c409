#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Packs two build folders of the same source and requires the same bytes:
# the programs, every file's time stamp (the last commit's date, which the
# build sets itself), order, owners and compression.
#
#   reproducible.sh SOURCE_DIR BUILD_DIR OTHER_BUILD_DIR
set -euo pipefail
source_dir=$1 first=$2 second=$3
here=$(dirname "$0")
. "$here/checks.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The build must set the time stamps by itself.
unset SOURCE_DATE_EPOCH
debs=()
for build in "$first" "$second"; do
    debs+=("$(pack "$build" "$scratch/$(( ${#debs[@]} + 1 ))")")
done
echo "${debs[0]}: $(sha256sum <"${debs[0]}")"
echo "${debs[1]}: $(sha256sum <"${debs[1]}")"
if ! cmp "${debs[0]}" "${debs[1]}"; then
    for deb in "${debs[@]}"; do
        dpkg-deb --raw-extract "$deb" "${deb%.deb}.tree"
    done
    diff -r "${debs[0]%.deb}.tree" "${debs[1]%.deb}.tree" || true
    fail "the two builds give different packages"
fi

# Time stamps: the commit's, not the time of packing.
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    epoch=$(git -C "$source_dir" log -1 --format=%ct)
    stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
    dpkg-deb --contents "${debs[0]}" | awk -v stamp="$stamp" '$4 " " $5 != stamp' | grep . &&
        fail "files not stamped with the last commit's time, $stamp"
    echo "every file stamped $stamp, the last commit's time"
fi
echo "two builds, one package"
