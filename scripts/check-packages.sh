#!/usr/bin/env bash
# Checks the release files that scripts/package.sh made in build/packages/:
#   - lintian finds no error in the .deb (its whole output is printed);
#   - the .deb holds each of its files, of the right kind, and the menu entry and the manual pages pass
#     desktop-file-validate and man's warnings;
#   - the zip holds the two 32-bit exes, the same as the .deb's, and its read-me;
#   - the launcher's checks, on prefixes made for the test (tests/package/launcher-checks.sh).
# With --fresh-root it then installs the .deb as a player would, in a fresh Debian root
# (scripts/fresh-package-check.sh), which takes some minutes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fresh=no
case "${1:-}" in
    --fresh-root) fresh=yes ;;
    "") ;;
    *)
        echo "usage: scripts/check-packages.sh [--fresh-root]" >&2
        exit 2
        ;;
esac

version=$(sed -n 's/^project(TarvelEditor VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
deb=build/packages/tarvel-editor_${version}_amd64.deb
zip=build/packages/TarvelEditor-${version}-windows.zip
for f in "$deb" "$zip"; do
    [ -f "$f" ] || {
        echo "check-packages: $f is missing: run scripts/package.sh first" >&2
        exit 1
    }
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ---- lintian ----------------------------------------------------------------------------------------------
echo "lintian $deb:"
lintian --info --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' >"$work/lintian" || true
if [ -s "$work/lintian" ]; then
    sed 's/^/  /' "$work/lintian"
else
    echo "  (nothing, at the levels error to pedantic)"
fi
if grep -q '^E: ' "$work/lintian"; then fail "lintian finds errors in $deb"; fi

# ---- the .deb's files -------------------------------------------------------------------------------------
unpacked=$work/deb
dpkg-deb -R "$deb" "$unpacked"

# The machine field of a PE file's header (014c i386, 8664 x86-64) and its subsystem (2 windows, 3 console).
pe_kind() {
    local pe
    pe=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ')
    [ "$(od -An -c -j "$pe" -N 4 "$1" | tr -d ' ')" = 'PE\0\0' ] || {
        echo "not-PE"
        return
    }
    printf '%s-%s\n' "$(od -An -t x2 -j $((pe + 4)) -N 2 "$1" | tr -d ' ')" \
        "$(od -An -t u2 -j $((pe + 24 + 68)) -N 2 "$1" | tr -d ' ')"
}

# What a file is: elf-stripped, elf-unstripped, pe-MACHINE-SUBSYSTEM, script, gzip-troff, png-WxH, text.
kind_of() {
    case "$(head -c 4 "$1" | od -An -t x1 | tr -d ' ')" in
        7f454c46) readelf -S "$1" | grep -q '\.symtab' && echo elf-unstripped || echo elf-stripped ;;
        4d5a*) echo "pe-$(pe_kind "$1")" ;;
        1f8b*) zcat "$1" | head -1 | grep -q '^\.TH ' && echo gzip-troff || echo gzip ;;
        89504e47) printf 'png-%dx%d\n' "$(od -An -t u1 -j 16 -N 4 "$1" | awk '{print $3 * 256 + $4}')" \
            "$(od -An -t u1 -j 20 -N 4 "$1" | awk '{print $3 * 256 + $4}')" ;;
        2321*) echo script ;;
        *) echo text ;;
    esac
}

# path | kind | mode
files=(
    "usr/bin/tarvel|elf-stripped|755"
    "usr/bin/tarvel-editor|script|755"
    "usr/lib/tarvel-editor/TarvelEditor.exe|pe-014c-2|644"
    "usr/lib/tarvel-editor/tarvel.exe|pe-014c-3|644"
    "usr/lib/tarvel-editor/x64/TarvelEditor.exe|pe-8664-2|644"
    "usr/share/tarvel-editor/player-prefix.sh|text|644"
    "usr/share/tarvel-editor/tarvel.schema.json|text|644"
    "usr/share/man/man1/tarvel.1.gz|gzip-troff|644"
    "usr/share/man/man1/tarvel-editor.1.gz|gzip-troff|644"
    "usr/share/bash-completion/completions/tarvel|text|644"
    "usr/share/applications/tarvel-editor.desktop|text|644"
    "usr/share/doc/tarvel-editor/copyright|text|644"
    "usr/share/doc/tarvel-editor/changelog.gz|gzip|644"
)
for size in 16 32 48 64 128 256; do
    files+=("usr/share/icons/hicolor/${size}x${size}/apps/tarvel-editor.png|png-${size}x${size}|644")
