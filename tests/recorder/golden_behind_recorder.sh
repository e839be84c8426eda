#!/usr/bin/env bash
# The golden dumps with the recorder in front of the simulated printer: the golden test, its
# hook and the monitor are copied into a folder of their own, with the recorder beside the
# monitor as VelmoDotPrinterUSBPort.dll, the simulated printer in real\ under the same name,
# and the recorder's settings file naming it and a trace folder. The dumps must match the
# very files the monitor matches alone; every process of the run leaves one trace.
#   golden_behind_recorder.sh STAGE_FOLDER GOLDEN_TEST.exe HOOK.dll MONITOR.exe RECORDER.dll SIMULATOR.dll
set -euo pipefail
stage="$1" test="$2" hook="$3" monitor="$4" recorder="$5" sim="$6"
rm -rf "$stage"
mkdir -p "$stage/real" "$stage/traces"
cp "$test" "$hook" "$monitor" "$stage/"
cp "$recorder" "$stage/VelmoDotPrinterUSBPort.dll"
cp "$sim" "$stage/real/VelmoDotPrinterUSBPort.dll"
# The stage as wine names it: drive Z: is the root of the host's file system.
windows="Z:$(cd "$stage" && pwd | tr / '\\')"
printf '[VelmoPortRecorder]\r\nComponent=%s\\real\\VelmoDotPrinterUSBPort.dll\r\nTraceFolder=%s\\traces\r\n' \
  "$windows" "$windows" > "$stage/VelmoPortRecorder.ini"
"$(dirname "$0")/../../scripts/wine-run" "$stage/$(basename "$test")"
traces=$(find "$stage/traces" -name 'trace-*.jsonl' | wc -l)
echo "traces written: $traces"
[ "$traces" -gt 0 ]
