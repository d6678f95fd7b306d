#!/usr/bin/env bash
# The rerun report reads ctest's own output: a project whose tests fail once
# and then pass (one with a long parameterised name, one by a time-out),
# pass, skip, or fail on both tries is run as the test command runs its
# trees, and the report names exactly the ones that passed on the rerun.
#   rerun_report_test.sh REPORT_SCRIPT WORK_DIR
set -euo pipefail
report=$1 work=$2
rm -rf "$work"
mkdir -p "$work/project"
# Fails on its first run (no mark yet), passes on the next.
once='if [ -e "$0.ran" ]; then exit 0; fi; touch "$0.ran"; echo first try fails; exit 1'
slow_once='if [ -e "$0.ran" ]; then exit 0; fi; touch "$0.ran"; sleep 5'
cat > "$work/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.16)
project(rerun NONE)
enable_testing()
add_test(NAME Flaky.FailsOnce COMMAND sh -c [[$once]] $work/flaky)
add_test(NAME Servers/Faults.BackDuringTheStalledDownloadReturnsToTheMenu/CrawlingAtAByteASecond
         COMMAND sh -c [[$once]] $work/long)
add_test(NAME Slow.TimesOutOnce COMMAND sh -c [[$slow_once]] $work/slow)
set_tests_properties(Slow.TimesOutOnce PROPERTIES TIMEOUT 1)
add_test(NAME Good.Passes COMMAND true)
add_test(NAME Bad.FailsTwice COMMAND false)
add_test(NAME Skipped.SaysSo COMMAND sh -c "echo '[  SKIPPED ]'")
set_tests_properties(Skipped.SaysSo PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED")
CMAKE
cmake -S "$work/project" -B "$work/build" > "$work/configure.log"
(cd "$work/build" && CTEST_OUTPUT_ON_FAILURE=1 ctest -j 3 --repeat until-pass:2 > "$work/ctest.log" 2>&1) || true
said=$(bash "$report" "$work/ctest.log" | sort)
expected=$(printf '%s\n' Flaky.FailsOnce \
  Servers/Faults.BackDuringTheStalledDownloadReturnsToTheMenu/CrawlingAtAByteASecond Slow.TimesOutOnce | sort)
if [[ $said != "$expected" ]]; then
  echo "the report named:"; echo "$said"; echo "expected:"; echo "$expected"; echo "ctest said:"; cat "$work/ctest.log"
  exit 1
fi
# A run in which nothing needed a rerun names nothing.
(cd "$work/build" && ctest -R Good > "$work/again.log" 2>&1)
[[ -z $(bash "$report" "$work/again.log") ]] || { echo "a clean run named a rerun"; exit 1; }
echo "the report names the three tests that passed on their rerun, and nothing in a clean run"
