#!/usr/bin/env bash
# Builds the fuzz targets of the readers and the command line and runs each one on a small seed corpus made here, for RUNS
# inputs or SECONDS seconds, whichever comes first. Fails on the first finding; its input is kept in
# build/fuzz/artifacts/. The corpora grow in build/fuzz/corpus/ from run to run.
#
#   scripts/fuzz.sh [RUNS [SECONDS]]       defaults: 50000 runs, at most 60 seconds per target
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-50000}
seconds=${2:-60}

cmake --preset fuzz --log-level=WARNING >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

corpus=build/fuzz/corpus
artifacts=build/fuzz/artifacts
mkdir -p "$corpus"/{index,hero,items,exchange,cli} "$artifacts"

zeros() { head -c "$1" /dev/zero; }
# A 50-byte slot name in DOS-866: the text, then spaces.
name() { printf '%-50s' "$1"; }

# The index: ten names, Cyrillic among them; a short index that ends inside the first name.
{
    name 'Start'; printf '\x8f\xa5\xe9\xa5\xe0\xa0'; printf '%44s' ''; name 'Before the bridge'
    printf '\xf0\xf1'; printf '%48s' ''; for k in 5 6 7 8 9 10; do name "Slot $k"; done
} >"$corpus/index/ten-names"
printf 'Sta' >"$corpus/index/short"

# A hero: the hero number, then its record: the class, 46 bytes of the game's, the level and the values.
hero_record() {
    printf '%b' "\\x$1"; zeros 46; printf '\x07'
    printf '\x10\x27\x00\x00\xe8\x03\x00\x00\x40\x9c\x00\x00'  # gold, free and total experience
    printf '\xf4\x01\x05\x00\x2c\x01\x03\x00\x02\x00\x04\x00\x01\x00\x0a\x00\x06\x00\x09\x00'
    printf '\x0c\x00\x0b\x00\x0e\x00\x0d\x00\x40\x06\x11\x00\x10\x00\x13\x00\x12\x00'
}
{ printf '\x00'; hero_record 01; } >"$corpus/hero/first"
{ printf '\x09'; hero_record 05; zeros 158; } >"$corpus/hero/last-whole"
{ printf '\x03'; hero_record 02; } >"$corpus/hero/short"
truncate -s 61 "$corpus/hero/short"

# Items: the hero number, the slot lists (weapons and armour, 32 inventory entries, jewellery, 16 bytes of
# the hero's, the arrows), then item records from index 1 on.
word() { printf '%b' "\\x$1\\x00"; }
item() { printf '%b' "\\x$1\\x01\\x02\\x03"; printf '\x00\x00\x80\x3f\x00\x00\x20\x41\x05\x00\x06\x00'; }
{
    printf '\x01'
    word 01; word 00; word 02; word 00; word 03; word 00
    word 04; word 05; word 06; word 00; word 07; zeros $((2 * 27))
    word 08; word 09; word 00; word 0a; word 00
    zeros 16; word 0b
    for t in 00 03 04 05 06 0b 0b 07 08 09 0c; do item "$t"; done
} >"$corpus/items/equipped"
{ printf '\x04'; word 01; word ff; zeros 20; } >"$corpus/items/short-lists"

# The exchange file: a ring, an axe with float values, and a file shorter than one record.
exchange() {
    printf '%b' "\\x$1"; printf '%-20s' "$2"; printf '%b' "\\x$3"; printf '\x02\x03\x04\x00\x00\x00'
    printf '\x00\x00\x80\x3f\x0a\x00\x00\x00\x05\x00\x06\x00'
}
exchange 04 Ring 08 >"$corpus/exchange/ring"
exchange 03 Axe 00 >"$corpus/exchange/axe"
exchange 04 Ring 08 >"$corpus/exchange/short"
truncate -s 30 "$corpus/exchange/short"

# The command line: arguments split at NUL bytes.
printf 'hero\0001\0002\000--set\000Money=5\000--dry-run' >"$corpus/cli/hero-set"
printf 'item\0001\0001\000inventory:3\000--set\000Value5=-2.5e3\000--json' >"$corpus/cli/item-value"
printf 'slots\000--colr\000\033]0;x\007\000\xc0\xaf' >"$corpus/cli/escapes"

status=0
for target in index hero items exchange cli; do
    log=build/fuzz/$target.log
    start=$SECONDS
    if build/fuzz/fuzz/fuzz_$target -runs="$runs" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$artifacts/$target-" "$corpus/$target" >"$log" 2>&1; then
        echo "fuzz_$target: $(grep -m1 -o 'Done [0-9]* runs' "$log" || echo 'done'), $((SECONDS - start)) s"
    else
        echo "fuzz_$target: FOUND A PROBLEM (log: $log)"
        tail -n 40 "$log"
        status=1
    fi
done
exit "$status"
