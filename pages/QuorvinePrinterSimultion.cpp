#include "pages/QuorvinePrinterSimultion.h"

QuorvinePrinterSimultion::QuorvinePrinterSimultion(velmo::LinkSession& link) : ParamPage(1, link) {}
