/*
 * Constructs the emulation page as a ParamPage on its template with the given link.
 */
#include "pages/QuorvinePrinterSimultion.h"

#include "pages/resource.h"

QuorvinePrinterSimultion::QuorvinePrinterSimultion(velmo::LinkSession& link) : ParamPage(IDD_SIMULATION_PAGE, link) {}
