#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang) and runs every fuzz/fuzz_*.cpp target for the
# given number of seconds each (default 60). Each target keeps a growing corpus in
# build-fuzz/corpus/<target>/, seeded from fuzz/seeds/<target>/ when that folder exists; crash
# inputs go to build-fuzz/artifacts/<target>/ and the full output to build-fuzz/logs/<target>.log.
# Prints libFuzzer's summary per target and fails when any target found a crash.
#   usage: scripts/fuzz.sh [seconds] [target...]     JOBS=n limits the build's parallelism.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: scripts/fuzz.sh [seconds] [target...]" >&2
  exit 2
fi
jobs="${JOBS:-$(nproc)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/fuzz_*.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no fuzz/fuzz_*.cpp targets"
  exit 0
fi

bash scripts/setup.sh
cmake --preset fuzz
cmake --build --preset fuzz -j "$jobs" --target "${targets[@]}"

out=build-fuzz
failed=()
printf '%-28s %12s %10s %8s %8s %8s  %s\n' target execs exec/s cov ft corpus result
for target in "${targets[@]}"; do
  corpus="$out/corpus/$target"
  artifacts="$out/artifacts/$target/"
  log="$out/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  dirs=("$corpus")
  [ -d "fuzz/seeds/$target" ] && dirs+=("fuzz/seeds/$target")

  set +e
  "$out/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts" \
    "${dirs[@]}" >"$log" 2>&1
  rc=$?
  set -e

  # The last status line ("#N DONE cov: C ft: F corp: K/..") and the final statistics.
  status=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corp=$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$status")
  result=ok
  if [ $rc -ne 0 ]; then
    result="FAILED (exit $rc, see $log)"
    failed+=("$target")
  fi
  printf '%-28s %12s %10s %8s %8s %8s  %s\n' "$target" "${execs:--}" "${rate:--}" "${cov:--}" "${ft:--}" \
    "${corp:--}" "$result"
  if [ $rc -ne 0 ]; then
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5 | sed 's/^/    /'
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: crashes in ${failed[*]}"
  exit 1
fi
