// Drawing helpers shared by the shell's windows.
#include "platform/gdi/gdi_internal.h"
#include "platform/shell/shell_internal.h"

namespace plat::detail {

Font* ShellFont(bool bold) {
    static Font* regular = CreateFontByName(u"Tahoma", 16, false);
    static Font* heavy = CreateFontByName(u"Tahoma", 16, true);
    return bold ? heavy : regular;
}

void DrawButtonFace(Dc* dc, const Rect& r, bool pressed, bool checked) {
    Brush face{pressed || checked ? 0x00A8A8A8u : kFaceColour, true};
    Brush light{0x00FFFFFF, true}, shade{0x00808080, true}, dark{kDarkColour, true};
    FillRect(dc, r, &face);
    FrameRect(dc, r, &dark);
    Rect in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (in.Empty()) return;
    Brush* tl = pressed || checked ? &shade : &light;
    Brush* br = pressed || checked ? &light : &shade;
    FillRect(dc, Rect{in.left, in.top, in.right, in.top + 1}, tl);
    FillRect(dc, Rect{in.left, in.top, in.left + 1, in.bottom}, tl);
    FillRect(dc, Rect{in.left, in.bottom - 1, in.right, in.bottom}, br);
    FillRect(dc, Rect{in.right - 1, in.top, in.right, in.bottom}, br);
}

bool EnsureClass(const char16_t* name, WindowProc proc, uint32_t style) {
    WindowClass cls;
    cls.name = name;
    cls.proc = proc;
    cls.style = style;
    return RegisterWindowClass(cls) || true;
}

} // namespace plat::detail
