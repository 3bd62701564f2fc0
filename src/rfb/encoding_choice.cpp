// Which encodings a session asks for: the command line's list as given, or the built-in default;
// in full colour Tight (with JPEG at the chosen quality) comes first; the cursor shape encodings
// follow when the cursor is drawn here, and prompt updates add the ContinuousUpdates and Fence
// pseudo-encodings.
#include "config/config.h"
#include "config/options.h"
#include "rfb/auto_quality.h"
#include "rfb/continuous_updates.h"
#include "rfb/cursor_shape.h"
#include "rfb/decoder.h"
#include "rfb/fence.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"

namespace {

// The full-colour default: Tight first, then the 8-bit default list and LastRect (with it a
// Tight server sends solid areas as fills), then the JPEG quality.
constexpr int32_t kFullColourEncodings[] = {7, 1, 16, 6, 5, 0, kEncodingLastRect};

bool Has(const int32_t* list, int32_t count, int32_t low, int32_t high) {
    for (int32_t i = 0; i < count; ++i)
        if (list[i] >= low && list[i] <= high) return true;
    return false;
}

} // namespace

int32_t SessionJpegQuality() {
    if (Config.Quality >= 0 && Config.Quality <= 9) return Config.Quality;
    return AutoQualityJpeg(); // automatic: the level the link's measure chose
}

int32_t ChooseEncodings(int32_t* list) {
    int32_t count = 0;
    auto add = [&](int32_t e) {
        if (count < kMaxEncodings) list[count++] = e;
    };
    if (!Options.encodings.empty()) {
        for (int32_t e : Options.encodings) add(e);
    } else if (RfbSession.Colours == 24) {
        for (int32_t e : kFullColourEncodings) add(e);
    } else {
        for (int32_t e : kDefaultEncodings) add(e);
    }
    // Tight sends JPEG only to a client that names a quality; a true-colour session with Tight
    // in its list names the chosen one unless the list already does.
    const bool trueColour = RfbSession.Colours == 16 || RfbSession.Colours == 24;
    const int32_t quality = SessionJpegQuality();
    if (trueColour && quality >= 0 && Has(list, count, 7, 7) &&
        !Has(list, count, kEncodingQualityLevel0, kEncodingQualityLevel0 + 9))
        add(kEncodingQualityLevel0 + quality);
    // "cursor" local: the server's cursor shape is asked for, to be drawn here.
    if (Config.LocalCursor == 1)
        for (int32_t e : {kEncodingCursor, kEncodingXCursor})
            if (!Has(list, count, e, e)) add(e);
    // Prompt updates take the server's continuous updates where it offers them, paced by fences.
    if (RfbSession.PromptUpdates) {
        for (int32_t e : {kEncodingContinuousUpdates, kEncodingFence})
            if (!Has(list, count, e, e)) add(e);
    }
    return count;
}
