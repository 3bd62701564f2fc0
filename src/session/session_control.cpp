// Session control: the timer tick, session start, connection established and lost, and the
// user-side close. User-interface thread only.
#include "session/session_control.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "net/session_state.h"
#include "platform/base/text.h"
#include "platform/shell/shell.h"
#include "platform/system/system.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "session/reconnect.h"
#include "shell/shell_state.h"
#include "ssh/tunnel.h"
#include "ssh/tunnel_state.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace {

void ClearFramebuffer() {
    FillArea(0, 0, Surface.width, Surface.height, 0);
}

void WarningBox(const char16_t* text) {
    GuardedMessageBoxOn(ClientWindow, text, u"Warning", plat::MB_OK | plat::MB_ICONWARNING);
}

// "format" with one %s, the 8-bit text shown as UTF-16 of at most kStatusAddressLimit units.
void ShowStatusWith(const char16_t* format, const std::u16string& text) {
    std::u16string shown = text.substr(0, kStatusAddressLimit);
    std::u16string line = format;
    size_t at = line.find(u"%s");
    if (at != std::u16string::npos) line.replace(at, 2, shown);
    ShowStatus(line.c_str());
}

// 8-bit text of a UTF-16 setting, at most kAddressTextLimit characters.
std::string SettingText8(const char16_t* field, size_t capacity) {
    std::string text = plat::Utf16ToAnsi(plat::FieldText(field, capacity));
    if (text.size() > size_t(kAddressTextLimit)) text.resize(kAddressTextLimit);
    return text;
}

void StartDueSession() {
    ConnectRequested = 0;
    ReconnectSessionStarting();
    char address[kAddressTextLimit + 1];
    HostSettingText(address, sizeof address);
    ViewTransform.ScrollX = 0;
    ViewTransform.ScrollY = 0;
    ClearFramebuffer();
    ShowStatus(u"Connect request");
    ShowStatus(u"Please wait on network");
    StartSession(address);
}

} // namespace

plat::LResult TimerTick(plat::Hwnd, uint32_t, plat::WParam, plat::LParam) {
    if (RfbSession.UpdateRequestDue) SendPendingUpdateRequest();
    if (DisconnectRequested) {
        DisconnectRequested = 0;
        ReconnectCancel();
        Disconnect();
        SessionEstablished = 0;
        UserDisconnected = 1;
        FillArea(0, 0, 800, 600, 0);
        InvalidateView();
    }
    if (WaitCursorShown && WaitCursorTicks > 0) {
        if (--WaitCursorTicks == 0) {
            WaitCursorShown = 0;
            plat::ShowWaitCursor(false);
        }
    }
    ReconnectTick();
    if (ConnectCheckPending) {
        ConnectCheckPending = 0;
        if (Config.AutoConnect || ConnectRequested) StartDueSession();
    }
    return 0;
}

int32_t StartSession(const char* address) {
    RfbResetSession();
    char16_t local[kLocalAddressCapacity];
    if (GetLocalAddress(local)) {
        ShowStatus(u"PDA IP Address:");
        ShowStatus(local);
    }
    std::u16string shownAddress = plat::AnsiToUtf16(address);
    char host[kHostFieldSize];
    int32_t port = SplitAddress(address, host, sizeof host);
    if (Config.Ssh2) {
        ShowStatusWith(u"SSH to %s", plat::FieldText(Config.Ssh2Host, kSsh2HostCapacity));
        ShowStatusWith(u"VNC Server %s", shownAddress);
        SetTunnelTarget(host, port);
        std::string sshHost = SettingText8(Config.Ssh2Host, kSsh2HostCapacity);
        // An IPv6 literal may come in brackets, as in the server address.
        if (sshHost.size() >= 2 && sshHost.front() == '[' && sshHost.back() == ']')
            sshHost = sshHost.substr(1, sshHost.size() - 2);
        std::memcpy(host, sshHost.c_str(), sshHost.size() + 1);
        port = Config.Ssh2Port;
    } else {
        ShowStatusWith(u"Connects to %s", shownAddress);
    }
    if (Config.ViewOnly) ShowStatus(u"View only: nothing is sent to the server");
    RequestConnect(host, port);
    if (SessionEstablished) MarkSessionEstablished();
    return 1;
}

