#!/usr/bin/env bash
# Installs what is missing, builds and runs every test three ways:
#   asan    - a debug tree (assertions and diagnostics on) with
#             AddressSanitizer + UndefinedBehaviorSanitizer; every suite,
#             the end-to-end suite and the fuzz targets run;
#   tsan    - ThreadSanitizer, the suites of threaded modules only;
#   release - the configuration a game ships: release, against the release
#             revision of the game's callback interface, without the test
#             tools; every suite runs (those that check an assertion or
#             drive the sample host through the test tools say why they
#             skip), and the benchmarks are built, not run.
# ZQ_TREES=debug also offers a plain debug tree. Exits non-zero when any
# build or test fails. A test program that fails runs once more; the summary
# at the end of each tree and of the run names every test that passed only
# on that rerun.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install-deps.sh"
# ccache hits across checkouts in other folders (CI clones afresh).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
mkdir -p "$top/build"
jobs=${ZQ_JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1
# Tests run headless: SDL's dummy video and audio drivers.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

trees=${ZQ_TREES:-"asan tsan release"}
status=0
# Tests that failed and then passed on their rerun, "TREE: NAME" a line.
rerun_passed=()
# Says which tests of TREE (its ctest output in LOG) passed only on a rerun.
report_reruns() {
  local tree=$1 log=$2 name found=0
  while IFS= read -r name; do
    (( found++ )) || echo "=== $tree: failed, then passed on a rerun (flaky, a fault to find):"
    echo "  $name"
    rerun_passed+=("$tree: $name")
  done < <("$top/scripts/rerun-report.sh" "$log")
  (( found > 0 )) || echo "=== $tree: no test needed a rerun"
}
# Sets `dir` (the build folder), `target` (empty: all) and `args` (cmake's
# options) for TREE.
tree_setup() {
  dir=$1 target=""
  case $1 in
    # Line tables only (-g1): enough for the tests' reports, and a quarter
    # less compile time than full debug information.
    debug) args=(-DCMAKE_BUILD_TYPE=Debug -DZQ_BUILD_BENCH=OFF -DZQ_BUILD_FUZZ=OFF
                 -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1) ;;
    asan)  args=(-DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=address -DZQ_BUILD_BENCH=OFF) ;;
    tsan)  target=zq_threaded_tests
           args=(-DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=thread -DZQ_BUILD_BENCH=OFF -DZQ_BUILD_FUZZ=OFF) ;;
    # The test programs' own code is compiled without optimisation, as in
    # the sanitizer trees; the library and its modules keep the release
    # flags, as they ship.
    # Its own folder: scripts/run.sh keeps build/release for the sample host.
    release) dir=release-revision
             args=(-DCMAKE_BUILD_TYPE=Release -DZQ_ZARN_RELEASE_REVISION=ON -DZQ_BUILD_FUZZ=OFF
                   -DZQ_UNOPTIMISED_TEST_PROGRAMS=ON) ;;
    *) echo "unknown tree: $1"; exit 2 ;;
  esac
}
for tree in $trees; do tree_setup "$tree"; done

# Each tree after the first is built while the tests of the one before run,
# at the lowest priority: much of the tests' time is waiting (on child
# processes, sockets, paced frames), and the build takes the processor time
# they leave (of a processor a test wants, nice 19 gets about 1.5%). Its output
# goes to build/TREE.build.log, shown whole when it fails. It is a process
# group of its own, stopped with the command (Ctrl-C included).
builder="" built=""
stop_builder() { if [[ -n $builder ]]; then kill -TERM -- "-$builder" 2>/dev/null || true; wait "$builder" || true; fi; }
trap stop_builder EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
start_build() {
  tree_setup "$1"
  echo "=== $1: building beside the tests, at the lowest priority (build/$1.build.log)"
  set -m
  ZQ_TARGET=$target nice -n 19 "$top/scripts/build.sh" "$dir" "${args[@]}" > "$top/build/$1.build.log" 2>&1 &
  builder=$!
  set +m
  built=$1
}
# Waits for the build of TREE started by start_build; a failed one ends the run.
finish_build() {
  local code=0
  wait "$builder" || code=$?
  builder=""
  if (( code != 0 )); then
    cat "$top/build/$1.build.log"
    echo "=== $1: the build failed (exit code $code)"
    exit "$code"
  fi
  tail -n 1 "$top/build/$1.build.log"
}

set -- $trees
while (( $# > 0 )); do
  tree=$1
  shift
  echo "=== $tree ==="
  if [[ $built == "$tree" ]]; then
    finish_build "$tree"
  else
    tree_setup "$tree"
    ZQ_TARGET=$target "$top/scripts/build.sh" "$dir" "${args[@]}"
  fi
  tree_setup "$tree"
  (( $# == 0 )) || start_build "$1"
  tree_setup "$tree"
  labels=()
  [[ $tree == tsan ]] && labels=(-L threaded)
  # A test program that fails runs once more: its first failure stays in the
  # log, and a second failure fails the run.
  # Most of the test time is waiting (on child processes, sockets, paced
  # frames): twice as many programs at once as processors keep them busy.
  # The output also goes to build/TREE.tests.log, which names the reruns.
  log="$top/build/$tree.tests.log"
  (cd "$top/build/$dir" && ctest -j "$((jobs * 2))" --timeout 600 --repeat until-pass:2 "${labels[@]}") 2>&1 |
    tee "$log" || status=1
  report_reruns "$tree" "$log"
done
echo "=== every tree:"
if (( ${#rerun_passed[@]} == 0 )); then
  echo "  no test needed a rerun"
else
  echo "  ${#rerun_passed[@]} tests failed, then passed on a rerun (flaky, each a fault to find):"
  printf '  %s\n' "${rerun_passed[@]}"
fi
(( status == 0 )) && echo "  every test passed" || echo "  some test failed twice (see above)"
exit $status
