#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says.
# It also fails when a C++ or QML file under src/, tests/, bench/, fuzz/ or tools/ does not start
# with the licence lines of scripts/add-spdx-headers.sh (run that script to add them); --no-spdx
# (or TESSERINE_CHECK_SPDX=0) leaves that check out.
set -euo pipefail
cd "$(dirname "$0")/.."
spdx="${TESSERINE_CHECK_SPDX:-1}"
for argument in "$@"; do
  case "$argument" in
    --spdx) spdx=1 ;;
    --no-spdx) spdx=0 ;;
    *) echo "usage: $0 [--spdx|--no-spdx]" >&2; exit 2 ;;
  esac
done
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ ${#files[@]} -gt 0 ]; then
  clang-format --dry-run -Werror "${files[@]}"
  echo "format: ${#files[@]} files clean"
fi
if [ "$spdx" = 1 ]; then
  bash scripts/add-spdx-headers.sh --check
fi
