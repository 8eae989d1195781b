// The least the client menus must offer the server build until their own
// code lands.
#include "client/menus/menus.h"

#include "core/constants.h"
#include "net/korb.h"
#include "net/net.h"
#include "net/udp/udp.h"

namespace zk {

// The main-menu widget tree is not built in this build; of its construction
// only the map types are read, as the create-server dialog does.
void menu_setup() { menu_loadmaptypes(); }
// Outside a game only the online network's master is listened to: what was
// written to it leaves, and its messages go to the same readers as in a game.
void menu_net(int) {
    if (!udp) return;
    Fudp_update();
    while (auto p = Fudp_process()) {
        auto c = udp_con;
        if (c->ip == korb_ip && c->port == korb_port) {
            korb_gotmsg = 1;
            while (p->avail() > 0 && korb_message(p->rbyte()) == 0) {
            }
        }
        std::erase(c->in, p);
        udp_p.reset();
        p->drop();
    }
}

// The online-network windows keep their contents; nothing is drawn.
void menu_news_clear() { men_w_news.lines.clear(); }
void menu_news_add(const String& line) { men_w_news.lines.push_back(line); }
void menu_news_show() { men_w_news.open = true; }
void menu_helplink(const String& topic) { men_helptopic = topic; }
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
