// Session control: starting and ending sessions, the 200 ms timer, reconnects and the local
// address. User-interface thread only.
#pragma once

#include <cstdint>

#include "net/address.h"
#include "platform/window/window.h"
#include "shell/session_flags.h"

// Main-window handler of WM_TIMER; returns 0.
plat::LResult TimerTick(plat::Hwnd window, uint32_t message, plat::WParam wParam, plat::LParam lParam);
// Starts a session to "host" or "host:port" (8-bit text). Returns 1.
int32_t StartSession(const char* address);
// Hands a connect request to the worker: 1 when handed over, 0 when a session is active.
int32_t RequestConnect(const char* host, int32_t port);
// The connection is up: "TCP session established", RFB state AwaitVersion.
void MarkSessionEstablished();
// The worker reported a failed or closed connection while active (caller clears Active after).
void HandleConnectionLost();
// Ends the connection from this side: -1 when there was no socket, 0 otherwise.
int32_t CloseConnection();
// Clears SessionInProgress, then CloseConnection (its result).
int32_t Disconnect();
