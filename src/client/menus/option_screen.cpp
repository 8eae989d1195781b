// The option lists of the options window's "More" page and of the
// create-server window's "More Settings" page: one row per option of the
// registry, the help text of the selected option and the editor that suits
// its value rule.
#include "client/menus/windows.h"
#include "console/options.h"
#include "core/helpers.h"

namespace zk {

namespace {

// The widgets of one option page.
struct OptionPage {
    // These are references to the global widget pointers, not copies, so a page sees whatever the
    // globals hold at the time of use, null included.
    std::shared_ptr<Tgui_alist>& list;
    std::shared_ptr<Tgui_lbl>& info;
    std::shared_ptr<Tgui_in>& in;
    std::shared_ptr<Tgui_combo>& combo;
    std::shared_ptr<Tgui_btn>& save;
    std::shared_ptr<Tgui_btn>& def;
    std::shared_ptr<Tgui_btn>& link;

    // Must hold before a page is filled or read, because updatelist and setvalue use the widgets
    // without further tests.
    bool built() const { return list && info && in && combo && save && def && link; }
};

OptionPage client_page() {
    return {men_w_om_list, men_w_om_info, men_w_om_in, men_w_om_combo, men_w_om_save, men_w_om_default, men_w_om_link};
}

OptionPage server_page() {
    return {men_w_svmo_list,  men_w_svmo_info,    men_w_svmo_in,  men_w_svmo_combo,
            men_w_svmo_save, men_w_svmo_default, men_w_svmo_link};
}

// The first character of the rule picks the editor. An empty rule gives u'\0', which matches no
// case, so no editor is shown and no typed value is taken.
char16_t kind_of(const Tmo& m) { return m.values.empty() ? u'\0' : m.values[0]; }

void updatelist(const OptionPage& w, const TList<Tmo>& options) {
    if (!w.built()) return;
    auto& rows = w.list->list;
    // Values are fetched only while the list has no rows. A refill after setvalue skips this and
    // so leaves the cv just set alone.
    if (rows.empty())
        for (const auto& m : options) m->getcvalue();
    rows.clear();
    std::shared_ptr<Tmo> selected;
    for (const auto& m : options) {
        if (m->header()) {
            rows.push_back(m->cmd);
            continue;
        }
        String key = m->cmd + kOptionRowBar;
        rows.push_back(key + option_shown_value(*m));
        // The key ends with the bar, so a selected "abc" row does not also match an option called
        // "ab".
        if (starts_with(w.list->sel, key)) selected = m;
    }
    w.list->vscr->maxscr = static_cast<int>(rows.size());
    // Everything is hidden first, so a selected header or an empty selection shows no editor left
    // over from the previous option.
    for (const TguiRef& x : {TguiRef(w.info), TguiRef(w.in), TguiRef(w.combo), TguiRef(w.save), TguiRef(w.def),
                             TguiRef(w.link)})
        x->visible = 0;
    if (!selected) return;
    const Tmo& m = *selected;
    w.info->title = m.info;
    w.info->visible = w.save->visible = w.def->visible = w.link->visible = 1;
    switch (kind_of(m)) {
        case u'b':
        case u'c':
            // For 'c' the first two characters of the rule are skipped and the rest is split at
            // commas: "Low,High" gives entry 0 Low and entry 1 High.
            w.combo->combo = kind_of(m) == u'b' ? std::vector<String>{u"0 - Off / False", u"1 - On / True"}
                                                : split(mid(m.values, 2), u",");
            // The stored value is the entry's index, the same number setvalue writes back.
            w.combo->setid(to_int(m.cv));
            w.combo->visible = 1;
            break;
        case u'i':
        case u's':
        case u'f':
            w.in->txt = option_shown_value(m);
            w.in->visible = 1;
            break;
        default: break;
    }
}

// Mode 1 restores the default; other modes read the editor. The refill function must belong to the
// same page, since the selection is restored from the rows it builds.
void setvalue(const OptionPage& w, const TList<Tmo>& options, int mode, void (*refill)()) {
    if (!w.built()) return;
    std::shared_ptr<Tmo> target;
    for (const auto& m : options)
        if (starts_with(w.list->sel, m->cmd + kOptionRowBar)) {
            target = m;
            break;
        }
    if (!target) return;
    Tmo& m = *target;
    // A reference into the input box, so it has to be read before refill(), which may replace that
    // text.
    const String& typed = w.in->txt;
    if (mode == 1) {
        m.cv = m.def;
    } else {
        switch (kind_of(m)) {
            case u'b':
            case u'c': m.cv = str(w.combo->selectedIndex); break;
            case u'i': {
                OptionBounds b = option_bounds(m.values);
                int v = to_int(typed);
                // Clamps to the bounds: with 1 to 10, a typed 25 becomes 10. The result is
                // converted once more, so a typed "007" is stored as "7".
                const String& chosen = v < to_int(b.min) ? b.min : to_int(b.max) < v ? b.max : typed;
                m.cv = str(to_int(chosen));
                break;
            }
            case u'f': {
                OptionBounds b = option_bounds(m.values);
                float v = to_float(typed);
                const String& chosen = v < to_float(b.min) ? b.min : v > to_float(b.max) ? b.max : typed;
                m.cv = trimfloat(chosen);
                break;
            }
            case u's': m.cv = trimstr(typed); break;
            default: break;
        }
    }
    refill();
    String key = m.cmd + kOptionRowBar;
    // The selection is the full row text with its value, so after a change the old text no longer
    // equals a row and is replaced by the new one.
    for (const auto& row : w.list->list)
        if (starts_with(row, key)) {
            w.list->sel = row;
            break;
        }
}

String getcmd(const OptionPage& w) {
    if (!w.list) return String();
    const String& sel = w.list->sel;
    size_t p = sel.find(kOptionRowBar);
    // A header row has no bar and is returned whole.
    return p == String::npos ? sel : sel.substr(0, p);
}

}  // namespace

String Tmo::getcmd_options() { return getcmd(client_page()); }
String Tmo::getcmd_server() { return getcmd(server_page()); }
void Tmo::updatelist_options() { updatelist(client_page(), list); }
void Tmo::updatelist_server() { updatelist(server_page(), slist); }
void Tmo::setvalue_options(int mode) { setvalue(client_page(), list, mode, updatelist_options); }
void Tmo::setvalue_server(int mode) { setvalue(server_page(), slist, mode, updatelist_server); }

}  // namespace zk
