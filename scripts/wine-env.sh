# Sourced by the scripts that run Windows programs: one wine prefix for this run, the
# code page of a Chinese Windows (936), and a virtual display when none is set.
# Sets VELMO_CLEANUP_CMDS; call velmo_wine_cleanup when done (the scripts trap EXIT).
# The prefix is a 64-bit Windows, where x64 and x86 programs run side by side (WoW64);
# with VELMO_WINEARCH=win32 it is a 32-bit Windows of its own, where only x86 programs run.

velmo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# VELMO_WINE: how wine is started on this machine (wine-route.sh).
source "$velmo_root/scripts/wine-route.sh"
export LANG=zh_CN.UTF-8
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A program that crashes starts wine's debugger, which prints a backtrace natively; under the
# emulator it waits for ever, and the crashed test with it. There a crash ends the program.
if [ "${VELMO_X86_EMULATED:-}" = 1 ]; then WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"; fi

if [ "${VELMO_WINEARCH:-win64}" = win32 ]; then
  # Chosen when the prefix is made; a fresh prefix of the run's own, never a kept one.
  export WINEARCH=win32
  # Such a Windows has only x86 programs, which the 32-bit loader starts: Debian's `wine`
  # takes it (where 32-bit programs run at all, natively or under emulation).
  [ "${VELMO_RUNS_X86:-0}" = 1 ] && VELMO_WINE=wine
  VELMO_KEEP_PREFIX=""
else
  unset WINEARCH
fi
# This shell and so every wine process it starts (the wine server first, then each program)
# run on the last processor. Under wine every system call is a round trip to the server, a
# process of its own; on these virtual machines a processor that has gone idle takes long to
# wake, and with the server and the program on different processors each round trip waits
# for it: a load of a component that answers at once cost 1.0-1.3 ms (x64) on a quiet
# machine against 0.14 ms on one processor, and timings swung with what else the machine did.
taskset -cp "$(($(nproc) - 1))" "$BASHPID" >/dev/null

if [ -z "${VELMO_KEEP_PREFIX:-}" ]; then
  mkdir -p "$velmo_root/build"
  export WINEPREFIX="$(mktemp -d "$velmo_root/build/wineprefix.XXXXXX")"
  velmo_own_prefix=1
else
  export WINEPREFIX="${WINEPREFIX:-$velmo_root/build/wineprefix}"
  velmo_own_prefix=0
fi

velmo_xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 130); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      velmo_xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi

velmo_wine_cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$velmo_xvfb_pid" ]; then kill "$velmo_xvfb_pid" 2>/dev/null || true; fi
  if [ "$velmo_own_prefix" = 1 ] && [ -n "${WINEPREFIX:-}" ]; then rm -rf "$WINEPREFIX"; fi
}

# Every later step needs the prefix: a wine that cannot make it stops the run here, by name.
velmo_boot_log="$(mktemp "${TMPDIR:-/tmp}/velmo-wineboot.XXXXXX")"
velmo_boot_status=0
"$VELMO_WINE" wineboot.exe -i >"$velmo_boot_log" 2>&1 || velmo_boot_status=$?
if [ "$velmo_boot_status" != 0 ] || [ ! -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
  echo "wine-env: wine ($VELMO_WINE) could not make its prefix $WINEPREFIX: wineboot -i ended with $velmo_boot_status; its output:" >&2
  tail -n 20 "$velmo_boot_log" >&2
  rm -f "$velmo_boot_log"
  velmo_wine_cleanup
  exit 1
fi
rm -f "$velmo_boot_log"
# The degree Celsius sign: the Chinese font maps U+2103 to an empty glyph, so wine would
# never look for it elsewhere. A copy of that font without the mapping ("Velmo Hei", made
# by fallback-font.py) stands in for the dialogs' font, and the sign comes from DejaVu Sans:
# by font linking for plain text output, and by Uniscribe's fallback for Latin-script text
# in edit boxes. Every glyph the Chinese font has is drawn from it as before.
velmo_font="$velmo_root/build/fonts/velmo-hei.ttf"
if [ ! -s "$velmo_font" ] || [ "$velmo_root/scripts/fallback-font.py" -nt "$velmo_font" ]; then
  mkdir -p "$(dirname "$velmo_font")"
  /usr/bin/python3 "$velmo_root/scripts/fallback-font.py" "$velmo_font"
fi
cp "$velmo_font" "$WINEPREFIX/drive_c/windows/Fonts/"
"$VELMO_WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v SimSun /t REG_MULTI_SZ \
  /d 'velmo-hei.ttf,Velmo Hei\0DejaVuSans.ttf,DejaVu Sans' /f >/dev/null 2>&1 || true
"$VELMO_WINE" reg add 'HKCU\Software\Wine\Uniscribe\Fallback' /v 6e74616c /d 'DejaVu Sans' /f >/dev/null 2>&1 || true
# Without a window manager, wine waits for one whenever a managed top-level window opens
# or closes (about 2 s a message box); unmanaged windows open and close at once.
"$VELMO_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
# Keep one wineserver alive for the whole run: every further wine start is then quick.
wineserver -p >/dev/null 2>&1 || true
