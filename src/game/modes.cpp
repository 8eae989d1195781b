// The game-mode tables and the spray colours.
#include "game/modes.h"

#include <algorithm>

#include "console/settings.h"
#include "core/language.h"
#include "core/program.h"

namespace zk {

// The zombie mode's team names come from the language file.
void language_loaded() {
    // Slot 4 is the zombie row of the tables. The `valid` checks skip the write while the tables
    // are unbuilt, and since `gmode_setup` fills this slot with its own English names, running it
    // after this function would undo the translation.
    if (gmode_name1.valid(4)) gmode_name1[4] = l[879];
    if (gmode_name2.valid(4)) gmode_name2[4] = l[880];
}

void gmode_setup() {
    gmode_name = Array<String>(kGameModes);
    gmode_sname = Array<String>(kGameModes);
    gmode_letter = Array<String>(kGameModes);
    gmode_equip1 = Array<String>(kGameModes);
    gmode_equip2 = Array<String>(kGameModes);
    gmode_name1 = Array<String>(kGameModes);
    gmode_name2 = Array<String>(kGameModes);
    gmode_color.resize(kGameModes, 3);
    for (auto* a : {&gmode_teams, &gmode_timing, &gmode_respawn, &gmode_melee1, &gmode_melee2})
        *a = Array<int>(kGameModes);

    // The rows below fill these fields by position, so two swapped numbers of the same type would
    // still compile.
    struct Row {
        const char16_t *name, *sname, *letter;
        int r, g, b, teams, timing, respawn, melee1, melee2;
        const char16_t *equip1, *equip2, *name1, *name2;
    };
    // A row's index is its mode number: Construction is 3, for instance. A missing row would leave
    // null texts and zeros in its slot.
    static const Row rows[kGameModes] = {
        {u"Standard", u"Standard", u"S", 175, 175, 50, 1, 1, 0, 50, 50, u"2", u"1", u"", u""},
        {u"Deathmatch", u"DM", u"D", 200, 100, 100, 0, 0, 1, 50, 50, u"2", u"1", u"", u""},
        {u"Team Deathmatch", u"Team DM", u"T", 200, 125, 50, 1, 0, 1, 50, 50, u"2", u"1", u"", u""},
        {u"Construction", u"Construction", u"C", 100, 150, 175, 1, 0, 1, 74, 74, u"2,50", u"1,50", u"", u""},
        {u"Zombies!", u"Zombies!", u"Z", 100, 175, 100, 1, 1, 1, 78, 50, u"", u"1", u"Zombies", u"Survivors"},
    };
    for (int m = 0; m < kGameModes; ++m) {
        const Row& r = rows[m];
        gmode_name[m] = r.name;
        gmode_sname[m] = r.sname;
        gmode_letter[m] = r.letter;
        gmode_color(m, 0) = r.r;
        gmode_color(m, 1) = r.g;
        gmode_color(m, 2) = r.b;
        gmode_teams[m] = r.teams;
        gmode_timing[m] = r.timing;
        gmode_respawn[m] = r.respawn;
        gmode_melee1[m] = r.melee1;
        gmode_melee2[m] = r.melee2;
        gmode_equip1[m] = r.equip1;
        gmode_equip2[m] = r.equip2;
        gmode_name1[m] = r.name1;
        gmode_name2[m] = r.name2;
    }
    // The position in this list is the colour number, so index 2 is 0, 166, 255.
    set_sc = {{{255, 182, 24}, {0, 60, 255}, {0, 166, 255}, {0, 166, 0},
               {255, 73, 0}, {123, 73, 0}, {99, 101, 99}, {33, 36, 33}}};
}

// A setting of -1 yields mode 0, and one past the end yields the last mode, so the result is an
// index within the mode range.
int gmode_current() { return std::clamp(static_cast<int>(set_sv_gamemode[1]), 0, kGameModes - 1); }

int gmode_melee(int team) {
    const int m = gmode_current();
    // Any team other than 1 reads the second table. In mode 4, team 1 gets 78 and the others 50.
    const auto& table = team == 1 ? gmode_melee1 : gmode_melee2;
    // Before start-up built the tables the Knife serves every mode.
    return table.valid(m) ? table[m] : 50;
}

String gmode_team_name(int team, int text1, int text2) {
    // The setting is read unclamped here, unlike in `gmode_current`: an out-of-range mode fails
    // `valid` and falls through to the language texts instead of borrowing the last mode's names.
    const int mode = set_sv_gamemode[1];
    const auto& names = team == 1 ? gmode_name1 : gmode_name2;
    const String name = names.valid(mode) ? names[mode] : String();
    if (!name.empty()) return name;
    return team == 1 ? l[text1] : l[text2];
}

// Codes 3, 4 and 5 are in neither this list nor the CT one, so they count as a win for nobody.
bool roundend_t_win(int mode) {
    switch (mode) {
        case 1: case 10: case 12: case 20: case 30: case 40: case 50: case 60: return true;
        default: return false;
    }
}

// The two lists must stay disjoint, or one round end would count for both sides.
bool roundend_ct_win(int mode) {
    switch (mode) {
        case 2: case 11: case 21: case 22: case 31: case 41: case 51: case 61: return true;
        default: return false;
    }
}

}  // namespace zk
