#!/usr/bin/env bash
# The release package's Windows Installer packages, installed under wine as a deployment
# tool installs them (msiexec /qn, per machine): each installs its files, its Start-menu
# shortcut to the monitor and its "Programs and Features" entry with the Chinese names; the
# installed monitor, with the simulated printer placed beside it, shows its window and the
# installed VelmoPrinterConfig answers --version with the package's version; a package of the
# next version (the same programs, made here) upgrades it in place; the older package is then
# refused (1603) and changes nothing; uninstalling removes everything it made.
#   install_test.sh SOURCE_DIR PACKAGE_DIR TEST_BIN_DIR
# TEST_BIN_DIR is the win64 build's bin folder (package_program_tests.exe and the simulator).
# The x64 package always; the x86 package only where 32-bit programs run (VELMO_RUNS_X86=1).
# Exits 77 (skipped) when PACKAGE_DIR has not been made.
set -euo pipefail
source_dir="$1" package="$2" bin="$3"
name="$(basename "$package")"
version="${name##*-}"
if [ ! -d "$package" ] || [ ! -f "$package-x64.msi" ]; then
  echo "skipped: no package at $package"
  exit 77
fi
scratch="$(mktemp -d)"
source "$source_dir/scripts/wine-env.sh"
trap 'velmo_wine_cleanup; rm -rf "$scratch"' EXIT

