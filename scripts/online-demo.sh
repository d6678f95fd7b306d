#!/usr/bin/env bash
# Plays the sample match online on this machine, on loopback only, in one
# command: pelld with the sample accounts of scripts/online-demo/, then two
# sample hosts whose automation scripts click and press keys on the sample
# movie's screens as a person would: they sign in, meet in the lobby (Alice
# creates a game of three points, Bob joins it), chat and get ready on the
# game set-up screen, play the match to its end, report it and open the
# results board, then a third (Carol) that signs in and opens the board. It prints what each did and the board; each
# player's last picture and every log go to the demo folder.
#   scripts/online-demo.sh [BIN_DIR [DEMO_DIR]]
# BIN_DIR holds host_sample, libzarnquib.so, pelld and the sample data
# (default: built by scripts/sample-build.sh); DEMO_DIR is where the demo's
# hosts, logs and pictures go (default: build/online-demo).
# One demo at a time in a demo folder (a lock file beside it): a second one
# says so at once; one with a DEMO_DIR of its own runs beside it.
# Ctrl-C (or SIGTERM) at any moment, the build's or the match's, stops every
# program it started and the demo: "online demo: interrupted", exit code 130
# (143 on SIGTERM).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
scripts="$top/scripts/online-demo"
demo=${2:-$top/build/online-demo}
mkdir -p "$(dirname "$demo")"
# The programs it starts close the lock: one left behind by a demo killed
# outright must not hold up the next.
exec 8> "$demo.lock"
if ! flock -n 8; then
  echo "online demo: another online demo is running in $demo (locked by $demo.lock); wait for it to end," \
    "or give this one a folder of its own: scripts/online-demo.sh BIN_DIR DEMO_DIR" >&2
  exit 1
fi
# Every program the demo starts is a background job of its own shell, the
# program itself (never a subshell around it), so that the jobs list names
# each one the moment it is started: a signal that comes between the start
# and the line that keeps its pid still stops it.
stop_children() {
  local pids
  pids=$(jobs -p)
  if [[ -n $pids ]]; then kill $pids 2>/dev/null || true; fi
  wait 2>/dev/null || true
}
interrupted() {
  trap - INT TERM
  echo "online demo: interrupted" >&2
  exit "$1"
}
trap stop_children EXIT
trap 'interrupted 130' INT
trap 'interrupted 143' TERM
# What a program's exit code says of a signal: one that stopped it (the
# programs here exit 130 after SIGINT), or killed it outright, interrupts
# the demo too, even where the demo's own trap was never called (a shell
# that started it with SIGINT ignored).
check_interrupted() {
  local status=$1
  (( status == 130 || status == 143 || (status > 128 && status != 255) )) && interrupted "$status"
  return 0
}
# The same for a program PID that has ended already.
check_ended() {
  local pid=$1 status=0
  kill -0 "$pid" 2>/dev/null && return 0
  wait "$pid" || status=$?
  check_interrupted "$status"
}

if [[ -n ${1:-} ]]; then
  bin=$(cd "$1" && pwd)
else
  status=0
  built=$("$top/scripts/sample-build.sh") || status=$?
  check_interrupted "$status"
  if (( status != 0 )); then
    echo "online demo: the build failed (the lines above say why)" >&2
    exit 1
  fi
  bin=$(cd "$built" && pwd)
fi
rm -rf "$demo"
mkdir -p "$demo"
demo=$(cd "$demo" && pwd)

# The game reads voro.ini beside its own program: the demo's hosts get a
# folder of their own with the programs linked in (copied where a link
# cannot be made) and the sample data shared.
for file in host_sample libzarnquib.so libpellnet.so; do
  ln "$bin/$file" "$demo/" 2>/dev/null || cp "$bin/$file" "$demo/"
done
ln -s "$bin/quibdata" "$demo/quibdata"

# Waits until FILE holds TEXT or the process PID has ended; false after SECONDS.
await() {
  local file=$1 text=$2 pid=$3 seconds=$4
  for ((i = 0; i < seconds * 10; ++i)); do
    grep -q -- "$text" "$file" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

"$bin/pelld" --port 0 --accounts "$scripts/accounts.txt" --files "$top/tests/e2e/server_files" \
  > "$demo/pelld.out" 2> "$demo/pelld.log" 8>&- &
pelld=$!
if ! await "$demo/pelld.out" "pelld listening on" "$pelld" 10; then
  check_ended "$pelld"
  echo "online demo: pelld did not start:" >&2
  cat "$demo/pelld.out" "$demo/pelld.log" >&2
  exit 1
fi
port=$(sed -n 's/^pelld listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$demo/pelld.out")
# The library's options file: the lobby server it signs in to.
printf 'ServerAddress=127.0.0.1 ServerPort=%s\n' "$port" > "$demo/voro.ini"
echo "pelld: listening on 127.0.0.1:$port with the accounts alice, bob and carol"

# A sample host signing in as USER and running SCRIPT, its output in USER.log;
# started as `host ... &`, the job becomes the host itself (exec).
host() {
  local user=$1 script=$2
  shift 2
  exec "$demo/host_sample" --user "$user" --password-file "$scripts/$user.pw" \
    --script "$scripts/$script" "$@" > "$demo/$user.log" 2>&1 8>&-
}

# What a script printed ("automation: line N: TEXT"), and whether it failed.
say() {
  local user=$1
  sed -n -e 's/^automation: line [0-9]*: \(signed in\|game created\|joined .*\|match on.*\|final score .*\|results board: .*\)$/  \1/p' \
    -e 's/^host: the match \(reported through IVoro::SubmitReport: .*\)$/  \1/p' "$demo/$user.log"
  grep "^automation: FAILED" "$demo/$user.log" | sed 's/^/  /' || true
}

echo "alice and bob: signing in, meeting in the lobby, playing the sample match (about 15 seconds)"
host alice alice.zqs --opengl --screenshot "$demo/alice.png" &
alice=$!
# Bob joins the game her user is in, so he comes once it is there.
if ! await "$demo/alice.log" "game created" "$alice" 180; then
  check_ended "$alice"
  echo "alice:" && say alice
  echo "online demo: Alice made no game (see $demo/alice.log and $demo/pelld.log)" >&2
  exit 1
fi
host bob bob.zqs --opengl --screenshot "$demo/bob.png" &
bob=$!
# A host whose script failed a step, or stopped before its end, exits with 1.
status=0
code=0
wait "$alice" || code=$?
check_interrupted "$code"
(( code == 0 )) || status=1
code=0
wait "$bob" || code=$?
check_interrupted "$code"
(( code == 0 )) || status=1
echo "alice:"
say alice
echo "bob:"
say bob
if [[ $status != 0 ]]; then
  echo "online demo: the match did not run to its end (see $demo/alice.log, $demo/bob.log, $demo/pelld.log)" >&2
  exit 1
fi

echo "carol: the results board"
host carol board.zqs &
carol=$!
code=0
wait "$carol" || code=$?
check_interrupted "$code"
if (( code != 0 )); then
  say carol
  echo "online demo: the board could not be read (see $demo/carol.log)" >&2
  exit 1
fi
say carol

kill -TERM "$pelld"
code=0
wait "$pelld" || code=$?
(( code != 130 )) || interrupted 130
sed -n '/^pelld: stopped/p' "$demo/pelld.out"
echo "pictures: $demo/alice.png $demo/bob.png; logs: $demo/*.log"
