// The popup menu of special keys, shown by tool button 1331.
#include "app/menu_bar.h"

// id, text; in menu order
const plat::MenuItem SpecialKeysMenuItems[] = {
    {40165, u"ALT+F4"},       {40148, u"Mouse right click"},
    {40114, u"F1"},           {40115, u"F2"},
    {40116, u"F3"},           {40117, u"F4"},
    {40118, u"F5"},           {40119, u"F6"},
    {40120, u"F7"},           {40121, u"F8"},
    {40122, u"F9"},           {40123, u"F10"},
    {40124, u"F11"},          {40125, u"F12"},
    {40143, u"Insert"},       {40139, u"Esc"},
    {40166, u"CTRL+ALT+DEL"}, {0, u""},
};

plat::Menu* CreateSpecialKeysMenu() {
    plat::Menu* menu = plat::CreatePopupMenu();
    if (menu == nullptr) return nullptr;
    for (const plat::MenuItem* item = SpecialKeysMenuItems; item->id != 0; ++item)
        plat::AppendMenuItem(menu, item->id, item->text);
    return menu;
}
