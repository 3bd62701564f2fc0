// The tunnel's sign-on credentials as sent in the password request: ANSI text, at most 29 bytes
// and a terminating zero each. Filled by the sign-on dialog or from the stored settings; wiped
// by the tunnel when the request has gone out. User-interface thread only.
#pragma once

#include <cstddef>

constexpr size_t kSignOnBufferSize = 30;

extern char SignOnUserName[kSignOnBufferSize];
extern char SignOnPassword[kSignOnBufferSize];
