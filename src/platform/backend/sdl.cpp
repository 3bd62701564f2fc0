// The sdl backend: the handheld's screen in an SDL2 window (each screen pixel scale x scale),
// updated only where the screen changed; mouse, keys and text become stylus, key and
// character input. On X11 the message loop sleeps in poll on the X connection and an eventfd
// that posts from other threads write, so a post costs one write and one wake-up (an SDL user
// event would travel through the X server); elsewhere it sleeps inside SDL_WaitEventTimeout and
// posts wake it with an SDL user event.
#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/sdl_input.h"
#include "platform/base/text.h"
#include "platform/gdi/cursor.h"
#include "platform/window/clipboard.h"
#include "platform/window/window_internal.h"

namespace plat::detail {
namespace {

SDL_Window* Win = nullptr;
SDL_Cursor* ShapeCursor = nullptr; // the window's cursor while a shape is set
// The last press or drag came from a touch screen (SDL makes its taps mouse events).
bool TouchPointer = false;
int32_t Scale = 1;
uint32_t WakeEvent = 0;
std::atomic<bool> WakePending{false};
int64_t LastPump = 0;
constexpr int64_t kPumpEveryMs = 8;
// The X connection the window's events come on, and the eventfd posts write; -1 when the video
// driver is not X11 (then SDL waits and wakes).
Display* XDisplay = nullptr;
unsigned long FlushedRequest = 0; // XNextRequest at the last flush
int XFd = -1;
int WakeFd = -1;
// Set when Xlib finds the X connection broken: from then on nothing may call into X or SDL's
// video, since a call that waits for the server's answer would wait forever.
bool XConnectionLost = false;
bool IOHandlerSet = false;
XIOErrorHandler PreviousIOHandler = nullptr;

Window* CloseTarget() {
    if (Hwnd main = FindWin(u"KELW")) return main;
    std::vector<Window*> tops = TopLevelsInDrawOrder();
    for (Window* w : tops)
        if (w->className != u"HHTaskBar") return w;
    return nullptr;
}

struct KeyName {
    SDL_Keycode key;
    uint32_t vk;
};
const KeyName kKeys[] = {
    {SDLK_F1, VK_F1},         {SDLK_F2, VK_F1 + 1},      {SDLK_F3, VK_F1 + 2},     {SDLK_F4, VK_F1 + 3},
    {SDLK_F5, VK_F1 + 4},     {SDLK_F6, VK_F1 + 5},      {SDLK_F7, VK_F1 + 6},     {SDLK_F8, VK_F1 + 7},
    {SDLK_F9, VK_F1 + 8},     {SDLK_F10, VK_F1 + 9},     {SDLK_F11, VK_F1 + 10},   {SDLK_F12, VK_F1 + 11},
    {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},          {SDLK_RIGHT, VK_RIGHT},   {SDLK_DOWN, VK_DOWN},
    {SDLK_HOME, VK_HOME},     {SDLK_END, VK_END},        {SDLK_PAGEUP, VK_PRIOR},  {SDLK_PAGEDOWN, VK_NEXT},
    {SDLK_INSERT, VK_INSERT}, {SDLK_DELETE, VK_DELETE},  {SDLK_RETURN, VK_RETURN}, {SDLK_KP_ENTER, VK_RETURN},
    {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_BACKSPACE, VK_BACK}, {SDLK_TAB, VK_TAB},       {SDLK_SPACE, 0x20},
    {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},   {SDLK_LCTRL, VK_CONTROL}, {SDLK_RCTRL, VK_CONTROL},
    {SDLK_LALT, VK_MENU},     {SDLK_RALT, VK_MENU},      {SDLK_KP_0, 0x60},        {SDLK_KP_1, 0x61},
    {SDLK_KP_2, 0x62},        {SDLK_KP_3, 0x63},         {SDLK_KP_4, 0x64},        {SDLK_KP_5, 0x65},
    {SDLK_KP_6, 0x66},        {SDLK_KP_7, 0x67},         {SDLK_KP_8, 0x68},        {SDLK_KP_9, 0x69},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B},      {SDLK_KP_MINUS, 0x6D},    {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F},
};

uint32_t VirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return uint32_t('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return uint32_t('0' + (k - SDLK_0));
    for (const KeyName& n : kKeys)
        if (n.key == k) return n.vk;
    return 0;
}

void PushChar(uint32_t c, bool followsKey = false) {
    InputEvent e;
    e.kind = InputKind::Char;
    e.code = c;
    e.followsKey = followsKey;
    PushInput(e);
}

// The characters the platform's key translation adds to a key press.
void TranslateKey(const SDL_KeyboardEvent& k, uint32_t vk) {
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    switch (vk) {
    case VK_RETURN:
        PushChar(ctrl ? 0x0A : 0x0D, true);
        return;
    case VK_BACK:
    case VK_TAB:
    case VK_ESCAPE:
        PushChar(vk, true);
        return;
    default:
        if (ctrl && vk >= 'A' && vk <= 'Z') PushChar(vk - 'A' + 1, true);
    }
}

Point ScreenPoint(int32_t x, int32_t y) {
    return Point{x / Scale, y / Scale};
}

void PushStylus(InputKind kind, int32_t x, int32_t y) {
    InputEvent e;
    e.kind = kind;
    e.at = ScreenPoint(x, y);
    PushInput(e);
}

bool ClipboardGet(std::u16string& text) {
    text.clear();
    if (!SDL_HasClipboardText()) return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8) return false;
    text = Utf8ToUtf16(utf8);
    SDL_free(utf8);
    return true;
}

