// Fonts and text output with FreeType. The handheld's faces map to the Liberation fonts;
// glyphs are rendered monochrome (every drawn pixel has the text colour) and cached.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/gdi/gdi_internal.h"

namespace plat {

struct Glyph {
    int32_t width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<uint8_t> ink; // width * rows, 1 where the glyph has a pixel
};

struct FaceEntry {
    FT_Face face = nullptr;
    int32_t ascent = 0, lineHeight = 0;
    std::unordered_map<uint32_t, Glyph> glyphs;
};

struct Font {
    FaceEntry* entry = nullptr;
};

namespace {

FT_Library Library = nullptr;
bool LibraryFailed = false;
std::map<std::pair<std::string, int32_t>, std::unique_ptr<FaceEntry>> Faces; // (file, height)
Font* DefaultFont = nullptr;

const char* const kFontDirs[] = {"/usr/share/fonts/truetype/liberation2/",
                                 "/usr/share/fonts/truetype/liberation/"};

bool SameFace(const std::u16string& a, const char16_t* b) {
    std::u16string bb(b);
    if (a.size() != bb.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i] < 128 ? char16_t(std::tolower(a[i])) : a[i];
        char16_t y = bb[i] < 128 ? char16_t(std::tolower(bb[i])) : bb[i];
        if (x != y) return false;
    }
    return true;
}

std::string FontFile(const std::u16string& face, bool bold) {
    bool mono = SameFace(face, u"Courier New") || SameFace(face, u"Courier");
    std::string name =
        std::string(mono ? "LiberationMono-" : "LiberationSans-") + (bold ? "Bold.ttf" : "Regular.ttf");
    for (const char* dir : kFontDirs) {
        std::string path = std::string(dir) + name;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return path;
        }
    }
    return std::string();
}

FaceEntry* OpenFace(const std::string& file, int32_t height) {
    auto key = std::make_pair(file, height);
    auto found = Faces.find(key);
    if (found != Faces.end()) return found->second.get();
    if (!Library && !LibraryFailed && FT_Init_FreeType(&Library) != 0) LibraryFailed = true;
    if (!Library || file.empty()) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(Library, file.c_str(), 0, &face) != 0) return nullptr;
    // Positive heights are cell heights (ascent + descent), negative ones character heights.
    int32_t cell = height > 0 ? height : 0;
    int32_t em = height < 0 ? -height : 12;
    if (cell > 0 && face->ascender - face->descender > 0)
        em = std::max<int32_t>(
            1, int32_t(int64_t(cell) * face->units_per_EM / (face->ascender - face->descender)));
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
    auto entry = std::make_unique<FaceEntry>();
    entry->face = face;
    entry->ascent = int32_t((face->size->metrics.ascender + 63) >> 6);
    int32_t descent = int32_t((-face->size->metrics.descender + 63) >> 6);
    entry->lineHeight = cell > 0 ? cell : entry->ascent + descent;
    if (cell > 0 && entry->ascent > cell) entry->ascent = cell;
    FaceEntry* raw = entry.get();
    Faces.emplace(key, std::move(entry));
    return raw;
}

