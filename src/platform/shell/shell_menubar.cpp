// The menu bar: a strip at the bottom of its owner's client area with a drop-down text button
// (from a registered menu bar resource) and tool buttons with 16 x 16 images (from registered
// bitmap resources). Commands go to the owner as posted WM_COMMAND; a tap on a check button
// toggles its state first. Pure magenta (0x00FF00FF) in an image is transparent.
#include <algorithm>
#include <map>

#include "platform/gdi/gdi_internal.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace {

constexpr int32_t kImageSize = 16;
constexpr int32_t kToolWidth = 22; // eight buttons and "File" fit a 240-pixel screen
constexpr uint32_t kTransparent = 0x00FF00FF;
constexpr const char16_t* kClassName = u"MenuBar";

struct BitmapResource {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
std::map<uint32_t, MenuBarResource> MenuResources;
std::map<uint32_t, BitmapResource> BitmapResources;

struct BarButton {
    Rect rect; // client coordinates
    uint32_t command = 0;
    int32_t image = -1;
    uint8_t style = TBSTYLE_BUTTON;
    bool enabled = true;
    bool checked = false;
    bool dropDown = false;
};

struct BarState {
    Hwnd owner = nullptr;
    std::u16string dropText;
    Menu* menu = nullptr;
    std::vector<std::vector<uint32_t>> images; // 16 x 16 each, top row first
    std::vector<BarButton> buttons;
    int32_t pressed = -1;
};

BarState* StateOf(Hwnd bar) {
    if (!IsWindowAlive(bar) || GetWinClassName(bar) != kClassName) return nullptr;
    return static_cast<BarState*>(GetWinUserData(bar));
}

void Relayout(BarState& s, int32_t height) {
    int32_t x = 0;
    for (BarButton& b : s.buttons) {
        int32_t width = kToolWidth;
        if (b.dropDown) {
            Dc* measure = CreateCompatibleDc(nullptr);
            SelectFont(measure, detail::ShellFont(true));
            width = MeasureText(measure, s.dropText).x + 20;
            DeleteDc(measure);
        }
        b.rect = Rect{x + 1, 1, x + 1 + width, height - 1};
        x += width + (b.dropDown ? 6 : 1);
    }
}

// Draws one image over the face colour into a small bitmap, then blits it.
void DrawImage(Dc* dc, const std::vector<uint32_t>& image, int32_t x, int32_t y, uint32_t face,
               bool enabled) {
    uint8_t* bits = nullptr;
    Bitmap* bm = CreateDibSection(kImageSize, kImageSize, &bits);
    if (!bm) return;
    for (int32_t row = 0; row < kImageSize; ++row)
        for (int32_t col = 0; col < kImageSize; ++col) {
            uint32_t c = image[size_t(row * kImageSize + col)] & 0x00FFFFFF;
            if (c == kTransparent)
                c = face;
            else if (!enabled)
                c = 0x00808080;
            uint8_t* p = bits + (kImageSize - 1 - row) * DibStride(kImageSize) + 3 * col;
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    Dc* mem = CreateCompatibleDc(dc);
    SelectBitmap(mem, bm);
    BitBlt(dc, x, y, kImageSize, kImageSize, mem, 0, 0);
    DeleteDc(mem);
    DeleteBitmap(bm);
}

void Paint(Hwnd w, BarState& s) {
    PaintInfo pi;
    Dc* dc = BeginPaint(w, pi);
    Rect client = GetClientRect(w);
    Brush face{detail::kFaceColour, true}, dark{detail::kDarkColour, true};
    FillRect(dc, client, &face);
    FillRect(dc, Rect{0, 0, client.right, 1}, &dark);
    SetBkMode(dc, BkMode::Transparent);
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const BarButton& b = s.buttons[i];
        bool down = int32_t(i) == s.pressed;
        if (b.dropDown) {
            if (down) detail::DrawButtonFace(dc, b.rect, true, false);
            SelectFont(dc, detail::ShellFont(true));
            SetTextColour(dc, 0x00000000);
            DrawText(dc, s.dropText, b.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            continue;
        }
        if (down || b.checked) detail::DrawButtonFace(dc, b.rect, down, b.checked);
        uint32_t behind = down || b.checked ? 0x00A8A8A8 : detail::kFaceColour;
        if (b.image >= 0 && size_t(b.image) < s.images.size())
            DrawImage(dc, s.images[size_t(b.image)], b.rect.left + (b.rect.Width() - kImageSize) / 2,
                      b.rect.top + (b.rect.Height() - kImageSize) / 2, behind, b.enabled);
    }
    EndPaint(w, pi);
}

int32_t ButtonAt(const BarState& s, LParam lp) {
    int32_t x = PointX(lp), y = PointY(lp);
    for (size_t i = 0; i < s.buttons.size(); ++i) {
        const Rect& r = s.buttons[i].rect;
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return int32_t(i);
    }
    return -1;
}

void OpenDropDown(Hwnd w, BarState& s, const BarButton& b) {
    if (!s.menu) return;
    Point size = detail::PopupMenuSize(s.menu);
    Point at = ClientToScreen(w, Point{b.rect.left, 0});
    TrackPopupMenu(s.menu, at.x, at.y - size.y, s.owner);
}

void Press(Hwnd w, BarState& s, LParam lp) {
    int32_t i = ButtonAt(s, lp);
    if (i < 0 || !s.buttons[size_t(i)].enabled) return;
    s.pressed = i;
    InvalidateWinRect(w, &s.buttons[size_t(i)].rect, true);
    if (s.buttons[size_t(i)].dropDown) OpenDropDown(w, s, s.buttons[size_t(i)]);
}

void Release(Hwnd w, BarState& s, LParam lp) {
    int32_t i = s.pressed;
    s.pressed = -1;
    if (i < 0) return;
    BarButton& b = s.buttons[size_t(i)];
    InvalidateWinRect(w, &b.rect, true);
    if (b.dropDown || ButtonAt(s, lp) != i) return;
    if (b.style & TBSTYLE_CHECK) b.checked = !b.checked;
    if (IsWindowAlive(s.owner)) PostWinMessage(s.owner, WM_COMMAND, b.command, 0);
}

LResult BarProc(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    BarState* s = static_cast<BarState*>(GetWinUserData(w));
    if (!s) return DefaultWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(w, *s);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Press(w, *s, lParam);
        return 0;
    case WM_LBUTTONUP:
        Release(w, *s, lParam);
        return 0;
    case WM_SIZE:
        Relayout(*s, GetClientRect(w).Height());
        return 0;
    case WM_DESTROY:
        DestroyMenu(s->menu);
        delete s;
        SetWinUserData(w, nullptr);
        return 0;
    default:
        return DefaultWindowProc(w, message, wParam, lParam);
    }
}

Rect BarRect(Hwnd owner) {
    Rect c = GetClientRect(owner);
    return Rect{0, c.bottom - kMenuBarHeight, c.right, c.bottom};
}

} // namespace

