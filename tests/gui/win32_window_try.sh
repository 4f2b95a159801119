#!/usr/bin/env bash
# The Win32 window front-end under Wine on a virtual display (xvfb-run), without the rest of
# the program: tests/gui/win32/window_driver.cpp drives the front-end as a run does.
#   - the pure helpers (XPM decoding, UTF-8 to UTF-16, line breaks) give what they should;
#   - the window is mapped borderless at the designed size, its controls at the designed
#     places with their texts, the hourglass over it; the X display shows the title strip,
#     the frame and the logo (compared pixel by pixel with gui/BannerLogo.xpm) in their
#     colours; a screenshot goes to docs/window-windows.png (or OUTPUT);
#   - dragging the title strip moves the window while the driver processes its messages;
#   - message boxes wait until closed (Enter), one icon each;
#   - a collapsed (unattended) run maps no window and writes nothing on standard error
#     unless standard error is a terminal.
# Every Wine process runs in a throwaway prefix, bounded in time; the prefix's server is ended
# at the end. Windows mapped on the display are recorded by xev watching the root window.
# Times are generous: on a loaded machine Wine may take 15 s to show a window.
#
#   win32_window_try.sh [OUTPUT]
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
if [ "${1:-}" != "--inside" ]; then
  [ $# -le 1 ] || { echo "usage: $0 [OUTPUT]" >&2; exit 2; }
  for tool in x86_64-w64-mingw32-g++-posix wine wineboot wineserver xvfb-run xdotool xwininfo xev xmessage \
    import /usr/bin/convert compare script timeout; do
    command -v "$tool" >/dev/null ||
      { echo "FAIL: $tool is not installed (g++-mingw-w64-x86-64-posix, wine64, wine, xvfb, xdotool, x11-utils, imagemagick)" >&2; exit 1; }
  done
  exec xvfb-run -a -s "-screen 0 800x600x24" "$0" --inside "${1:-$source_dir/docs/window-windows.png}"
fi
shot=$2

work=$(mktemp -d /tmp/tw-win32.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
# No .NET nor HTML engine: Wine would offer to install them on the prefix's first start.
export WINEDLLOVERRIDES="mscoree,mshtml="
running=""
watcher=""
cleanup() {
  [ -z "$running" ] || kill "$running" 2>/dev/null || true
  [ -z "$watcher" ] || kill "$watcher" 2>/dev/null || true
  [ -d "$WINEPREFIX" ] && timeout 30 wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The line of file $1 that matches $2, without the carriage return the driver's C run-time
# ends its lines with.
line_of() { tr -d '\r' <"$1" | grep -m 1 "$2" || true; }

# Prints the driver's report indented; counts its failed checks.
report() {
  tr -d '\r' <"$1" | sed 's/^/   /'
  local failed
  failed=$(grep -c '^FAIL' "$1" || true)
  [ "$failed" -eq 0 ] || fail "$failed check(s) of the driver failed (above)"
}

# Waits until file $1 holds a line matching $2, at most $3 seconds, while $running lives.
wait_for_line() {
  local tries=$(($3 * 10))
  while [ "$tries" -gt 0 ]; do
    grep -q "$2" "$1" 2>/dev/null && return 0
    [ -n "$running" ] && ! kill -0 "$running" 2>/dev/null && return 1
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Waits up to $2 seconds for a visible window whose name matches $1; prints its id.
find_window() {
  local tries=$(($2 * 10)) id
  while [ "$tries" -gt 0 ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -n "$running" ] && ! kill -0 "$running" 2>/dev/null && return 1
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

# Waits at most $1 seconds for the background driver to end; gives its exit status.
end_driver() {
  local tries=$(($1 * 10)) status=0
  while [ "$tries" -gt 0 ] && kill -0 "$running" 2>/dev/null; do sleep 0.1; tries=$((tries - 1)); done
  if kill -0 "$running" 2>/dev/null; then
    fail "the driver did not end within $1 s"
    kill "$running" 2>/dev/null || true
  fi
  wait "$running" || status=$?
  running=""
  return "$status"
}

watch_maps() {
  xev -root -event substructure >"$1" 2>/dev/null &
  watcher=$!
  sleep 0.5  # time for xev to select its events before anything is mapped
}
stop_watch() { kill "$watcher" 2>/dev/null || true; wait "$watcher" 2>/dev/null || true; watcher=""; }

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

# The colour of pixel $2,$3 of picture $1, as ImageMagick names it ("srgb(30,79,143)").
pixel() { /usr/bin/convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# How many pixels of picture $1 are near the colour $2 (marked magenta, then counted).
pixels_near() {
  /usr/bin/convert "$1" -alpha off -fuzz 12% -fill magenta -opaque "$2" -fuzz 0 \
    -fill black +opaque magenta -fill white -opaque magenta -format '%[fx:round(mean*w*h)]' info:
}

# --- Build: the front-end, the geometry it uses and the driver, one static program ----------
cd "$work"
started=$(now)
x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -Wall -Wextra -Wpedantic -Werror -static -mwindows -I"$source_dir" \
  -o driver.exe "$source_dir/tests/gui/win32/window_driver.cpp" "$source_dir"/gui/win32/*.cpp \
  "$source_dir/gui/WindowLayout.cpp"
echo "   (built in $(since "$started") s)"

# --- The prefix's first start ---------------------------------------------------------------
started=$(now)
timeout 120 wineboot -i >wineboot.out 2>&1 || { fail "wineboot failed:"; cat wineboot.out; exit 1; }
echo "   (a new Wine prefix took $(since "$started") s to start)"

# --- The pure helpers ------------------------------------------------------------------------
status=0
timeout 120 wine driver.exe checks >checks.out 2>&1 || status=$?
report checks.out
[ "$status" -eq 0 ] && pass "the helper checks ended with status 0" || fail "the helper checks ended with status $status"

# --- The window during a run -------------------------------------------------------------------
# Colours and places of gui/WindowLayout.h: the title strip's and frame's colour, the window's
# background, the window's size and the logo's rectangle.
title_colour="srgb(30,79,143)" background_colour="srgb(241,244,248)"
width=520 height=196 logo_x=14 logo_y=36
watch_maps show.xev
started=$(now)
timeout 300 wine driver.exe show 240 >show.out 2>show.err &
running=$!
if wait_for_line show.out '^shown at' 120 && id=$(find_window '^Tarvelo WEB 1\.0\.0$' 10); then
  echo "   (the driver's window was shown $(since "$started") s after its start)"
  pass "the window \"$(xdotool getwindowname "$id")\" is shown"
  info=$(xwininfo -id "$id")
  map=$(sed -n 's/^ *Map State: //p' <<<"$info")
  w=$(sed -n 's/^ *Width: //p' <<<"$info")
  h=$(sed -n 's/^ *Height: //p' <<<"$info")
  x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
  [ "$map" = IsViewable ] && pass "the window is mapped and viewable" || fail "the window's map state is $map"
  [ "$w" -eq "$width" ] && [ "$h" -eq "$height" ] && pass "the window is ${w}x${h} on the display" ||
    fail "the window is ${w}x${h} on the display, not ${width}x${height}"
  [ "$(line_of show.out '^shown at')" = "shown at $x,$y" ] && pass "Windows and X agree the window is at $x,$y" ||
    fail "the driver says \"$(line_of show.out '^shown at')\", X says $x,$y"

  sleep 0.5  # the last progress text painted
  import -window root root.png
  /usr/bin/convert root.png -crop "${width}x${height}+$x+$y" +repage window.png
  mkdir -p "$(dirname "$shot")"
  cp window.png "$shot"
  echo "   (screenshot: $shot)"
  # What is seen: the title strip at its right end (no caption text there), the frame on the
  # left, right and bottom edges, the background left of the cycle caption.
  for place in "title strip:$((width - 6)):4:$title_colour" "frame, left:0:150:$title_colour" \
    "frame, right:$((width - 1)):150:$title_colour" "frame, bottom:$((width / 2)):$((height - 2)):$title_colour" \
    "background:6:110:$background_colour"; do
    IFS=: read -r name px py colour <<<"$place"
    seen=$(pixel window.png "$px" "$py")
    [ "$seen" = "$colour" ] && pass "the $name is $colour" || fail "the $name at $px,$py is $seen, not $colour"
  done
  # Below the frame's bottom edge (the window's height less one pixel) the window's own colour.
  seen=$(pixel window.png "$((width / 2))" "$((height - 1))")
  [ "$seen" = "$background_colour" ] && pass "the frame leaves the window's last row" ||
    fail "the window's last row is $seen, not $background_colour"
  # The logo, pixel for pixel as ImageMagick reads the XPM, on the window's background.
  /usr/bin/convert "$source_dir/gui/BannerLogo.xpm" -background "$background_colour" -flatten -alpha off logo.png
  /usr/bin/convert window.png -crop "64x64+$logo_x+$logo_y" +repage -alpha off shown-logo.png
  differ=$(compare -metric AE shown-logo.png logo.png null: 2>&1 || true)
  [ "$differ" = 0 ] && pass "the logo is gui/BannerLogo.xpm, pixel for pixel" ||
    fail "the logo differs from gui/BannerLogo.xpm in $differ pixels"

  # Drag the title strip while the driver processes its messages: the window follows.
  before_x=$x before_y=$y
  drag $((x + 200)) $((y + 8)) 90 60
  for _ in $(seq 30); do
    eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || break
    [ "$X" -eq $((before_x + 90)) ] && [ "$Y" -eq $((before_y + 60)) ] && break
    sleep 0.1
  done
  if [ "$X" -eq $((before_x + 90)) ] && [ "$Y" -eq $((before_y + 60)) ]; then
    pass "dragging the title strip by 90,60 moved the window from $before_x,$before_y to $X,$Y"
  else
    fail "dragging the title strip by 90,60 moved the window from $before_x,$before_y to $X,$Y"
  fi
  # A drag elsewhere (the logo) moves nothing.
  drag $((X + logo_x + 30)) $((Y + logo_y + 30)) 40 40
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$id")"
  [ "$X" -eq $((before_x + 90)) ] && [ "$Y" -eq $((before_y + 60)) ] && pass "dragging the logo leaves the window in place" ||
    fail "dragging the logo moved the window to $X,$Y"
  touch stop
else
  fail "no window named \"Tarvelo WEB 1.0.0\" was shown"
fi
status=0
end_driver 30 || status=$?
stop_watch
report show.out
[ "$status" -eq 0 ] && pass "the driver ended with status 0" || fail "the driver ended with status $status"
[ -n "${X:-}" ] && [ "$(line_of show.out '^ended at')" = "ended at $X,$Y" ] &&
  pass "Windows saw the window where X has it: $X,$Y" || fail "the driver says \"$(line_of show.out '^ended at')\""
grep -q MapNotify show.xev && pass "a window was mapped" || fail "no window was mapped"
# Standard error is a file here: a run that is not unattended still writes there.
grep -qx $'tarveloweb: Opzione sconosciuta, ignorata: --prova\r' show.err &&
  pass "a warning is written on standard error (a file) with a Windows line end" ||
  { fail "standard error holds:"; cat -A show.err; }

# --- Message boxes ------------------------------------------------------------------------------
# Each waits until closed; the icon says what kind of message it is (Wine draws its own).
# Wine's icons: a red disc (critical), an orange triangle (exclamation), a blue disc
# (information, question).
red="srgb(225,40,40)" orange="srgb(245,121,0)" blue="srgb(52,101,164)"
for case in "critical:$red" "exclamation:$orange" "information:$blue" "question:$blue"; do
  IFS=: read -r icon colour <<<"$case"
  title="Messaggio $icon"
  started=$(now)
  timeout 180 wine driver.exe message "$icon" "$title" >message.out 2>&1 &
  running=$!
  if id=$(find_window "^$title\$" 120); then
    echo "   (the $icon message was shown $(since "$started") s after the start)"
    sleep 1
    kill -0 "$running" 2>/dev/null && [ -z "$(line_of message.out '^closed')" ] && pass "[$icon] the program waits while the message is open" ||
      fail "[$icon] the program went on while its message was open"
    import -window "$id" "dialog-$icon.png"
    for other in "$red" "$orange" "$blue"; do
      near=$(pixels_near "dialog-$icon.png" "$other")
      if [ "$other" = "$colour" ]; then
        [ "$near" -ge 20 ] && pass "[$icon] the message's icon has $near pixels near $other" ||
          fail "[$icon] the message has $near pixels near $other: not its icon"
      else
        [ "$near" -lt 5 ] || fail "[$icon] the message has $near pixels near $other: another icon"
      fi
    done
    xdotool windowfocus --sync "$id" key Return || fail "[$icon] could not press Enter in the message"
  else
    fail "[$icon] no message titled \"$title\" was shown"
  fi
  status=0
  end_driver 20 || status=$?
  report message.out
  [ "$(line_of message.out '^closed')" = closed ] && [ "$status" -eq 0 ] &&
    pass "[$icon] Enter closed the message; the program went on" || fail "[$icon] status $status after Enter"
done
# The same text in every message: only the icon tells two apart.
if [ -e dialog-information.png ] && [ -e dialog-question.png ]; then
  differ=$(compare -metric AE dialog-information.png dialog-question.png null: 2>&1 || true)
  [ "$differ" != 0 ] && pass "information and question messages differ ($differ pixels)" ||
    fail "information and question messages look the same"
fi

# --- Collapsed: an unattended run ------------------------------------------------------------------
watch_maps collapse.xev
status=0
timeout 120 wine driver.exe collapse 2 >collapse.out 2>collapse.err || status=$?
sleep 0.3
stop_watch
report collapse.out
[ "$status" -eq 0 ] && pass "the collapsed run ended with status 0" || fail "the collapsed run ended with status $status"
if grep -q MapNotify collapse.xev; then
  fail "the collapsed run mapped a window:"
  grep -A1 MapNotify collapse.xev
else
  pass "the collapsed run mapped no window"
fi
[ -s collapse.err ] && { fail "the collapsed run wrote on standard error (a file):"; cat collapse.err; } ||
  pass "the collapsed run wrote nothing on standard error (a file)"
# A watcher that saw nothing at all proves nothing: check it sees a window being mapped.
watch_maps probe.xev
xmessage -timeout 1 probe >/dev/null 2>&1 || true
stop_watch
grep -q MapNotify probe.xev || fail "the map watcher does not see windows being mapped"

# With standard error on a terminal the person there is told why the run stopped.
status=0
timeout 120 script -qec "wine driver.exe collapse 0" terminal.out >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] && pass "the collapsed run on a terminal ended with status 0" ||
  fail "the collapsed run on a terminal ended with status $status"
grep -q 'tarveloweb: Interrotto: errore di prova' terminal.out &&
  pass "on a terminal the collapsed run reports its stop" ||
  { fail "on a terminal the collapsed run wrote:"; cat terminal.out; }

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
