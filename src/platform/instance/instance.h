// One viewer per registry file: a second start asks the running one to come to the front.
// The running viewer's process id is kept in the lock file beside the registry file; the
// second start sends it SIGUSR1, which the running one's signal watcher takes
// (platform/instance/signal_watch.h).
#pragma once

namespace plat {

// A second start: tells the viewer holding the lock. false when none could be told.
bool SignalRunningInstance();

} // namespace plat
