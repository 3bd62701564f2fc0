// Drawing: device-independent bitmaps, memory drawing contexts, blits, brushes, fonts and text,
// the handheld's screen and pictures of it. Knows no windows (their painting is in
// platform/window/window.h). User-interface thread only.
//
// Bitmaps are 24 bits per pixel, bottom-up (the first memory row is the bottom row of the
// picture), blue-green-red bytes, rows padded to a multiple of 4 bytes. Creation fails (no
// bitmap) beyond 16384 pixels a side or 256 MiB a bitmap, as on the device; every drawing
// call with a missing bitmap or context does nothing.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};
struct Point {
    int32_t x = 0, y = 0;
};

struct Bitmap;
struct Brush;
struct Dc; // a drawing context: a window's, or a memory context with a selected bitmap
struct Font;

constexpr int32_t kMaxBitmapSide = 16384;
constexpr uint64_t kMaxBitmapBytes = 256ull << 20;

// Colours are 0x00BBGGRR.
constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}

// Bitmaps.
// 24-bit bottom-up section; the pixel pointer is returned in *bits. height > 0 only.
Bitmap* CreateDibSection(int32_t width, int32_t height, uint8_t** bits);
Bitmap* CreateCompatibleBitmap(Dc* dc, int32_t width, int32_t height);
void DeleteBitmap(Bitmap* bitmap);
int32_t BitmapWidth(const Bitmap* bitmap);
int32_t BitmapHeight(const Bitmap* bitmap);
uint8_t* BitmapBits(Bitmap* bitmap);
inline int32_t DibStride(int32_t width) {
    return (3 * width + 3) & ~3;
}

// Memory drawing contexts.
Dc* CreateCompatibleDc(Dc* dc); // dc may be null
void DeleteDc(Dc* dc);
Bitmap* SelectBitmap(Dc* dc, Bitmap* bitmap); // returns the previously selected bitmap (or null)
Bitmap* GetSelectedBitmap(Dc* dc);

// Copies (source copy). Both rectangles are clipped to their bitmaps at both ends.
bool BitBlt(Dc* dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc* src, int32_t sx, int32_t sy);
// Nearest neighbour: destination pixel (i, j) takes source (sx + i*sw/w, sy + j*sh/h).
bool StretchBlt(Dc* dst, int32_t x, int32_t y, int32_t w, int32_t h, Dc* src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh);

// Brushes. Stock brushes are never deleted.
enum class StockBrush { White, Black, LightGray, Gray };
Brush* GetStockBrush(StockBrush which);
Brush* CreateSolidBrush(uint32_t colour);
void DeleteBrush(Brush* brush);
void FillRect(Dc* dc, const Rect& rect, Brush* brush);
void FrameRect(Dc* dc, const Rect& rect, Brush* brush); // one-pixel outline
void SetPixelColour(Dc* dc, int32_t x, int32_t y, uint32_t colour);

// Fonts and text. Face names: "Courier New" is Liberation Mono; "MS Sans Serif", "Tahoma" and
// "System" are Liberation Sans. Height in pixels (negative: character height).
Font* CreateFontByName(const std::u16string& face, int32_t height, bool bold = false);
void DeleteFont(Font* font);
Font* SelectFont(Dc* dc, Font* font); // returns the previous one
uint32_t SetTextColour(Dc* dc, uint32_t colour);
enum class BkMode { Transparent = 1, Opaque = 2 };
BkMode SetBkMode(Dc* dc, BkMode mode);
uint32_t SetBkColour(Dc* dc, uint32_t colour);
// Draws one line of text at (x, y) (top-left of the line), clipped to clip when given.
void TextOut(Dc* dc, int32_t x, int32_t y, const std::u16string& text, const Rect* clip = nullptr);
// Formats: DT_LEFT 0, DT_CENTER 1, DT_RIGHT 2, DT_VCENTER 4, DT_SINGLELINE 0x20, DT_WORDBREAK 0x10.
constexpr uint32_t DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4, DT_WORDBREAK = 0x10,
                   DT_SINGLELINE = 0x20;
int32_t DrawText(Dc* dc, const std::u16string& text, const Rect& box, uint32_t format); // height drawn
Point MeasureText(Dc* dc, const std::u16string& text);                                  // width, line height

// The handheld's screen (set once by the backend before any window exists).
int32_t ScreenWidth();
int32_t ScreenHeight();

// The composed screen: 24-bit, top row first, RGB bytes, width * 3 per row.
bool SaveScreenPng(const std::string& path);
// Any 24-bit bottom-up device bitmap (BGR, rows padded) written upright as PNG.
bool SaveBitmapPng(const std::string& path, const uint8_t* bits, int32_t width, int32_t height);

} // namespace plat
