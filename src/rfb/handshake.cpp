// The RFB machine: RfbReceive appends each received chunk to RfbInputBuffer and runs one step
// of the handshake; in Running the server-message parser takes everything that is complete.
#include "rfb/handshake.h"

#include <cstring>

#include "config/config.h"
#include "net/buffer_handback.h"
#include "net/receive_wanted.h"
#include "net/record.h"
#include "platform/shell/shell.h"
#include "rfb/auto_quality.h"
#include "rfb/decoder.h"
#include "rfb/inflate_stream.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "rfb/vnc_auth.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

RfbSessionRecord RfbSession;

namespace {

// What a step's result means for the state: next state on success, status line on failure.
struct StepRow {
    RfbState state;
    const char16_t* failureText; // null: the step's failure shows nothing more
};
constexpr StepRow kFailureTexts[] = {
    {RfbState::AwaitVersion, u"This is not a VNC Server!"},
    {RfbState::AwaitSecurity, u"VNC: Security negotiation failed"},
    {RfbState::AwaitSecurityResult33, u"Check VNC server password"},
    {RfbState::AwaitChallenge, u"VNC: Security negotiation failed"},
    {RfbState::AwaitSecurityResult, u"Check VNC server password"},
};

const char16_t* FailureText(RfbState state) {
    for (const StepRow& row : kFailureTexts)
        if (row.state == state) return row.failureText;
    return nullptr;
}

RfbState NextState(RfbState state, int32_t consumed) {
    switch (state) {
    case RfbState::AwaitVersion:
        return RfbState::AwaitSecurity;
    case RfbState::AwaitSecurity:
        if (RfbSession.UseRfb33)
            return consumed == 20 ? RfbState::AwaitSecurityResult33 : RfbState::AwaitServerInit;
        return RfbSession.AuthRequired ? RfbState::AwaitChallenge : RfbState::AwaitSecurityResult;
    case RfbState::AwaitSecurityResult33:
    case RfbState::AwaitSecurityResult:
        return RfbState::AwaitServerInit;
    case RfbState::AwaitChallenge:
        return RfbState::AwaitSecurityResult;
    default:
        return state;
    }
}

int32_t RunParser(RfbState state, uint8_t* buffer, int32_t count) {
    switch (state) {
    case RfbState::AwaitVersion:
        return ParseProtocolVersion(buffer, count);
    case RfbState::AwaitSecurity:
        return RfbSession.UseRfb33 ? ParseSecurityType33(buffer, count) : ParseSecurityTypes38(buffer, count);
    case RfbState::AwaitSecurityResult33:
    case RfbState::AwaitSecurityResult:
        return ParseSecurityResult(buffer, count);
    case RfbState::AwaitServerInit:
        return ParseServerInit(buffer, count);
    case RfbState::AwaitChallenge:
        return ParseVncChallenge(buffer, count);
    case RfbState::Running:
        RemoteViewActive = 1;
        return ProcessServerMessages(buffer, count);
    default:
        return 0; // Idle: bytes stay buffered
    }
}

void ConsumeFront(int32_t n) {
    if (n <= 0) return;
    if (n >= RfbSession.FillCount) {
        RfbSession.FillCount = 0;
        return;
    }
    RfbSession.FillCount -= n;
    std::memmove(RfbSession.RfbInputBuffer, RfbSession.RfbInputBuffer + n, size_t(RfbSession.FillCount));
}

// The user cancelled the password prompt (or left it empty): nothing more can happen on this
// connection, so it is closed at once and a new connection can be made; the failure line stays
// at the top of the cleared picture.
void EndSessionWithoutPassword(const char16_t* text) {
    RfbSession.PasswordRefused = 0;
    RfbSession.FillCount = 0;
    RfbSession.State = RfbState::Idle;
    RfbSession.Generation++;
    Hooks.endRefusedSession();
    SessionEstablished = 0;
    StatusLineNumber = 1;
    if (text) ShowStatus(text);
    StatusLineNumber = 1;
    InvalidateView();
}

// One step of the machine on the whole buffer. Returns the bytes consumed.
int32_t RunStep() {
    RfbState state = RfbSession.State;
    if (state == RfbState::Idle) return 0;
    uint32_t generation = RfbSession.Generation;
    RfbSession.StepRunning = 1;
    int32_t result = RunParser(state, RfbSession.RfbInputBuffer, RfbSession.FillCount);
    RfbSession.StepRunning = 0;
    // The session's bytes were thrown away while the step ran (a dialog was up).
    if (RfbSession.Generation != generation) return 0;
    if (result < 0) {
        if (state == RfbState::Running) {
            RfbSession.FillCount = 0;
        } else if (RfbSession.PasswordRefused) {
            EndSessionWithoutPassword(FailureText(state));
        } else if (const char16_t* text = FailureText(state)) {
            ShowStatus(text);
        }
        return 0;
    }
    if (result == 0) return 0;
    if (state == RfbState::AwaitServerInit) {
        InputBlocked = 0;
        RfbSession.State = RfbState::Running;
        // Prompt updates ask for the first update at once; paced ones at the next tick.
        if (RfbSession.PromptUpdates)
            SendPendingUpdateRequest();
        else
            RfbSession.UpdateRequestDue = 1;
    } else {
        RfbSession.State = NextState(state, result);
    }
    ConsumeFront(result);
    return result;
}

void Append(const uint8_t* bytes, int32_t count) {
    std::memcpy(RfbSession.RfbInputBuffer + RfbSession.FillCount, bytes, size_t(count));
    RfbSession.FillCount += count;
}

void Release(std::atomic<int32_t>& handoff) {
    HandBackReceiveBuffer(handoff);
}

// What was held back while the step ran: bytes that did not fit, a lost connection.
void AfterStep() {
    if (RfbSession.OverLimitPending) {
        RfbSession.OverLimitPending = 0;
        EndSessionOverLimit();
    }
    Hooks.runDeferredNetEvents();
}

} // namespace

