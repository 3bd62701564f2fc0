// The surface at the server's framebuffer size. User-interface thread only.
#pragma once

#include <cstdint>

// Builds the surface anew at width x height for ServerInit, the resize message and DesktopSize:
// CreateSurface with the context of a paint cycle begun on the client window (which also marks
// the window's pending update area as painted) and ended after it; without a client window, with
// no context.
void CreateSurfaceForServer(int32_t width, int32_t height);