status=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; status=1; }
expect() {  # expect WHAT WANTED SEEN
  if [ "$2" = "$3" ]; then ok "$1: $3"; else fail "$1: $3, not $2"; fi
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# msiexec under wine, with its whole exit code (wine's own exit code keeps 8 bits of it).
msiexec_code() {
  "$VELMO_WINE" cmd /c "msiexec $* & echo VELMO_EXIT=%ERRORLEVEL%" 2>/dev/null | tr -d '\r' | sed -n 's/^VELMO_EXIT=//p' | tail -1
}

# The product code of ARCH's package of VERSION, as make_msi.py derives it.
product_code() {
  /usr/bin/python3 -c "import sys; sys.path.insert(0, sys.argv[1]); import make_msi; print(make_msi.product_code(sys.argv[2], sys.argv[3]))" \
    "$source_dir/packaging" "$1" "$2"
}

# The entries of "Programs and Features" named like ours: "code|name|publisher|version|nomodify|norepair" each.
arp_entries() {  # arp_entries REGISTRY_VIEW_FLAG
  local out="$scratch/uninstall.reg"
  rm -f "$out"
  "$VELMO_WINE" reg export 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' "$(windows_path "$out")" $1 /y \
    >/dev/null 2>&1 || true
  /usr/bin/python3 - "$out" <<'EOF'
import re, sys
try:
    raw = open(sys.argv[1], "rb").read()
except OSError:
    sys.exit(0)
text = raw.decode("utf-16") if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else raw.decode("utf-8", "replace")
for block in re.split(r"\r?\n(?=\[)", text):
    key = re.match(r"\[.*\\(\{[0-9A-F-]+\})\]", block)
    values = {k: v.strip() for k, v in re.findall(r'^"([^"]+)"=(.*)$', block, re.M)}
    name = values.get("DisplayName", "").strip('"')
    if key and name.startswith("Velmo"):
        print("|".join([key.group(1), name, values.get("Publisher", "").strip('"'),
                        values.get("DisplayVersion", "").strip('"'), values.get("NoModify", ""),
                        values.get("NoRepair", "")]))
EOF
}

# The target of a shell link: its LinkInfo's local path.
link_target() {
  /usr/bin/python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
at = 0x4C
if flags & 0x1:  # HasLinkTargetIDList
    at += 2 + struct.unpack_from("<H", data, at)[0]
if not flags & 0x2:  # HasLinkInfo
    sys.exit("no LinkInfo")
header = struct.unpack_from("<I", data, at + 4)[0]
if header >= 0x24:
    start = at + struct.unpack_from("<I", data, at + 28)[0]
    end = start
    while data[end:end + 2] != b"\0\0":
        end += 2
    print(data[start:end].decode("utf-16-le"))
else:
    start = at + struct.unpack_from("<I", data, at + 16)[0]
    print(data[start:data.index(b"\0", start)].decode("gbk"))
EOF
}


check_arch() {
  local arch="$1" programs="$2" shortcut="$3" display="$4" view="$5"
  local msi="$package-$arch.msi" raised
  raised="$(echo "$version" | awk -F. '{ printf "%d.%d.%d", $1, $2, $3 + 1 }')"
  local next="$scratch/$name-next-$arch.msi"
  /usr/bin/python3 "$source_dir/packaging/make_msi.py" "$package" "$arch" "$raised" "$next" >/dev/null
  local dir="$WINEPREFIX/drive_c/$programs/Velmo/VelmoPrinterTools"
  local windows_dir="C:\\$programs\\Velmo\\VelmoPrinterTools"
  # The machine's Start menu; wine's msiexec puts a per-machine shortcut into the installing
  # user's (Windows puts it into the machine's), so either counts.
  local link="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$shortcut.lnk"
  local user_link
  user_link="$(echo "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs)/$shortcut.lnk"
  local code next_code log="$scratch/install-$arch.log"
  code="$(product_code "$arch" "$version")"
  next_code="$(product_code "$arch" "$raised")"
  echo "== $arch: $(basename "$msi") (ProductCode $code), then $raised ($next_code)"

  local t0=$SECONDS
  expect "install /qn /l*v" 0 "$(msiexec_code /i "$(windows_path "$msi")" /qn /l*v "$(windows_path "$log")")"
  echo "     ($(( SECONDS - t0 )) s)"
  [ -s "$log" ] && ok "the log was written ($(wc -c <"$log") bytes)" || fail "no log at $log"
  for file in VelmoPrinterStatusMonitor.exe VelmoPrinterConfig.exe; do
    cmp -s "$dir/$file" "$package/$arch/$file" && ok "installed $file" || fail "$file not installed as packaged"
  done
  for file in README.txt THIRD-PARTY-NOTICES.txt; do
    cmp -s "$dir/$file" "$package/$file" && ok "installed $file" || fail "$file not installed as packaged"
  done
  [ -f "$link" ] || link="$user_link"
  if [ -f "$link" ]; then
    expect "shortcut \"$shortcut\" starts" "$windows_dir\\VelmoPrinterStatusMonitor.exe" "$(link_target "$link")"
  else
    fail "no shortcut at $link"
  fi
  expect "Programs and Features" "$code|$display|Velmo|$version|dword:00000001|dword:00000001" "$(arp_entries "$view")"
  expect "VelmoPrinterConfig --version" "VelmoPrinterConfig $version" \
    "$("$VELMO_WINE" "$windows_dir\\VelmoPrinterConfig.exe" --version 2>/dev/null | tr -d '\r')"
  if [ "$arch" = x64 ]; then
    if VELMO_INSTALLED_FOLDER="$windows_dir" "$VELMO_WINE" "$bin/package_program_tests.exe" --gtest_also_run_disabled_tests \
         --gtest_filter='DISABLED_InstalledProgram.*' >"$scratch/monitor.log" 2>&1; then
      ok "the installed monitor, with the simulator beside it, shows its window"
    else
      cat "$scratch/monitor.log"
      fail "the installed monitor did not show its window"
    fi
  fi

  t0=$SECONDS
  expect "upgrade to $raised" 0 "$(msiexec_code /i "$(windows_path "$next")" /qn)"
  echo "     ($(( SECONDS - t0 )) s)"
  expect "Programs and Features after the upgrade" "$next_code|$display|Velmo|$raised|dword:00000001|dword:00000001" \
    "$(arp_entries "$view")"
  cmp -s "$dir/VelmoPrinterStatusMonitor.exe" "$package/$arch/VelmoPrinterStatusMonitor.exe" && [ -f "$link" ] \
    && ok "the upgraded files and shortcut in place" || fail "files or shortcut missing after the upgrade"

  expect "the older package over the newer refused" 1603 "$(msiexec_code /i "$(windows_path "$msi")" /qn)"
  expect "Programs and Features after the refusal" "$next_code|$display|Velmo|$raised|dword:00000001|dword:00000001" \
    "$(arp_entries "$view")"
  [ -f "$dir/VelmoPrinterConfig.exe" ] && [ -f "$link" ] && ok "nothing changed" || fail "the refusal removed files"

  t0=$SECONDS
  expect "uninstall /qn" 0 "$(msiexec_code /x "$(windows_path "$next")" /qn)"
  echo "     ($(( SECONDS - t0 )) s)"
  [ ! -e "$dir" ] && ok "the folder is gone" || fail "left behind: $(ls -A "$dir" 2>/dev/null | tr '\n' ' ')"
  [ ! -e "$link" ] && [ ! -e "$user_link" ] && ok "the shortcut is gone" || fail "the shortcut is left behind"
  expect "Programs and Features after uninstalling" "" "$(arp_entries "$view")"
}

start=$SECONDS
check_arch x64 "Program Files" "Velmo打印机助手" "Velmo打印机工具" "/reg:64"
if [ "${VELMO_RUNS_X86:-0}" = 1 ]; then
  check_arch x86 "Program Files (x86)" "Velmo打印机助手（32 位）" "Velmo打印机工具（32 位）" "/reg:32"
else
  echo "-- the x86 package not installed: $("$source_dir/scripts/x86-check" --why 2>/dev/null || true)"
fi
echo "install test: $(( SECONDS - start )) s"
if [ "$status" = 0 ]; then echo "install: passed"; else echo "install: failed"; fi
exit $status
