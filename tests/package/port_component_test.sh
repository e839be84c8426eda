#!/usr/bin/env bash
# scripts/package with the printer maker's port component: the simulated printer is refused
# whatever its file is named, so are the recorder and a component of the other bitness; a stand-in component
# made here (never in dist/) ships beside the x64 monitor, in the zip and in the x64 MSI,
# unchanged, and the read-me no longer says the package holds none.
#   port_component_test.sh SOURCE_DIR PACKAGE_DIR SIMULATOR_X64_DLL
# Exits 77 (skipped) when PACKAGE_DIR has not been made.
set -euo pipefail
source_dir="$1" package="$2" simulator="$3"
name="$(basename "$package")"
if [ ! -d "$package" ]; then
  echo "skipped: no package at $package"
  exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
fail() { echo "FAIL $*"; status=1; }
package() { /usr/bin/python3 "$source_dir/packaging/make_package.py" --out "$scratch/out" "$@"; }

# A stand-in component: the four exports and nothing of the simulator's.
cat >"$scratch/standin.c" <<'C'
__declspec(dllexport) int OpenUSBPort(void) { return 0; }
__declspec(dllexport) int UsbPrinterGetCmd(const unsigned char* c, int n, unsigned char* r, int cap, unsigned int* len) { return 0; }
__declspec(dllexport) int UsbPrinterSetCmd(const unsigned char* c, int n) { return 0; }
__declspec(dllexport) int PrinterWriteUsb(const unsigned char* d, int n) { return 0; }
C
x86_64-w64-mingw32-gcc -shared -s -o "$scratch/standin64.dll" "$scratch/standin.c"
i686-w64-mingw32-gcc -shared -s -Wl,--kill-at -o "$scratch/standin32.dll" "$scratch/standin.c"
cp "$simulator" "$scratch/PortFromTheMaker.dll"

refused() {  # refused WHAT WORDS ARGS...
  local what="$1" words="$2"
  shift 2
  if package "$@" >"$scratch/refused.log" 2>&1; then
    fail "$what: packaged"
  elif grep -q "$words" "$scratch/refused.log"; then
    echo "ok   $what: refused ($(grep -o "$words.*" "$scratch/refused.log" | head -1))"
  else
    cat "$scratch/refused.log"
    fail "$what: refused, but without \"$words\""
  fi
}
refused "the simulator under another name" "is the simulated printer" --port-component-x64 "$scratch/PortFromTheMaker.dll"
# The recorder of the support tools, under the component's name.
cp "$(dirname "$package")/VelmoPrinterSupportTools-${name#VelmoPrinterTools-}/x64/VelmoPortRecorder.dll" \
  "$scratch/VelmoDotPrinterUSBPort.dll"
refused "the recorder as the maker's component" "is the recording port component" \
  --port-component-x64 "$scratch/VelmoDotPrinterUSBPort.dll"
refused "a 32-bit component as the x64 one" "is not an x64 DLL" --port-component-x64 "$scratch/standin32.dll"
refused "a 64-bit component as the x86 one" "is not an x86 DLL" --port-component-x86 "$scratch/standin64.dll"
[ ! -e "$scratch/out/$name.zip" ] || fail "a refused component left a package"

echo "== a package with a stand-in x64 component"
package --port-component-x64 "$scratch/standin64.dll" >"$scratch/with.log" 2>&1 || { cat "$scratch/with.log"; exit 1; }
/usr/bin/python3 "$(dirname "$0")/check_package.py" --source "$source_dir" \
  --port-component-x64 "$scratch/standin64.dll" "$scratch/out/$name" | grep -v '^ok ' || status=1
# Each table is read whole before it is searched: under pipefail, a grep -q that stops at the
# first match can leave msiinfo writing into a closed pipe, and the pipeline then fails.
x64_files="$(msiinfo export "$scratch/out/$name-x64.msi" File)"
x86_files="$(msiinfo export "$scratch/out/$name-x86.msi" File)"
if grep -q 'VelmoDotPrinterUSBPort.dll' <<<"$x64_files"; then
  echo "ok   the x64 MSI holds the component"
else
  fail "the x64 MSI lacks the component"
fi
if grep -q 'VelmoDotPrinterUSBPort.dll' <<<"$x86_files"; then
  fail "the x86 MSI holds a component it was not given"
else
  echo "ok   the x86 MSI holds none"
fi
if [ "$status" = 0 ]; then echo "port component: passed"; else echo "port component: failed"; fi
exit $status
