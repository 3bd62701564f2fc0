// Shared set-up of the fuzz targets (see fuzz_support.h).
#include "fuzz_support.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "config/config.h"
#include "config/options.h"
#include "net/send.h"
#include "platform/backend/backend.h"
#include "platform/registry/registry.h"
#include "platform/window/window.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "session/bind_hooks.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace fuzz {

namespace {

uint64_t Sent = 0;
std::string TempDir;

void CountSink(const uint8_t*, int32_t count) {
    if (count > 0) Sent += uint64_t(count);
}

// A failed send would end the program; here it only counts as sent nothing.
void IgnoreFailedSend() {}

void RemoveTempDir() {
    if (TempDir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(TempDir, ignored);
}

// A registry file nobody else uses, removed when the process ends normally.
void UseTempRegistry() {
    char pattern[] = "/tmp/corvale-fuzz.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("fuzz: mkdtemp");
        std::abort();
    }
    TempDir = pattern;
    std::atexit(RemoveTempDir);
    plat::RegUseFile(TempDir + "/registry.reg");
}

// One visible window serves as main and client window: the primitives repaint into it.
void MakeStage() {
    plat::WindowClass cls;
    cls.name = u"FuzzStageWnd";
    cls.proc = plat::DefaultWindowProc;
    plat::RegisterWindowClass(cls);
    MainWindow = plat::CreateWin(u"FuzzStageWnd", u"", plat::WS_VISIBLE, 0, 0, 480, 640, nullptr, 0);
    ClientWindow = MainWindow;
}

void DrainMessagesAndPaints() {
    plat::Message msg;
    while (plat::PeekMessage(msg)) plat::DispatchMessage(msg);
    plat::PaintInfo info;
    plat::BeginPaint(ClientWindow, info);
    plat::EndPaint(ClientWindow, info);
}

} // namespace

void Init() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    UseTempRegistry();
    plat::BackendOptions options;
    options.kind = plat::BackendKind::Headless;
    if (!plat::StartBackend(options)) {
        std::fprintf(stderr, "fuzz: no headless backend\n");
        std::abort();
    }
    Options.headless = true;
    // FUZZ_VERBOSE=1 echoes the status lines, to check what a seed reaches.
    Options.statusToStderr = std::getenv("FUZZ_VERBOSE") != nullptr;
    LoadConfig();
    BindSessionHooks();
    MakeStage();
    ViewTransform.ViewMode = 1;
    ViewTransform.ViewWidth = 480;
    ViewTransform.ViewHeight = 614;
    CreateSurface(nullptr, 800, 600);
    SendToServerSinkForTest = CountSink;
    SendFailureHookForTest = IgnoreFailedSend;
}

uint64_t SentBytes() {
    return Sent;
}

void ResetSession() {
    DrainMessagesAndPaints();
    SessionEstablished = SessionInProgress = UserDisconnected = 0;
    ConnectCheckPending = ConnectRequested = DisconnectRequested = WaitCursorShown = 0;
    ApplyConfigDefaults();
    RfbResetSession(); // also resets the update parser and ends the inflate stream
    ReleaseDecoderState();
    RfbSession.UpdateRequestDue = 0;
    RfbSession.UseRfb33 = 0;
    RfbSession.AuthRequired = 0;
    RfbSession.State = RfbState::AwaitVersion;
    StatusLineNumber = 1;
    ModalActive = 0;
    RepaintDeferred = false;
    Sent = 0;
}

size_t Chunker::NextSize(size_t left) {
    if (patternLength == 0) return left;
    uint8_t b = pattern[next];
    next = (next + 1) % patternLength;
    size_t n = b == 0 ? left : size_t(b);
    if (n < minimum) n = minimum;
    return n < left ? n : left;
}

void FeedRfb(const uint8_t* data, size_t size, Chunker& chunker) {
    while (size > 0) {
        size_t n = chunker.NextSize(size);
        std::atomic<int32_t> handoff{0};
        RfbReceive(data, int32_t(n), handoff);
        // A chunk whose buffer is never given back would stall the worker for good.
        if (handoff.load() != 1) {
            std::fprintf(stderr, "fuzz: RfbReceive kept the receive buffer\n");
            std::abort();
        }
        data += n;
        size -= n;
    }
}

uint16_t TakeU16(const uint8_t*& data, size_t& size) {
    if (size < 2) {
        data += size;
        size = 0;
        return 0;
    }
    uint16_t v = uint16_t(data[0] << 8 | data[1]);
    data += 2;
    size -= 2;
    return v;
}

uint8_t TakeU8(const uint8_t*& data, size_t& size) {
    if (size < 1) return 0;
    uint8_t v = data[0];
    data += 1;
    size -= 1;
    return v;
}

} // namespace fuzz
