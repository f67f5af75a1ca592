#!/usr/bin/env bash
# Runs the libFuzzer targets of a clang fuzz build for a fixed time each, from the seed corpora
# and dictionaries in this folder. New inputs go to <build>/fuzz-run/<target>/corpus, never into
# the repository. A crash, leak, time-out or broken invariant fails the run; the failing input is
# printed into the log (base64) and kept in <build>/fuzz-run/<target>/.
#
#   tests/fuzz/run_fuzzers.sh BUILD_DIR SECONDS_PER_TARGET [PARALLEL_TARGETS] [TARGET...]
#
# PARALLEL_TARGETS (default 1) targets run at once, one process each.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-1}
shift $(( $# >= 3 ? 3 : $# ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(metadata device_url digest rule_reply settings http_reply)

max_len() {
    case $1 in
        settings) echo 131072 ;;   # deep nesting needs room
        metadata) echo 32768 ;;
        rule_reply) echo 16384 ;;
        http_reply) echo 8192 ;;
        *) echo 4096 ;;
    esac
}

run_one() {
    local name=$1
    local work="$build/fuzz-run/$name"
    rm -rf "$work"
    mkdir -p "$work/corpus"
    ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "$build/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 \
        -max_len="$(max_len "$name")" -dict="$here/dict/$name.dict" -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" "$here/corpus/$name" >"$work/log" 2>&1
    echo $? >"$work/status"
}

pids=()
for name in "${targets[@]}"; do
    [ -x "$build/tests/fuzz/${name}_fuzzer" ] || { echo "no fuzz target $name in $build" >&2; exit 2; }
    run_one "$name" &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
done
wait "${pids[@]}"

failed=0
for name in "${targets[@]}"; do
    work="$build/fuzz-run/$name"
    status=$(cat "$work/status")
    execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
    last=$(grep -E '^#[0-9]+' "$work/log" | tail -1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    corpus=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' <<<"$last")
    printf 'fuzz %-11s status %s  executions %s  coverage %s edges, %s features  corpus %s\n' \
        "$name" "$status" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corpus:-?}"
    if [ "$status" != 0 ]; then
        failed=1
        echo "---- $name failed; the end of its log:"
        grep -v '^\[' "$work/log" | tail -60
        for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$work"/slow-unit-*; do
            [ -f "$artifact" ] || continue
            echo "---- input $(basename "$artifact") ($(wc -c <"$artifact") bytes, base64):"
            base64 -w 120 "$artifact" | head -200
        done
    fi
done
exit $failed
