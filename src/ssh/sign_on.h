// User authentication of the tunnel (RFC 4252, "password"), with the stored credentials or those
// the user types into the sign-on dialog. User-interface thread only.
#pragma once

// After the first key exchange: SSH_MSG_SERVICE_REQUEST "ssh-userauth".
void SendServiceRequest();
// Sends the password request, asking the user first when no usable credentials are stored.
void SignOn();

// Handlers of SERVICE_ACCEPT, USERAUTH_FAILURE, USERAUTH_SUCCESS, USERAUTH_PASSWD_CHANGEREQ.
void HandleServiceAccept();
void HandleUserAuthFailure();
void HandleUserAuthSuccess();
void HandlePasswordChangeRequest();