bool ClipboardSet(const std::u16string& text) {
    return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
}

void MarkAllDirty() {
    MarkScreenDirty(Rect{0, 0, ScreenWidth(), ScreenHeight()});
}

void Handle(const SDL_Event& ev) {
    if (ev.type == WakeEvent) {
        WakePending.store(false);
        return;
    }
    switch (ev.type) {
    case SDL_QUIT:
        if (Window* w = CloseTarget()) PostWinMessage(w, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            MarkAllDirty();
        // SDL tells of other programs' copies only once the window has owned the clipboard:
        // coming back to the window is when a copy made elsewhere is taken.
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) ClipboardChangedOutside();
        break;
    case SDL_MOUSEBUTTONDOWN:
        TouchPointer = ev.button.which == SDL_TOUCH_MOUSEID;
        if (ev.button.button == SDL_BUTTON_LEFT) PushStylus(InputKind::Press, ev.button.x, ev.button.y);
        break;
    case SDL_MOUSEBUTTONUP:
        if (ev.button.button == SDL_BUTTON_LEFT) PushStylus(InputKind::Release, ev.button.x, ev.button.y);
        break;
    case SDL_MOUSEMOTION:
        if (!(ev.motion.state & SDL_BUTTON_LMASK)) break;
        TouchPointer = ev.motion.which == SDL_TOUCH_MOUSEID;
        PushStylus(InputKind::Move, ev.motion.x, ev.motion.y);
        break;
    case SDL_MOUSEWHEEL: {
        // At the pointer's point; "flipped" devices report the opposite direction.
        int32_t sign = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        PushWheel(ScreenPoint(mx, my), sign * ev.wheel.y, sign * ev.wheel.x);
        break;
    }
    case SDL_CLIPBOARDUPDATE:
        ClipboardChangedOutside();
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
        SdlKeyInput(ev);
        break;
    default:
        break;
    }
}

