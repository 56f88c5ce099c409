#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Clones the git checkout SOURCE_DIR into DEST at its HEAD, detached, and
# lays the checkout's uncommitted changes over the clone: changed and new
# files that git does not ignore copied, deleted ones removed. DEST is then
# the tree as it stands, without its build folders. CLONE_OPTIONS go to git
# clone. The checkout may belong to another user than the one running this
# (under sudo): git is told to trust it, and it alone.
#
#   clone-tree.sh SOURCE_DIR DEST [CLONE_OPTIONS...]
set -euo pipefail
source_dir=$(realpath "$1") copy=$2
shift 2

trust=$(mktemp)
trap 'rm -f "$trust"' EXIT
git config --file "$trust" safe.directory "$source_dir"
in_source() { GIT_CONFIG_GLOBAL=$trust git -C "$source_dir" "$@"; }

GIT_CONFIG_GLOBAL=$trust git clone --quiet --no-checkout "$@" "$source_dir" "$copy"
git -C "$copy" checkout --quiet --detach "$(in_source rev-parse HEAD)"
in_source ls-files -z --modified --others --exclude-standard |
    while IFS= read -r -d '' file; do
        if [ -e "$source_dir/$file" ]; then
            mkdir -p "$(dirname "$copy/$file")"
            cp "$source_dir/$file" "$copy/$file"
        else
            rm -f "$copy/$file"
        fi
    done
