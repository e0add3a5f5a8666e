#!/usr/bin/env bash
# Installs what is needed, builds and runs the whole test suite: the formatting check, every test
# under the default preset, then every test again under AddressSanitizer + UBSan.
# JOBS=n limits build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc)}"

bash scripts/setup.sh
bash scripts/check-format.sh

# Line tables only: sanitizer reports and backtraces keep their file and line, and both builds
# take a quarter less time than with full debug information (what a 2-core CI machine needs).
cmake --preset default -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build --preset default -j "$jobs"
ctest --preset default -j "$jobs"

cmake --preset asan -DCMAKE_CXX_FLAGS_DEBUG="-g1"
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs"
