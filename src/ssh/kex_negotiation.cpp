// KEXINIT name lists: the client's table and the match against the server's lists.
#include "ssh/kex_negotiation.h"

#include <cstring>

#include "crypto/aes_gcm.h"
#include "ssh/data_types.h"
#include "ssh/packet_layer.h"

namespace {

constexpr int32_t kCookieLength = 16;
constexpr int32_t kNameLists = 10; // the eight slots, then two language lists

// Today's algorithms first, the handheld's original set last, so that old servers still work.
const char* const kKexNames[] = {"curve25519-sha256", "curve25519-sha256@libssh.org",
                                 "diffie-hellman-group14-sha256", "diffie-hellman-group1-sha1"};
// Reordered at every KEXINIT so that a remembered key's type comes first.
const char* kHostKeyNames[] = {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256", "ssh-dss"};
const char* const kCipherNames[] = {"chacha20-poly1305@openssh.com", "aes256-gcm@openssh.com", "3des-cbc"};
const char* const kMacNames[] = {"hmac-sha2-256-etm@openssh.com", "hmac-sha2-256", "hmac-sha1"};
const char* const kCompressionNames[] = {"none"};

// aes256-gcm@openssh.com only where the CPU runs it.
bool Offered(const char* name) {
    return std::strcmp(name, "aes256-gcm@openssh.com") != 0 || AesGcmAvailable();
}

template <int32_t N> constexpr int32_t CountOf(const char* const (&)[N]) {
    return N;
}

// Whether the comma-separated list holds the name as one of its entries.
bool ListHas(const uint8_t* list, uint32_t length, const char* name) {
    size_t n = std::strlen(name);
    uint32_t start = 0;
    while (start <= length) {
        uint32_t end = start;
        while (end < length && list[end] != ',') ++end;
        if (end - start == n && std::memcmp(list + start, name, n) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Whether the list's first entry is the name.
bool ListStartsWith(const uint8_t* list, uint32_t length, const char* name) {
    size_t n = std::strlen(name);
    return length >= n && std::memcmp(list, name, n) == 0 && (length == n || list[n] == ',');
}

// The slot's names joined with commas, then the extra name when given.
int32_t PutNameList(int32_t position, const KexSlotRow& row, const char* extra) {
    char list[512];
    size_t used = 0;
    auto append = [&](const char* name) {
        size_t n = std::strlen(name);
        if (used + (used ? 1 : 0) + n >= sizeof list) return false;
        if (used) list[used++] = ',';
        std::memcpy(list + used, name, n);
        used += n;
        return true;
    };
    for (int32_t i = 0; i < row.count; ++i)
        if (Offered(row.names[i]) && !append(row.names[i])) return -1;
    if (extra && !append(extra)) return -1;
    return PutString(position, reinterpret_cast<const uint8_t*>(list), uint32_t(used));
}

// After the kex names: the wish for EXT_INFO (RFC 8308) and for strict key exchange.
const char kKexExtras[] = "ext-info-c,kex-strict-c-v00@openssh.com";

const char* const kDefaultHostKeyOrder[] = {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256", "ssh-dss"};

} // namespace

const KexSlotRow KexSlotTable[KexSlotCount] = {
    {kKexNames, CountOf(kKexNames), u"SSH: No key exchange method in common with the server"},
    {kHostKeyNames, CountOf(kHostKeyNames), u"SSH: No host key type in common with the server"},
    {kCipherNames, CountOf(kCipherNames), u"SSH: No cipher (client to server) in common with the server"},
    {kCipherNames, CountOf(kCipherNames), u"SSH: No cipher (server to client) in common with the server"},
    {kMacNames, CountOf(kMacNames), u"SSH: No MAC (client to server) in common with the server"},
    {kMacNames, CountOf(kMacNames), u"SSH: No MAC (server to client) in common with the server"},
    {kCompressionNames, CountOf(kCompressionNames),
     u"SSH: No compression (client to server) in common with the server"},
    {kCompressionNames, CountOf(kCompressionNames),
     u"SSH: No compression (server to client) in common with the server"},
};

void PreferHostKeyType(const char* keyType) {
    // The algorithms that sign with keys of that type move to the front, in their order.
    const char* order[CountOf(kHostKeyNames)];
    int32_t n = 0;
    for (int32_t pass = 0; pass < 2; ++pass)
        for (const char* name : kDefaultHostKeyOrder)
            if (HostKeyAlgorithmUsesKeyType(name, keyType) == (pass == 0)) order[n++] = name;
    for (int32_t i = 0; i < n; ++i) kHostKeyNames[i] = order[i];
}

bool HostKeyAlgorithmUsesKeyType(const char* algorithm, const char* keyType) {
    if (algorithm == nullptr || keyType == nullptr) return false;
    if (std::strcmp(keyType, "ssh-rsa") == 0)
        return std::strcmp(algorithm, "rsa-sha2-512") == 0 || std::strcmp(algorithm, "rsa-sha2-256") == 0;
    return std::strcmp(algorithm, keyType) == 0;
}

const char* ChosenName(int32_t slot, int32_t index) {
    if (slot < 0 || slot >= KexSlotCount || index < 0 || index >= KexSlotTable[slot].count) return "";
    return KexSlotTable[slot].names[index];
}

int32_t PutClientKexInitLists(int32_t position) {
    int32_t p = position;
    for (int32_t i = 0; i < kCookieLength; ++i) p = PutByte(p, RandomByte());
    for (int32_t slot = 0; slot < KexSlotCount; ++slot)
        p = PutNameList(p, KexSlotTable[slot], slot == KexSlotKex ? kKexExtras : nullptr);
    p = PutUint32(p, 0); // languages client to server
    p = PutUint32(p, 0); // languages server to client
    p = PutByte(p, 0);   // first_kex_packet_follows: false
    return PutUint32(p, 0);
}

KexOutcome NegotiateKexInit(const uint8_t* payload, int32_t length) {
    KexOutcome out;
    SshCursor in{payload, 1 + kCookieLength, length};
    const uint8_t* lists[kNameLists] = {};
    uint32_t lengths[kNameLists] = {};
    uint8_t follows = 0;
    uint32_t reserved = 0;
    bool whole = length >= 1 + kCookieLength;
    for (int32_t i = 0; whole && i < kNameLists; ++i) whole = GetString(in, &lists[i], &lengths[i]);
    if (!whole || !GetByte(in, &follows) || !GetUint32(in, &reserved)) {
        out.failure = u"SSH: Malformed KEXINIT from the server";
        return out;
    }
    for (int32_t slot = 0; slot < KexSlotCount; ++slot) {
        const KexSlotRow& row = KexSlotTable[slot];
        int32_t found = -1;
        for (int32_t i = 0; i < row.count && found < 0; ++i)
            if (Offered(row.names[i]) && ListHas(lists[slot], lengths[slot], row.names[i])) found = i;
        if (found < 0) {
            out.failure = row.missing;
            out.failedSlot = slot;
            out.offered.assign(reinterpret_cast<const char*>(lists[slot]), lengths[slot]);
            return out;
        }
        out.chosen[slot] = found;
    }
    out.strictOffered = ListHas(lists[KexSlotKex], lengths[KexSlotKex], kStrictKexServer);
    out.guessFollows = follows != 0;
    out.guessRight =
        ListStartsWith(lists[KexSlotKex], lengths[KexSlotKex], KexSlotTable[KexSlotKex].names[0]) &&
        ListStartsWith(lists[KexSlotHostKey], lengths[KexSlotHostKey], KexSlotTable[KexSlotHostKey].names[0]);
    return out;
}
