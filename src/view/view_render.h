// The ClientWnd window's creation, erase and paint: the framebuffer shown by view mode and
// rotation, or the start-up picture while no session is displayed. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/system/imgdecmp.h"
#include "platform/system/system.h"
#include "platform/window/window.h"

// 0 at process start (paint draws nothing); 1 once the main window is created; 2 after the first
// paint has set up the surface and the background picture.
extern int32_t PaintState;
// The start-up picture (or a 20 x 20 white bitmap) in its memory drawing context, and its size.
extern plat::Bitmap* BackgroundBitmap;
extern plat::Dc* BackgroundDc;
extern int32_t BackgroundWidth;
extern int32_t BackgroundHeight;
// The image decoder module and its entry, each looked up once.
extern plat::Module* ImageDecoderModule;
extern plat::DecompressImageIndirectFn ImageDecoderEntry;

// The framebuffer is shown rather than the background: a session is established or in
// progress, or auto connect is on and the user has not disconnected.
bool FramebufferShown();

// Repaints rect of the client window (null: all of it), erasing when asked; the surface's damage
// hook. Nothing while there is no client window.
void InvalidateClientWindow(const plat::Rect* rect, bool erase);

// The zoom factor as used in arithmetic: ZoomFactor limited to 20..30, so that a stored 0 (or
// any value outside the range) never divides by zero.
int32_t ClampedZoomFactor();

// What one paint draws for a destination area (x, y, w, h) of the view.
enum class PaintOp { None, Blit, Stretch };
struct PaintSource {
    PaintOp op = PaintOp::None;
    int32_t x = 0, y = 0, w = 0, h = 0; // source rectangle in the shown bitmap
};
// The view-mode table: the source rectangle for a destination area, given mode, rotation,
// scroll offsets, zoom factor, framebuffer size and view size.
PaintSource PaintSourceRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t mode, bool rotated,
                            int32_t scrollX, int32_t scrollY, int32_t zoom, int32_t frameWidth,
                            int32_t frameHeight, int32_t viewWidth, int32_t viewHeight);
// For a paint of (x, y, w, h) from source s of a bitmap shownWidth x shownHeight: the right and
// bottom view edges of what the bitmap reaches; the paint area beyond them gets the background.
plat::Point FramebufferExtent(const PaintSource& s, int32_t x, int32_t y, int32_t w, int32_t h,
                              int32_t shownWidth, int32_t shownHeight);

// Whether the fit mode keeps the shape now (mode 3 of a running view with "fitshape" on).
bool FitKeepsShape();

// Start image path rule: exactly "start.gif" becomes the program directory followed by it
// (stored in path when it fits). Returns the device path of the file to open.
std::u16string ResolveStartImagePath(char16_t* path, size_t capacity, const char16_t* programDirectory);
// Loads "Imgdecmp.dll" and its "DecompressImageIndirect", each only once.
void LoadImageDecoder();
// Decodes the start-up picture (or makes the white fallback) for the paint's context.
void LoadBackgroundPicture(plat::Dc* paintDc);

// ClientWnd handlers (result 0 ends the message).
plat::LResult ClientCreate(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult ClientEraseBackground(plat::Hwnd window, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);
plat::LResult ClientPaint(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
