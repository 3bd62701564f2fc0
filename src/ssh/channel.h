// The tunnel's one "direct-tcpip" channel (RFC 4254): opened after sign-on, it carries the RFB
// stream both ways. SetTunnelTarget and SendChannelData are declared with the network side's
// hooks. User-interface thread only.
#pragma once

#include <cstdint>

#include "ssh/tunnel.h"

// After USERAUTH_SUCCESS: "SSH: Authentication successful" and CHANNEL_OPEN to the target.
void OpenTunnelChannel();
// Handlers of CHANNEL_OPEN_CONFIRMATION, CHANNEL_OPEN_FAILURE, CHANNEL_WINDOW_ADJUST, CHANNEL_DATA,
// CHANNEL_EXTENDED_DATA, CHANNEL_CLOSE and CHANNEL_FAILURE. Data for another channel, before the
// confirmation, over the announced maximum packet or beyond the window granted closes the
// channel and gives the tunnel up.
void HandleChannelOpenConfirmation();
// The server refused our channel (its target does not answer, forwarding is off): the tunnel is
// given up with "SSH: The server refused the channel" and the server's reason. A failure for
// another channel number, or once ours is open, is ignored.
void HandleChannelOpenFailure();
void HandleWindowAdjust();
void HandleChannelData();
void HandleChannelExtendedData();
void HandleChannelClose();
void HandleChannelFailure();
// After the server's NEWKEYS: sends the RFB bytes held back during the exchange and the window
// adjustment that was due meanwhile.
void ResumeChannelAfterKeyExchange();
// The receive window (channel_window.cpp). Every byte the server sends counts against it; the
// bytes the RFB machine has consumed are granted back with WINDOW_ADJUST once at least
// kChannelGrantStep of them are due (not while a key exchange runs), so that what the server
// may send and what the RFB machine holds unconsumed never add up to more than kChannelWindow.
void ChargeChannelWindow(uint32_t length);
void GrantConsumedWindow();
// The originator address of CHANNEL_OPEN: the device's IPv4 address, or 127.0.0.1.
void OriginatorAddress(char* out, int32_t capacity);
