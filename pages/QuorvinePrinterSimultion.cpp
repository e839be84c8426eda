#include "pages/QuorvinePrinterSimultion.h"

#include "pages/resource.h"

QuorvinePrinterSimultion::QuorvinePrinterSimultion() : ParamPage(IDD_SIMULATION_PAGE, 1) {}
