// The HUD text table is in console/hudtext.h, which the console's HUD text
// words fill.
#pragma once

#include "console/hudtext.h"
