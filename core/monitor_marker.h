#pragma once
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

}  // namespace velmo