namespace detail {

void LayoutMenuBars(Window* parent) {
    for (Window* c : std::vector<Window*>(parent->children))
        if (c->className == kClassName) {
            Rect r = BarRect(parent);
            MoveWin(c, r.left, r.top, r.Width(), r.Height(), true);
        }
}

} // namespace detail

void RegisterMenuBarResource(const MenuBarResource& resource) {
    MenuResources[resource.id] = resource;
}

void RegisterBitmapResource(uint32_t id, int32_t width, int32_t height, std::vector<uint32_t> pixels) {
    if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * size_t(height)) return;
    BitmapResources[id] = BitmapResource{width, height, std::move(pixels)};
}

bool CreateMenuBar(MenuBarInfo& info) {
    info.menuBar = nullptr;
    if (!IsWindowAlive(info.parent)) return false;
    detail::HookMenusIntoWindows();
    const MenuBarResource* res = nullptr;
    if (info.menuResource) {
        auto it = MenuResources.find(info.menuResource);
        if (it == MenuResources.end()) return false;
        res = &it->second;
    }
    detail::EnsureClass(kClassName, BarProc, CS_DBLCLKS);
    auto* s = new BarState;
    s->owner = info.parent;
    if (res) {
        s->dropText = res->buttonText;
        s->menu = CreatePopupMenu();
        for (const MenuItem& item : res->items) AppendMenuItem(s->menu, item.id, item.text);
        BarButton drop;
        drop.command = res->buttonCommand;
        drop.dropDown = true;
        s->buttons.push_back(drop);
    }
    Rect r = BarRect(info.parent);
    Hwnd bar = CreateWin(kClassName, u"", WS_CHILD, r.left, r.top, r.Width(), r.Height(), info.parent, 0);
    if (!bar) {
        DestroyMenu(s->menu);
        delete s;
        return false;
    }
    SetWinUserData(bar, s);
    Relayout(*s, r.Height());
    ShowWin(bar, SW_SHOW);
    if (info.bitmapResource && info.bitmapCount)
        MenuBarAddBitmap(bar, info.bitmapResource, int32_t(info.bitmapCount));
    info.menuBar = bar;
    return true;
}

