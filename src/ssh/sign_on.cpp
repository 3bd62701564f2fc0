// Sign-on: the service request, the password request and the server's answers to it.
#include "ssh/sign_on.h"

#include <cstring>
#include <string>

#include "config/config.h"
#include "crypto/hmac_sha1.h"
#include "platform/base/text.h"
#include "platform/registry/protect.h"
#include "shell/hooks.h"
#include "ssh/channel.h"
#include "ssh/packet_layer.h"
#include "ssh/sign_on_buffers.h"
#include "ssh/sign_on_methods.h"
#include "ssh/tunnel_state.h"
#include "surface/status_lines.h"

char SignOnUserName[kSignOnBufferSize] = {};
std::u16string SignOnRememberedUser;
char SignOnPassword[kSignOnBufferSize] = {};

namespace {

constexpr uint8_t kMsgServiceRequest = 5;
constexpr uint8_t kMsgUserAuthRequest = 50;

// A stored text that is empty or starts with a space or control character is not used.
bool Unusable(const char16_t* stored) {
    return stored[0] <= 32;
}

// Wide text into a sign-on buffer in the ANSI code page: at most 29 bytes, then a zero.
void CopyStored(const char16_t* field, size_t capacity, char* buffer) {
    std::u16string wide = plat::FieldText(field, capacity);
    std::string ansi = plat::Utf16ToAnsi(wide);
    plat::WipeSecret(buffer, kSignOnBufferSize);
    size_t n = ansi.size() < kSignOnBufferSize - 1 ? ansi.size() : kSignOnBufferSize - 1;
    if (n) std::memcpy(buffer, ansi.data(), n);
    plat::WipeSecret(wide.data(), wide.size() * sizeof(char16_t));
    plat::WipeSecret(ansi.data(), ansi.size());
}

void WipeSignOnBuffers() {
    plat::WipeSecret(SignOnUserName, sizeof SignOnUserName);
    plat::WipeSecret(SignOnPassword, sizeof SignOnPassword);
}

// Fills the buffers from the user; false (the tunnel then given up) when the user cancels or
// gives no user name.
bool AskUser() {
    WipeSignOnBuffers();
    uint32_t generation = SshTunnel.Generation;
    int32_t answer = Hooks.askSshSignOn();
    if (SshTunnel.Generation != generation || SshTunnel.Abandoned) return false; // the tunnel went meanwhile
    if (!answer) {
        AbandonTunnel(u"SSH: User aborts sign on");
        return false;
    }
    SignOnUserName[kSignOnBufferSize - 1] = 0;
    SignOnPassword[kSignOnBufferSize - 1] = 0;
    if (SignOnUserName[0] == 0) {
        AbandonTunnel(u"Cannot sign on to the host", u"without a valid user name");
        return false;
    }
    RememberTypedUser(SignOnUserName);
    return true;
}

// A keyed digest of the user name and password in the buffers (never kept in clear).
void SignOnDigest(uint8_t out[HmacSha1Length]) {
    HmacSha1Key key;
    HmacSha1SetKey(key, SshTunnel.SignOnDigestKey, sizeof SshTunnel.SignOnDigestKey);
    uint8_t both[2 * kSignOnBufferSize];
    std::memcpy(both, SignOnUserName, kSignOnBufferSize);
    std::memcpy(both + kSignOnBufferSize, SignOnPassword, kSignOnBufferSize);
    HmacSha1Compute(key, 0, both, sizeof both, out);
    plat::WipeSecret(both, sizeof both);
    HmacSha1WipeKey(key);
}

bool RefusedBefore(const uint8_t digest[HmacSha1Length]) {
    bool found = false;
    for (int32_t i = 0; i < SshTunnel.RefusedCount; ++i)
        found = ConstantTimeEqual(SshTunnel.RefusedSignOns[i], digest, HmacSha1Length) || found;
    return found;
}

// string user, "ssh-connection", "password", false, string password.
void SendPasswordRequest() {
    StartPacket(kMsgUserAuthRequest, 0);
    int32_t p = PutText(kFieldStart, SignOnUserName);
    p = PutText(p, "ssh-connection");
    p = PutText(p, "password");
    p = PutByte(p, 0);
    p = PutText(p, SignOnPassword);
    FinishAndSendPacket(kMsgUserAuthRequest, p);
    // The password is in the packet buffer in clear if the packet could not be sent.
    plat::WipeSecret(SshTunnel.Outgoing, sizeof SshTunnel.Outgoing);
}

} // namespace

