// The services of higher folders that lower ones call: one table, bound by the session folder at
// start-up before the network worker starts (BindSessionHooks), read on the user-interface
// thread only. A lower folder calls through the table and so never includes the folder above it.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window/window.h"

struct ServiceHookTable {
    // The bytes of one RFB message to the server: through the tunnel or the socket.
    void (*routeToServer)(const uint8_t* bytes, int32_t count) = nullptr;
    // The RFB bytes of one tunnel data message, to the RFB machine (RfbReceive).
    void (*deliverTunnelData)(const uint8_t* bytes, int32_t count, std::atomic<int32_t>& handoff) = nullptr;
    // The bytes the RFB machine holds and has not consumed yet (RfbHeldCount): the tunnel grants
    // its receive window back by what has been consumed.
    int32_t (*tunnelDataHeld)() = nullptr;
    // The VNC password dialog; the answer in buffer (9 code units).
    void (*askVncPassword)(char16_t* buffer) = nullptr;
    // The SSH sign-on dialog: 1 accepted, 0 cancelled.
    int32_t (*askSshSignOn)() = nullptr;
    // A question or warning about the SSH server's host key (text, caption, box style): the
    // button chosen (IDOK, IDCANCEL).
    int32_t (*askHostKey)(const char16_t* text, const char16_t* caption, uint32_t style) = nullptr;
    // Ends the session whose server overran the input buffer or broke the protocol (Disconnect).
    int32_t (*endOverrunSession)() = nullptr;
    // Ends the session whose password prompt the user cancelled (Disconnect).
    int32_t (*endRefusedSession)() = nullptr;
    // A failure report held while an RFB step waited on a dialog, run now.
    void (*runDeferredNetEvents)() = nullptr;
    // The surface's one call out: this view rectangle changed (null: the whole view, erased).
    void (*damage)(const plat::Rect* viewRect, bool erase) = nullptr;
};

extern ServiceHookTable Hooks;
