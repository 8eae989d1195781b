// What the buy, team, radio, bot, building and supply pages of the in-game
// menu show, as plain tables: the drawing code walks them and the radial
// menu reads the same lists.
#pragma once

#include <array>
#include <vector>

#include "core/text.h"

namespace zk {

// A weapon button of a buy section page.
struct BuyButton {
    int key = 0;
    int y = 0;
    int item = 0;
    int enabled = 1;
};

// 1 when the buy-menu setting holds a custom layout (longer than 2).
bool buy_custom_layout(StringView setting);
// The built-in weapon buttons of section page 21..26 for a team.
std::vector<BuyButton> buy_section_buttons(int page, int team);
// The buttons of custom section 1..6: every entry of the section that is a
// number naming a priced type of the weapon table, keys 1..9 at y 30, 60...
std::vector<BuyButton> buy_custom_buttons(StringView setting, int section);
// Rounds per minute of a fire interval; 0 for 0.
int buy_rate_of_fire(int freq);
// The lines of the weapon information panel, each "label: value".
std::vector<String> buy_weapon_lines(int item);

// A radio message button: its language text and message number.
struct RadioButton {
    int key = 0;
    int y = 0;
    int text = 0;
    int number = 0;
};
std::vector<RadioButton> radio_buttons(int page);
// The number sent by a radio button; "Affirmative/Roger" draws 0 or 28.
int radio_number(const RadioButton& button);

// The bot page's counts and which of its keys 1..9 are enabled.
struct BotCounts {
    int t = 0, c = 0, n = 0, living = 0, max = 0;
};
BotCounts bot_counts();
std::array<int, 10> bot_page_enabled(const BotCounts& counts);
// A command sent to the joined server by remote control (the bot page's
// buttons, the main page's player list): refused with a red line without a
// password or without a connection.
void hud_rcon_command(StringView command);

// A shown button of the supply page: position in the supply string, key
// (10 for position 9, which only the mouse chooses) and y.
struct SupplyButton {
    int position = 0;
    int key = 0;
    int y = 0;
    int item = 0;
};
std::vector<SupplyButton> supply_buttons(StringView setting, int page);

// A button of the building page.
struct BuildButton {
    int x = 16, y = 0, key = 0, type = 0;
    int xbutton_x = -1;  // the "X" button's x, -1 for none
};
const std::vector<BuildButton>& build_buttons();

}  // namespace zk
