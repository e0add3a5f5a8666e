#!/usr/bin/env bash
# Puts the licence lines at the top of every C++ and QML file under src/, tests/, bench/, fuzz/
# and tools/ (.cpp, .h, .h.in, .qml; tracked and new files, not ignored ones):
#
#   // SPDX-License-Identifier: MIT
#   // SPDX-FileCopyrightText: 2026 The Tesserine developers
#
# and an empty line, before everything else: #pragma once, includes, comments, QML imports. Only
# a #! line stays above them. A file that already starts with them is left alone, so a second run
# changes nothing; a file that starts with other SPDX lines is left for a person to fix.
#
#   scripts/add-spdx-headers.sh            add the lines where they are missing
#   scripts/add-spdx-headers.sh --check    change nothing; list the files without them, exit 1 if any
#   ... [FILE...]                          only these files instead of the whole tree
set -euo pipefail
cd "$(dirname "$0")/.."

license_line='// SPDX-License-Identifier: MIT'
copyright_line='// SPDX-FileCopyrightText: 2026 The Tesserine developers'
# What the check accepts on the second line: a year (or years) and a holder.
copyright_pattern='^// SPDX-FileCopyrightText: [0-9]{4}[-, 0-9]* [^ ]'

check=0
files=()
for argument in "$@"; do
  case "$argument" in
    --check) check=1 ;;
    -*) echo "usage: $0 [--check] [FILE...]" >&2; exit 2 ;;
    *) files+=("$argument") ;;
  esac
done

if [ ${#files[@]} -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -co --exclude-standard -- src tests bench fuzz tools)
  else
    mapfile -t files < <(find src tests bench fuzz tools -type f 2>/dev/null | sort)
  fi
  selected=()
  for f in "${files[@]}"; do
    if [[ "$f" =~ \.(cpp|h|h\.in|qml)$ && -f "$f" ]]; then
      selected+=("$f")
    fi
  done
  files=("${selected[@]}")
fi

# The line numbers the two licence lines must have: 1 and 2, or 2 and 3 below a #! line.
first_header_line() {
  if [[ "$(head -c 2 "$1")" == '#!' ]]; then echo 2; else echo 1; fi
}

has_header() {
  local file=$1 start
  start=$(first_header_line "$file")
  [[ "$(sed -n "${start}p" "$file")" == "$license_line" ]] &&
    sed -n "$((start + 1))p" "$file" | grep -Eq "$copyright_pattern"
}

has_other_spdx_lines() {
  local start
  start=$(first_header_line "$1")
  sed -n "${start},$((start + 1))p" "$1" | grep -q 'SPDX-'
}

tmp=
trap '[ -n "$tmp" ] && rm -f "$tmp"' EXIT

add_header() {
  local file=$1 start
  start=$(first_header_line "$file")
  tmp=$(mktemp "$file.spdx.XXXXXX")
  {
    if [ "$start" = 2 ]; then
      IFS= read -r shebang <"$file" || true
      printf '%s\n' "$shebang"
    fi
    printf '%s\n%s\n' "$license_line" "$copyright_line"
    # An empty file gets the two lines only.
    if [ -n "$(tail -n +"$start" "$file" | head -c 1)" ]; then
      printf '\n'
      tail -n +"$start" "$file"
    fi
  } >"$tmp"
  chmod --reference="$file" "$tmp"
  mv -f "$tmp" "$file"
  tmp=
}

missing=()
foreign=()
added=0
for f in "${files[@]}"; do
  if has_header "$f"; then
    continue
  elif has_other_spdx_lines "$f"; then
    foreign+=("$f")
  elif [ "$check" = 1 ]; then
    missing+=("$f")
  else
    add_header "$f"
    added=$((added + 1))
  fi
done

for f in "${foreign[@]}"; do
  echo "$f: starts with SPDX lines other than the project's; fix them by hand" >&2
done
if [ "$check" = 1 ]; then
  for f in "${missing[@]}"; do
    echo "$f: does not start with '$license_line' and a copyright line" >&2
  done
  bad=$((${#missing[@]} + ${#foreign[@]}))
  if [ "$bad" -gt 0 ]; then
    echo "spdx: $bad of ${#files[@]} files lack the licence lines (scripts/add-spdx-headers.sh adds them)" >&2
    exit 1
  fi
  echo "spdx: ${#files[@]} files carry the licence lines"
else
  echo "spdx: added the licence lines to $added of ${#files[@]} files"
  [ ${#foreign[@]} -eq 0 ]
fi
