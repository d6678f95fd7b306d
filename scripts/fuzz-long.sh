#!/usr/bin/env bash
# fuzz-long.sh [SECONDS] [TARGET...]: the long fuzzing run (not part of CI).
# Builds every fuzz target with clang and libFuzzer under ASan+UBSan in
# build/fuzz-clang, then runs each for SECONDS (default 600) on a working
# copy of its corpus. Crashing inputs land in build/fuzz-long/<target>/;
# the summary (one line per target) in build/fuzz-long/summary.txt. The
# tree keeps clang's warnings as warnings: the build gate is GCC's.
#   ZQ_FUZZ_PARALLEL=N  targets run side by side (default 1)
#   ZQ_JOBS=N           build parallelism (default 4)
#   ZQ_FUZZ_OUT=DIR     results folder (default build/fuzz-long), so two runs
#                       with different times can go side by side
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
shift || true
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1} CCACHE_DEPEND=${CCACHE_DEPEND:-1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
tree=$top/build/fuzz-clang
out=${ZQ_FUZZ_OUT:-$top/build/fuzz-long}
jobs=${ZQ_JOBS:-4}

mkdir -p "$top/build"
CC=clang CXX=clang++ cmake -S "$top" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=address \
  -DZQ_LIBFUZZER=ON -DZQ_BUILD_BENCH=OFF -DZQ_BUILD_TESTS=OFF \
  -DZQ_WERROR=OFF > "$tree.configure.log" 2>&1 || { cat "$tree.configure.log"; exit 1; }

# Each target's name and corpus folder, from the zq_fuzz calls; tests stay
# off in this tree.
mkdir -p "$out"
python3 - "$top/fuzz" "$@" > "$out/targets.txt" <<'EOF'
import os, re, sys
wanted = set(sys.argv[2:])
for folder, _, files in sorted(os.walk(sys.argv[1])):
    if "CMakeLists.txt" not in files:
        continue
    text = open(os.path.join(folder, "CMakeLists.txt")).read()
    for call in re.findall(r"zq_fuzz\((.*?)\)", text, re.S):
        words = call.split()
        name = "fuzz_" + words[words.index("NAME") + 1]
        corpus = os.path.join(folder, words[words.index("CORPUS") + 1]) if "CORPUS" in words else "-"
        if not wanted or name in wanted:
            print(name, corpus)
EOF
# A target that does not build is reported, not fatal to the others.
cut -d' ' -f1 "$out/targets.txt" | xargs ninja -C "$tree" -j "$jobs" -k 0 || true

run_one() {
    local name=$1 corpus=$2 seconds=$3 tree=$4 out=$5
    local work=$out/$name
    rm -rf "$work"; mkdir -p "$work/corpus"
    [[ $corpus != - ]] && cp -r "$corpus/." "$work/corpus/"
    local program
    program=$(find "$tree" -name "$name" -type f -perm -u+x | head -1)
    if [[ -z $program ]]; then
        printf '%-36s %-6s\n' "$name" NOBUILD
        return
    fi
    local status=ok started=$SECONDS
    "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
        -artifact_prefix="$work/" "$work/corpus" > "$work/log.txt" 2>&1 || status=FAILED
    # A finding stops the target early: the line gives the time it ran.
    local took=$((SECONDS - started))
    local runs
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log.txt" | grep -o '[0-9]*$' | tail -1 || echo 0)
    local found
    found=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' \
            -o -maxdepth 1 -name 'oom-*' | wc -l)
    printf '%-36s %-6s %8ss %12s runs %3s findings\n' "$name" "$status" "$took" "$runs" "$found"
}
export -f run_one
: > "$out/summary.txt"
xargs -P "${ZQ_FUZZ_PARALLEL:-1}" -L 1 bash -c 'run_one "$0" "$1" '"$seconds $tree $out" \
    < "$out/targets.txt" | tee -a "$out/summary.txt"
! grep -qE 'FAILED|NOBUILD' "$out/summary.txt"
