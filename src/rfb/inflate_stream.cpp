// The two inflate streams and the decode buffer, and their release at the end of a session.
#include "rfb/inflate_stream.h"

#include <cstdlib>
#include <cstring>

#include "rfb/cursor_shape.h"
#include "rfb/decoder.h"
#include "rfb/server_messages.h"

InflateState ZlibInflate;
InflateState ZrleInflate;
uint8_t* DecodeBuffer = nullptr;
int32_t DecodeBufferCapacity = 0;

bool EnsureInflateStream(InflateState& state) {
    if (state.ready) return true;
    std::memset(&state.stream, 0, sizeof state.stream);
    if (inflateInit(&state.stream) != Z_OK) return false;
    // A session's stream never ends, so the Adler-32 value in its trailer is never reached:
    // computing it over every inflated byte would be wasted work.
    inflateValidate(&state.stream, 0);
    state.ready = true;
    return true;
}

bool EnsureDecodeBuffer(uint64_t need) {
    if (need <= uint64_t(DecodeBufferCapacity) && DecodeBuffer) return true;
    std::free(DecodeBuffer);
    DecodeBuffer = nullptr;
    DecodeBufferCapacity = 0;
    if (need > kMaxDecodeBuffer) return false;
    DecodeBuffer = static_cast<uint8_t*>(std::malloc(size_t(need) + 256));
    if (!DecodeBuffer) return false;
    DecodeBufferCapacity = int32_t(need);
    return true;
}

InflateResult InflateInto(InflateState& state, const uint8_t*& in, uint32_t& inLeft, uint8_t* out,
                          uint32_t room) {
    InflateResult result;
    if (!state.ready) {
        result.failed = true;
        return result;
    }
    state.stream.next_in = const_cast<Bytef*>(in);
    state.stream.avail_in = inLeft;
    state.stream.next_out = out;
    state.stream.avail_out = room;
    int status = inflate(&state.stream, Z_SYNC_FLUSH);
    uint32_t taken = inLeft - state.stream.avail_in;
    in += taken;
    inLeft -= taken;
    result.produced = room - state.stream.avail_out;
    result.outputFull = room > 0 && state.stream.avail_out == 0;
    // Z_BUF_ERROR only says no progress was possible; every other negative value is an error.
    // A server that ends its stream or asks for a dictionary cannot be followed either.
    if ((status < 0 && status != Z_BUF_ERROR) || status == Z_NEED_DICT) result.failed = true;
    if (status == Z_STREAM_END && inLeft > 0) result.failed = true;
    return result;
}

bool InflateDiscard(InflateState& state, const uint8_t*& in, uint32_t& inLeft) {
    uint8_t sink[4096];
    for (;;) {
        uint32_t before = inLeft;
        InflateResult r = InflateInto(state, in, inLeft, sink, sizeof sink);
        if (r.failed) return false;
        if (!r.outputFull && inLeft == 0) return true;
        if (inLeft == before && r.produced == 0) return true; // no progress possible
    }
}

void ReleaseInflateStreams() {
    InflateState* states[] = {&ZlibInflate, &ZrleInflate};
    for (InflateState* state : states) {
        if (state->ready) inflateEnd(&state->stream);
        state->ready = false;
    }
}

void ReleaseDecoderState() {
    ReleaseInflateStreams();
    std::free(DecodeBuffer);
    DecodeBuffer = nullptr;
    DecodeBufferCapacity = 0;
    ReleaseTightState(); // Tight keeps streams of its own
    ResetCursorShape();  // the window's normal arrow again
}
