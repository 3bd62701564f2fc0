// Window classes, the window tree, geometry, visibility and focus.
#include <algorithm>
#include <deque>
#include <unordered_set>

#include "platform/window/window_internal.h"

namespace plat {
namespace {

std::vector<WindowClass> Classes;
std::vector<Window*> TopLevels; // creation / raise order, bottom first
std::unordered_set<const Window*> Alive;
// Destroyed windows are freed late, so that a stale handle does not meet a new window at once.
struct Graves {
    std::deque<Window*> windows;
    ~Graves() {
        for (Window* w : windows) delete w;
    }
};
Graves Graveyard;
Window* Focus = nullptr;
constexpr size_t kGraveyardSize = 256;

const WindowClass* FindClass(const std::u16string& name) {
    for (const WindowClass& c : Classes)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<Window*>& SiblingsOf(Window* w) {
    return w->parent ? w->parent->children : TopLevels;
}

void Unlink(Window* w) {
    std::vector<Window*>& list = SiblingsOf(w);
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

// Default position: the screen less the taskbar strip when the taskbar is at the top.
Rect DefaultRect() {
    Rect r{0, 0, ScreenWidth(), ScreenHeight()};
    Hwnd bar = FindWin(u"HHTaskBar");
    if (bar && (bar->style & WS_VISIBLE) && bar->rect.top <= 0 && bar->rect.bottom > 0)
        r.top = bar->rect.bottom;
    return r;
}

void SendDestroy(Window* w) {
    w->destroying = true;
    std::vector<Window*> kids = w->children;
    for (Window* c : kids)
        if (Alive.count(c)) SendDestroy(c);
    SendWinMessage(w, WM_DESTROY, 0, 0);
}

void Release(Window* w) {
    for (Window* c : w->children) Release(c);
    w->children.clear();
    detail::ForgetWindowTimers(w);
    detail::ForgetWindowInput(w);
    if (Focus == w) Focus = nullptr;
    Alive.erase(w);
    Graveyard.windows.push_back(w);
    while (Graveyard.windows.size() > kGraveyardSize) {
        delete Graveyard.windows.front();
        Graveyard.windows.pop_front();
    }
}

bool Contains(const Rect& r, Point p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Window* ChildAt(Window* w, Point screen) {
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        Window* c = *it;
        if (!(c->style & WS_VISIBLE) || !Contains(detail::ScreenRectOf(c), screen)) continue;
        return ChildAt(c, screen);
    }
    return w;
}

Window* FindPaint(Window* w) {
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (!w->update.Empty()) return w;
    for (Window* c : w->children)
        if (Window* p = FindPaint(c)) return p;
    return nullptr;
}

void InvalidateMeeting(Window* w, const Rect& screenRect) {
    if (!(w->style & WS_VISIBLE)) return;
    Rect sr = detail::ScreenRectOf(w);
    Rect hit = detail::Intersect(sr, screenRect);
    if (hit.Empty()) return;
    Rect local = detail::OffsetRect(hit, -sr.left, -sr.top);
    InvalidateWinRect(w, &local, true);
    for (Window* c : w->children) InvalidateMeeting(c, screenRect);
}

} // namespace

namespace detail {

void SubtractRect(std::vector<Rect>& region, const Rect& cut) {
    if (cut.Empty()) return;
    std::vector<Rect> out;
    out.reserve(region.size() + 4);
    for (const Rect& r : region) {
        Rect i = Intersect(r, cut);
        if (i.Empty()) {
            out.push_back(r);
            continue;
        }
        if (r.top < i.top) out.push_back(Rect{r.left, r.top, r.right, i.top});
        if (i.bottom < r.bottom) out.push_back(Rect{r.left, i.bottom, r.right, r.bottom});
        if (r.left < i.left) out.push_back(Rect{r.left, i.top, i.left, i.bottom});
        if (i.right < r.right) out.push_back(Rect{i.right, i.top, r.right, i.bottom});
    }
    region.swap(out);
}

std::vector<Window*> TopLevelsInDrawOrder() {
    std::vector<Window*> out;
    out.reserve(TopLevels.size());
    for (Window* w : TopLevels)
        if (!w->topmost) out.push_back(w);
    for (Window* w : TopLevels)
        if (w->topmost) out.push_back(w);
    return out;
}

bool IsShownChain(const Window* w) {
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

bool IsEnabledChain(const Window* w) {
    for (; w; w = w->parent)
        if (w->style & WS_DISABLED) return false;
    return true;
}

Rect ScreenRectOf(const Window* w) {
    Rect r = w->rect;
    for (const Window* p = w->parent; p; p = p->parent) r = OffsetRect(r, p->rect.left, p->rect.top);
    return r;
}

Window* TopLevelOf(Window* w) {
    while (w && w->parent) w = w->parent;
    return w;
}

std::vector<Rect> VisibleRegion(const Window* w) {
    if (!IsShownChain(w)) return {};
    Rect area = Intersect(ScreenRectOf(w), Rect{0, 0, ScreenWidth(), ScreenHeight()});
    for (const Window* p = w->parent; p; p = p->parent) area = Intersect(area, ScreenRectOf(p));
    std::vector<Rect> region;
    if (area.Empty()) return region;
    region.push_back(area);
    for (const Window* c : w->children)
        if (c->style & WS_VISIBLE) SubtractRect(region, ScreenRectOf(c));
    // Windows above w at every level of its ancestry.
    for (const Window* a = w; a && !region.empty(); a = a->parent) {
        std::vector<Window*> siblings = a->parent ? a->parent->children : TopLevelsInDrawOrder();
        auto it = std::find(siblings.begin(), siblings.end(), a);
        if (it == siblings.end()) continue;
        for (++it; it != siblings.end(); ++it)
            if ((*it)->style & WS_VISIBLE) SubtractRect(region, ScreenRectOf(*it));
    }
    return region;
}

Window* WindowAt(Point screen) {
    std::vector<Window*> tops = TopLevelsInDrawOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = *it;
        if ((w->style & WS_VISIBLE) && Contains(ScreenRectOf(w), screen)) return ChildAt(w, screen);
    }
    return nullptr;
}

void ExposeScreenRect(const Rect& r) {
    Rect area = Intersect(r, Rect{0, 0, ScreenWidth(), ScreenHeight()});
    if (area.Empty()) return;
    std::vector<Rect> bare{area};
    for (Window* w : TopLevelsInDrawOrder()) {
        if (!(w->style & WS_VISIBLE)) continue;
        InvalidateMeeting(w, area);
        SubtractRect(bare, ScreenRectOf(w));
    }
    PaintDesktop(bare);
}

Window* WindowNeedingPaint() {
    for (Window* w : TopLevelsInDrawOrder())
        if (Window* p = FindPaint(w)) return p;
    return nullptr;
}

} // namespace detail

bool RegisterWindowClass(const WindowClass& cls) {
    if (cls.name.empty() || !cls.proc || FindClass(cls.name)) return false;
    Classes.push_back(cls);
    return true;
}

bool UnregisterWindowClass(const std::u16string& name) {
    for (auto it = Classes.begin(); it != Classes.end(); ++it)
        if (it->name == name) {
            Classes.erase(it);
            return true;
        }
    return false;
}

Hwnd CreateWin(const std::u16string& className, const std::u16string& title, uint32_t style, int32_t x,
               int32_t y, int32_t width, int32_t height, Hwnd parent, int32_t id, void* createParam) {
    const WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    if (parent && !IsWindowAlive(parent)) return nullptr;
    bool child = (style & WS_CHILD) && parent;
    if (x == CW_USEDEFAULT || width == CW_USEDEFAULT) {
        Rect d = child ? GetClientRect(parent) : DefaultRect();
        if (x == CW_USEDEFAULT) {
            x = d.left;
            y = d.top;
        }
        if (width == CW_USEDEFAULT) {
            width = d.Width();
            height = d.Height();
        }
    }
    Window* w = new Window;
    w->className = cls->name;
    w->classStyle = cls->style;
    w->proc = cls->proc;
    w->background = cls->background;
    w->title = title;
    w->style = style;
    w->id = id;
    w->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    w->parent = child ? parent : nullptr;
    w->topmost = !child && (style & WS_POPUP);
    (child ? parent->children : TopLevels).push_back(w);
    Alive.insert(w);
    if (SendWinMessage(w, WM_CREATE, 0, LParam(createParam)) == -1) {
        DestroyWin(w);
        return nullptr;
    }
    if (!IsWindowAlive(w)) return nullptr;
    if (style & WS_VISIBLE) {
        InvalidateWinRect(w, nullptr, true);
        if (!child) SetFocusWin(w);
    }
    return w;
}

bool DestroyWin(Hwnd w) {
    if (!IsWindowAlive(w) || w->destroying) return false;
    Rect sr = detail::ScreenRectOf(w);
    bool shown = detail::IsShownChain(w);
    SendDestroy(w);
    if (!IsWindowAlive(w)) return true;
    Unlink(w);
    Release(w);
    if (shown) detail::ExposeScreenRect(sr);
    return true;
}

bool IsWindowAlive(Hwnd w) {
    return w && Alive.count(w) != 0;
}

Hwnd FindWin(const std::u16string& className, const std::u16string& title) {
    for (Window* w : TopLevels)
        if (w->className == className && (title.empty() || w->title == title) && !w->destroying) return w;
    return nullptr;
}

bool MoveWin(Hwnd w, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) {
    if (!IsWindowAlive(w)) return false;
    Rect oldScreen = detail::ScreenRectOf(w);
    Rect old = w->rect;
    w->rect = Rect{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    if (old.left != w->rect.left || old.top != w->rect.top)
        SendWinMessage(w, WM_MOVE, 0, MakePointParam(x, y));
    if (old.Width() != w->rect.Width() || old.Height() != w->rect.Height()) {
        SendWinMessage(w, WM_SIZE, 0, MakePointParam(w->rect.Width(), w->rect.Height()));
        if (auto sized = detail::CurrentMenuHooks().sized) sized(w);
    }
    if (!IsWindowAlive(w)) return true;
    if (detail::IsShownChain(w)) {
        detail::ExposeScreenRect(oldScreen);
        if (repaint) detail::ExposeScreenRect(detail::ScreenRectOf(w));
    }
    return true;
}

bool ShowWin(Hwnd w, int32_t showCommand) {
    if (!IsWindowAlive(w)) return false;
    bool was = (w->style & WS_VISIBLE) != 0;
    if (showCommand == SW_HIDE) {
        if (!was) return false;
        bool shown = detail::IsShownChain(w);
        w->style &= ~WS_VISIBLE;
        if (shown) detail::ExposeScreenRect(detail::ScreenRectOf(w));
        return true;
    }
    if (!was) {
        w->style |= WS_VISIBLE;
        detail::ExposeScreenRect(detail::ScreenRectOf(w));
    }
    return was;
}

bool EnableWin(Hwnd w, bool enable) {
    if (!IsWindowAlive(w)) return false;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable == wasDisabled) {
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
        SendWinMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
        InvalidateWinRect(w, nullptr, true);
    }
    return wasDisabled;
}

bool IsWinEnabled(Hwnd w) {
    return IsWindowAlive(w) && !(w->style & WS_DISABLED);
}

// Raises the window's top-level window to the top of its band and gives it the focus.
bool SetForegroundWin(Hwnd w) {
    if (!IsWindowAlive(w)) return false;
    Window* top = detail::TopLevelOf(w);
    if (TopLevels.empty() || TopLevels.back() != top) {
        Unlink(top);
        TopLevels.push_back(top);
        if (detail::IsShownChain(top)) detail::ExposeScreenRect(detail::ScreenRectOf(top));
    }
    if (!Focus || detail::TopLevelOf(Focus) != top) SetFocusWin(top);
    return true;
}

void UpdateWin(Hwnd w) {
    if (IsWindowAlive(w) && !w->update.Empty() && detail::IsShownChain(w)) SendWinMessage(w, WM_PAINT, 0, 0);
}

Hwnd GetParentWin(Hwnd w) {
    return IsWindowAlive(w) ? w->parent : nullptr;
}
int32_t GetWinId(Hwnd w) {
    return IsWindowAlive(w) ? w->id : 0;
}

Hwnd GetChildById(Hwnd parent, int32_t id) {
    if (!IsWindowAlive(parent)) return nullptr;
    for (Window* c : parent->children)
        if (c->id == id) return c;
    return nullptr;
}

std::u16string GetWinText(Hwnd w) {
    return IsWindowAlive(w) ? w->title : std::u16string();
}

void SetWinText(Hwnd w, const std::u16string& text) {
    if (!IsWindowAlive(w)) return;
    w->title = text;
    SendWinMessage(w, WM_SETTEXT, 0, LParam(&w->title));
}

void* GetWinUserData(Hwnd w) {
    return IsWindowAlive(w) ? w->userData : nullptr;
}
void SetWinUserData(Hwnd w, void* data) {
    if (IsWindowAlive(w)) w->userData = data;
}

const std::u16string& GetWinClassName(Hwnd w) {
    static const std::u16string none;
    return IsWindowAlive(w) ? w->className : none;
}

Rect GetClientRect(Hwnd w) {
    if (!IsWindowAlive(w)) return Rect{};
    return Rect{0, 0, w->rect.Width(), w->rect.Height()};
}

Rect GetWindowRect(Hwnd w) {
    return IsWindowAlive(w) ? detail::ScreenRectOf(w) : Rect{};
}

Point ClientToScreen(Hwnd w, Point p) {
    Rect r = GetWindowRect(w);
    return Point{p.x + r.left, p.y + r.top};
}

Point ScreenToClient(Hwnd w, Point p) {
    Rect r = GetWindowRect(w);
    return Point{p.x - r.left, p.y - r.top};
}

Hwnd SetFocusWin(Hwnd w) {
    if (w && !IsWindowAlive(w)) return nullptr;
    Window* old = IsWindowAlive(Focus) ? Focus : nullptr;
    if (old == w) return old;
    Focus = w;
    if (old) SendWinMessage(old, WM_KILLFOCUS, WParam(w), 0);
    if (w && IsWindowAlive(w) && Focus == w) SendWinMessage(w, WM_SETFOCUS, WParam(old), 0);
    return old;
}

Hwnd GetFocusWin() {
    return IsWindowAlive(Focus) ? Focus : nullptr;
}

} // namespace plat
