// The tween record is in console/tween.h, which the console's HUD text words
// fill; its behaviour is in objects/tween.cpp.
#pragma once

#include "console/tween.h"
