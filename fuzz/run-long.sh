#!/bin/bash
# Long fuzz runs: every target (or the ones named) for RUNS runs each, in
# parallel, then one line per target with the runs made, the rate and the
# findings. Exit status 1 when anything was found.
#
#   fuzz/run-long.sh [-b BUILD] [-n RUNS] [-j JOBS] [-c CHUNK] [TARGET...]
#
#   BUILD  the fuzz build folder (default: $FUZZ_BUILD_DIR, else build-fuzz
#          beside the source), configured with
#            CC=clang CXX=clang++ cmake -S . -B BUILD -DKORVEL_FUZZ=ON
#          and built
#   RUNS   runs per target (default 10000000)
#   JOBS   fuzzer processes at a time, all targets together (default: cores)
#   CHUNK  runs per process (default 1000000); a target's runs are cut into
#          chunks, and the chunks of all targets share the JOBS slots, so
#          fast targets finish early and leave their cores to slow ones
#
# The processes of a target share its corpus in the build folder (each one
# starts from what the others found so far). Findings go to BUILD/fuzz/findings/,
# logs to BUILD/fuzz/long-runs/<time>/.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=10000000
jobs=$(nproc)
chunk=1000000
while getopts "b:n:j:c:h" opt; do
    case $opt in
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) chunk=$OPTARG ;;
    *) sed -n '2,22p' "$0" | sed 's/^# \{0,1\}//'; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

list=$build/fuzz/targets.txt
if [ ! -f "$list" ]; then
    echo "no fuzz build in $build (fuzz/targets.txt missing)" >&2
    exit 2
fi
# shellcheck disable=SC1091
. "$build/fuzz/sanitizer-options.sh"
export ASAN_OPTIONS UBSAN_OPTIONS

logs=$build/fuzz/long-runs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$logs"

# The chunks: one line each, "<target> <chunk number> <runs>", the targets
# taking turns so that the slow ones do not all come last.
names=()
: > "$logs/chunks.all"
while read -r name prog maxlen seeds corpus findings; do
    if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qx "$name"; then
        continue
    fi
    if [ ! -x "$prog" ]; then
        echo "$name: $prog not built" >&2
        exit 2
    fi
    names+=("$name")
    mkdir -p "$corpus" "$findings"
    left=$runs
    i=0
    while [ "$left" -gt 0 ]; do
        n=$((left < chunk ? left : chunk))
        echo "$name $i $n" >> "$logs/chunks.all"
        left=$((left - n))
        i=$((i + 1))
    done
done < "$list"
if [ ${#names[@]} -eq 0 ]; then
    echo "no such target: $*" >&2
    exit 2
fi
sort -k2,2n -s "$logs/chunks.all" > "$logs/chunks"

# One chunk: the target's program for n runs; its log and exit status.
run_chunk() {
    local name=$1 i=$2 n=$3 prog maxlen seeds corpus findings
    read -r _ prog maxlen seeds corpus findings < <(grep "^$name " "$LIST")
    local start=$(date +%s)
    "$prog" -runs="$n" -max_len="$maxlen" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/$name-" "$corpus" "$seeds" > "$LOGS/$name-$i.log" 2>&1
    echo "$? $start $(date +%s)" > "$LOGS/$name-$i.rc"
}
export -f run_chunk
export LIST=$list LOGS=$logs

echo "fuzzing ${names[*]}: $runs runs each, $jobs processes at a time; logs in $logs"
started=$(date +%s)
xargs -P "$jobs" -L 1 bash -c 'run_chunk "$@"' _ < "$logs/chunks"
took=$(( $(date +%s) - started ))

status=0
printf '\n%-12s %12s %8s %10s %9s  %s\n' target runs chunks "wall (s)" "runs/s" findings
for name in "${names[@]}"; do
    total=0 chunks=0 first=0 last=0 found=()
    for rc in "$logs/$name"-*.rc; do
        i=${rc%.rc}
        log=$i.log
        read -r code start end < "$rc"
        chunks=$((chunks + 1))
        n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
        if [ -z "$n" ]; then
            # Stopped by a finding: the last progress line gives the count.
            n=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#')
        fi
        total=$((total + ${n:-0}))
        { [ "$first" -eq 0 ] || [ "$start" -lt "$first" ]; } && first=$start
        [ "$end" -gt "$last" ] && last=$end
        if [ "$code" -ne 0 ]; then
            found+=("$(basename "$log"): exit $code, $(grep -m1 -o 'Test unit written to .*' "$log" || echo 'no test unit')")
        fi
    done
    wall=$((last - first))
    rate=$((wall > 0 ? total / wall : total))
    printf '%-12s %12s %8s %10s %9s  %s\n' "$name" "$total" "$chunks" "$wall" "$rate" "${#found[@]}"
    for f in "${found[@]}"; do
        echo "    $f"
        status=1
    done
done
echo "took ${took}s; runs/s is per target over its wall time, all its processes together"
exit $status
