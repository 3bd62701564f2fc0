// The surface at the server's framebuffer size, built within a paint cycle of the client window.
#include "rfb/surface_size.h"

#include "platform/gdi/gdi.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"

void CreateSurfaceForServer(int32_t width, int32_t height) {
    if (!ClientWindow) {
        CreateSurface(nullptr, width, height);
        return;
    }
    plat::PaintInfo paint;
    plat::Dc* dc = plat::BeginPaint(ClientWindow, paint);
    CreateSurface(dc, width, height);
    plat::EndPaint(ClientWindow, paint);
}
