// A GUI rebuild as a language change while hosting makes it: the time of one
// `gui_reinit` (the whole main-menu tree, the in-game windows and the console
// window built anew), which stalls that one frame.
#include <benchmark/benchmark.h>

#include "client/gui/widgets.h"
#include "client/menus/menus.h"
#include "core/language.h"
#include "game/modes.h"


namespace {

void BM_GuiReinit(benchmark::State& state) {
    zk::language_load(u"EN-English");
    zk::gmode_setup();
    for (auto _ : state) zk::gui_reinit();
}
BENCHMARK(BM_GuiReinit)->Unit(benchmark::kMicrosecond);

}  // namespace
