/*
 * Process-wide state: the link flags, tables built on first use, and a port pointer that
 * SetThePort must install before ThePort is called.
 */
#include "printerdata/session.h"

#include <cassert>

namespace velmo {

uint32_t LinkState = 0;

static PrinterPort* g_port = nullptr;

PrinterData& TheTables() {
  static PrinterData tables;
  return tables;
}

PrinterPort& ThePort() {
  assert(g_port && "the port is set up at start-up");
  return *g_port;
}

void SetThePort(PrinterPort* port) { g_port = port; }

}  // namespace velmo
