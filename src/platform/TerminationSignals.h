#pragma once

namespace tessarind::platform {

// A request to end the program (SIGTERM, SIGHUP at logout, SIGINT or SIGQUIT from a
// terminal, and every other signal that only somebody who wants the program gone sends: the
// user signals, the timer signals, SIGPWR, SIGIO, the real-time signals) arrives as a
// readable byte on the returned file descriptor instead of killing the process, so that the
// window thread can close the store the normal way and no plain working copy is left behind.
// Returns -1 when the signals could not be routed.
int routeTerminationSignalsToDescriptor();

// Reads the pending bytes of that descriptor after it became readable.
void drainTerminationDescriptor(int fd);
// The same, for a caller that looks now and then instead of waiting: whether a request had
// arrived.
bool takeTerminationRequests(int fd);

} // namespace tessarind::platform
