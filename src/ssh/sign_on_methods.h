// The sign-on methods besides the password (RFC 4252, RFC 4256): publickey with every key the
// user's agent holds, then with the "ssh2keyfile" key, before the password (with no user name
// stored: after the first password, for the user name typed in the sign-on dialog); keyboard-interactive
// where the server's list of methods that can continue names it but not password. EXT_INFO's
// server-sig-algs (RFC 8308) picks rsa-sha2-512 or rsa-sha2-256 for RSA keys.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <string>

enum class SignOnMethod : int32_t { None, PublicKey, KeyboardInteractive, Password };

// The method of the request that awaits the server's answer.
extern SignOnMethod SignOnPending;

// Forgets everything of the last connection's sign-on.
void ResetSignOnMethods();
// Sends the next request of a method other than password: true when one went out, false when
// none is left (the password comes next, or nothing).
bool SendNextSignOnRequest();
// The user name typed in the sign-on dialog on this connection: the other methods sign on as
// this user when no user name is stored.
void RememberTypedUser(const char* user);
// Reads USERAUTH_FAILURE's list of methods that can continue.
void ReadFailureMethods();
// Whether the server's last list names the method (before any list: every method may be tried).
bool MethodAllowed(const char* method);
// The stored password went out in answer to a keyboard-interactive prompt.
bool KeyboardPasswordSent();
std::string AllowedMethodsText();
// SSH_MSG_EXT_INFO (7): notes server-sig-algs.
void HandleExtInfo();
// SSH_MSG_USERAUTH_INFO_REQUEST (60 while keyboard-interactive runs): a single hidden prompt
// gets the stored password (once); other prompts are shown as status lines and answered in the
// sign-on dialog's password field (Cancel gives the tunnel up).
void HandleInfoRequest();
// Message 60: INFO_REQUEST during keyboard-interactive, else PASSWD_CHANGEREQ.
void HandleMessage60();

// Tests: the key file's path instead of the setting.
extern std::string KeyFilePathForTest;
