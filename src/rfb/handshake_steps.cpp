// The step parsers of the handshake: version, security (3.3 and 3.8), SecurityResult and
// ServerInit. Each checks the buffered count before it reads a field.
#include <cstring>

#include "config/config.h"
#include "net/send.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"
#include "rfb/rfb_session.h"
#include "rfb/surface_size.h"
#include "rfb/vnc_auth.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace {

constexpr int32_t kVersionLength = 12;
constexpr int32_t kServerInitLength = 24;

void SendVersion(const char* text) {
    SendToServer(reinterpret_cast<const uint8_t*>(text), kVersionLength);
}

} // namespace

int32_t ParseProtocolVersion(const uint8_t* buffer, int32_t count) {
    if (count < kVersionLength) return 0;
    RfbSession.AuthRequired = 0;
    if (std::memcmp(buffer, "RFB", 3) != 0) return -1;
    if (std::memcmp(buffer, "RFB 003.008", 11) == 0 || std::memcmp(buffer, "RFB 004.", 8) == 0) {
        RfbSession.UseRfb33 = 0;
        SendVersion("RFB 003.008\n");
    } else {
        RfbSession.UseRfb33 = 1;
        SendVersion("RFB 003.003\n");
    }
    return kVersionLength;
}

int32_t ParseSecurityTypes38(const uint8_t* buffer, int32_t count) {
    if (count < 1) return 0;
    int32_t n = buffer[0];
    if (n > count - 1) return 0;
    bool none = false, vncAuth = false;
    for (int32_t i = 1; i <= n; ++i) {
        if (buffer[i] == 1) none = true;
        if (buffer[i] == 2) vncAuth = true;
    }
    if (vncAuth) {
        RfbSession.AuthRequired = 1;
        ShowStatus(u"VNC Authentication");
        uint8_t choice = 2;
        SendToServer(&choice, 1);
    } else if (none) {
        ShowStatus(u"VNC auth none");
        uint8_t choice = 1;
        SendToServer(&choice, 1);
    } else {
        ShowStatus(u"Server Security type is not valid");
    }
    return 1 + n;
}

int32_t ParseSecurityType33(uint8_t* buffer, int32_t count) {
    if (count < 4) return 0;
    uint32_t type;
    ReadU32BE(buffer, type);
    if (type == 0) return -1; // connection failed; the reason is not read
    if (type == 2) {
        RfbSession.AuthRequired = 1;
        ShowStatus(u"VNC Authentication");
        if (count < 20) return 0;
        if (!AnswerVncChallenge(buffer + 4)) return -1;
        return 20;
    }
    if (type == 1) {
        RfbSession.AuthRequired = 0;
        ShowStatus(u"VNC server has no password!!!");
    } else {
        ShowStatus(u"VNC: Unknown Security");
    }
    SendClientInit();
    return 4;
}

int32_t ParseSecurityResult(const uint8_t* buffer, int32_t count) {
    if (count < 4) return 0;
    uint32_t status;
    ReadU32BE(buffer, status);
    if (status != 0) {
        ShowStatus(u"Wrong VNC Server Password");
        return -1;
    }
    if (RfbSession.AuthRequired) ShowStatus(u"Password accepted");
    SendClientInit();
    return 4;
}

int32_t ParseServerInit(const uint8_t* buffer, int32_t count) {
    if (count < kServerInitLength) return 0;
    RfbCursor in(buffer, count);
    uint16_t width, height;
    RfbPixelFormat& pf = RfbSession.ServerPixelFormat;
    uint32_t nameLength;
    in.U16(width);
    in.U16(height);
    in.U8(pf.BitsPerPixel);
    in.U8(pf.Depth);
    in.U8(pf.BigEndian);
    in.U8(pf.TrueColour);
    in.U16(pf.RedMax);
    in.U16(pf.GreenMax);
    in.U16(pf.BlueMax);
    in.U8(pf.RedShift);
    in.U8(pf.GreenShift);
    in.U8(pf.BlueShift);
    in.Skip(3);
    in.U32(nameLength);
    if (nameLength > uint32_t(kRfbInputCapacity - kServerInitLength)) {
        EndSessionOverLimit(); // a desktop name the buffer can never hold
        return 0;
    }
    if (!in.Has(int64_t(nameLength))) return 0; // the whole desktop name must be there
    RfbSession.FramebufferWidth = width;
    RfbSession.FramebufferHeight = height;
    // The pixel format is chosen here, so a changed "colours" setting takes effect at the next session.
    RfbSession.Colours = SessionColours(Config.Colours);
    RfbSession.PromptUpdates = Config.Updates == 1 ? 1 : 0;
    if (RfbSession.PromptUpdates) SendWithoutDelay();
    SurfaceLayout = ColoursLayout(RfbSession.Colours);
    CreateSurfaceForServer(width, height);
    SendSetPixelFormat();
    SendSetEncodings();
    return kServerInitLength + int32_t(nameLength);
}
