#!/usr/bin/env bash
# rerun-report.sh LOG: the tests that a ctest run with --repeat until-pass
# (its output in LOG) saw fail and then pass on a later try, one name a line,
# in the order of their first failure. Such a test is flaky: the green run
# hides a fault, so the test command names each of them.
set -euo pipefail
awk '
  match($0, /Test +#[0-9]+: /) {
    rest = substr($0, RSTART + RLENGTH)
    cut = index(rest, " .")
    if (cut == 0) next
    name = substr(rest, 1, cut - 1)
    status = substr(rest, cut)
    sub(/^ \.+ */, "", status)
    if (status ~ /^Passed/) {
      if (name in failed && !(name in said)) { said[name] = 1; print name }
    } else if (status !~ /Skipped|Disabled/ && !(name in failed)) {
      failed[name] = 1
    }
  }
' "$1"
