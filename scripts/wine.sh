#!/usr/bin/env bash
# Runs a Windows program under the Wine that this machine can run (wine_env_loader in wine-env.sh says
# which): the Windows builds' tests run through it, as their toolchain files' emulator.
set -euo pipefail
# shellcheck source=wine-env.sh
source "$(dirname "$0")/wine-env.sh"
loader=${TARVEL_WINE:-$(wine_env_loader)}
[ "$loader" = wine ] || export WINELOADER="$loader"
exec "$loader" "$@"
