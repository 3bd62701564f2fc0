// Modal message boxes: caption, icon, text and OK or OK/Cancel, centred on the screen. The box
// takes the focus and gives it back. A queued script answer is applied at once; headless, a
// box without one gets its default button at once (each box is written to stderr there).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/base/text.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/script/script.h"
#include "platform/shell/shell.h"
#include "platform/shell/shell_internal.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace {

constexpr int32_t kCaptionHeight = 24;
constexpr int32_t kButtonWidth = 76, kButtonHeight = 26;
constexpr int32_t kIconSize = 32;
constexpr int32_t kMargin = 12;

struct BoxState {
    std::u16string text, caption;
    uint32_t style = 0;
    int32_t result = IDOK;
    bool done = false;
    int32_t pressed = 0; // button id held down
    Rect buttons[2];     // OK, Cancel (client coordinates)
    int32_t buttonCount = 1;
    Rect textBox;
};

bool HasCancel(uint32_t style) {
    return (style & 0x0F) == MB_OKCANCEL;
}

int32_t DefaultButton(uint32_t style) {
    return HasCancel(style) && (style & MB_DEFBUTTON2) ? IDCANCEL : IDOK;
}

int32_t ButtonId(int32_t index) {
    return index == 0 ? IDOK : IDCANCEL;
}

// Fills a disc row by row.
void FillDisc(Dc* dc, int32_t cx, int32_t cy, int32_t radius, uint32_t colour) {
    Brush b{colour, true};
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        int32_t dx = 0;
        while ((dx + 1) * (dx + 1) + dy * dy <= radius * radius) ++dx;
        FillRect(dc, Rect{cx - dx, cy + dy, cx + dx + 1, cy + dy + 1}, &b);
    }
}

