// The server's DISCONNECT: the tunnel ends with the server's own words in the status line. The
// same words are shown for a refused channel.
#include <string>

#include "ssh/data_types.h"
#include "ssh/packet_layer.h"
#include "ssh/tunnel_state.h"

namespace {

// Characters of the description kept for the status line.
constexpr size_t kDescriptionLimit = 80;

} // namespace

std::u16string StatusLineWithServerText(const char16_t* line, const uint8_t* description, uint32_t length) {
    if (description == nullptr || length == 0) return line;
    // Printable ASCII only: control characters and every other byte (UTF-8 sequences, bidi
    // marks) become '?', so the text can neither break the line nor pass for ours.
    std::u16string text;
    for (uint32_t i = 0; i < length && text.size() < kDescriptionLimit; ++i) {
        uint8_t b = description[i];
        text.push_back(b >= 0x20 && b < 0x7f ? char16_t(b) : u'?');
    }
    return line + (u": " + text);
}

std::u16string DisconnectStatusLine(const uint8_t* description, uint32_t length) {
    return StatusLineWithServerText(u"SSH: Server disconnected", description, length);
}

// uint32 reason code, string description, string language tag.
void HandleDisconnect() {
    uint32_t code = 0;
    const uint8_t* description = nullptr;
    uint32_t length = 0;
    if (!GetUint32(SshTunnel.Read, &code) || !GetString(SshTunnel.Read, &description, &length)) {
        description = nullptr;
        length = 0;
    }
    std::u16string line = DisconnectStatusLine(description, length);
    AbandonTunnel(line.c_str());
}
