// The extended clipboard messages: the server's Caps, Notify, Request and Provide for the text
// format, and ours in reply.
#include "rfb/extended_clipboard.h"

#include <zlib.h>

#include "config/config.h"
#include "net/send.h"
#include "platform/base/text.h"
#include "platform/window/clipboard.h"
#include "rfb/clipboard_share.h"
#include "rfb/cut_text.h"
#include "rfb/rfb_bytes.h"

ExtendedClipboardRecord ExtendedClipboard;

namespace {

void SendExtended(uint32_t flags, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> message = ExtendedClientCut(flags, rest);
    SendToServer(message.data(), int32_t(message.size()));
}

// Our Caps: the text format up to the limit, and the actions we take.
void SendCaps() {
    std::vector<uint8_t> size(4);
    WriteU32BE(size.data(), kCutTextLimit);
    SendExtended(kClipCaps | kClipRequest | kClipNotify | kClipProvide | kClipText, size);
}

bool SendProvide(const std::u16string& text) {
    std::vector<uint8_t> data = CompressProvidedText(text);
    if (data.empty()) return false;
    SendExtended(kClipProvide | kClipText, data);
    return true;
}

// The local clipboard's text for a Request; nothing in view-only mode or with sharing off.
void AnswerRequest() {
    if (!Config.ShareClipboard || Config.ViewOnly) return;
    std::u16string text;
    if (!plat::GetClipboardText(text)) return;
    SendProvide(text);
}

// Fills out[0 .. n) from the stream; false when the data ends first or is broken.
bool InflateExact(z_stream& z, uint8_t* out, size_t n) {
    z.next_out = out;
    z.avail_out = uInt(n);
    while (z.avail_out > 0) {
        int r = inflate(&z, Z_NO_FLUSH);
        if (z.avail_out == 0) break;
        if (r != Z_OK) return false;
    }
    return true;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Up to the first NUL; CR LF and lone CR become LF.
std::string WithLf(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size() && text[i] != '\0'; ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

void ResetExtendedClipboard() {
    ExtendedClipboard = ExtendedClipboardRecord{};
}

std::vector<uint8_t> ExtendedClientCut(uint32_t flags, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> message(12 + rest.size());
    message[0] = 6; // type, then 3 padding bytes
    WriteU32BE(message.data() + 4, uint32_t(-int32_t(4 + rest.size())));
    WriteU32BE(message.data() + 8, flags);
    std::copy(rest.begin(), rest.end(), message.begin() + 12);
    return message;
}

std::vector<uint8_t> CompressProvidedText(const std::u16string& text) {
    std::string utf8 = WithCrLf(plat::Utf16ToUtf8(text));
    if (utf8.size() > kCutTextLimit) return {};
    std::vector<uint8_t> plain(4 + utf8.size() + 1);
    WriteU32BE(plain.data(), uint32_t(utf8.size() + 1));
    std::copy(utf8.begin(), utf8.end(), plain.begin() + 4);
    uLongf size = compressBound(uLong(plain.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, plain.data(), uLong(plain.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

bool InflateProvidedText(const uint8_t* bytes, size_t count, std::u16string& text) {
    if (count > kExtendedCutLimit) return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = uInt(count);
    uint8_t header[4];
    bool ok = InflateExact(z, header, 4);
    uint32_t length = 0;
    if (ok) ReadU32BE(header, length);
    std::string utf8;
    // Length counts the NUL; a text over the limit is not taken.
    if (ok && length > uint64_t(kCutTextLimit) + 1) ok = false;
    if (ok) {
        utf8.resize(length);
        ok = InflateExact(z, reinterpret_cast<uint8_t*>(utf8.data()), length);
    }
    inflateEnd(&z);
    if (!ok) return false;
    text = plat::Utf8ToUtf16(WithLf(utf8));
    return true;
}

void ExtendedCutTextArrived(const uint8_t* bytes, size_t count) {
    if (count < 4) return;
    uint32_t flags = 0;
    ReadU32BE(bytes, flags);
    const uint8_t* rest = bytes + 4;
    const size_t restCount = count - 4;
    // Caps names the server's other actions too; any other message carries one action.
    if (flags & kClipCaps) {
        ExtendedClipboard.serverFlags = flags;
        ExtendedClipboard.active = true;
        SendCaps();
    } else if (!(flags & kClipText)) {
        return; // only the text format is handled
    } else if (flags & kClipRequest) {
        AnswerRequest();
    } else if (flags & kClipNotify) {
        if (Config.ShareClipboard) SendExtended(kClipRequest | kClipText, {});
    } else if (flags & kClipProvide) {
        std::u16string text;
        if (InflateProvidedText(rest, restCount, text)) ClipboardFromServer(text);
    }
    // Peek (not offered) is ignored.
}

bool SendExtendedClipboardText(const std::u16string& text) {
    if ((ExtendedClipboard.serverFlags & kClipNotify) || !(ExtendedClipboard.serverFlags & kClipProvide)) {
        if (WithCrLf(plat::Utf16ToUtf8(text)).size() > kCutTextLimit) return false;
        SendExtended(kClipNotify | kClipText, {});
        return true;
    }
    return SendProvide(text);
}