int32_t RfbHeldCount() {
    return RfbSession.FillCount;
}

void RfbResetSession() {
    RfbSession.FillCount = 0;
    RfbSession.PasswordRefused = 0;
    RfbSession.OverLimitPending = 0;
    RfbSession.State = RfbState::Idle;
    RfbSession.Generation++;
    RfbSession.Colours = 8;
    RfbSession.PromptUpdates = 0;
    ResetUpdateParser();
    // Each encoding's zlib stream starts afresh with the session, and so does the error box.
    ReleaseInflateStreams();
    ResetDecoderErrors();
    InputBlocked = 1;
}

void EndSessionOnProtocolError(const char16_t* text) {
    RfbSession.FillCount = 0;
    RfbSession.State = RfbState::Idle;
    RfbSession.Generation++;
    Hooks.endOverrunSession();
    SessionEstablished = 0;
    StatusLineNumber = 1;
    ShowStatus(text);
}

void EndSessionOverLimit() {
    EndSessionOnProtocolError(kOverLimitText);
    GuardedMessageBoxOn(ClientWindow, kOverLimitText, u"Warning", plat::MB_OK | plat::MB_ICONWARNING);
}

// The worker waits for what the next step needs; only on a direct connection (through the
// tunnel the socket carries SSH packets, not these bytes).
void PublishWantedBytes() {
    const bool direct = !Config.Ssh2 && RfbSession.State == RfbState::Running;
    WantReceiveBytes(direct ? ServerMessageBytesWanted() : 0);
}

void RfbReceive(const uint8_t* bytes, int32_t count, std::atomic<int32_t>& handoff) {
    RecordChunk(bytes, count);
    AutoQualityReceived(count);
    if (WaitCursorShown) WaitCursorTicks = 2;
    if (count <= 0) {
        Release(handoff);
        return;
    }
    // A step is waiting on a dialog: keep the bytes for the steps that follow it. Bytes that
    // do not fit end the session once the step has returned.
    if (RfbSession.StepRunning) {
        if (count > kRfbInputCapacity - RfbSession.FillCount)
            RfbSession.OverLimitPending = 1;
        else
            Append(bytes, count);
        Release(handoff);
        return;
    }
    // A chunk that does not fit is taken in parts, each followed by a step, for as long as the
    // steps make room; the ReceiveBuffer is released once the last part is copied.
    for (;;) {
        int32_t room = kRfbInputCapacity - RfbSession.FillCount;
        int32_t part = count < room ? count : room;
        if (part == 0) {
            Release(handoff);
            EndSessionOverLimit();
            return;
        }
        Append(bytes, part);
        bytes += part;
        count -= part;
        if (count == 0) Release(handoff);
        uint32_t generation = RfbSession.Generation;
        RunStep();
        AfterStep();
        PublishWantedBytes();
        if (RfbSession.Generation != generation) {
            Release(handoff); // the session's bytes are gone; the rest of the chunk with them
            return;
        }
        if (count == 0) return;
    }
}
