#!/usr/bin/env bash
# Traces replayed by the simulated printer under wine.
#  1. The golden dumps: the golden test runs behind the recorder (golden_behind_recorder.sh),
#     which leaves a trace of every run of the monitor; then again against the simulated
#     printer alone, each run replaying the next trace instead of its printer's profile, with
#     the recorded durations as pauses. The dumps must be the very files the monitor matches
#     against the profiles: the same exchanges, the same windows and boxes.
#  2. A trace with one byte changed in a request: the recorder's host records its
#     transactions, then replays the trace unchanged (the same lines, no report) and with the
#     status query's last byte changed: the simulator reports call 2 on its error output and
#     in its log, with both byte strings and the calls before it, and the port is not ready after.
#   golden_replay.sh STAGE GOLDEN_TEST.exe HOOK.dll MONITOR.exe RECORDER.dll SIMULATOR.dll HOST.exe
set -euo pipefail
stage="$1" test="$2" hook="$3" monitor="$4" recorder="$5" sim="$6" host="$7"
here="$(cd "$(dirname "$0")" && pwd)"
run="$here/../../scripts/wine-run"
windows() { echo "Z:$(cd "$1" && pwd | tr / '\\')"; }
rm -rf "$stage"
mkdir -p "$stage"

bash "$here/golden_behind_recorder.sh" "$stage/record" "$test" "$hook" "$monitor" "$recorder" "$sim"
mkdir -p "$stage/replay"
cp "$test" "$hook" "$monitor" "$stage/replay/"
cp "$sim" "$stage/replay/VelmoDotPrinterUSBPort.dll"
VELMO_GOLDEN_REPLAY="$(windows "$stage/record/traces")" VELMO_SIM_REPLAY_LATENCY=1 \
  "$run" "$stage/replay/$(basename "$test")" | tee "$stage/replay/output.txt"
# A printer of 200 ms a transaction takes as long again in the replay.
if echo ",${VELMO_GOLDEN_PROFILES:-}," | grep -q ",slow.json,"; then
  grep -Eq "replay latency: slow.json: [1-9][0-9]* pauses, longest (1[5-9][0-9]|2[0-9][0-9]) ms" "$stage/replay/output.txt"
fi

h="$stage/host"
mkdir -p "$h/rec" "$h/traces" "$h/sim" "$h/replay"
cp "$host" "$h/"
cp "$recorder" "$h/rec/VelmoDotPrinterUSBPort.dll"
cp "$sim" "$h/VelmoDotPrinterUSBPort.dll"
printf '[VelmoPortRecorder]\r\nComponent=%s\\VelmoDotPrinterUSBPort.dll\r\nTraceFolder=%s\\traces\r\n' \
  "$(windows "$h")" "$(windows "$h")" > "$h/rec/VelmoPortRecorder.ini"
hostexe="$h/$(basename "$host")"
VELMO_SIM_DIR="$(windows "$h/sim")" "$run" "$hostexe" "$(windows "$h/rec")\\VelmoDotPrinterUSBPort.dll" "$(windows "$h")\\recorded.txt"
trace=$(find "$h/traces" -name 'trace-*.jsonl' | head -n 1)
sed 's/"sent":"17 00 04"/"sent":"17 00 05"/' "$trace" > "$h/planted.jsonl"
cmp -s "$trace" "$h/planted.jsonl" && { echo "nothing planted"; exit 1; }
for kind in unchanged planted; do
  file="$trace"
  [ "$kind" = planted ] && file="$h/planted.jsonl"
  mkdir -p "$h/replay/$kind"
  VELMO_SIM_DIR="$(windows "$h/replay/$kind")" VELMO_SIM_PROFILE="$(windows "$(dirname "$file")")\\$(basename "$file")" \
    "$run" "$hostexe" "$(windows "$h")\\VelmoDotPrinterUSBPort.dll" "$(windows "$h")\\$kind.txt" 2> "$h/$kind-err.txt"
done
cmp "$h/recorded.txt" "$h/unchanged.txt"
! grep -q '^Error' "$h/replay/unchanged/exchanges.log"
! grep -q 'replay' "$h/unchanged-err.txt"
for said in "$h/planted-err.txt" "$h/replay/planted/exchanges.log"; do
  for line in "replay: call 2 differs from the trace; the port is not ready from now on" \
              "replay: call 2 in the trace: UsbPrinterGetCmd bytes=17 00 05 len=3 cap=64" \
              "replay: call 2 made: UsbPrinterGetCmd bytes=17 00 04 len=3 cap=64" \
              "replay: call 0 before it: OpenUSBPort result=1" \
              "replay: call 1 before it: OpenUSBPort result=1" \
              "replay: call 3 after it in the trace: OpenUSBPort result=1"; do
    grep -qF "$line" "$said" || { echo "$said lacks: $line"; cat "$said"; exit 1; }
  done
done
# After it the port is not ready: every later transaction's open says so.
[ "$(grep -c '^OpenUSBPort result=2$' "$h/replay/planted/exchanges.log")" -ge 3 ]
echo "replayed: the golden dumps, a trace unchanged and one with a byte planted"
