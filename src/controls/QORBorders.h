// The framed panel under its second name: one implementation with VisBorders.
#pragma once

#include "controls/VisBorders.h"

using TCustomQORBorders = TCustomVisBorders;
using TQORBorders = TCustomVisBorders;