bool MenuBarAddBitmap(Hwnd menuBar, uint32_t bitmapResource, int32_t imageCount) {
    BarState* s = StateOf(menuBar);
    auto it = BitmapResources.find(bitmapResource);
    if (!s || it == BitmapResources.end() || imageCount <= 0) return false;
    const BitmapResource& res = it->second;
    if (res.height < kImageSize) return false;
    int32_t count = std::min(imageCount, res.width / kImageSize);
    for (int32_t k = 0; k < count; ++k) {
        std::vector<uint32_t> image(size_t(kImageSize * kImageSize));
        for (int32_t row = 0; row < kImageSize; ++row)
            for (int32_t col = 0; col < kImageSize; ++col)
                image[size_t(row * kImageSize + col)] =
                    res.pixels[size_t(row) * size_t(res.width) + size_t(k * kImageSize + col)];
        s->images.push_back(std::move(image));
    }
    InvalidateWinRect(menuBar, nullptr, true);
    return count == imageCount;
}

bool MenuBarAddButtons(Hwnd menuBar, const ToolButton* buttons, int32_t count) {
    BarState* s = StateOf(menuBar);
    if (!s || !buttons || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        BarButton b;
        b.command = buttons[i].command;
        b.image = buttons[i].image;
        b.style = buttons[i].style;
        b.enabled = buttons[i].enabled;
        s->buttons.push_back(b);
    }
    Relayout(*s, GetClientRect(menuBar).Height());
    InvalidateWinRect(menuBar, nullptr, true);
    return true;
}

bool MenuBarCheckButton(Hwnd menuBar, uint32_t command, bool checked) {
    BarState* s = StateOf(menuBar);
    if (!s) return false;
    for (BarButton& b : s->buttons)
        if (b.command == command && !b.dropDown) {
            if (b.checked != checked) InvalidateWinRect(menuBar, &b.rect, true);
            b.checked = checked;
            return true;
        }
    return false;
}

bool MenuBarIsChecked(Hwnd menuBar, uint32_t command) {
    BarState* s = StateOf(menuBar);
    if (!s) return false;
    for (const BarButton& b : s->buttons)
        if (b.command == command && !b.dropDown) return b.checked;
    return false;
}

Rect MenuBarButtonRect(Hwnd menuBar, uint32_t command) {
    BarState* s = StateOf(menuBar);
    if (!s) return Rect{};
    for (const BarButton& b : s->buttons)
        if (b.command == command) {
            Point p = ClientToScreen(menuBar, Point{b.rect.left, b.rect.top});
            return Rect{p.x, p.y, p.x + b.rect.Width(), p.y + b.rect.Height()};
        }
    return Rect{};
}

} // namespace plat