const Glyph& GlyphOf(FaceEntry* e, uint32_t code) {
    auto it = e->glyphs.find(code);
    if (it != e->glyphs.end()) return it->second;
    Glyph g;
    FT_UInt index = FT_Get_Char_Index(e->face, code);
    if (FT_Load_Glyph(e->face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
        FT_GlyphSlot slot = e->face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = int32_t(bm.width);
        g.rows = int32_t(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = int32_t((slot->advance.x + 32) >> 6);
        g.ink.assign(size_t(g.width) * size_t(g.rows), 0);
        for (int32_t r = 0; r < g.rows; ++r) {
            const uint8_t* row = bm.buffer + int64_t(r) * bm.pitch;
            for (int32_t c = 0; c < g.width; ++c) {
                bool on =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[c >> 3] >> (7 - (c & 7))) & 1 : row[c] >= 128;
                g.ink[size_t(r) * size_t(g.width) + size_t(c)] = on ? 1 : 0;
            }
        }
    }
    return e->glyphs.emplace(code, std::move(g)).first->second;
}

// Code points of UTF-16 text (surrogate pairs joined, lone halves kept as they are).
std::vector<uint32_t> CodePoints(const std::u16string& text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

FaceEntry* EntryOf(const Dc* dc) {
    if (dc && dc->font && dc->font->entry) return dc->font->entry;
    if (!DefaultFont) DefaultFont = CreateFontByName(u"System", 16);
    return DefaultFont ? DefaultFont->entry : nullptr;
}

int32_t LineWidth(FaceEntry* e, const std::u16string& text) {
    if (!e) return 0;
    int32_t w = 0;
    for (uint32_t c : CodePoints(text)) w += GlyphOf(e, c).advance;
    return w;
}

void InkGlyph(Dc* dc, const Glyph& g, int32_t penX, int32_t baseline, const std::vector<Rect>& pieces) {
    uint32_t colour = dc->textColour;
    uint8_t bgr[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
    Rect box{penX + g.left, baseline - g.top, penX + g.left + g.width, baseline - g.top + g.rows};
    for (const Rect& p : pieces) {
        Rect hit = detail::Intersect(box, p);
        for (int32_t y = hit.top; y < hit.bottom; ++y) {
            const uint8_t* ink = g.ink.data() + size_t(y - box.top) * size_t(g.width);
            uint8_t* d = detail::PixelAt(dc->target, hit.left, y);
            for (int32_t x = hit.left; x < hit.right; ++x, d += 3)
                if (ink[x - box.left]) {
                    d[0] = bgr[0];
                    d[1] = bgr[1];
                    d[2] = bgr[2];
                }
        }
    }
}

// Breaks off the front of a word too wide for the box, a character at a time.
void BreakWide(FaceEntry* e, std::u16string& now, int32_t width, std::vector<std::u16string>& out) {
    while (now.size() > 1 && LineWidth(e, now) > width) {
        size_t n = now.size() - 1;
        while (n > 1 && LineWidth(e, now.substr(0, n)) > width) --n;
        out.push_back(now.substr(0, n));
        now.erase(0, n);
    }
}

// Fills one paragraph into lines of at most width pixels, breaking at spaces.
void WrapParagraph(FaceEntry* e, const std::u16string& line, int32_t width,
                   std::vector<std::u16string>& out) {
    std::u16string now;
    size_t i = 0;
    for (;;) {
        size_t sp = std::min(line.find(u' ', i), line.size());
        std::u16string word = line.substr(i, sp - i);
        std::u16string joined = now.empty() ? word : now + u' ' + word;
        if (!now.empty() && LineWidth(e, joined) > width) {
            out.push_back(now);
            now = word;
        } else {
            now = joined;
        }
        BreakWide(e, now, width, out);
        if (sp >= line.size()) break;
        i = sp + 1;
    }
    out.push_back(now);
}

// Splits text into the lines DrawText shows.
std::vector<std::u16string> Lines(FaceEntry* e, const std::u16string& text, uint32_t format, int32_t width) {
    std::vector<std::u16string> raw(1);
    for (char16_t c : text) {
        if (c == u'\r') continue;
        if (c == u'\n' && !(format & DT_SINGLELINE))
            raw.emplace_back();
        else if (c != u'\n')
            raw.back() += c;
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE)) return raw;
    std::vector<std::u16string> out;
    for (const std::u16string& line : raw) WrapParagraph(e, line, width, out);
    return out;
}

} // namespace

Font* CreateFontByName(const std::u16string& face, int32_t height, bool bold) {
    FaceEntry* e = OpenFace(FontFile(face, bold), height);
    if (!e) return nullptr;
    return new Font{e};
}

void DeleteFont(Font* font) {
    delete font;
}

Font* SelectFont(Dc* dc, Font* font) {
    if (!dc) return nullptr;
    Font* old = dc->font;
    dc->font = font;
    return old;
}

uint32_t SetTextColour(Dc* dc, uint32_t colour) {
    if (!dc) return 0;
    uint32_t old = dc->textColour;
    dc->textColour = colour & 0x00FFFFFF;
    return old;
}

BkMode SetBkMode(Dc* dc, BkMode mode) {
    if (!dc) return BkMode::Opaque;
    BkMode old = dc->bkMode;
    dc->bkMode = mode;
    return old;
}

uint32_t SetBkColour(Dc* dc, uint32_t colour) {
    if (!dc) return 0;
    uint32_t old = dc->bkColour;
    dc->bkColour = colour & 0x00FFFFFF;
    return old;
}

void TextOut(Dc* dc, int32_t x, int32_t y, const std::u16string& text, const Rect* clip) {
    if (!dc || !dc->target || !dc->target->bits) return;
    FaceEntry* e = EntryOf(dc);
    if (!e) return;
    Rect box{x, y, x + LineWidth(e, text), y + e->lineHeight};
    Rect limit = clip ? detail::Intersect(box, *clip) : box;
    if (limit.Empty()) return;
    if (dc->bkMode == BkMode::Opaque) {
        Brush bk{dc->bkColour, true};
        FillRect(dc, limit, &bk);
    }
    std::vector<Rect> pieces = detail::ClipRects(dc, detail::OffsetRect(limit, dc->origin.x, dc->origin.y));
    if (pieces.empty()) return;
    int32_t pen = x + dc->origin.x;
    int32_t baseline = y + dc->origin.y + e->ascent;
    for (uint32_t c : CodePoints(text)) {
        const Glyph& g = GlyphOf(e, c);
        InkGlyph(dc, g, pen, baseline, pieces);
        pen += g.advance;
    }
    for (const Rect& p : pieces) detail::BitmapChanged(dc->target, p);
}

int32_t DrawText(Dc* dc, const std::u16string& text, const Rect& box, uint32_t format) {
    FaceEntry* e = EntryOf(dc);
    if (!dc || !e) return 0;
    std::vector<std::u16string> lines = Lines(e, text, format, box.Width());
    int32_t total = int32_t(lines.size()) * e->lineHeight;
    int32_t y = box.top;
    if (format & DT_VCENTER) y = box.top + (box.Height() - total) / 2;
    for (const std::u16string& line : lines) {
        int32_t w = LineWidth(e, line);
        int32_t x = box.left;
        if (format & DT_CENTER)
            x = box.left + (box.Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = box.right - w;
        TextOut(dc, x, y, line, &box);
        y += e->lineHeight;
    }
    return total;
}

Point MeasureText(Dc* dc, const std::u16string& text) {
    FaceEntry* e = EntryOf(dc);
    if (!e) return Point{};
    int32_t width = 0, lines = 0;
    for (const std::u16string& line : Lines(e, text, 0, 0)) {
        width = std::max(width, LineWidth(e, line));
        ++lines;
    }
    return Point{width, lines * e->lineHeight};
}

} // namespace plat
