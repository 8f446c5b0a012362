#!/usr/bin/env bash
# Makes the release files into build/packages/, from the same sources and CMake as every other build:
#   tarvel-editor_VERSION_amd64.deb    for Debian: the native tarvel with its manual page and completion, the
#                                      32-bit TarvelEditor.exe and tarvel.exe (and the 64-bit editor for
#                                      machines that run no 32-bit code) in /usr/lib/tarvel-editor/, the
#                                      launcher tarvel-editor with its manual page, the menu entry and icon
#   TarvelEditor-VERSION-windows.zip   for Windows: the two 32-bit exes and a read-me in Russian and English
# The .deb is the package build's install (the package preset, with DESTDIR), laid out and compressed as
# Debian's own tools lay out a package. It installs what the builds need first (scripts/setup.sh package).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
umask 022

scripts/setup.sh package
jobs=${JOBS:-$(nproc)}

# The exes as scripts/run.sh builds them: the builds without tests.
cmake --preset run-win32 --log-level=WARNING >/dev/null
cmake --build --preset run-win32 -j "$jobs"
cmake --preset run-win64 --log-level=WARNING >/dev/null
cmake --build --preset run-win64 --target TarvelEditor -j "$jobs"
cmake --preset package --log-level=WARNING >/dev/null
cmake --build --preset package -j "$jobs"

native=build/package/native
out=$root/build/packages
version=$(sed -n 's/^Version: //p' "$native/packaging/control")
deb=$out/tarvel-editor_${version}_amd64.deb
zip=$out/TarvelEditor-$version-windows.zip
mkdir -p "$out"
rm -f "$deb" "$zip"

# ---- the .deb -------------------------------------------------------------------------------------------
stage=$root/build/package/deb
rm -rf "$stage"
DESTDIR=$stage cmake --install "$native" >/dev/null
# The linker's -s leaves the compilers' notes, which Debian's own packages drop as well.
strip --remove-section=.comment --remove-section=.note "$stage/usr/bin/tarvel"
# Manual pages and the changelog go compressed, without a name or a time in the header.
gzip -9n "$stage"/usr/share/man/man1/*.1 "$stage/usr/share/doc/tarvel-editor/changelog"

# The libraries the native tarvel links, as the package's first dependencies.
shlibs_dir=$(mktemp -d)
trap 'rm -rf "$shlibs_dir"' EXIT
mkdir "$shlibs_dir/debian"
printf 'Source: tarvel-editor\n\nPackage: tarvel-editor\nArchitecture: amd64\n' >"$shlibs_dir/debian/control"
shlibs=$(cd "$shlibs_dir" && dpkg-shlibdeps -O "$stage/usr/bin/tarvel" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || {
    echo "package.sh: dpkg-shlibdeps found no libraries of $stage/usr/bin/tarvel" >&2
    exit 1
}

mkdir "$stage/DEBIAN"
{
    sed "s/\${shlibs:Depends}/$shlibs/" "$native/packaging/control"
    echo "Installed-Size: $(du -sk "$stage/usr" | cut -f1)"
} >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null

# ---- the zip --------------------------------------------------------------------------------------------
# The read-me as Windows' Notepad reads it best: UTF-8 with its byte order mark, lines ending in CR LF.
files=$root/build/package/zip
rm -rf "$files"
mkdir -p "$files"
cp build/run-win32/TarvelEditor.exe build/run-win32/src/cli/tarvel.exe "$files/"
{
    printf '\xef\xbb\xbf'
    sed 's/$/\r/' "$native/packaging/windows-readme.txt"
} >"$files/README.txt"
(cd "$files" && cmake -E tar cf "$zip" --format=zip TarvelEditor.exe tarvel.exe README.txt)

echo "Packages:"
for f in "$deb" "$zip"; do
    printf '  %s (%s bytes)\n' "${f#"$root"/}" "$(stat -c %s "$f")"
done
