// Status lines: each progress or failure text is drawn at once into the framebuffer surface,
// one row below the previous, and the view is repainted. Nothing is kept in memory.
#include "surface/status_lines.h"

#include <cstdio>
#include <string>

#include "config/options.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/script/script.h"
#include "surface/frame_surface.h"

int32_t StatusLineNumber = 1;

namespace {

constexpr int32_t kStatusFontHeight = 12;
constexpr uint32_t kStatusColour = 0x00FF0000; // blue, 0x00BBGGRR
constexpr int32_t kStatusLeft = 10;

void EchoStatus(const std::u16string& text) {
    if (!Options.statusToStderr) return;
    std::string line = plat::Utf16ToUtf8(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

int32_t ShowStatus(const char16_t* text) {
    std::u16string line = text ? std::u16string(text) : std::u16string();
    plat::Font* font = plat::CreateFontByName(u"Courier New", kStatusFontHeight, true);
    plat::Dc* dc = Surface.mainDc;
    plat::Font* previous = plat::SelectFont(dc, font);
    plat::SetTextColour(dc, kStatusColour);
    plat::SetBkMode(dc, plat::BkMode::Transparent);
    // Row n lies at n * 12 * 3 / 2, that is 18 * n; below the surface it is simply clipped.
    plat::TextOut(dc, kStatusLeft, StatusLineNumber * kStatusFontHeight * 3 / 2, line);
    plat::SelectFont(dc, previous);
    plat::DeleteFont(font);
    InvalidateView();
    EchoStatus(line);
    plat::ScriptNotifyStatus(line);
    StatusLineNumber += 1;
    return StatusLineNumber;
}
