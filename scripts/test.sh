#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite: the formatting check, every test
# under the default preset, then every test again under AddressSanitizer + UBSan.
# JOBS=n limits build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"

bash scripts/setup.sh
bash scripts/check-format.sh

cmake --preset default
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
