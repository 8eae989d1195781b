// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

#include "core/constants.h"
#include "net/korb.h"

namespace zk {

// The client's join is not built: join data from the joined server is
// taken as read.
int menu_net_join() { return 0; }

// The online-network windows keep their contents; nothing is drawn.
void menu_news_clear() { men_w_news.lines.clear(); }
void menu_news_add(const String& line) { men_w_news.lines.push_back(line); }
void menu_news_show() { men_w_news.open = true; }
void menu_serverlist_arrived() { men_w_sv_title = u"Servers"; }

std::shared_ptr<Tfriend> Tgui_frlist::addfriend(const String& name, int32_t id, int) {
    for (const auto& f : list)
        if (f->id == id) {
            f->name = name;
            return f;
        }
    auto f = std::make_shared<Tfriend>();
    f->name = name;
    f->id = id;
    // A full list still hands out a record, which is then not kept.
    if (list.size() < constants::kKorbNamesMax) list.add(f);
    return f;
}

void Tgui_frlist::setfriendname(const String& name, int32_t id) {
    for (const auto& f : list)
        if (f->id == id) f->name = name;
}

}  // namespace zk
