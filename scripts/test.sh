#!/usr/bin/env bash
# Builds everything and runs every test: the builds of scripts/run.sh and of the install, as if no test
# library were installed; the core and the windows natively; the Win32 backend and the real exes under Wine
# in a headless X server, for the 64-bit build and for the 32-bit release; the checks of the release exe;
# the release files (the Debian package and the Windows zip) and their checks; clang-tidy over the tree;
# scripts/run.sh itself without a display; the native tests again under the sanitizers; and a short run of
# each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh test
jobs=$(nproc)

# The scripts themselves, and the layout of the code.
shellcheck -x scripts/*.sh tests/scripts/*.sh
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0

# The builds of scripts/run.sh and of the README's install of tarvel need CMake and the compilers alone: they
# are configured here as if no test library were installed, and must not reach for GoogleTest's sources.
# scripts/run.sh builds its own exe and the demo folder's builder below (tests/scripts/run-sh-tests.sh).
no_test_libs=(--no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
for preset in run-win32 run-win64 release; do
    cmake --preset "$preset" "${no_test_libs[@]}" --log-level=WARNING >/dev/null
done
cmake --build --preset release -j "$jobs"
if grep -l googletest build/run-win32/build.ninja build/run-win64/build.ninja build/release/build.ninja; then
    echo "test.sh: FAILED: the builds above use GoogleTest"
    status=1
fi

# shellcheck source=wine-env.sh
source scripts/wine-env.sh

# clang builds the native tree as well: every target compiles with both compilers. The 32-bit build's tests
# run only where 32-bit code runs; elsewhere its two exes alone are built, for the release checks (its code
# is the 64-bit build's, which is built and run whole).
for preset in native clang win64 win32; do
    cmake --preset "$preset" --log-level=WARNING >/dev/null
    if [ "$preset" = win32 ] && ! wine_env_runs_32bit; then
        cmake --build --preset "$preset" -j "$jobs" --target TarvelEditor tarvel
    else
        cmake --build --preset "$preset" -j "$jobs"
    fi
done

# The .clang-tidy checks: over every file of the native build, and over the files that only the Windows
# builds compile, through the 64-bit build's compile commands, with clang aimed at mingw's headers. There
# the Win32 API's own idiom of handles, atoms and pointers passed in integers (LPARAM, LRESULT,
# MAKEINTATOM, window data) is all that performance-no-int-to-ptr finds, so that one check stays off.
tidy() {
    local out
    out=$(mktemp)
    if run-clang-tidy -j "$jobs" -quiet "$@" >"$out" 2>&1; then
        echo "clang-tidy: clean ($*)"
    else
        grep -E 'warning:|error:' "$out" | sort -u
        echo "clang-tidy: FAILED ($*)"
        status=1
    fi
    rm -f "$out"
}
tidy -p build/native "$root/(src|tests|bench|tools|fixtures|fuzz)/"
mingw_cxx=()
while read -r dir; do
    mingw_cxx+=("-extra-arg=-isystem$dir")
done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v /dev/null 2>&1 |
    sed -n '/search starts here:/,/End of search/s/^ *\(.*include\/c++.*\)$/\1/p')
tidy -p build/win64 -extra-arg=--target=x86_64-w64-mingw32 "${mingw_cxx[@]}" -checks=-performance-no-int-to-ptr \
    "$root/(src/platform/[a-z]+/win32|src/cli/win32|src/Tarvel.cpp|tests/win32|tests/e2e|bench/win)"

ctest --preset native 2>&1 | tee -a "$log" || status=1

trap 'wine_env_stop; rm -f "$log"' EXIT
wine_env_start build/win64/wineprefix
ctest --preset win64 2>&1 | tee -a "$log" || status=1
wine_env_stop

# The 32-bit release: the same suites under 32-bit Wine, then the checks of the exe itself. A kernel that
# runs no 32-bit code cannot run them; the release checks still run, and the closing lines say so.
not_run=""
if wine_env_runs_32bit; then
    wine_env_start build/win32/wineprefix
    ctest --preset win32 2>&1 | tee -a "$log" || status=1
    wine_env_stop
else
    not_run="the 32-bit exes' core, Win32 and end-to-end suites (this machine's kernel runs no 32-bit code)"
    echo "test.sh: NOT RUN: $not_run; only the release checks of build/win32 run"
    ctest --test-dir build/win32/tests/release --output-on-failure 2>&1 | tee -a "$log" || status=1
fi

# scripts/run.sh itself, without a display: on the demo folder, in a player's prefix, and in one made
# before 32-bit Wine.
tests/scripts/run-sh-tests.sh || status=1

# The release files as a player gets them: the Debian package and the Windows zip; then lintian, their
# contents, and the launcher's checks on prefixes made for the test.
if scripts/package.sh; then
    scripts/check-packages.sh || status=1
else
    echo "test.sh: scripts/package.sh FAILED"
    status=1
fi

# The native build and its tests once more, under the address and undefined-behaviour sanitizers.
cmake --preset asan --log-level=WARNING >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan 2>&1 | tee -a "$log" || status=1

# The readers of the index, the heroes, the items and the exchange file, and the command line, on fuzzed
# bytes, briefly.
scripts/fuzz.sh 50000 60 || status=1

# One closing line for the test runs.
passed=0 failed=0
while read -r p f; do
    passed=$((passed + p - f))
    failed=$((failed + f))
done < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log")
[ -z "$not_run" ] || echo "NOT RUN: $not_run"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
