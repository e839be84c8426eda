#pragma once
// The dialog layer's names of the one UTF-16 to wchar_t conversion (link/wide.h).

#include "link/wide.h"

namespace ui {

using velmo::FromWide;
using velmo::Wide;

}  // namespace ui
