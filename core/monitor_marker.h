#pragma once
// The markers of the two programs that talk to the printer.
//
// The marker of a running monitor: every VelmoPrinterStatusMonitor, from whatever folder,
// holds a handle to a named mutex of this name in its session (the "Local\" namespace)
// from its start until it ends. Nothing ever waits on it or owns it; it only exists while
// a monitor runs. VelmoPrinterConfig refuses to talk to the printer while it exists: the
// two programs' transactions would interleave on a printer that keeps its selected group
// between transactions.
//
// Windows: the monitor creates it with CreateMutexW(nullptr, FALSE, name) and keeps the
// handle; the tool asks for it with OpenMutexW(SYNCHRONIZE, FALSE, name).

namespace velmo {

inline constexpr char16_t kMonitorMarkerName[] = u"Local\\VelmoPrinterStatusMonitor.Running";

// The marker of a running VelmoPrinterConfig: held, the same way, by every command of the
// tool that talks to the printer, from before its first transaction until it ends. A
// monitor that finds it at start-up makes no transaction and ends; a second tool that
// finds it refuses. Each program takes its own marker before it looks for the other's,
// so that of two starting at once at worst both stay away, never both run.
inline constexpr char16_t kToolMarkerName[] = u"Local\\VelmoPrinterConfig.Running";

}  // namespace velmo