// One pump of SDL's event sources, then every event it queued.
void Drain() {
    SDL_PumpEvents();
    SDL_Event ev;
    while (SDL_PeepEvents(&ev, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) Handle(ev);
    LastPump = NowMs();
}

bool XReadable(int timeoutMs) {
    pollfd p{XFd, POLLIN, 0};
    return poll(&p, 1, timeoutMs) > 0;
}

// Events that no poll would announce: read from the X connection already (during a reply) or
// queued by SDL.
bool EventsQueued() {
    return XEventsQueued(XDisplay, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void TakeWake() {
    uint64_t count = 0;
    if (read(WakeFd, &count, sizeof count) == ssize_t(sizeof count)) WakePending.store(false);
}

// Sends what Xlib holds before the loop sleeps. Only when a request was made since the last
// flush: a flush also reads the X connection, two empty reads on every wake-up otherwise.
void FlushX() {
    const unsigned long next = XNextRequest(XDisplay);
    if (next == FlushedRequest) return;
    XFlush(XDisplay);
    FlushedRequest = next;
}

void WaitX(int64_t timeoutMs) {
    FlushX();
    if (EventsQueued()) {
        Drain();
        return;
    }
    pollfd fds[2] = {{XFd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    int wait = timeoutMs < 0 ? -1 : int(std::min<int64_t>(timeoutMs, 1 << 30));
    if (poll(fds, 2, wait) <= 0) return;
    if (fds[1].revents & POLLIN) TakeWake();
    if (fds[0].revents) Drain();
}

void Wait(int64_t timeoutMs) {
    if (XFd >= 0) return WaitX(timeoutMs);
    SDL_Event ev;
    int got = timeoutMs < 0 ? SDL_WaitEvent(&ev)
                            : SDL_WaitEventTimeout(&ev, int(std::min<int64_t>(timeoutMs, 1 << 30)));
    if (got) Handle(ev);
    Drain();
}

void Wake() {
    if (WakePending.exchange(true)) return;
    if (WakeFd >= 0) {
        const uint64_t one = 1;
        if (write(WakeFd, &one, sizeof one) < 0) {
            // The counter is full: a wake is pending anyway.
        }
        return;
    }
    SDL_Event ev{};
    ev.type = WakeEvent;
    if (SDL_PushEvent(&ev) != 1) WakePending.store(false);
}

// Input keeps flowing while the loop is busy; on X11 the pump runs only when there is input.
void Pump() {
    if (NowMs() - LastPump < kPumpEveryMs) return;
    if (XFd >= 0 && !EventsQueued() && !XReadable(0)) {
        LastPump = NowMs();
        return;
    }
    Drain();
}

// Xlib calls this when the X connection breaks (the X server ended, or the link to it) and
// ends the process if it returns. It lets the program keep its settings and ends the process
// itself, so that the exit hooks know to leave the window alone: closing it waits for the dead
// server's answer.
[[noreturn]] int XConnectionBroken(Display* display) {
    XConnectionLost = true;
    std::fprintf(stderr, "corvale: the connection to X display %s was lost\n", DisplayString(display));
    RunDisplayLostHandler();
    std::exit(1);
}

// The X connection of the window, where the video driver is X11.
void OpenXWait() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(Win, &info) || info.subsystem != SDL_SYSWM_X11) return;
    PreviousIOHandler = XSetIOErrorHandler(XConnectionBroken);
    IOHandlerSet = true;
    int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd < 0) return;
    WakeFd = fd;
    XDisplay = info.info.x11.display;
    XFd = ConnectionNumber(XDisplay);
}

void CloseXWait() {
    if (IOHandlerSet && !XConnectionLost) XSetIOErrorHandler(PreviousIOHandler);
    IOHandlerSet = false;
    if (WakeFd >= 0) close(WakeFd);
    WakeFd = XFd = -1;
    XDisplay = nullptr;
    FlushedRequest = 0;
    WakePending.store(false);
}

// Copies one screen rectangle into the window surface, scaled. One to one on a 32-bit X11
// surface it is composed straight into the surface; otherwise through RGB bytes.
void Blit(SDL_Surface* surface, const Rect& r, std::vector<uint8_t>& rgb, std::vector<uint8_t>& scaled) {
    int32_t w = r.Width(), h = r.Height();
    if (Scale == 1 && surface->format->format == SDL_PIXELFORMAT_RGB888) {
        uint8_t* dst =
            static_cast<uint8_t*>(surface->pixels) + int64_t(r.top) * surface->pitch + int64_t(r.left) * 4;
        ComposeXrgb(r, dst, surface->pitch);
        return;
    }
    rgb.resize(size_t(w) * size_t(h) * 3);
    ComposeRgb(r, rgb.data(), 3 * w);
    const uint8_t* src = rgb.data();
    int32_t pitch = 3 * w;
    if (Scale > 1) {
        int32_t sw = w * Scale;
        scaled.resize(size_t(sw) * size_t(h) * Scale * 3);
        for (int32_t y = 0; y < h; ++y) {
            uint8_t* row = scaled.data() + size_t(y) * Scale * sw * 3;
            const uint8_t* s = rgb.data() + size_t(y) * w * 3;
            for (int32_t x = 0; x < w; ++x)
                for (int32_t k = 0; k < Scale; ++k)
                    std::copy(s + 3 * x, s + 3 * x + 3, row + 3 * (x * Scale + k));
            for (int32_t k = 1; k < Scale; ++k) std::copy(row, row + sw * 3, row + size_t(k) * sw * 3);
        }
        src = scaled.data();
        pitch = 3 * sw;
    }
    uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + int64_t(r.top) * Scale * surface->pitch +
                   int64_t(r.left) * Scale * surface->format->BytesPerPixel;
    SDL_ConvertPixels(w * Scale, h * Scale, SDL_PIXELFORMAT_RGB24, src, pitch, surface->format->format, dst,
                      surface->pitch);
}

void Present() {
    std::vector<Rect> dirty = TakeScreenDirty();
    SDL_Surface* surface = Win ? SDL_GetWindowSurface(Win) : nullptr;
    if (!surface || dirty.empty()) return;
    if (surface->w < ScreenWidth() * Scale || surface->h < ScreenHeight() * Scale) return;
    std::vector<uint8_t> rgb, scaled;
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (const Rect& r : dirty) {
        Blit(surface, r, rgb, scaled);
        rects.push_back(SDL_Rect{r.left * Scale, r.top * Scale, r.Width() * Scale, r.Height() * Scale});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(Win, rects.data(), int(rects.size()));
}

} // namespace

void SdlKeyInput(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        uint32_t vk = VirtualKey(ev.key.keysym.sym);
        if (!vk) break;
        InputEvent e;
        e.kind = ev.type == SDL_KEYDOWN ? InputKind::Key : InputKind::KeyUp;
        e.code = vk;
        PushInput(e);
        if (ev.type == SDL_KEYDOWN) TranslateKey(ev.key, vk);
        break;
    }
    case SDL_TEXTINPUT:
        if (SDL_GetModState() & KMOD_CTRL) break; // control characters come from the key press
        for (char16_t c : Utf8ToUtf16(ev.text.text)) PushChar(c);
        break;
    default:
        break;
    }
}

