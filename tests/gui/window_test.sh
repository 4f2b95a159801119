#!/usr/bin/env bash
# The program with its window on a virtual display (xvfb-run):
#   - a full publication of the demo school shows the window named "Tarvelo WEB x.y.z",
#     which can be dragged by its title strip, and ends with status 0;
#   - message boxes are dialogs with their title and icon, which wait until closed: the
#     success of command line I, the school unknown to the cloud database;
#   - with no display to open, the console shows the run;
#   - XC publishes the courses with status 0 and never maps a window nor prints anything.
# Windows mapped on the display are recorded by xev watching the root window.
#
#   window_test.sh PROGRAM SOURCE_DIR
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 PROGRAM SOURCE_DIR" >&2; exit 2; }
  for tool in xvfb-run xdotool xev xmessage import /usr/bin/convert sqlite3 python3; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/setup --test installs it)" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 800x600x24" "$0" --inside "$@"
fi
shift
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source_dir=$2
unset TARVELOWEB_UI  # the program must choose the window by itself when a display is there

work=$(mktemp -d /tmp/tw-window.XXXXXX)
watcher=""
running=""
holder=""
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# A program folder with the demo school (N courses) and a cloud database that knows it.
make_school() {
  local dir=$1 courses=$2
  mkdir -p "$dir"
  cp "$program" "$dir/tarveloweb"
  printf '[DataBase]\nNome=school.db\n\n[TarveloWeb]\nNome=cloud.sqlite\n' >"$dir/TVDataServer.ini"
  {
    cat "$source_dir/schema/local.sql"
    printf 'CREATE TEMP TABLE demo_size (courses, agencies, season_days);\n'
    printf 'INSERT INTO demo_size VALUES (%d, 3, 60);\n' "$courses"
    cat "$source_dir/schema/demo.sql"
  } | sqlite3 -bail "$dir/school.db"
  cat "$source_dir/schema/cloud.sqlite.sql" "$source_dir/schema/demo_cloud.sql" | sqlite3 -bail "$dir/cloud.sqlite"
}

# Holds the run lock of school $2 in the cloud file $1 for at most $3 seconds, as another
# publication of that school would (the byte platform/FileLock.cpp locks for the school),
# so that the program waits with its window open until the holder is ended; prints "held".
# Run it in the background: the background job becomes the holder itself.
hold_school() {
  exec python3 -c '
import fcntl, os, sys, time
fd = os.open(sys.argv[1], os.O_RDWR)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, 1, (1 << 40) + int(sys.argv[2]))
print("held", flush=True)
time.sleep(float(sys.argv[3]))
' "$@"
}

# Starts recording the windows that get mapped on the display.
watch_maps() {
  xev -root -event substructure >"$1" 2>/dev/null &
  watcher=$!
  sleep 0.5  # time for xev to select its events before anything is mapped
}
stop_watch() { kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true; watcher=""; }

# Waits up to $2 seconds for a visible window whose name matches $1; prints its id.
find_window() {
  local pattern=$1 tries=$(($2 * 20)) id
  while [ "$tries" -gt 0 ]; do
    id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -n "$running" ] && ! kill -0 "$running" 2>/dev/null && return 1
    sleep 0.05
    tries=$((tries - 1))
  done
  return 1
}

# Left-drags the pointer from $1,$2 by $3,$4 in small steps, as a hand would.
drag() {
  local x=$1 y=$2 dx=$3 dy=$4 i
  xdotool mousemove "$x" "$y"
  sleep 0.1
  xdotool mousedown 1
  for i in 1 2 3 4 5 6; do
    xdotool mousemove "$((x + dx * i / 6))" "$((y + dy * i / 6))"
    sleep 0.03
  done
  xdotool mouseup 1
}

# --- Full publication with the window --------------------------------------------------
school=$work/full
make_school "$school" 120
# The run is quicker than a hand: it waits for the school while the window is dragged.
: >"$work/hold.out"
hold_school "$school/cloud.sqlite" "$(sqlite3 "$school/cloud.sqlite" "SELECT Id FROM t_Scuole WHERE codiceScuola = 'DEMO'")" 60 \
  >"$work/hold.out" 2>&1 &
holder=$!
for _ in $(seq 100); do grep -q held "$work/hold.out" && break; sleep 0.1; done
grep -q held "$work/hold.out" || fail "the school's lock could not be taken: $(cat "$work/hold.out")"
watch_maps "$work/full.xev"
started=$SECONDS
(cd "$school" && exec ./tarveloweb) >"$work/full.out" 2>&1 &
running=$!
if id=$(find_window '^Tarvelo WEB [0-9]+\.[0-9]+\.[0-9]+$' 20); then
  pass "the window \"$(xdotool getwindowname "$id")\" is shown during the run"
  # Drag the title strip while the run goes on: the window follows the pointer.
  eval "$(xdotool getwindowgeometry --shell "$id")"
  before_x=$X before_y=$Y
  drag $((X + 200)) $((Y + 8)) 90 60
  # The run takes pending events between its steps: give it up to 3 s to catch up.
  for _ in $(seq 30); do
    kill -0 "$running" 2>/dev/null || break
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || break
    [ "$X" -eq $((before_x + 90)) ] && [ "$Y" -eq $((before_y + 60)) ] && break
    sleep 0.1
  done
  if kill -0 "$running" 2>/dev/null; then
    if [ "$X" -eq $((before_x + 90)) ] && [ "$Y" -eq $((before_y + 60)) ]; then
      pass "dragging the title strip by 90,60 moved the window from $before_x,$before_y to $X,$Y"
    else
      fail "dragging the title strip by 90,60 moved the window from $before_x,$before_y to $X,$Y"
    fi
  else
    fail "the run ended before the window could be dragged"
  fi
