// The server's global and channel requests (RFC 4254 sections 4 and 5.4). The client grants
// none; a request that wants a reply gets a failure, so that a server's keep-alive (OpenSSH's
// "keepalive@openssh.com" with ClientAliveInterval) sees the client answer and keeps the
// connection. User-interface thread only.
#pragma once

// GLOBAL_REQUEST: string name, boolean want reply, ... REQUEST_FAILURE when a reply is wanted.
void HandleGlobalRequest();
// CHANNEL_REQUEST: uint32 recipient channel, string type, boolean want reply, ... CHANNEL_FAILURE
// to the server's channel number when a reply is wanted and the request is for the open channel.
void HandleChannelRequest();
