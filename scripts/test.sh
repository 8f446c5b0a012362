#!/usr/bin/env bash
# Builds everything and runs every test: the core and the windows natively, the Win32 backend and the
# real exe under Wine in a headless X server, the checks of the 32-bit release exe, the native tests again
# under the sanitizers, and a short run of each fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/setup.sh

# The scripts themselves, and the layout of the code.
shellcheck -x scripts/*.sh
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# clang builds the native tree as well: every target compiles with both compilers.
for preset in native clang win64 win32; do
    cmake --preset "$preset" --log-level=WARNING >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
done

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --preset native 2>&1 | tee -a "$log" || status=1
ctest --preset win32 2>&1 | tee -a "$log" || status=1

# shellcheck source=wine-env.sh
source scripts/wine-env.sh
trap 'wine_env_stop; rm -f "$log"' EXIT
wine_env_start build/win64/wineprefix
ctest --preset win64 2>&1 | tee -a "$log" || status=1
wine_env_stop

# The native build and its tests once more, under the address and undefined-behaviour sanitizers.
cmake --preset asan --log-level=WARNING >/dev/null
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan 2>&1 | tee -a "$log" || status=1

# The readers of the index, the heroes, the items and the exchange file, and the command line, on fuzzed
# bytes, briefly.
scripts/fuzz.sh 50000 60 || status=1

# One closing line for the four test runs.
passed=0 failed=0
while read -r p f; do
    passed=$((passed + p - f))
    failed=$((failed + f))
done < <(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' "$log")
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
