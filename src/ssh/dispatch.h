// The received packets' message numbers and the handlers they go to. User-interface thread only.
#pragma once

#include <cstdint>

// A row of the dispatch table. Rows marked keysRequired are acted on only once the first key
// exchange has installed keys (an unauthenticated server is never signed on to).
struct SshHandlerRow {
    uint8_t number;
    void (*handler)();
    int32_t keysRequired;
};

// Ends with a row whose handler is null.
extern const SshHandlerRow SshDispatchTable[];

// Runs the handler of the incoming packet's message number; numbers without a row are ignored.
void DispatchIncoming(uint8_t messageNumber);
