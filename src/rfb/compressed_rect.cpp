// The length-prefixed compressed rectangle: whole when it fits the receive buffer, else streamed.
#include "rfb/compressed_rect.h"

#include "rfb/rfb_bytes.h"
#include "rfb/server_messages.h"

namespace {

// A piece of a streamed rectangle's compressed bytes.
int32_t FeedPiece(int32_t available, const uint8_t* data, const CompressedRectDecoder& decoder) {
    StreamedRect& stream = UpdateParser.stream;
    const uint32_t take =
        stream.compressedLeft < uint32_t(available) ? stream.compressedLeft : uint32_t(available);
    decoder.feed(data, take);
    if (decoder.afterFeed) decoder.afterFeed();
    stream.compressedLeft -= take;
    if (stream.compressedLeft == 0) FinishRectangle(decoder.counter);
    return int32_t(take);
}

} // namespace

int32_t DecodeCompressedRect(int32_t available, const uint8_t* data, const CompressedRectDecoder& decoder) {
    if (UpdateParser.stream.active) return FeedPiece(available, data, decoder);
    RfbCursor in(data, available);
    uint32_t length = 0;
    if (!in.U32(length)) return 0;
    if (4 + int64_t(length) > kServerMessageLimit) {
        // Too large for the receive buffer: fed to the stream as it arrives.
        decoder.begin();
        UpdateParser.stream.active = true;
        UpdateParser.stream.compressedLeft = length;
        return 4 + FeedPiece(available - 4, data + 4, decoder);
    }
    if (!in.Has(length)) {
        WantRectangleBytes(4 + int64_t(length), available);
        return 0;
    }
    decoder.begin();
    decoder.feed(data + 4, length);
    if (decoder.afterFeed) decoder.afterFeed();
    FinishRectangle(decoder.counter);
    return 4 + int32_t(length);
}
