# Sourced by the scripts that start wine (through wine-env.sh and wine-run): decides once
# per run how wine is started, and exports it as VELMO_WINE, the one command every wine
# start of the scripts goes through, wine's own tools included:
#   "$VELMO_WINE" PROGRAM.exe ...   "$VELMO_WINE" wineboot.exe -i   "$VELMO_WINE" reg add ...
# - Where this machine runs 32-bit programs natively (scripts/x86-check): Debian's `wine`,
#   which takes the 32-bit loader and runs x64 and x86 programs side by side. VELMO_RUNS_X86=1.
# - Where an emulator runs them: scripts/wine64, the 64-bit loader, which starts x86 programs
#   through the 32-bit loader (under the emulator) by itself. VELMO_RUNS_X86=1 and
#   VELMO_X86_EMULATED=1. A 32-bit Windows prefix (wine-env.sh) takes Debian's `wine` there.
# - Where it runs none: scripts/wine64, the 64-bit loader, and x64 programs only. Debian's
#   wrappers would take the 32-bit loader once wine32 is installed, and then no wine program
#   would start; so `wine` and `wine-stable` are shadowed on PATH by scripts/wine-guard,
#   which fails loudly should anything still call them. VELMO_RUNS_X86=0.
# A run that has decided already (VELMO_WINE exported) keeps its decision.
if [ -z "${VELMO_WINE:-}" ]; then
  velmo_route_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  velmo_x86_status=0
  "$velmo_route_root/scripts/x86-check" --quiet || velmo_x86_status=$?
  case "$velmo_x86_status" in
    0)
      export VELMO_RUNS_X86=1 VELMO_WINE=wine
      unset VELMO_X86_EMULATED
      ;;
    11)
      # Debian's wrappers would start every program, x64 ones too, through the 32-bit loader,
      # which the emulator runs: half a second a start. The 64-bit loader starts x64 programs
      # at once and hands x86 ones to the 32-bit loader itself.
      export VELMO_RUNS_X86=1 VELMO_WINE="$velmo_route_root/scripts/wine64"
      # Under emulation a process's memory as the host sees it (and wine reports it) holds
      # the emulator's own: tests that measure memory read this to measure otherwise.
      export VELMO_X86_EMULATED=1
      ;;
    10)
      export VELMO_RUNS_X86=0 VELMO_WINE="$velmo_route_root/scripts/wine64"
      unset VELMO_X86_EMULATED
      export PATH="$velmo_route_root/scripts/wine-guard:$PATH"
      ;;
    *)
      echo "wine-route: cannot tell how to start wine on this machine (see above)" >&2
      exit 1
      ;;
  esac
fi
