#pragma once
// The markers of the two programs that talk to the printer.
//
// The marker of a running monitor: every VelmoPrinterStatusMonitor, from whatever folder
// and in whatever session, holds a handle to a named mutex of this name in the machine's
// namespace ("Global\") from its start until it ends. Nothing ever waits on it or owns it;
// it only exists while a monitor runs. VelmoPrinterConfig refuses to talk to the printer
// while it exists: the two programs' transactions would interleave on a printer that keeps
// its selected group between transactions, also when one runs as SYSTEM in session 0 (a
// deployment tool) and the other on a clerk's desktop.
//
// Windows (link/printer_marker.h): each marker is made with a security that lets every user
// open it (SYNCHRONIZE); a marker this user may not open counts as there. Where the
// machine's namespace fails otherwise, the program takes the session's name ("Local\")
// instead and goes on. Each program looks for the other's marker under both names, which
// also sees an older version that knew only the session's.

namespace velmo {

inline constexpr char16_t kMonitorMarkerName[] = u"Global\\VelmoPrinterStatusMonitor.Running";
inline constexpr char16_t kMonitorMarkerLocalName[] = u"Local\\VelmoPrinterStatusMonitor.Running";

// The marker of a running VelmoPrinterConfig: held, the same way, by every command of the
// tool that talks to the printer, from before its first transaction until it ends. A
// monitor that finds it at start-up makes no transaction and ends; a second tool that
// finds it refuses. Each program takes its own marker before it looks for the other's,
// so that of two starting at once at worst both stay away, never both run.
inline constexpr char16_t kToolMarkerName[] = u"Global\\VelmoPrinterConfig.Running";
inline constexpr char16_t kToolMarkerLocalName[] = u"Local\\VelmoPrinterConfig.Running";

}  // namespace velmo
