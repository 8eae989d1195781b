// Script functions of script images and their tweens.
#pragma once

#include "lua/script_api.h"

namespace zk {

// Answers 0 and creates nothing when argument 2 or 3 does not fit a finite float.
void script_image(const ScriptArgs& a, ScriptResults& out);
void script_imagecolor(const ScriptArgs& a, ScriptResults& out);
void script_imagealpha(const ScriptArgs& a, ScriptResults& out);
void script_imageblend(const ScriptArgs& a, ScriptResults& out);
void script_imagescale(const ScriptArgs& a, ScriptResults& out);
void script_imagepos(const ScriptArgs& a, ScriptResults& out);
// Arguments 5 and 6 lose their sign and are capped at INT32_MAX before they are passed on.
void script_imagehitzone(const ScriptArgs& a, ScriptResults& out);
void script_imageframe(const ScriptArgs& a, ScriptResults& out);
void script_imageparam(const ScriptArgs& a, ScriptResults& out);
void script_imageshadow(const ScriptArgs& a, ScriptResults& out);
void script_freeimage(const ScriptArgs& a, ScriptResults& out);
// An unknown image ends the call silently; a known image with an unknown physics id prints a
// console error and sets no parent.
void script_imagephysicsparent(const ScriptArgs& a, ScriptResults& out);

// Turns as well only when argument 5 is present and above -9990; otherwise the image just moves.
void script_tween_move(const ScriptArgs& a, ScriptResults& out);
void script_tween_rotate(const ScriptArgs& a, ScriptResults& out);
void script_tween_rotateconstantly(const ScriptArgs& a, ScriptResults& out);
void script_tween_alpha(const ScriptArgs& a, ScriptResults& out);
void script_tween_color(const ScriptArgs& a, ScriptResults& out);
void script_tween_scale(const ScriptArgs& a, ScriptResults& out);
void script_tween_frame(const ScriptArgs& a, ScriptResults& out);
void script_tween_animate(const ScriptArgs& a, ScriptResults& out);

}  // namespace zk