else
  fail "no window named \"Tarvelo WEB x.y.z\" was shown during the full publication"
fi
kill "$holder" 2>/dev/null || true  # the other publication ends: this one goes on
wait "$holder" 2>/dev/null || true
holder=""
status=0
wait "$running" || status=$?
running=""
stop_watch
echo "   (the full publication took $((SECONDS - started)) s)"
[ "$status" -eq 0 ] && pass "full publication ended with status 0" ||
  { fail "full publication ended with status $status"; cat "$work/full.out"; }
grep -q MapNotify "$work/full.xev" && pass "a window was mapped" || fail "no window was mapped"
[ "$(tr -d '\r' <"$school/SiteUpdate.txt" 2>/dev/null)" = "done" ] && pass "SiteUpdate.txt holds done" ||
  fail "SiteUpdate.txt does not hold done"
[ -e "$school/SiteUpdateErr.txt" ] && fail "SiteUpdateErr.txt was written: $(cat "$school/SiteUpdateErr.txt")" ||
  pass "no SiteUpdateErr.txt"
if xdotool search --onlyvisible --name 'Tarvelo WEB' >/dev/null 2>&1; then
  fail "a window is still shown after the program ended"
fi

# Runs the program in folder $1 with command line $2 and expects a dialog titled $3 whose
# icon is of colour $4 (the icon's disc or triangle, left of its symbol); closes it with
# Enter and expects exit status $5.
expect_dialog() {
  local dir=$1 args=$2 title=$3 colour=$4 expected=$5 id status=0 seen
  local name=${args:-no command line}
  (cd "$dir" && exec ./tarveloweb $args) >"$work/dialog.out" 2>&1 &
  running=$!
  if id=$(find_window "^$title\$" 20); then
    pass "[$name] the message is shown in a dialog titled \"$title\""
    sleep 1
    kill -0 "$running" 2>/dev/null && pass "[$name] the program waits while the dialog is open" ||
      fail "[$name] the program ended while its dialog was open"
    import -window "$id" "$work/dialog.png"
    seen=$(/usr/bin/convert "$work/dialog.png" -format '%[pixel:p{20,34}]' info:)
    [ "$seen" = "$colour" ] && pass "[$name] the dialog's icon is $colour" ||
      fail "[$name] the dialog's icon is $seen, not $colour"
    # Enter presses the dialog's OK button.
    xdotool windowfocus --sync "$id" key Return || fail "[$name] could not press Enter in the dialog"
  else
    fail "[$name] no dialog titled \"$title\" was shown; the program printed:"
    cat "$work/dialog.out"
    echo "   windows on the display: $(xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null | tr '\n' '|')"
  fi
  for _ in $(seq 100); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$running" 2>/dev/null; then
    fail "[$name] the program did not end once its dialog was closed"
    kill "$running" 2>/dev/null || true
  fi
  wait "$running" || status=$?
  running=""
  [ "$status" -eq "$expected" ] && pass "[$name] ended with status $expected" ||
    { fail "[$name] ended with status $status, not $expected"; cat "$work/dialog.out"; }
}

# --- Message boxes: modal dialogs with their title and icon -------------------------------
school=$work/settings
make_school "$school" 3
expect_dialog "$school" I "OK !" "srgb(30,90,168)" 0  # success: information
school=$work/unknown
make_school "$school" 3
sqlite3 "$school/cloud.sqlite" "DELETE FROM t_Scuole"
expect_dialog "$school" "" "TarveloWEB" "srgb(198,40,40)" 3  # school unknown: critical

# --- No display to open: the console stands in ---------------------------------------------
status=0
out=$(cd "$school" && TARVELOWEB_UI=window DISPLAY=:9999 ./tarveloweb 2>&1) || status=$?
[ "$status" -eq 3 ] && printf '%s' "$out" | grep -q 'Connessione al server mancante' &&
  pass "with no display the console shows the run" ||
  fail "with no display: status $status, output: $out"

# --- XC: unattended, nothing of the window is ever seen ---------------------------------
school=$work/unattended
make_school "$school" 20
watch_maps "$work/xc.xev"
status=0
(cd "$school" && exec ./tarveloweb XC) >"$work/xc.out" 2>&1 || status=$?
sleep 0.3
stop_watch
[ "$status" -eq 0 ] && pass "XC ended with status 0" || fail "XC ended with status $status"
# Opening the display makes the toolkit create a helper window that is never mapped: what
# counts is that nothing is mapped.
if grep -q MapNotify "$work/xc.xev"; then
  fail "XC mapped a window:"
  grep -A1 MapNotify "$work/xc.xev"
else
  pass "XC mapped no window"
fi
[ -s "$work/xc.out" ] && { fail "XC printed:"; cat "$work/xc.out"; } || pass "XC printed nothing"
# A watcher that saw nothing at all proves nothing: check it sees a window being mapped.
watch_maps "$work/probe.xev"
xmessage -timeout 1 probe >/dev/null 2>&1 || true
stop_watch
grep -q MapNotify "$work/probe.xev" || fail "the map watcher does not see windows being mapped"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