void SendServiceRequest() {
    StartPacket(kMsgServiceRequest, 0);
    FinishAndSendPacket(kMsgServiceRequest, PutText(kFieldStart, "ssh-userauth"));
}

void SignOn() {
    // The stored credentials serve until the server refuses them; then the user is asked. A user
    // name and password the server has refused on this connection are never sent again.
    char16_t password[kPasswordCapacity]; // the stored one, opened for this request only
    OpenPassword(kSsh2PasswordName, password);
    bool stored = !Unusable(Config.Ssh2User) && !Unusable(password) && !SshTunnel.StoredPasswordRefused;
    uint8_t digest[HmacSha1Length];
    for (;;) {
        if (stored) {
            CopyStored(Config.Ssh2User, kSsh2UserCapacity, SignOnUserName);
            CopyStored(password, kPasswordCapacity, SignOnPassword);
            // Should the server refuse them, the prompt that follows offers this user name.
            SignOnRememberedUser = plat::FieldText(Config.Ssh2User, kSsh2UserCapacity);
        } else if (!AskUser()) {
            WipePassword(password);
            WipeSignOnBuffers();
            return;
        }
        WipePassword(password); // in the request's buffer now; not needed again
        SignOnDigest(digest);
        if (!RefusedBefore(digest)) break;
        ShowStatus(u"SSH: Your password is not valid");
        stored = false;
    }
    std::memcpy(SshTunnel.LastSignOn, digest, sizeof digest);
    SshTunnel.LastSignOnStored = stored ? 1 : 0;
    plat::WipeSecret(digest, sizeof digest);
    SendPasswordRequest();
    SignOnPending = SignOnMethod::Password;
    WipeSignOnBuffers();
}

void HandleServiceAccept() {
    // Keys and keyboard-interactive first; the password when they are used up.
    if (!SendNextSignOnRequest()) SignOn();
}

// The server accepts none of the methods left: named with the server's list.
void NothingLeftToTry() {
    std::string list = AllowedMethodsText();
    std::u16string second = u"(the server offers: " + std::u16string(list.begin(), list.end()) + u")";
    AbandonTunnel(u"SSH: No sign-on method left that the server accepts", second.c_str());
}

void HandleUserAuthFailure() {
    ReadFailureMethods();
    SignOnMethod was = SignOnPending;
    SignOnPending = SignOnMethod::None;
    if (was == SignOnMethod::PublicKey || was == SignOnMethod::KeyboardInteractive) {
        // A stored password refused through keyboard-interactive is not sent again as a password.
        if (was == SignOnMethod::KeyboardInteractive && KeyboardPasswordSent())
            SshTunnel.StoredPasswordRefused = 1;
        if (SendNextSignOnRequest()) return;
        if (!MethodAllowed("password")) {
            NothingLeftToTry();
            return;
        }
        SignOn();
        return;
    }
    if (!MethodAllowed("password")) {
        // Not a refusal of the password: the server takes no passwords (any more).
        if (!SendNextSignOnRequest()) NothingLeftToTry();
        return;
    }
    ShowStatus(u"SSH: Your password is not valid");
    // The last kRefusedSignOns refusals are kept, the oldest overwritten first.
    std::memcpy(SshTunnel.RefusedSignOns[SshTunnel.RefusedNext], SshTunnel.LastSignOn,
                sizeof SshTunnel.LastSignOn);
    SshTunnel.RefusedNext = (SshTunnel.RefusedNext + 1) % kRefusedSignOns;
    if (SshTunnel.RefusedCount < kRefusedSignOns) SshTunnel.RefusedCount += 1;
    if (SshTunnel.LastSignOnStored) SshTunnel.StoredPasswordRefused = 1;
    // With no user name stored the keys could not be tried before; the typed one serves now.
    if (SendNextSignOnRequest()) return;
    SignOn();
}

void HandleUserAuthSuccess() {
    OpenTunnelChannel();
}

void HandlePasswordChangeRequest() {
    AbandonTunnel(u"SSH: Your password has expired");
}

void ForgetSignOnUserName() {
    SignOnRememberedUser.clear();
}
