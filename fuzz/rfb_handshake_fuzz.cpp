// The RFB stream from the first byte: version, security (VNC authentication with a stored
// password or the headless password dialog), ClientInit, ServerInit and on into the server
// messages, all through RfbReceive in chunks.
//
// Input: flags (bit 0: a stored VNC password, bit 1: "shareddesk" 0), three chunk-size bytes
// (see fuzz::Chunker), then the server's bytes.
#include <cstddef>
#include <cstdint>

#include "config/config.h"
#include "fuzz_support.h"
#include "rfb/handshake.h"
#include "rfb/rfb_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::ResetSession();
    uint8_t flags = fuzz::TakeU8(data, size);
    if (flags & 1) {
        const char16_t password[] = u"secret12";
        for (size_t i = 0; i < sizeof password / sizeof password[0]; ++i) Config.VncPassword[i] = password[i];
    }
    if (flags & 2) Config.SharedDesk = 0;
    const uint8_t* pattern = data;
    size_t patternLength = size < 3 ? size : 3;
    data += patternLength;
    size -= patternLength;
    fuzz::Chunker chunker{pattern, patternLength, fuzz::ChunkMinimum(size)};
    fuzz::FeedRfb(data, size, chunker);
    // The timer's share of the work once the handshake is through.
    if (RfbSession.UpdateRequestDue) SendPendingUpdateRequest();
    return 0;
}
