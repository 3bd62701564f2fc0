// publickey requests carry their signature at once (no query first): string session identifier,
// byte 50, user, "ssh-connection", "publickey", TRUE, algorithm, key blob, signed by the agent or
// with the key file's ed25519 key.
#include "ssh/sign_on_methods.h"

#include <cstring>
#include <vector>

#include "config/config.h"
#include "crypto/ed25519.h"
#include "crypto/wipe.h"
#include "platform/base/text.h"
#include "platform/system/system.h"
#include "platform/window/messages.h"
#include "shell/hooks.h"
#include "shell/shell_state.h"
#include "ssh/agent_client.h"
#include "ssh/data_types.h"
#include "ssh/key_file.h"
#include "ssh/packet_layer.h"
#include "ssh/sign_on.h"
#include "ssh/sign_on_buffers.h"
#include "ssh/tunnel_state.h"
#include "surface/status_lines.h"

SignOnMethod SignOnPending = SignOnMethod::None;
std::string KeyFilePathForTest;

namespace {

constexpr uint8_t kMsgUserAuthRequest = 50;
constexpr uint8_t kMsgUserAuthInfoResponse = 61;
constexpr int32_t kLargestPrompts = 16;

struct SignOnProgress {
    bool AgentListed = false;
    std::vector<AgentIdentity> AgentKeys;
    size_t NextAgentKey = 0;
    bool KeyFileTried = false;
    bool KeyboardTried = false;
    bool FailureSeen = false;  // the server has said which methods can continue
    std::string Allowed;       // its list
    std::string ServerSigAlgs; // from EXT_INFO
    bool KeyboardPasswordSent = false;
    std::string TypedUser; // typed in the sign-on dialog on this connection
};
SignOnProgress Progress;

bool ListHas(const std::string& list, const char* name) {
    size_t n = std::strlen(name), start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma - start == n && list.compare(start, n, name) == 0) return true;
        start = comma + 1;
    }
    return false;
}

// The stored user name in the ANSI code page, or empty when none is usable.
std::string StoredUser() {
    if (Config.Ssh2User[0] <= 32) return std::string();
    std::string user = plat::Utf16ToAnsi(plat::FieldText(Config.Ssh2User, kSsh2UserCapacity));
    if (user.size() > kSignOnBufferSize - 1) user.resize(kSignOnBufferSize - 1);
    return user;
}

// The signature algorithm for a key: RSA keys sign with SHA-2, SHA-512 unless the server lists
// only rsa-sha2-256.
const char* AlgorithmFor(const std::string& keyType, uint32_t* agentFlags) {
    *agentFlags = 0;
    if (keyType != "ssh-rsa") return keyType.c_str();
    bool listed = !Progress.ServerSigAlgs.empty();
    if (!listed || ListHas(Progress.ServerSigAlgs, "rsa-sha2-512")) {
        *agentFlags = kAgentRsaSha2_512;
        return "rsa-sha2-512";
    }
    *agentFlags = kAgentRsaSha2_256;
    return "rsa-sha2-256";
}

// The data a publickey signature covers.
std::vector<uint8_t> SignedData(const std::string& user, const char* algorithm,
                                const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> d;
    auto putString = [&d](const uint8_t* b, size_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) d.push_back(uint8_t(n >> shift));
        d.insert(d.end(), b, b + n);
    };
    auto putText = [&](const char* t) { putString(reinterpret_cast<const uint8_t*>(t), std::strlen(t)); };
    putString(SshTunnel.SessionIdentifier, size_t(SshTunnel.SessionIdentifierLength));
    d.push_back(kMsgUserAuthRequest);
    putString(reinterpret_cast<const uint8_t*>(user.data()), user.size());
    putText("ssh-connection");
    putText("publickey");
    d.push_back(1);
    putText(algorithm);
    putString(blob.data(), blob.size());
    return d;
}

void SendPublicKeyRequest(const std::string& user, const char* algorithm, const std::vector<uint8_t>& blob,
                          const std::vector<uint8_t>& signature) {
    StartPacket(kMsgUserAuthRequest, 0);
    int32_t p = PutString(kFieldStart, reinterpret_cast<const uint8_t*>(user.data()), uint32_t(user.size()));
    p = PutText(p, "ssh-connection");
    p = PutText(p, "publickey");
    p = PutByte(p, 1);
    p = PutText(p, algorithm);
    p = PutString(p, blob.data(), uint32_t(blob.size()));
    p = PutString(p, signature.data(), uint32_t(signature.size()));
    FinishAndSendPacket(kMsgUserAuthRequest, p);
    SignOnPending = SignOnMethod::PublicKey;
}

