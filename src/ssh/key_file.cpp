// "openssh-key-v1": magic, string cipher, string kdf, string kdf options, uint32 key count,
// string public key, string private section (uint32 check, uint32 check, key type, public key,
// secret key, comment, padding 1 2 3 ...).
#include "ssh/key_file.h"

#include <sodium.h>

#include <cstring>

#include "crypto/ssh_blob.h"
#include "crypto/wipe.h"
#include "platform/system/user_files.h"

namespace {

constexpr size_t kLargestFile = 64 * 1024;
const char kBegin[] = "-----BEGIN OPENSSH PRIVATE KEY-----";
const char kEnd[] = "-----END OPENSSH PRIVATE KEY-----";
const char kMagic[] = "openssh-key-v1"; // with its terminating zero

// The base64 between the armour lines, without white space.
bool ArmouredBody(const std::string& text, std::string& body) {
    size_t begin = text.find(kBegin);
    if (begin == std::string::npos) return false;
    begin += sizeof kBegin - 1;
    size_t end = text.find(kEnd, begin);
    if (end == std::string::npos) return false;
    body.clear();
    for (size_t i = begin; i < end; ++i)
        if (text[i] != '\n' && text[i] != '\r' && text[i] != ' ' && text[i] != '\t') body += text[i];
    return true;
}

bool IsText(const uint8_t* bytes, uint32_t count, const char* text) {
    return count == std::strlen(text) && std::memcmp(bytes, text, count) == 0;
}

KeyFileResult ParsePrivateSection(const uint8_t* bytes, uint32_t count, const uint8_t* publicBlob,
                                  uint32_t publicLength, Ed25519KeyPair& key) {
    SshBlobReader r{bytes, count};
    uint32_t check1 = 0, check2 = 0;
    const uint8_t *type = nullptr, *pub = nullptr, *secret = nullptr, *comment = nullptr;
    uint32_t typeLength = 0, pubLength = 0, secretLength = 0, commentLength = 0;
    if (!SshBlobUint32(r, &check1) || !SshBlobUint32(r, &check2) || check1 != check2)
        return KeyFileResult::Malformed;
    if (!SshBlobString(r, &type, &typeLength)) return KeyFileResult::Malformed;
    if (!IsText(type, typeLength, "ssh-ed25519")) return KeyFileResult::UnsupportedType;
    if (!SshBlobString(r, &pub, &pubLength) || !SshBlobString(r, &secret, &secretLength) ||
        !SshBlobString(r, &comment, &commentLength))
        return KeyFileResult::Malformed;
    if (pubLength != uint32_t(Ed25519PublicLength) || secretLength != uint32_t(Ed25519SecretLength))
        return KeyFileResult::Malformed;
    // The secret key ends with the public key, which must be the one listed outside.
    if (std::memcmp(secret + Ed25519PublicLength, pub, Ed25519PublicLength) != 0)
        return KeyFileResult::Malformed;
    uint8_t listed[Ed25519PublicLength];
    if (!ParseEd25519HostKey(publicBlob, publicLength, listed) ||
        std::memcmp(listed, pub, Ed25519PublicLength) != 0)
        return KeyFileResult::Malformed;
    for (uint32_t i = 0; i < r.Remaining; ++i)
        if (r.Position[i] != uint8_t(i + 1)) return KeyFileResult::Malformed;
    std::memcpy(key.Secret, secret, Ed25519SecretLength);
    key.PublicBlob.assign(publicBlob, publicBlob + publicLength);
    return KeyFileResult::Loaded;
}

KeyFileResult ParseDecoded(const uint8_t* bytes, uint32_t count, Ed25519KeyPair& key) {
    if (count < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0)
        return KeyFileResult::NotOpenSshKey;
    SshBlobReader r{bytes + sizeof kMagic, uint32_t(count - sizeof kMagic)};
    const uint8_t *cipher = nullptr, *kdf = nullptr, *options = nullptr, *pub = nullptr, *section = nullptr;
    uint32_t cipherLength = 0, kdfLength = 0, optionsLength = 0, keys = 0, pubLength = 0, sectionLength = 0;
    if (!SshBlobString(r, &cipher, &cipherLength) || !SshBlobString(r, &kdf, &kdfLength) ||
        !SshBlobString(r, &options, &optionsLength) || !SshBlobUint32(r, &keys))
        return KeyFileResult::Malformed;
    if (!IsText(cipher, cipherLength, "none") || !IsText(kdf, kdfLength, "none"))
        return KeyFileResult::Encrypted;
    if (keys != 1) return KeyFileResult::UnsupportedType;
    if (!SshBlobString(r, &pub, &pubLength) || !SshBlobString(r, &section, &sectionLength))
        return KeyFileResult::Malformed;
    return ParsePrivateSection(section, sectionLength, pub, pubLength, key);
}

} // namespace

KeyFileResult ParseOpenSshKey(const std::string& text, Ed25519KeyPair& key) {
    WipeKeyPair(key);
    std::string body;
    if (!ArmouredBody(text, body)) return KeyFileResult::NotOpenSshKey;
    if (body.empty()) return KeyFileResult::Malformed; // the armour with nothing inside
    std::vector<uint8_t> decoded(body.size());
    size_t n = 0;
    KeyFileResult result = KeyFileResult::Malformed; // the armour, but no base64 inside
    if (sodium_base642bin(decoded.data(), decoded.size(), body.data(), body.size(), nullptr, &n, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) == 0)
        result = ParseDecoded(decoded.data(), uint32_t(n), key);
    WipeCryptoSecret(decoded.data(), decoded.size());
    WipeCryptoSecret(body.data(), body.size());
    if (result != KeyFileResult::Loaded) WipeKeyPair(key);
    return result;
}

KeyFileResult LoadOpenSshKeyFile(const std::string& path, Ed25519KeyPair& key) {
    WipeKeyPair(key);
    std::string text;
    if (path.empty() || !plat::ReadSmallFile(path, kLargestFile, text)) return KeyFileResult::Unreadable;
    KeyFileResult result = ParseOpenSshKey(text, key);
    WipeCryptoSecret(text.data(), text.size());
    return result;
}

void WipeKeyPair(Ed25519KeyPair& key) {
    WipeCryptoSecret(key.Secret, sizeof key.Secret);
    key.PublicBlob.clear();
}

std::u16string KeyFileProblem(KeyFileResult result) {
    switch (result) {
    case KeyFileResult::Loaded:
        return u"";
    case KeyFileResult::Unreadable:
        return u"The SSH key file cannot be read.";
    case KeyFileResult::NotOpenSshKey:
        return u"The SSH key file is not an OpenSSH private key file (\"BEGIN OPENSSH PRIVATE KEY\").";
    case KeyFileResult::Encrypted:
        return u"The SSH key file is protected by a passphrase. Load it into your SSH agent (ssh-add) and "
               u"the "
               u"viewer will use it from there.";
    case KeyFileResult::UnsupportedType:
        return u"The SSH key file holds a key other than ed25519. Load it into your SSH agent (ssh-add) "
               u"instead.";
    case KeyFileResult::Malformed:
        return u"The SSH key file is damaged.";
    }
    return u"";
}