done
for row in "${files[@]}"; do
    IFS='|' read -r path want_kind want_mode <<<"$row"
    f=$unpacked/$path
    if [ ! -f "$f" ]; then
        fail "$deb holds no $path"
        continue
    fi
    kind=$(kind_of "$f")
    mode=$(stat -c %a "$f")
    [ "$kind" = "$want_kind" ] || fail "$path is $kind, not $want_kind"
    [ "$mode" = "$want_mode" ] || fail "$path has mode $mode, not $want_mode"
done
held=$(cd "$unpacked" && find usr -type f | LC_ALL=C sort)
listed=$(printf '%s\n' "${files[@]}" | cut -d'|' -f1 | LC_ALL=C sort)
[ "$held" = "$listed" ] || fail "the .deb holds other files than these: $(comm -3 <(echo "$held") <(echo "$listed") | tr '\n' ' ')"
echo "the .deb's files: ${#files[@]} checked"

grep -q "^Version: $version$" "$unpacked/DEBIAN/control" || fail "the control file's version is not $version"
[ "$("$unpacked/usr/bin/tarvel" --version 2>&1)" = "tarvel $version" ] ||
    fail "the packaged tarvel says: $("$unpacked/usr/bin/tarvel" --version 2>&1)"
desktop-file-validate "$unpacked/usr/share/applications/tarvel-editor.desktop" || fail "the menu entry does not validate"
grep -qx 'Exec=tarvel-editor' "$unpacked/usr/share/applications/tarvel-editor.desktop" ||
    fail "the menu entry does not start tarvel-editor"
for page in tarvel tarvel-editor; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man $page warns: $warnings"
done

# ---- the zip ------------------------------------------------------------------------------------------------
unzipped=$work/zip
mkdir "$unzipped"
(cd "$unzipped" && cmake -E tar xf "$root/$zip")
held=$(cd "$unzipped" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
[ "$held" = "./README.txt ./TarvelEditor.exe ./tarvel.exe " ] || fail "the zip holds: $held"
cmp -s "$unzipped/TarvelEditor.exe" "$unpacked/usr/lib/tarvel-editor/TarvelEditor.exe" ||
    fail "the zip's TarvelEditor.exe is not the .deb's"
cmp -s "$unzipped/tarvel.exe" "$unpacked/usr/lib/tarvel-editor/tarvel.exe" || fail "the zip's tarvel.exe is not the .deb's"
readme=$unzipped/README.txt
[ "$(head -c 3 "$readme" | od -An -t x1 | tr -d ' ')" = efbbbf ] || fail "README.txt does not begin with UTF-8's byte order mark"
[ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] || fail "README.txt has lines that do not end in CR LF"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "README.txt is not UTF-8"
for text in "Tarvel Editor $version" "По-русски" "In English" "TarvelEditor.exe" "tarvel.exe" "c:\\Program Files\\Ulmarc\\Tarvel\\"; do
    grep -qF "$text" "$readme" || fail "README.txt does not say '$text'"
done
echo "the zip: $held"

# ---- the launcher -------------------------------------------------------------------------------------------
tests/package/launcher-checks.sh "$unpacked" || fail "the launcher's checks"

if [ "$failures" -ne 0 ]; then
    echo "check-packages: $failures failed"
    exit 1
fi
echo "check-packages: the packages passed"
if [ "$fresh" = yes ]; then
    scripts/fresh-package-check.sh "$deb"
fi
