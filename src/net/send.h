// The send path of the RFB side and the raw socket sends beneath it. UI thread only.
#pragma once

#include <cstdint>

// The only way the RFB side sends: through the route the session folder binds (the tunnel's
// SendChannelData when the "ssh2" setting is on, else SendRaw). A test sink, when set, takes the
// bytes instead.
void SendToServer(const uint8_t* bytes, int32_t count);
// Writes all bytes to the session's socket; counts them in BytesSent first. A failed send (or
// a socket that stays unwritable for SendStallMs) ends the program.
void SendRaw(const uint8_t* bytes, int32_t count);
// SendRaw only while the session is active and connected; otherwise the bytes are dropped.
void SendRawWhenConnected(const uint8_t* bytes, int32_t count);

// Small writes to the session's socket go out at once, not held for the acknowledgement of
// earlier ones (prompt updates: a request or fence answer is never left waiting).
void SendWithoutDelay();

// How long SendRaw waits for a full socket to become writable before it gives up (tests may
// shorten it).
constexpr int32_t kSendStallMs = 20000;
extern int32_t SendStallMs;

// Tests: when set, SendToServer hands its bytes here and touches neither socket nor tunnel.
using SendSink = void (*)(const uint8_t* bytes, int32_t count);
extern SendSink SendToServerSinkForTest;
// Tests: when set, a failed send calls this instead of destroying the main window.
using SendFailureHook = void (*)();
extern SendFailureHook SendFailureHookForTest;
