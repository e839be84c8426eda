#pragma once
// What the whole program shares: the printer tables, the port that reaches the printer,
// and the link flags. One of each per process; the main window sets up the port at
// start-up (tests install their own).

#include <cstdint>

#include "link/port.h"
#include "printerdata/tables.h"

namespace velmo {

inline constexpr uint32_t DATA_LOADED = 1;
inline constexpr uint32_t LINK_PRESENT = 2;

// 0 at start; only the main window writes it.
extern uint32_t LinkState;

PrinterData& TheTables();
PrinterPort& ThePort();
void SetThePort(PrinterPort* port);

}  // namespace velmo
