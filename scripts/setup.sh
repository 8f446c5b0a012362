#!/usr/bin/env bash
# Installs what the editor's build and run need on a Debian machine, and with "test" (the default) what the
# tests need besides. Quick when everything is there.
#
#   scripts/setup.sh [run|package|test]
#
# run:  CMake and the mingw-w64 compilers for the exe, g++ for the demo game folder's builder, 32-bit Wine
#       (the exe that ships is 32-bit) with the 64-bit one and Wine's own faces (fonts-wine: the title
#       bar's boxes are glyphs of its Marlett, and Wine only recommends it), the Liberation faces the
#       windows draw in where the faces of their design are missing, and for a run without a display Xvfb
#       and what takes the screenshot.
# package: what scripts/package.sh builds the release files with: CMake, the compilers, Python for the menu
#       icon and Debian's package tools.
# test: besides, GoogleTest and the other libraries of the tests and benchmarks, clang for the second
#       build, the fuzz targets and the checks, what the Wine tests drive the windows with, mmdebstrap for
#       the checks on a fresh system (scripts/fresh-check.sh, scripts/fresh-package-check.sh), and what
#       checks the packages (lintian, desktop-file-validate).
set -euo pipefail

what=${1:-test}
run_packages=(
    cmake ninja-build g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64
    wine wine64 wine32:i386 fonts-wine fonts-liberation xvfb xauth x11-utils imagemagick
)
package_packages=(
    cmake ninja-build g++ g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64 python3 dpkg-dev
)
test_packages=(
    clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
    xdotool shellcheck clang-format clang-tidy mmdebstrap python3 python3-jsonschema dpkg-dev lintian
    desktop-file-utils jq man-db
)
case "$what" in
    run) packages=("${run_packages[@]}") ;;
    package) packages=("${package_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: scripts/setup.sh [run|package|test]" >&2
        exit 2
        ;;
esac

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# wine32:i386 comes from the i386 architecture, which a fresh amd64 machine does not have yet.
if [ "$(dpkg --print-architecture)" = amd64 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture for 32-bit Wine"
    $sudo dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
