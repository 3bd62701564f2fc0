// VNC authentication: the password (stored "vncpass" or asked), the 8-byte key and the 16-byte
// DES response to the server's challenge. User-interface thread only.
#pragma once

#include <cstdint>

// Answers the 16-byte challenge in place and sends the response. false: no password could be
// had (nothing is sent).
bool AnswerVncChallenge(uint8_t* challenge);
// The 3.8 AwaitChallenge step: 0 with fewer than 16 bytes, 16 when answered, -1 without password.
int32_t ParseVncChallenge(uint8_t* buffer, int32_t count);
// The key: the password in the ANSI code page, its first 8 bytes, zero-filled when shorter.
void MakeVncKey(const char16_t* password, uint8_t key[8]);

// The password dialog (AskVncPassword unless a test puts its own prompt here).
using VncPasswordPrompt = void (*)(char16_t* buffer);
extern VncPasswordPrompt VncPasswordPromptForTest;
