# Sourced by the scripts that start wine (through wine-env.sh and wine-run): decides once
# per run how wine is started, and exports it as VELMO_WINE, the one command every wine
# start of the scripts goes through, wine's own tools included:
#   "$VELMO_WINE" PROGRAM.exe ...   "$VELMO_WINE" wineboot.exe -i   "$VELMO_WINE" reg add ...
# - Where this machine runs 32-bit programs (scripts/x86-check), natively or under emulation:
#   Debian's `wine`, which takes the 32-bit loader and runs x64 and x86 programs side by
#   side. VELMO_RUNS_X86=1, and VELMO_X86_EMULATED=1 where an emulator runs them.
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
    0 | 11)
      export VELMO_RUNS_X86=1 VELMO_WINE=wine
      # Under emulation a process's memory as the host sees it (and wine reports it) holds
      # the emulator's own: tests that measure memory read this to measure otherwise.
      if [ "$velmo_x86_status" = 11 ]; then export VELMO_X86_EMULATED=1; else unset VELMO_X86_EMULATED; fi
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
