#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Installs the Debian packages of the named lists (beside this script) that
# are missing, with apt-get (through sudo when not root), waiting for another
# install to finish rather than failing. Installs nothing from anywhere else.
#   scripts/install-deps.sh packages-build.txt [packages-test.txt ...]
set -euo pipefail

here="$(dirname "$0")"
wanted=()
for list in "$@"; do
    mapfile -t -O "${#wanted[@]}" wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$here/$list")
done

missing=()
for pkg in "${wanted[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
lock=(-o DPkg::Lock::Timeout=300)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
