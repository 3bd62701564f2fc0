// The peer side of the socket tests, made with plain POSIX calls in a file of its own (the
// platform's socket header uses the platform's names, which clash with the POSIX macros).
#pragma once

#include <cstddef>
#include <cstdint>

// A socket bound to 127.0.0.1 on a free port, listening or not; returns the descriptor.
int PeerBind(bool listening, uint16_t* port);
// The same on ::1.
int PeerBind6(bool listening, uint16_t* port);
// The interface index of the loopback interface "lo".
unsigned PeerLoopbackIndex();
int PeerAccept(int listener);
void PeerClose(int fd);
long PeerWrite(int fd, const void* data, size_t size);
long PeerRead(int fd, void* data, size_t size);
uint32_t PeerNetworkOrder(uint32_t hostOrder);
// Bytes waiting to be received on fd (FIONREAD), or -1.
long PeerPending(int fd);
// fd's receive low-water mark (SO_RCVLOWAT), or -1.
int PeerReceiveMark(int fd);
