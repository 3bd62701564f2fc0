// The cursor pseudo-encodings: the rectangle's x, y is the hot spot, its width and height the
// shape's. Every length is checked against the bytes received before a byte is read.
#include "rfb/cursor_shape.h"

#include <algorithm>

#include "platform/gdi/cursor.h"
#include "rfb/decoder.h"
#include "rfb/server_messages.h"
#include "shell/hooks.h"
#include "surface/status_lines.h"

CursorShapeRecord CursorShape;

namespace {

uint64_t MaskBytes(int32_t width, int32_t height) {
    return (uint64_t(width) + 7) / 8 * uint64_t(height);
}

// Bit x of a mask or bitmap row (the leftmost pixel in the top bit).
bool Bit(const uint8_t* row, int32_t x) {
    return (row[x >> 3] >> (7 - (x & 7)) & 1) != 0;
}

// 0x00BBGGRR (the surface's colours) as opaque 0xAARRGGBB.
uint32_t Opaque(uint32_t bgr) {
    return 0xFF000000u | (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

void Damage(const plat::Rect& r) {
    if (!r.Empty() && Hooks.damage) Hooks.damage(&r, false);
}

// Repaints where the overlay was and where it is now.
void DamageOverlay() {
    CursorShapeRecord& c = CursorShape;
    const plat::Rect now = CursorOverlayRect();
    const plat::Rect& was = c.damaged;
    if (was.left == now.left && was.top == now.top && was.right == now.right && was.bottom == now.bottom)
        return;
    Damage(was);
    Damage(now);
    c.damaged = now;
}

// The new shape as the window's cursor where the backend has one; the overlay otherwise.
void ShowShape() {
    CursorShapeRecord& c = CursorShape;
    c.shownByWindow = plat::SetCursorImage(c.width, c.height, c.hotX, c.hotY, c.argb.data());
}

} // namespace

uint64_t CursorShapeDataSize(int32_t encoding, int32_t width, int32_t height, int32_t pixelBytes) {
    if (width <= 0 || height <= 0) return 0;
    const uint64_t mask = MaskBytes(width, height);
    if (encoding == kEncodingXCursor) return 6 + 2 * mask;
    return uint64_t(width) * uint64_t(height) * uint64_t(pixelBytes) + mask;
}

bool DecodeCursorShape(int32_t encoding, int32_t width, int32_t height, PixelLayout layout,
                       const uint8_t* data, int64_t available, std::vector<uint32_t>& argb) {
    if (encoding != kEncodingCursor && encoding != kEncodingXCursor) return false;
    if (width < 0 || height < 0 || available < 0) return false;
    const int32_t bytes = LayoutBytes(layout);
    const uint64_t size = CursorShapeDataSize(encoding, width, height, bytes);
    if (size > uint64_t(available)) return false;
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    const size_t rowBytes = (size_t(width) + 7) / 8;
    const uint8_t* mask = data + (size - MaskBytes(width, height));
    if (encoding == kEncodingXCursor && size > 0) {
        const uint32_t fg = 0xFF000000u | uint32_t(data[0]) << 16 | uint32_t(data[1]) << 8 | data[2];
        const uint32_t bg = 0xFF000000u | uint32_t(data[3]) << 16 | uint32_t(data[4]) << 8 | data[5];
        const uint8_t* bitmap = data + 6;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out[size_t(y) * width + x] = Bit(bitmap + y * rowBytes, x) ? fg : bg;
    } else {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = data + (size_t(y) * width + x) * bytes;
                uint32_t value = 0;
                for (int32_t i = 0; i < bytes; ++i) value |= uint32_t(p[i]) << (8 * i);
                out[size_t(y) * width + x] = Opaque(LayoutColour(layout, value));
            }
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (!Bit(mask + y * rowBytes, x)) out[size_t(y) * width + x] = 0;
    argb.swap(out);
    return true;
}

int32_t CursorShapeRect(int32_t available, const uint8_t* data) {
    const int32_t encoding = UpdateParser.encoding;
    const int32_t w = UpdateParser.rectWidth, h = UpdateParser.rectHeight;
    const uint64_t size = CursorShapeDataSize(encoding, w, h, LayoutBytes(SurfaceLayout));
    // (A shape of no pixels carries no bytes, however wide: it hides the cursor.)
    if ((w > kCursorShapeLimit || h > kCursorShapeLimit) && size > 0) {
        if (!CursorShape.tooLargeShown) ShowStatus(u"Cursor shape too large, ignored");
        CursorShape.tooLargeShown = true;
        UpdateParser.skipLeft = size;
        UpdateParser.skipEndsRectangle = true;
        return 0;
    }
    std::vector<uint32_t> argb;
    if (!DecodeCursorShape(encoding, w, h, SurfaceLayout, data, available, argb)) return 0;
    CursorShapeRecord& c = CursorShape;
    Damage(c.damaged); // the old shape's pixels go even where the new one covers the same area
    c.damaged = plat::Rect{};
    c.present = true;
    c.width = w;
    c.height = h;
    // A hot spot outside the shape is held to its edge.
    c.hotX = w > 0 ? std::min<int32_t>(UpdateParser.rectX, w - 1) : 0;
    c.hotY = h > 0 ? std::min<int32_t>(UpdateParser.rectY, h - 1) : 0;
    c.argb.swap(argb);
    ShowShape();
    DamageOverlay();
    FinishRectangle(CounterNone);
    return int32_t(size);
}

plat::Point CursorOverlayOrigin() {
    const CursorShapeRecord& c = CursorShape;
    const plat::Point at = FramePointToView(c.pointerX, c.pointerY);
    return plat::Point{at.x - c.hotX, at.y - c.hotY};
}

plat::Rect CursorOverlayRect() {
    const CursorShapeRecord& c = CursorShape;
    if (!c.present || !c.pointerKnown || c.width <= 0 || c.height <= 0) return plat::Rect{};
    if (c.shownByWindow && plat::CursorImageShown()) return plat::Rect{};
    const plat::Point origin = CursorOverlayOrigin();
    const plat::Rect r{std::max(origin.x, 0), std::max(origin.y, 0),
                       std::min(origin.x + c.width, ViewTransform.ViewWidth),
                       std::min(origin.y + c.height, ViewTransform.ViewHeight)};
    return r.Empty() ? plat::Rect{} : r;
}

void MoveCursorOverlay(int32_t frameX, int32_t frameY) {
    CursorShapeRecord& c = CursorShape;
    c.pointerKnown = true;
    c.pointerX = frameX;
    c.pointerY = frameY;
    DamageOverlay();
}

void CursorOverlayPainted() {
    CursorShape.damaged = CursorOverlayRect();
}

void ResetCursorShape() {
    Damage(CursorShape.damaged);
    if (CursorShape.present) plat::ResetCursorImage();
    CursorShape = CursorShapeRecord{};
}