bool TryAgentKey(const std::string& user) {
    if (!Progress.AgentListed) {
        Progress.AgentListed = true;
        if (!AgentListIdentities(Progress.AgentKeys)) Progress.AgentKeys.clear();
    }
    while (Progress.NextAgentKey < Progress.AgentKeys.size()) {
        const AgentIdentity& id = Progress.AgentKeys[Progress.NextAgentKey++];
        if (id.Type.empty()) continue;
        uint32_t flags = 0;
        const char* algorithm = AlgorithmFor(id.Type, &flags);
        std::vector<uint8_t> data = SignedData(user, algorithm, id.Blob), signature;
        bool signedOk = AgentSign(id.Blob, data.data(), uint32_t(data.size()), flags, signature);
        if (!signedOk) continue; // the agent refused this key (or asked its user, who said no)
        SendPublicKeyRequest(user, algorithm, id.Blob, signature);
        return true;
    }
    return false;
}

std::string KeyFilePath() {
    if (!KeyFilePathForTest.empty()) return KeyFilePathForTest;
    if (Config.Ssh2KeyFile[0] == 0) return std::string();
    return plat::ToPosixPath(plat::FieldText(Config.Ssh2KeyFile, kSsh2KeyFileCapacity));
}

bool TryKeyFile(const std::string& user) {
    if (Progress.KeyFileTried) return false;
    Progress.KeyFileTried = true;
    std::string path = KeyFilePath();
    if (path.empty()) return false;
    Ed25519KeyPair key;
    KeyFileResult result = LoadOpenSshKeyFile(path, key);
    if (result != KeyFileResult::Loaded) {
        ShowStatus(result == KeyFileResult::Encrypted ? u"SSH: Key file needs a passphrase: use the agent"
                                                      : u"SSH: The key file cannot be used");
        GuardedMessageBox(KeyFileProblem(result).c_str(), u"SSH key file",
                          plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    std::vector<uint8_t> data = SignedData(user, "ssh-ed25519", key.PublicBlob);
    uint8_t raw[Ed25519SignatureLength];
    bool ok = Ed25519Sign(key.Secret, data.data(), uint32_t(data.size()), raw);
    std::vector<uint8_t> signature;
    if (ok) {
        const char* type = "ssh-ed25519";
        for (int shift = 24; shift >= 0; shift -= 8) signature.push_back(uint8_t(std::strlen(type) >> shift));
        signature.insert(signature.end(), type, type + std::strlen(type));
        for (int shift = 24; shift >= 0; shift -= 8)
            signature.push_back(uint8_t(Ed25519SignatureLength >> shift));
        signature.insert(signature.end(), raw, raw + Ed25519SignatureLength);
        SendPublicKeyRequest(user, "ssh-ed25519", key.PublicBlob, signature);
    }
    WipeCryptoSecret(raw, sizeof raw);
    WipeKeyPair(key);
    return ok;
}

bool TryKeyboardInteractive(const std::string& user) {
    // Where the server's list leaves no password method but keyboard-interactive (its prompts
    // then ask for the password, as PAM does).
    if (Progress.KeyboardTried || !Progress.FailureSeen || !MethodAllowed("keyboard-interactive") ||
        MethodAllowed("password"))
        return false;
    Progress.KeyboardTried = true;
    StartPacket(kMsgUserAuthRequest, 0);
    int32_t p = PutString(kFieldStart, reinterpret_cast<const uint8_t*>(user.data()), uint32_t(user.size()));
    p = PutText(p, "ssh-connection");
    p = PutText(p, "keyboard-interactive");
    p = PutUint32(p, 0); // language tag
    p = PutUint32(p, 0); // submethods
    FinishAndSendPacket(kMsgUserAuthRequest, p);
    SignOnPending = SignOnMethod::KeyboardInteractive;
    return true;
}

} // namespace

void ResetSignOnMethods() {
    Progress = SignOnProgress{};
    SignOnPending = SignOnMethod::None;
}

bool MethodAllowed(const char* method) {
    return !Progress.FailureSeen || ListHas(Progress.Allowed, method);
}

std::string AllowedMethodsText() {
    return Progress.Allowed;
}

void ReadFailureMethods() {
    const uint8_t* list = nullptr;
    uint32_t length = 0;
    if (!GetString(SshTunnel.Read, &list, &length)) return;
    Progress.Allowed.assign(reinterpret_cast<const char*>(list), length);
    Progress.FailureSeen = true;
}

void RememberTypedUser(const char* user) {
    Progress.TypedUser = user;
}

bool SendNextSignOnRequest() {
    std::string user = StoredUser();
    if (user.empty()) user = Progress.TypedUser;
    if (user.empty()) return false; // the password sign-on asks for the user name
    if (MethodAllowed("publickey") && (TryAgentKey(user) || TryKeyFile(user))) return true;
    return TryKeyboardInteractive(user);
}

void HandleExtInfo() {
    uint32_t count = 0;
    if (!GetUint32(SshTunnel.Read, &count)) return;
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        const uint8_t *name = nullptr, *value = nullptr;
        uint32_t nameLength = 0, valueLength = 0;
        if (!GetString(SshTunnel.Read, &name, &nameLength) ||
            !GetString(SshTunnel.Read, &value, &valueLength))
            return;
        if (nameLength == 15 && std::memcmp(name, "server-sig-algs", 15) == 0)
            Progress.ServerSigAlgs.assign(reinterpret_cast<const char*>(value), valueLength);
    }
}

