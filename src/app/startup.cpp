// Steps of the program entry: program directory, single instance, command-line address,
// framebuffer snapshot and the view settings kept at exit.
#include "app/startup.h"

#include <cstdio>
#include <string>

#include "config/config.h"
#include "config/options.h"
#include "platform/backend/backend.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/instance/instance.h"
#include "platform/instance/signal_watch.h"
#include "platform/registry/registry.h"
#include "platform/script/script.h"
#include "platform/system/system.h"
#include "session/session_control.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"

void SetProgramDirectory() {
    std::u16string path = plat::ProgramFilePath();
    if (path.size() > 259) path.resize(259);
    size_t cut = path.rfind(u'\\');
    path = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
    plat::CopyToField(ProgramDirectory, 260, path);
}

InstanceCheck CheckOtherInstance() {
    if (plat::Hwnd running = plat::FindWin(u"KELW")) {
        plat::SetForegroundWin(running);
        plat::ShowWin(running, plat::SW_SHOW);
        plat::SendWinMessage(running, plat::WM_PAINT, 0, 0);
        return InstanceCheck::AnotherRuns;
    }
    if (!plat::RegAcquireInstanceLock()) {
        if (!plat::RegInstanceLockRefusal().empty()) {
            std::fprintf(stderr, "corvale: cannot use the lock file %s.lock: %s\n",
                         plat::RegFilePath().c_str(), plat::RegInstanceLockRefusal().c_str());
            return InstanceCheck::LockRefused;
        }
        // The running one is in another process: it is asked to come to the front.
        plat::SignalRunningInstance();
        std::fprintf(stderr, "corvale: already running with %s\n", plat::RegFilePath().c_str());
        return InstanceCheck::AnotherRuns;
    }
    plat::RegRemoveStaleTemporaries();
    plat::WatchSignals();
    return InstanceCheck::Alone;
}

void StoreCommandLineSettings() {
    if (Options.colours != 0) Config.Colours = Options.colours;
    if (Options.quality != -2) Config.Quality = Options.quality;
    if (Options.updates != -1) Config.Updates = Options.updates;
    if (Options.smooth != -1) Config.Smooth = Options.smooth;
    if (Options.cursor != -1) Config.LocalCursor = Options.cursor;
}

void ConnectToCommandLineAddress() {
    if (Options.address.empty()) return;
    plat::CopyToField(Config.Host, kHostCapacity, plat::Utf8ToUtf16(Options.address));
    ServerHistoryAdd(Config.Host);
    ConnectRequested = 1;
    ConnectCheckPending = 1;
}

void RegisterFramebufferSnapshot() {
    plat::ScriptSetFramebufferWriter([](const std::string& path) {
        if (Surface.mainBits == nullptr) return false;
        return plat::SaveBitmapPng(path, Surface.mainBits, Surface.width, Surface.height);
    });
}

void KeepViewSettings() {
    Config.Zoom = ViewTransform.ViewMode;
    Config.AutoZoom = ViewTransform.ZoomFactor;
}
