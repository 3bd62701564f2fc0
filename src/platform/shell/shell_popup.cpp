// Popup menus: a list of items shown at a screen position; the tapped item goes to the owner
// as a posted WM_COMMAND, a tap outside the menu or Escape closes it, Up, Down and Return
// choose an item from the keyboard.
#include <algorithm>

#include "platform/gdi/gdi_internal.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"

namespace plat {

struct Menu {
    std::vector<MenuItem> items;
};

namespace {

constexpr int32_t kItemHeight = 22;
constexpr int32_t kSeparatorHeight = 7;
constexpr int32_t kPadding = 12;

struct PopupState {
    std::vector<MenuItem> items;
    Hwnd owner = nullptr;
    int32_t hot = -1;
};

Hwnd Current = nullptr;

int32_t ItemTop(const PopupState& s, size_t index) {
    int32_t y = 1;
    for (size_t i = 0; i < index; ++i) y += s.items[i].id ? kItemHeight : kSeparatorHeight;
    return y;
}

int32_t ItemAt(const PopupState& s, int32_t y) {
    int32_t top = 1;
    for (size_t i = 0; i < s.items.size(); ++i) {
        int32_t h = s.items[i].id ? kItemHeight : kSeparatorHeight;
        if (y >= top && y < top + h) return s.items[i].id ? int32_t(i) : -1;
        top += h;
    }
    return -1;
}

void Paint(Hwnd w, PopupState& s) {
    PaintInfo pi;
    Dc* dc = BeginPaint(w, pi);
    Rect client = GetClientRect(w);
    Brush white{0x00FFFFFF, true}, dark{detail::kDarkColour, true}, hot{detail::kHighlightColour, true},
        grey{0x00A0A0A0, true};
    FillRect(dc, client, &white);
    FrameRect(dc, client, &dark);
    SelectFont(dc, detail::ShellFont(false));
    SetBkMode(dc, BkMode::Transparent);
    for (size_t i = 0; i < s.items.size(); ++i) {
        int32_t top = ItemTop(s, i);
        if (!s.items[i].id) {
            FillRect(dc,
                     Rect{4, top + kSeparatorHeight / 2, client.right - 4, top + kSeparatorHeight / 2 + 1},
                     &grey);
            continue;
        }
        Rect row{1, top, client.right - 1, top + kItemHeight};
        bool isHot = int32_t(i) == s.hot;
        if (isHot) FillRect(dc, row, &hot);
        SetTextColour(dc, isHot ? 0x00FFFFFF : 0x00000000);
        DrawText(dc, s.items[i].text, Rect{row.left + kPadding, row.top, row.right - 4, row.bottom},
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(w, pi);
}

void SetHot(Hwnd w, PopupState& s, int32_t hot) {
    if (hot == s.hot) return;
    s.hot = hot;
    InvalidateWinRect(w, nullptr, false);
}

// The item that is chosen goes to the owner as a posted command; the menu closes.
void Choose(PopupState& s, int32_t index) {
    uint32_t id = s.items[size_t(index)].id;
    Hwnd owner = s.owner;
    detail::ClosePopupMenus();
    if (IsWindowAlive(owner)) PostWinMessage(owner, WM_COMMAND, id, 0);
}

// The next item (not a separator) from the highlighted one, one way or the other, wrapping.
int32_t NextItem(const PopupState& s, int32_t step) {
    const int32_t n = int32_t(s.items.size());
    int32_t i = s.hot;
    for (int32_t k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (s.items[size_t(i)].id) return i;
    }
    return s.hot;
}

LResult PopupProc(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    PopupState* s = static_cast<PopupState*>(GetWinUserData(w));
    switch (message) {
    case WM_PAINT:
        if (s) Paint(w, *s);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
        if (s) SetHot(w, *s, ItemAt(*s, PointY(lParam)));
        return 0;
    case WM_LBUTTONUP: {
        if (!s) return 0;
        int32_t index = ItemAt(*s, PointY(lParam));
        Rect client = GetClientRect(w);
        if (index < 0 || PointX(lParam) < 0 || PointX(lParam) >= client.right) return 0;
        Choose(*s, index);
        return 0;
    }
    case WM_DESTROY:
        delete s;
        SetWinUserData(w, nullptr);
        if (Current == w) Current = nullptr;
        return 0;
    default:
        return DefaultWindowProc(w, message, wParam, lParam);
    }
}

} // namespace

namespace detail {

bool PopupMenuTakesPress(Point screen) {
    if (!IsWindowAlive(Current)) return false;
    Rect r = GetWindowRect(Current);
    if (screen.x >= r.left && screen.x < r.right && screen.y >= r.top && screen.y < r.bottom) return false;
    ClosePopupMenus();
    return true;
}

bool PopupMenuOpen() {
    return IsWindowAlive(Current);
}

bool PopupMenuTakesKey(uint32_t virtualKey) {
    if (!IsWindowAlive(Current)) return false;
    PopupState* s = static_cast<PopupState*>(GetWinUserData(Current));
    if (!s) return true;
    switch (virtualKey) {
    case VK_ESCAPE:
        ClosePopupMenus();
        break;
    case VK_UP:
    case VK_DOWN:
        SetHot(Current, *s, NextItem(*s, virtualKey == VK_DOWN ? 1 : -1));
        break;
    case VK_RETURN:
        if (s->hot >= 0) Choose(*s, s->hot);
        break;
    default:
        break;
    }
    return true;
}

Point PopupMenuSize(const Menu* menu) {
    if (!menu) return Point{};
    PopupState s{menu->items, nullptr, -1};
    Dc* measure = CreateCompatibleDc(nullptr);
    SelectFont(measure, ShellFont(false));
    int32_t width = 60;
    for (const MenuItem& item : s.items)
        width = std::max(width, MeasureText(measure, item.text).x + 2 * kPadding + 4);
    DeleteDc(measure);
    return Point{width, ItemTop(s, s.items.size()) + 1};
}

void ClosePopupMenus() {
    if (IsWindowAlive(Current)) DestroyWin(Current);
    Current = nullptr;
}

void HookMenusIntoWindows() {
    SetMenuHooks(MenuHooks{PopupMenuTakesPress, PopupMenuTakesKey, PopupMenuOpen, LayoutMenuBars});
}

} // namespace detail

Menu* CreatePopupMenu() {
    return new Menu;
}

bool AppendMenuItem(Menu* menu, uint32_t id, const std::u16string& text) {
    if (!menu) return false;
    menu->items.push_back(MenuItem{id, id ? text : std::u16string()});
    return true;
}

void DestroyMenu(Menu* menu) {
    delete menu;
}

const std::vector<MenuItem>& MenuItems(const Menu* menu) {
    static const std::vector<MenuItem> none;
    return menu ? menu->items : none;
}

bool TrackPopupMenu(Menu* menu, int32_t x, int32_t y, Hwnd owner) {
    if (!menu || menu->items.empty()) return false;
    detail::HookMenusIntoWindows();
    detail::ClosePopupMenus();
    detail::EnsureClass(u"PopupMenu", PopupProc);
    auto* s = new PopupState{menu->items, owner, -1};
    Point size = detail::PopupMenuSize(menu);
    int32_t width = size.x, height = size.y;
    x = std::clamp(x, 0, std::max(0, ScreenWidth() - width));
    y = std::clamp(y, 0, std::max(0, ScreenHeight() - height));
    Hwnd w = CreateWin(u"PopupMenu", u"", WS_POPUP, x, y, width, height, nullptr, 0);
    if (!w) {
        delete s;
        return false;
    }
    SetWinUserData(w, s);
    ShowWin(w, SW_SHOW);
    Current = w;
    return true;
}

} // namespace plat
