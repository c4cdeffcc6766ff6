#!/usr/bin/env bash
# Runs every fuzz target over its seed corpus for a fixed number of executions:
#   fuzz/run_fuzzers.sh BUILD_DIR RUNS [TARGET...]
# A crash, a sanitizer report, an input that takes over 1 s or memory over 2 GB fails the
# run; the input that did it is left in the work folder named at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
runs=$2
shift 2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=()
    for seeds in "$here"/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/dosten-fuzz.XXXXXX")
failed=0
for target in "${targets[@]}"; do
    mkdir -p "$work/$target/corpus"
    log=$work/$target/log
    if (cd "$work/$target" &&
        "$build/bin/fuzz_$target" -runs="$runs" -timeout=1 -rss_limit_mb=2048 -print_final_stats=1 \
            corpus "$here/corpus/$target" >"$log" 2>&1); then
        execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: $execs executions, no fault"
    else
        echo "fuzz $target: FAILED (log and input in $work/$target)"
        tail -n 40 "$log"
        failed=1
    fi
done
[ $failed -eq 0 ] && rm -rf "$work"
exit $failed
