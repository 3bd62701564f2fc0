// The signals the running viewer takes, turned by a watcher thread into messages on the
// user-interface thread: SIGUSR1, from a second start, raises the "KELW" window (foreground,
// shown, WM_PAINT); SIGTERM, SIGINT and SIGHUP close it as the window's close button does (the
// session closed, the settings written, status 0). Another of those three while it closes ends
// the process at once, with status 128 + the signal's number.
#pragma once

namespace plat {

// main(), before any other thread starts: the signals are then taken only by the watcher.
// Programs the viewer starts get an empty mask.
void BlockWatchedSignals();
// Starts the watcher, once. Call before the main window exists; signals that came earlier
// wait for it.
void WatchSignals();

} // namespace plat
