#include "pages/QuorvinePrinterSimultion.h"

#include "app/resource.h"

QuorvinePrinterSimultion::QuorvinePrinterSimultion() : ParamPage(IDD_SIMULATION_PAGE, 1) {}
