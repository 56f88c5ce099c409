#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Compass developers
# SPDX-License-Identifier: MIT
# Configures and builds the source with the tests off, as a packager does,
# in OUT_DIR/build: no Google Benchmark, no Python, no Qt Test may be looked
# for, and the program and compass-render must come out of it. SETTINGS is
# an initial cache with the build's own compiler, type and options, so that
# the two builds can be compared. In a git checkout the source built is a
# fresh checkout of the same commit in OUT_DIR/source, with the tree's
# uncommitted changes laid over it: the two builds then share only the
# content of their files, not their folder nor their times.
#
#   tests-off.sh SOURCE_DIR OUT_DIR SETTINGS GENERATOR
set -euo pipefail
source_dir=$1 out=$2 settings=$3 generator=$4
here=$(dirname "$0")
. "$here/checks.sh"

rm -rf "$out"
mkdir -p "$out"
if git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
    bash "$source_dir/scripts/clone-tree.sh" "$source_dir" "$out/source" --shared
    source_dir=$out/source
fi
log=$out/build.log
out=$out/build
cmake -S "$source_dir" -B "$out" -G "$generator" -C "$settings" -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Qt6Test=ON >"$log" 2>&1 ||
    { cat "$log"; fail "configuring with the tests off failed"; }
# What was looked for is in the cache: nothing of the tests.
if grep -E '^(Qt6Test_DIR|benchmark_DIR|Python3_EXECUTABLE|PYTHON3|DEBIAN_PYTHON3)[:=]' "$out/CMakeCache.txt"; then
    fail "the tests-off configuration looks for what only the tests need"
fi
# As many jobs as cores: make would otherwise run one.
cmake --build "$out" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" >>"$log" 2>&1 ||
    { cat "$log"; fail "building with the tests off failed"; }
for program in src/app/Compass tools/compass-render/compass-render; do
    [ -x "$out/$program" ] || fail "no $program in the tests-off build"
done
built=$(find "$out" -type f -executable \( -name 'tst_*' -o -name '*bench*' -o -name '*soak*' \))
[ -z "$built" ] || fail "the tests-off build made test programs: $built"
"$out/tools/compass-render/compass-render" --version
echo "tests off: Compass and compass-render built with Qt 6 alone"
