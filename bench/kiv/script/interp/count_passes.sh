#!/usr/bin/env bash
# count_passes.sh BENCH_BINARY [OUT_DIR]: instructions per loop pass of the
# four interpreter loops and their Lua twins, counted by callgrind: one
# 10,000-pass run of each, inclusive instructions of the outermost
# `KivActionInterpreter::Execute` (or `lua_call`) divided by 10,000.
# Counts do not depend on load, so this is how the rounds in bench/README.md
# compare programs; run it on the cores builds use, not the timed ones.
set -euo pipefail
bin=$1
out=${2:-$(mktemp -d)}
mkdir -p "$out"
for loop in Arithmetic Call Property String; do
  for side in Kiv Lua; do
    name=BM_${side}${loop}Loop
    file=$out/$name.callgrind
    valgrind --tool=callgrind --callgrind-out-file="$file" "$bin" --benchmark_filter="^${name}\$" \
      --benchmark_min_time=0.01 > "$file.txt" 2>&1
    # The iterations column of the benchmark's own line (one 10,000-pass run each).
    iterations=$(awk -v n="$name" '$1 == n {print $6}' "$file.txt")
    if [[ $side == Kiv ]]; then entry='KivActionInterpreter::Execute('; else entry=':lua_call'; fi
    total=$(callgrind_annotate --inclusive=yes "$file" 2>/dev/null | grep -F "$entry" | head -1 |
            awk '{gsub(",", "", $1); print $1}')
    echo "$name $((total / (iterations * 10000)))"
  done
done
