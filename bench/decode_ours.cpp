// Our side of the decoder benchmark: the recorded chunks go to RfbReceive, as the network
// events handler hands them over, and end in the real FrameSurface.
#include <atomic>
#include <chrono>
#include <cstring>

#include "config/config.h"
#include "net/send.h"
#include "platform/backend/backend.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "replay.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "session/bind_hooks.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"

namespace {

Bytes Sent; // what the replay sent to the server since it began

void CollectSends(const uint8_t* data, int32_t count) {
    Sent.insert(Sent.end(), data, data + count);
}

} // namespace

void OursStage() {
    plat::BackendOptions options;
    options.kind = plat::BackendKind::Headless;
    plat::StartBackend(options);
    plat::WindowClass cls;
    cls.name = u"BenchClientWnd";
    cls.proc = plat::DefaultWindowProc;
    plat::RegisterWindowClass(cls);
    // The handheld's client window: the screen less the menu bar, one to one with scrolling.
    ClientWindow = plat::CreateWin(u"BenchClientWnd", u"", plat::WS_VISIBLE, 0, 0, 480, 614, nullptr, 0);
    ApplyConfigDefaults();
    ViewTransform = ViewTransformRecord{};
    ViewTransform.ViewMode = 1;
    ViewTransform.ViewWidth = 480;
    ViewTransform.ViewHeight = 614;
    SendToServerSinkForTest = CollectSends;
    BindSessionHooks();
}

double OursReplay(const Capture& capture) {
    using Clock = std::chrono::steady_clock;
    ReleaseDecoderState();
    RfbResetSession();
    Sent.clear();
    RfbSession.State = RfbState::AwaitVersion;
    std::atomic<int32_t> handoff{0};
    size_t i = 0;
    for (; i < capture.chunks.size() && RfbSession.State != RfbState::Running; ++i)
        RfbReceive(capture.chunks[i].data(), int32_t(capture.chunks[i].size()), handoff);
    // The new surface's pages are made resident before the clock starts (writing the zeros it
    // already holds), as the reference's framebuffers are: the figure is decoding, not page faults.
    if (Surface.mainBits)
        std::memset(Surface.mainBits, 0, size_t(plat::DibStride(Surface.width)) * size_t(Surface.height));
    const auto start = Clock::now();
    for (; i < capture.chunks.size(); ++i)
        RfbReceive(capture.chunks[i].data(), int32_t(capture.chunks[i].size()), handoff);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The repaint requests the decoders made: what a paint would take, dropped here.
    plat::PaintInfo paint;
    plat::BeginPaint(ClientWindow, paint);
    plat::EndPaint(ClientWindow, paint);
    return seconds;
}

Bytes OursPicture() {
    Bytes out;
    if (!Surface.mainBits) return out;
    const size_t row = size_t(3) * size_t(Surface.width);
    const size_t stride = size_t(plat::DibStride(Surface.width));
    out.resize(row * size_t(Surface.height));
    for (int32_t r = 0; r < Surface.height; ++r)
        std::copy(Surface.mainBits + r * stride, Surface.mainBits + r * stride + row,
                  out.begin() + long(r * row));
    return out;
}

const Bytes& OursSent() {
    return Sent;
}
