#!/usr/bin/env bash
# Command-line tests of rollimar-render: exit codes and messages of the error
# paths, --help, the size of what is written in each view (and for a width the
# saver steps), and that a run with the same seed writes the same bytes and
# trace again.
# Usage: cli_test.sh RENDER_BINARY SAMPLE_PNG WORK_DIR
set -uo pipefail
render=$1 sample=$2 work=$3
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect CODE STDERR_TEXT ARGS...: the run ends with CODE and its stderr is a
# message with the program's prefix that holds STDERR_TEXT.
expect() {
  local code=$1 text=$2; shift 2
  "$render" "$@" >"$work/stdout" 2>"$work/stderr"
  local got=$?
  [[ $got == "$code" ]] || fail "exit $got, wanted $code: $*"
  if [[ -n $text ]] && ! { grep -q "^rollimar-render: " "$work/stderr" && grep -qF -- "$text" "$work/stderr"; }; then
    fail "stderr lacks '$text': $* -- got: $(cat "$work/stderr")"
  fi
}

# The size in a PNG's IHDR, as WIDTHxHEIGHT.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  echo "${w}x${h}"
}

printf 'not a picture\n' >"$work/text.png"
touch "$work/a-file"
out=$work/out

# Usage errors: exit 2.
expect 2 "missing --desktop" --out "$out"
expect 2 "missing --out" --desktop "$sample"
expect 2 "unknown option '--fast'" --desktop "$sample" --out "$out" --fast
expect 2 "for --frames" --desktop "$sample" --out "$out" --frames 0
expect 2 "for --width" --desktop "$sample" --out "$out" --width 300px
expect 2 "for --screen" --desktop "$sample" --out "$out" --screen 640x0
expect 2 "--seed needs a value" --desktop "$sample" --out "$out" --seed
grep -qF -- "--help" "$work/stderr" || fail "a usage error does not point to --help"
# Picture and output errors: exit 1, nothing run.
expect 1 "cannot open the picture '$work/none.png'" --desktop "$work/none.png" --out "$out"
expect 1 "is not a PNG file" --desktop "$work/text.png" --out "$out"
expect 1 "cannot create the directory" --desktop "$sample" --out "$work/a-file/sub"
expect 1 "cannot create the directory" --desktop "$sample" --out "$work/a-file"
[[ ! -e $out ]] || fail "a failed run left $out behind"
expect 1 "cannot write the trace" --desktop "$sample" --out "$out" --frames 1 --trace "$work/a-file/t"
# --help: usage on stdout, exit 0, even with other options.
expect 0 "" --help
grep -q "^Usage: rollimar-render" "$work/stdout" || fail "--help prints no usage"
expect 0 "" --frames 0 --help
[[ ! -s $work/stderr ]] || fail "--help wrote to stderr"

# The views: screen size stretched or windowed, frame size on its own.
expect 0 "" --desktop "$sample" --out "$work/full" --frames 2 --screen 800x600 --width 160
[[ $(png_size "$work/full/frame_0001.png") == 800x600 ]] || fail "full screen frame size"
[[ ! -e $work/full/frame_0002.png ]] || fail "more frames than asked for"
expect 0 "" --desktop "$sample" --out "$work/win" --frames 1 --windowed --depth 8
[[ $(png_size "$work/win/frame_0000.png") == 1024x768 ]] || fail "windowed frame size"
expect 0 "" --desktop "$sample" --out "$work/own" --frames 1 --frame-size --width 640
[[ $(png_size "$work/own/frame_0000.png") == 640x480 ]] || fail "frame-size frame size"
# A width off the steps is stepped like the stored setting, with a note.
expect 0 "--width 300 taken as 240" --desktop "$sample" --out "$work/step" --frames 1 --frame-size --width 300
[[ $(png_size "$work/step/frame_0000.png") == 240x180 ]] || fail "stepped frame size"

# The same --seed gives the same bytes and trace; another gives another motion.
for run in a b; do
  expect 0 "" --desktop "$sample" --out "$work/$run" --frames 12 --seed 99 --windowed \
    --screen 700x500 --trace "$work/$run.jsonl"
done
cmp -s "$work/a.jsonl" "$work/b.jsonl" || fail "the trace differs between two runs"
for f in "$work"/a/frame_*.png; do
  cmp -s "$f" "$work/b/$(basename "$f")" || fail "$(basename "$f") differs between two runs"
done
[[ $(wc -l <"$work/a.jsonl") == 12 ]] || fail "the trace has not 12 lines"
head -n1 "$work/a.jsonl" | grep -q '^{"frame":0,"Angle":0,"Zoom":64,"PanRow":0,"PanCol":0,"WinX":[0-9]*,"WinY":[0-9]*}$' ||
  fail "first trace line: $(head -n1 "$work/a.jsonl")"
tail -n1 "$work/a.jsonl" | grep -q '^{"frame":11,' || fail "last trace line: $(tail -n1 "$work/a.jsonl")"
expect 0 "" --desktop "$sample" --out "$work/c" --frames 12 --seed 100 --windowed \
  --screen 700x500 --trace "$work/c.jsonl"
! cmp -s "$work/a.jsonl" "$work/c.jsonl" || fail "seeds 99 and 100 give the same trace"

if ((failures > 0)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "all rollimar-render command-line checks passed"
