#!/usr/bin/env bash
# Installs what is needed, builds, installs Tesserine into a prefix (default ~/.local) and starts
# the installed binary.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${PREFIX:-$HOME/.local}"

bash scripts/setup.sh
cmake --preset default -DCMAKE_INSTALL_PREFIX="$prefix"
cmake --build --preset default -j "${JOBS:-$(nproc)}" --target tesserine
cmake --install build
exec "$prefix/bin/tesserine" "$@"