int32_t RequestConnect(const char* host, int32_t port) {
    if (SessionState.Active.load(std::memory_order_acquire)) return 0;
    ClearSessionState();
    int32_t id = SessionCounter;
    if (++SessionCounter > 255) SessionCounter = 0;
    ResetTunnelIdentification();
    SessionState.SessionId.store(id);
    size_t length = std::strlen(host);
    if (length > size_t(kHostFieldSize - 1)) length = kHostFieldSize - 1;
    std::memcpy(SessionState.Host, host, length);
    SessionState.Host[length] = 0;
    SessionState.Port = port;
    SessionState.Request.store(kConnectRequest);
    // Fields first, Active last: the worker reads them only after it has seen Active.
    SessionState.Active.store(1, std::memory_order_release);
    SessionInProgress = 1;
    RemoteViewActive = 0;
    return 1;
}

void MarkSessionEstablished() {
    SessionEstablished = 1;
    ShowStatus(u"TCP session established");
    ReconnectWatchConnection();
    RfbSession.State = RfbState::AwaitVersion;
}

// Why a connection could not be made, from the worker's platform error; empty when unknown.
std::u16string FailReasonText(int32_t error) {
    struct Reason {
        int32_t error;
        const char16_t* text;
    };
    static const Reason kReasons[] = {
        {plat::WSAECONNREFUSED, u"Connection refused"}, {plat::WSAHOST_NOT_FOUND, u"Host not found"},
        {plat::WSAETIMEDOUT, u"Connection timed out"},  {plat::WSAENETUNREACH, u"Network unreachable"},
        {plat::WSAEHOSTUNREACH, u"Host unreachable"},   {plat::WSAEHOSTDOWN, u"Host unreachable"},
        {plat::WSAENETDOWN, u"Network unreachable"},    {plat::WSAEADDRNOTAVAIL, u"Address not available"},
    };
    for (const Reason& r : kReasons)
        if (r.error == error) return r.text;
    return u"";
}

void HandleConnectionLost() {
    if (!SessionEstablished) {
        if (!Config.AutoReconnect) {
            WarningBox(u"Could not create a connection");
        }
        ShowStatus(u"Could not create a connection");
        // Beside the handheld's text, a line that says why.
        std::u16string reason = FailReasonText(SessionState.FailReason.load());
        if (!reason.empty()) ShowStatus(reason.c_str());
        ReconnectAfterFailure(); // with autorecon, a failed reconnect is tried again
        InvalidateView();
        StatusLineNumber = 1;
    } else if (Config.AutoReconnect) {
        ClearFramebuffer();
        StatusLineNumber = 1;
        ShowStatus(u"Server has closed the session");
        ShowTunnelEndReason();
        ShowStatus(u"Starting a new session");
        InvalidateView();
        ReconnectAfterClose();
        ConnectRequested = 1;
        ConnectCheckPending = 1;
    } else {
        if (!TunnelEndAlreadyTold()) WarningBox(u"Server has closed the session");
        ClearFramebuffer();
        StatusLineNumber = 1;
        ShowStatus(u"Server has closed the session");
        ShowTunnelEndReason();
        InvalidateView();
    }
    SessionEstablished = 0;
    SessionInProgress = 0;
    EndTunnel(); // the tunnel's keys do not outlive its connection
}

int32_t CloseConnection() {
    ClearFramebuffer();
    ReleaseDecoderState();
    plat::Socket s = SessionState.Socket.load();
    if (s == plat::INVALID_SOCKET) return -1;
    CloseSocketOnce(s);
    SessionState.Socket.store(plat::INVALID_SOCKET);
    SessionState.Active.store(0, std::memory_order_release);
    EndTunnel();
    return 0;
}

int32_t Disconnect() {
    SessionInProgress = 0;
    return CloseConnection();
}
