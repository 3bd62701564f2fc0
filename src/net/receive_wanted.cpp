// The worker's receive low-water mark, set from the RFB machine's need.
#include "net/receive_wanted.h"

#include <algorithm>

#include "net/session_state.h"

void WantReceiveBytes(int64_t more) {
    const int32_t wanted = int32_t(std::clamp<int64_t>(more, 0, kMostWantedBytes));
    const int32_t before = SessionState.WantedBytes.exchange(wanted);
    if (wanted < before) plat::WakeSelect();
}

void ApplyWantedBytes(plat::Socket s) {
    // A socket new to the worker (the session's first, or the next address's) has the system's
    // mark of one byte.
    if (s != SessionState.MarkedSocket) {
        SessionState.MarkedSocket = s;
        SessionState.Mark = 1;
        SessionState.MarkRefused = false;
    }
    if (SessionState.MarkRefused) return;
    const int32_t mark = std::max(SessionState.WantedBytes.load(), 1);
    if (mark == SessionState.Mark) return;
    if (plat::SetSocketOption(s, plat::SOL_SOCKET, plat::SO_RCVLOWAT, mark) != 0) {
        // Any byte will do on this socket from now on.
        SessionState.MarkRefused = true;
        plat::SetSocketOption(s, plat::SOL_SOCKET, plat::SO_RCVLOWAT, 1);
        SessionState.Mark = 1;
        return;
    }
    SessionState.Mark = mark;
}

bool MarkBelowWant() {
    if (SessionState.MarkRefused) return false;
    return std::max(SessionState.WantedBytes.load(), 1) > SessionState.Mark;
}

void ForgetSocketMark() {
    SessionState.MarkedSocket = plat::INVALID_SOCKET;
    SessionState.Mark = 1;
    SessionState.MarkRefused = false;
}

void ForgetWantedBytes() {
    SessionState.WantedBytes.store(kWantUnknown);
}
