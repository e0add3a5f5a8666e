#!/usr/bin/env bash
# Fails when a C++ source is not formatted as .clang-format says.
# With --spdx (or TESSERINE_CHECK_SPDX=1) it also fails when a C++ or QML file under src/, tests/,
# bench/, fuzz/ or tools/ does not start with the licence lines of scripts/add-spdx-headers.sh.
# That check is opt-in until the lines have been added to every file.
set -euo pipefail
cd "$(dirname "$0")/.."
spdx="${TESSERINE_CHECK_SPDX:-0}"
for argument in "$@"; do
  case "$argument" in
    --spdx) spdx=1 ;;
    *) echo "usage: $0 [--spdx]" >&2; exit 2 ;;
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
