#!/usr/bin/env bash
# Builds the libFuzzer programs of fuzz/ with clang (address and
# undefined-behaviour checks) and fuzzes each target in turn. A long run by
# hand, never part of the tests (those only replay the corpora).
#
#   bash tools/fuzz.sh [seconds per target] [target...]
#
# New inputs go to build-fuzz/corpus/<target>, crashes to
# build-fuzz/artifacts/, logs to build-fuzz/logs/; the repository's seed
# corpora are only read.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARVEL_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${1:-300}
[ $# -gt 0 ] && shift
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(fuzz_term fuzz_numbers fuzz_inifile fuzz_settings fuzz_traffic_csv fuzz_instrument_file
             fuzz_candump fuzz_adapter_config fuzz_slcan_lines fuzz_dbc fuzz_traffic_log fuzz_candump_line
             fuzz_brellapi fuzz_asc_reader fuzz_blf_reader fuzz_candump_reader fuzz_trc_reader fuzz_pcap_reader
             fuzz_stream_lines)
fi

if ! command -v clang++ >/dev/null; then
    echo "fuzzing needs clang and libFuzzer: apt-get install clang libclang-rt-14-dev" >&2
    exit 2
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUARVEL_FUZZ=ON "-DQUARVEL_SANITIZE=address;undefined" >/dev/null
cmake --build "$build" --target fuzzers

# Seeds kept outside the repository: the shared CAN databases.
extra_seeds() {
    if [ "$1" = fuzz_dbc ]; then
        for d in "$root/../shared/dbc/dbc" "$root/../shared/dbc-fd/dbc"; do
            [ -d "$d" ] && echo "$d"
        done
    fi
    return 0
}

mkdir -p "$build/artifacts" "$build/logs"
status=0
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t"
    # Terms longer than a file value (2,047 characters) only need to fail
    # in time; the budget that stops them would eat the run.
    max_len=4096
    [ "$t" = fuzz_term ] && max_len=2100
    echo "== $t: $seconds s"
    if ! ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
        "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" \
        "$build/corpus/$t" "$root/fuzz/corpus/$t" $(extra_seeds "$t") >"$build/logs/$t.log" 2>&1; then
        echo "   FAILED, see $build/logs/$t.log"
        status=1
    fi
    # The last status line: executions, coverage (cov) and features (ft).
    grep -E '^#[0-9]+' "$build/logs/$t.log" | tail -1 || true
    grep -E 'stat::number_of_executed_units' "$build/logs/$t.log" || true
done
exit $status
