// Message number to handler; every other message (IGNORE, DEBUG, banners, EOF ...) is ignored
// and nothing is sent in reply.
#include "ssh/dispatch.h"

#include "ssh/channel.h"
#include "ssh/key_exchange.h"
#include "ssh/packet_layer.h"
#include "ssh/requests.h"
#include "ssh/sign_on.h"
#include "ssh/sign_on_methods.h"
#include "ssh/tunnel_state.h"

const SshHandlerRow SshDispatchTable[] = {
    {1, HandleDisconnect, 0},               // SSH_MSG_DISCONNECT
    {6, HandleServiceAccept, 1},            // SSH_MSG_SERVICE_ACCEPT
    {7, HandleExtInfo, 1},                  // SSH_MSG_EXT_INFO
    {20, SendKexInit, 0},                   // SSH_MSG_KEXINIT
    {21, HandleNewKeys, 0},                 // SSH_MSG_NEWKEYS
    {31, HandleKexDhReply, 0},              // SSH_MSG_KEXDH_REPLY
    {51, HandleUserAuthFailure, 1},         // SSH_MSG_USERAUTH_FAILURE
    {52, HandleUserAuthSuccess, 1},         // SSH_MSG_USERAUTH_SUCCESS
    {60, HandleMessage60, 1},               // SSH_MSG_USERAUTH_PASSWD_CHANGEREQ or _INFO_REQUEST
    {80, HandleGlobalRequest, 1},           // SSH_MSG_GLOBAL_REQUEST
    {91, HandleChannelOpenConfirmation, 1}, // SSH_MSG_CHANNEL_OPEN_CONFIRMATION
    {92, HandleChannelOpenFailure, 1},      // SSH_MSG_CHANNEL_OPEN_FAILURE
    {93, HandleWindowAdjust, 1},            // SSH_MSG_CHANNEL_WINDOW_ADJUST
    {94, HandleChannelData, 1},             // SSH_MSG_CHANNEL_DATA
    {95, HandleChannelExtendedData, 1},     // SSH_MSG_CHANNEL_EXTENDED_DATA
    {97, HandleChannelClose, 1},            // SSH_MSG_CHANNEL_CLOSE
    {98, HandleChannelRequest, 1},          // SSH_MSG_CHANNEL_REQUEST
    {100, HandleChannelFailure, 1},         // SSH_MSG_CHANNEL_FAILURE
    {0, nullptr, 0},
};

void DispatchIncoming(uint8_t messageNumber) {
    for (const SshHandlerRow* row = SshDispatchTable; row->handler; ++row) {
        if (row->number != messageNumber) continue;
        if (row->keysRequired && !TunnelKeysInForce()) return;
        row->handler();
        return;
    }
}