void DrawIcon(Dc* dc, uint32_t style, int32_t x, int32_t y) {
    uint32_t icon = style & 0xF0;
    if (!icon) return;
    int32_t c = kIconSize / 2;
    const char16_t* mark = u"i";
    uint32_t colour = 0x00C06000, ink = 0x00FFFFFF;
    if (icon == MB_ICONERROR) {
        colour = 0x000000D0;
        mark = u"X";
    } else if (icon == MB_ICONWARNING) {
        colour = 0x0000C8F0;
        ink = 0x00000000;
        mark = u"!";
    } else if (icon == MB_ICONQUESTION) {
        mark = u"?";
    }
    FillDisc(dc, x + c, y + c, c - 1, colour);
    static Font* markFont = CreateFontByName(u"Tahoma", 26, true);
    SelectFont(dc, markFont);
    SetTextColour(dc, ink);
    SetBkMode(dc, BkMode::Transparent);
    DrawText(dc, mark, Rect{x, y, x + kIconSize, y + kIconSize}, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void Paint(Hwnd w, BoxState& s) {
    PaintInfo pi;
    Dc* dc = BeginPaint(w, pi);
    Rect client = GetClientRect(w);
    Brush face{0x00FFFFFF, true}, dark{detail::kDarkColour, true}, caption{detail::kCaptionColour, true};
    FillRect(dc, client, &face);
    FrameRect(dc, client, &dark);
    FillRect(dc, Rect{1, 1, client.right - 1, kCaptionHeight}, &caption);
    SetBkMode(dc, BkMode::Transparent);
    SelectFont(dc, detail::ShellFont(true));
    SetTextColour(dc, 0x00FFFFFF);
    DrawText(dc, s.caption, Rect{8, 1, client.right - 8, kCaptionHeight},
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    DrawIcon(dc, s.style, kMargin, kCaptionHeight + kMargin);
    SelectFont(dc, detail::ShellFont(false));
    SetTextColour(dc, 0x00000000);
    DrawText(dc, s.text, s.textBox, DT_LEFT | DT_WORDBREAK);
    for (int32_t i = 0; i < s.buttonCount; ++i) {
        int32_t id = ButtonId(i);
        detail::DrawButtonFace(dc, s.buttons[i], s.pressed == id, false);
        if (id == DefaultButton(s.style)) FrameRect(dc, s.buttons[i], &dark);
        SelectFont(dc, detail::ShellFont(id == DefaultButton(s.style)));
        DrawText(dc, id == IDOK ? u"OK" : u"Cancel", s.buttons[i], DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(w, pi);
}

int32_t ButtonAt(const BoxState& s, LParam lp) {
    int32_t x = PointX(lp), y = PointY(lp);
    for (int32_t i = 0; i < s.buttonCount; ++i) {
        const Rect& r = s.buttons[i];
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return ButtonId(i);
    }
    return 0;
}

void Finish(BoxState& s, int32_t result) {
    s.result = result;
    s.done = true;
}

LResult BoxProc(Hwnd w, uint32_t message, WParam wParam, LParam lParam) {
    BoxState* s = static_cast<BoxState*>(GetWinUserData(w));
    if (!s) return DefaultWindowProc(w, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        Paint(w, *s);
        return 0;
    case WM_LBUTTONDOWN:
        s->pressed = ButtonAt(*s, lParam);
        InvalidateWinRect(w, nullptr, false);
        return 0;
    case WM_LBUTTONUP: {
        int32_t hit = ButtonAt(*s, lParam);
        if (hit && hit == s->pressed) Finish(*s, hit);
        s->pressed = 0;
        InvalidateWinRect(w, nullptr, false);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) Finish(*s, DefaultButton(s->style));
        if (wParam == VK_ESCAPE) Finish(*s, HasCancel(s->style) ? IDCANCEL : IDOK);
        return 0;
    case WM_CLOSE:
        Finish(*s, HasCancel(s->style) ? IDCANCEL : IDOK);
        return 0;
    default:
        return DefaultWindowProc(w, message, wParam, lParam);
    }
}

// Sizes the box for its text and places the buttons; returns the window size.
Point Layout(BoxState& s) {
    int32_t width = std::min(ScreenWidth() - 16, 340);
    int32_t textLeft = kMargin + ((s.style & 0xF0) ? kIconSize + kMargin : 0);
    int32_t textWidth = std::max(40, width - textLeft - kMargin);
    Dc* measure = CreateCompatibleDc(nullptr);
    SelectFont(measure, detail::ShellFont(false));
    int32_t textHeight = DrawText(measure, s.text, Rect{0, 0, textWidth, 1}, DT_LEFT | DT_WORDBREAK);
    DeleteDc(measure);
    int32_t body = std::max(textHeight, (s.style & 0xF0) ? kIconSize : 0);
    int32_t maxBody = ScreenHeight() - 40 - kCaptionHeight - 3 * kMargin - kButtonHeight;
    body = std::clamp(body, 16, std::max(16, maxBody));
    s.textBox =
        Rect{textLeft, kCaptionHeight + kMargin, textLeft + textWidth, kCaptionHeight + kMargin + body};
    int32_t buttonTop = s.textBox.bottom + kMargin;
    s.buttonCount = HasCancel(s.style) ? 2 : 1;
    int32_t gap = 12;
    int32_t all = s.buttonCount * kButtonWidth + (s.buttonCount - 1) * gap;
    for (int32_t i = 0; i < s.buttonCount; ++i) {
        int32_t left = (width - all) / 2 + i * (kButtonWidth + gap);
        s.buttons[i] = Rect{left, buttonTop, left + kButtonWidth, buttonTop + kButtonHeight};
    }
    return Point{width, buttonTop + kButtonHeight + kMargin};
}

// The result a queued answer asks for, or 0 when it presses nothing of this box.
int32_t AnsweredResult(const std::vector<ScriptAction>& actions, uint32_t style) {
    for (const ScriptAction& a : actions)
        if (a.kind == ScriptActionKind::Press && (a.id == IDOK || (a.id == IDCANCEL && HasCancel(style))))
            return a.id;
    return 0;
}

// The box is modal to everything below it: every other enabled top-level window (the main
// window, dialogs, the taskbar) is disabled while it is up; returns those windows.
std::vector<Hwnd> DisableWindowsBelow(Hwnd box) {
    std::vector<Hwnd> disabled;
    for (Window* w : detail::TopLevelsInDrawOrder()) {
        if (w == box || !IsWinEnabled(w)) continue;
        EnableWin(w, false);
        disabled.push_back(w);
    }
    return disabled;
}

void EnableWindowsAgain(const std::vector<Hwnd>& windows) {
    for (Hwnd w : windows)
        if (IsWindowAlive(w)) EnableWin(w, true);
}

} // namespace

int32_t MessageBox(Hwnd owner, const std::u16string& text, const std::u16string& caption, uint32_t style) {
    if (IsHeadless())
        std::fprintf(stderr, "message box \"%s\": %s\n", Utf16ToUtf8(caption).c_str(),
                     Utf16ToUtf8(text).c_str());
    std::vector<ScriptAction> actions;
    int32_t answered = ScriptTakeAnswer(caption, actions) ? AnsweredResult(actions, style) : 0;
    if (answered == 0 && !actions.empty()) answered = DefaultButton(style);
    BoxState s;
    s.text = text;
    s.caption = caption;
    s.style = style;
    s.result = DefaultButton(style);
    Point size = Layout(s);
    detail::EnsureClass(u"MessageBox", BoxProc);
    Hwnd before = GetFocusWin();
    Hwnd box = CreateWin(u"MessageBox", caption, WS_POPUP, (ScreenWidth() - size.x) / 2,
                         std::max(0, (ScreenHeight() - size.y) / 2), size.x, size.y, nullptr, 0);
    std::vector<Hwnd> disabled;
    if (box) {
        SetWinUserData(box, &s);
        disabled = DisableWindowsBelow(box);
        ShowWin(box, SW_SHOW);
        SetFocusWin(box);
    }
    if (answered)
        s.result = answered;
    else if (box && !IsHeadless())
        RunModalLoop(&s.done);
    if (box) {
        SetWinUserData(box, nullptr);
        DestroyWin(box);
    }
    EnableWindowsAgain(disabled);
    Hwnd back = IsWindowAlive(before) ? before : owner;
    if (IsWindowAlive(back)) SetFocusWin(back);
    return s.result;
}

} // namespace plat