bool KeyboardPasswordSent() {
    return Progress.KeyboardPasswordSent;
}

void HandleMessage60() {
    if (SignOnPending == SignOnMethod::KeyboardInteractive)
        HandleInfoRequest();
    else
        HandlePasswordChangeRequest();
}

void HandleInfoRequest() {
    // string name, string instruction, string language, uint32 prompts, (string prompt, bool echo)*.
    const uint8_t* s = nullptr;
    uint32_t n = 0, prompts = 0;
    for (int i = 0; i < 3; ++i)
        if (!GetString(SshTunnel.Read, &s, &n)) return;
    if (!GetUint32(SshTunnel.Read, &prompts) || prompts > uint32_t(kLargestPrompts)) {
        AbandonTunnel(u"SSH: Malformed keyboard-interactive request");
        return;
    }
    std::vector<std::u16string> texts;
    std::vector<uint8_t> echoes;
    for (uint32_t i = 0; i < prompts; ++i) {
        uint8_t echo = 1;
        if (!GetString(SshTunnel.Read, &s, &n) || !GetByte(SshTunnel.Read, &echo)) {
            AbandonTunnel(u"SSH: Malformed keyboard-interactive request");
            return;
        }
        std::u16string text;
        for (uint32_t k = 0; k < n && text.size() < 80; ++k)
            text += (s[k] >= 32 && s[k] < 127) ? char16_t(s[k]) : u'?';
        texts.push_back(text);
        echoes.push_back(echo);
    }
    // One hidden prompt is the password: answered with the stored one, once. Other prompts are
    // shown as a status line each and answered in the sign-on dialog's password field.
    std::vector<std::string> answers;
    char16_t password[kPasswordCapacity]; // the stored one, opened for this answer only
    OpenPassword(kSsh2PasswordName, password);
    bool stored = prompts == 1 && echoes[0] == 0 && password[0] > 32 && !Progress.KeyboardPasswordSent &&
                  !SshTunnel.StoredPasswordRefused;
    if (stored) {
        std::u16string wide = plat::FieldText(password, kPasswordCapacity);
        answers.push_back(plat::Utf16ToAnsi(wide));
        WipeCryptoSecret(wide.data(), wide.size() * sizeof(char16_t));
        Progress.KeyboardPasswordSent = true;
    }
    WipePassword(password);
    if (!stored) {
        for (const std::u16string& text : texts) {
            ShowStatus((u"SSH: " + text).c_str());
            uint32_t generation = SshTunnel.Generation;
            int32_t ok = Hooks.askSshSignOn ? Hooks.askSshSignOn() : 0;
            if (SshTunnel.Generation != generation || SshTunnel.Abandoned) return;
            if (!ok) {
                WipeCryptoSecret(SignOnPassword, sizeof SignOnPassword);
                for (std::string& a : answers) WipeCryptoSecret(a.data(), a.size());
                AbandonTunnel(u"SSH: User aborts sign on");
                return;
            }
            SignOnPassword[kSignOnBufferSize - 1] = 0;
            answers.emplace_back(SignOnPassword);
            WipeCryptoSecret(SignOnUserName, sizeof SignOnUserName);
            WipeCryptoSecret(SignOnPassword, sizeof SignOnPassword);
        }
    }
    StartPacket(kMsgUserAuthInfoResponse, 0);
    int32_t p = PutUint32(kFieldStart, uint32_t(answers.size()));
    for (std::string& a : answers) {
        p = PutString(p, reinterpret_cast<const uint8_t*>(a.data()), uint32_t(a.size()));
        WipeCryptoSecret(a.data(), a.size());
    }
    FinishAndSendPacket(kMsgUserAuthInfoResponse, p);
    WipeCryptoSecret(SshTunnel.Outgoing, sizeof SshTunnel.Outgoing);
}
