#pragma once
// How far a TCP connection has carried the bytes written to it: a count that grows as the peer
// takes them, for waits on long sends that give up only once nothing moves.

// The bytes sent on the socket that the peer has acknowledged; 0 when the socket tells nothing.
unsigned long long SocketBytesAcknowledged(long long socket);
