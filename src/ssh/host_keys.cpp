// Remembering and checking the SSH servers' host keys.
#include "ssh/host_keys.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "config/config.h"
#include "net/session_state.h"
#include "platform/base/text.h"
#include "platform/registry/registry.h"
#include "platform/window/messages.h"
#include "shell/hooks.h"
#include "ssh/known_hosts.h"

namespace {

constexpr const char16_t* kValuePrefix = u"hostkey:";
constexpr uint32_t kLargestRememberedKey = 16384;

// The question and the warning go to the user through the hook table (a guarded box owned by
// the main window).
int32_t ShowBox(const std::u16string& text, const char16_t* caption, uint32_t style) {
    return Hooks.askHostKey(text.c_str(), caption, style);
}

std::u16string ServerText() {
    return plat::AnsiToUtf16(SessionState.Host) + u":" + plat::Utf8ToUtf16(std::to_string(SessionState.Port));
}

// The remembered value: 1 found (into out), 0 none, -1 one that is no host key.
int32_t ReadRemembered(plat::HKey key, const std::u16string& name, std::vector<uint8_t>& out) {
    uint32_t type = 0, size = 0;
    if (plat::RegQueryValue(key, name, &type, nullptr, &size) != plat::ERROR_SUCCESS) return 0;
    if (type != plat::REG_BINARY || size > kLargestRememberedKey) return -1;
    out.resize(size);
    if (plat::RegQueryValue(key, name, &type, out.data(), &size) != plat::ERROR_SUCCESS) return -1;
    out.resize(size);
    return 1;
}

bool AskToTrust(const uint8_t* blob, uint32_t length) {
    std::u16string text = u"The SSH server " + ServerText() +
                          u" is not known yet. Its host key fingerprint is " +
                          HostKeyFingerprint(blob, length) + u". Trust this key and remember it?";
    return ShowBox(text, kHostKeyCaption, plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_DEFBUTTON2) ==
           plat::IDOK;
}

void WarnChanged(const uint8_t* blob, uint32_t length) {
    std::u16string text = u"The host key of the SSH server has changed. " + ServerText() + u" now shows " +
                          HostKeyFingerprint(blob, length) +
                          u". Someone may be intercepting the connection, so it is not used. If the server's "
                          u"key was really replaced, remove the old key with \"Forget host key\" in the SSH2 "
                          u"Configuration dialog (or from your known_hosts file, where it is listed there).";
    ShowBox(text, kHostKeyChangedCaption, plat::MB_OK | plat::MB_ICONWARNING);
}

} // namespace

std::u16string HostKeyFingerprint(const uint8_t* blob, uint32_t length) {
    uint8_t digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, blob, length);
    constexpr int variant = sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    char text[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, variant)];
    sodium_bin2base64(text, sizeof text, digest, sizeof digest, variant);
    return u"SHA256:" + plat::Utf8ToUtf16(text);
}

std::u16string HostKeyValueName(const char* host, int32_t port) {
    std::string lower(host);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return kValuePrefix + plat::AnsiToUtf16(lower) + u":" + plat::Utf8ToUtf16(std::to_string(port));
}

bool AcceptHostKey(const uint8_t* blob, uint32_t length) {
    // The user's known_hosts speaks first: a key listed there is trusted without asking, one that
    // contradicts it (or is revoked there) is refused as changed.
    KnownHostsAnswer listed = LookUpUserKnownHosts(SessionState.Host, SessionState.Port, blob, length).Answer;
    if (listed == KnownHostsAnswer::Contradicted || listed == KnownHostsAnswer::Revoked) {
        WarnChanged(blob, length);
        return false;
    }
    if (listed == KnownHostsAnswer::Listed) return true;
    plat::HKey key = nullptr;
    if (plat::RegCreateKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) != plat::ERROR_SUCCESS)
        key = nullptr;
    std::u16string name = HostKeyValueName(SessionState.Host, SessionState.Port);
    std::vector<uint8_t> remembered;
    int32_t found = key ? ReadRemembered(key, name, remembered) : 0;
    bool accepted = false;
    if (found == 1 && remembered.size() == length && std::equal(remembered.begin(), remembered.end(), blob)) {
        accepted = true;
    } else if (found != 0) {
        WarnChanged(blob, length);
    } else if (AskToTrust(blob, length)) {
        // The blob names its key type first, so the record says which type it is.
        if (key) plat::RegSetValue(key, name, plat::REG_BINARY, blob, length);
        accepted = true;
    }
    if (key) plat::RegCloseKey(key);
    return accepted;
}

std::string RememberedHostKeyType() {
    plat::HKey key = nullptr;
    std::string type;
    if (plat::RegOpenKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) == plat::ERROR_SUCCESS) {
        std::vector<uint8_t> remembered;
        if (ReadRemembered(key, HostKeyValueName(SessionState.Host, SessionState.Port), remembered) == 1)
            type = KeyBlobType(remembered.data(), uint32_t(remembered.size()));
        plat::RegCloseKey(key);
    }
    if (type.empty()) {
        KnownHostsLookup l = LookUpUserKnownHosts(SessionState.Host, SessionState.Port, nullptr, 0);
        if (!l.TypesListed.empty()) type = l.TypesListed[0];
    }
    return type;
}

bool ForgetHostKey(const char* host, int32_t port) {
    plat::HKey key = nullptr;
    if (plat::RegOpenKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) != plat::ERROR_SUCCESS)
        return false;
    bool removed = plat::RegDeleteValue(key, HostKeyValueName(host, port)) == plat::ERROR_SUCCESS;
    plat::RegCloseKey(key);
    return removed;
}

void ForgetHostKeys() {
    plat::HKey key = nullptr;
    if (plat::RegOpenKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) != plat::ERROR_SUCCESS) return;
    std::vector<std::u16string> names;
    std::u16string name;
    for (uint32_t i = 0; plat::RegEnumValueName(key, i, &name) == plat::ERROR_SUCCESS; ++i)
        if (name.rfind(kValuePrefix, 0) == 0) names.push_back(name);
    for (const std::u16string& n : names) plat::RegDeleteValue(key, n);
    plat::RegCloseKey(key);
}
