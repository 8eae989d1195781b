// The client's GUI, HUD and media operations. In the server build they build
// their tables but draw, play and read nothing.
#pragma once

#include "client/gui/console_window.h"
#include "client/gui/gamepad.h"
#include "client/gui/hud.h"
#include "client/gui/keys.h"
#include "client/gui/textbox.h"
#include "client/gui/widgets.h"
#include "core/text.h"