void RaiseBackendWindow() {
    if (Win) SDL_RaiseWindow(Win);
}

bool StartSdl(const BackendOptions& options) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // the X server's own framebuffer, no GL
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1"); // a tap that focuses the window is a tap too
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    Scale = std::clamp(options.scale, 1, 8);
    Win = SDL_CreateWindow("Corvale", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth() * Scale,
                           ScreenHeight() * Scale, SDL_WINDOW_SHOWN);
    if (!Win) {
        SDL_Quit();
        return false;
    }
    WakeEvent = SDL_RegisterEvents(1);
    OpenXWait();
    SDL_StartTextInput();
    BackendHooks hooks;
    hooks.wait = Wait;
    hooks.wake = Wake;
    hooks.pump = Pump;
    hooks.present = Present;
    SetBackendHooks(hooks);
    SetClipboardHooks(ClipboardHooks{ClipboardGet, ClipboardSet});
    MarkAllDirty();
    return true;
}

void StopSdl() {
    if (XConnectionLost) {
        // The process is ending on the broken connection: forget the window, close nothing.
        SetBackendHooks(BackendHooks{});
        SetClipboardHooks(ClipboardHooks{});
        return;
    }
    ResetCursorImage();
    TouchPointer = false;
    SetBackendHooks(BackendHooks{});
    SetClipboardHooks(ClipboardHooks{});
    CloseXWait();
    if (Win) SDL_DestroyWindow(Win);
    Win = nullptr;
    SDL_Quit();
}

} // namespace plat::detail

namespace plat {

// The shape at the window's scale (each pixel scale x scale, up to 256 pixels a side), as an
// SDL colour cursor; an empty shape is one transparent pixel.
bool SetCursorImage(int32_t width, int32_t height, int32_t hotX, int32_t hotY, const uint32_t* argb) {
    using namespace detail;
    if (!Win) return false;
    const bool empty = width <= 0 || height <= 0 || !argb;
    const uint32_t clear = 0;
    if (empty) width = height = 1, hotX = hotY = 0, argb = &clear;
    const int32_t s = empty ? 1 : std::clamp(256 / std::max(width, height), 1, Scale);
    std::vector<uint32_t> pixels(size_t(width) * s * size_t(height) * s);
    for (int32_t y = 0; y < height * s; ++y)
        for (int32_t x = 0; x < width * s; ++x)
            pixels[size_t(y) * width * s + x] = argb[size_t(y / s) * width + x / s];
    SDL_Surface* surface = SDL_CreateRGBSurfaceFrom(pixels.data(), width * s, height * s, 32, width * s * 4,
                                                    0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
    if (!surface) return false;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX * s, hotY * s);
    SDL_FreeSurface(surface);
    if (!cursor) return false;
    SDL_SetCursor(cursor);
    if (ShapeCursor) SDL_FreeCursor(ShapeCursor);
    ShapeCursor = cursor;
    return true;
}

bool CursorImageShown() {
    return detail::ShapeCursor && !detail::TouchPointer;
}

void ResetCursorImage() {
    using namespace detail;
    if (!ShapeCursor) return;
    if (Win) SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(ShapeCursor);
    ShapeCursor = nullptr;
}

} // namespace plat

// Leak checking (sanitizer builds): the D-Bus connection SDL opens for the desktop is never
// closed by SDL_Quit; it is the system library's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
