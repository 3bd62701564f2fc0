// Bringing the running viewer to the front: the holder's process id is read only from a lock
// file that is no link, so a planted file cannot choose which process is signalled.
#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/instance.h"
#include "platform/registry/registry.h"
#include "support/temp_dir.h"

using namespace plat;

// A second start reads the holder's id from the lock file; a planted link must not choose which
// process gets the signal. The child blocks the signal and reports whether it is pending once
// told by a second signal (sent after the first could have been).
TEST(Instance, ALinkedLockFileSignalsNobody) {
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, SIGUSR1);
    sigaddset(&both, SIGUSR2);
    sigset_t before;
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &both, &before), 0); // inherited by the child
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sigset_t done;
        sigemptyset(&done);
        sigaddset(&done, SIGUSR2);
        int sig = 0;
        sigwait(&done, &sig);
        sigset_t pending;
        sigpending(&pending);
        _exit(sigismember(&pending, SIGUSR1) ? 1 : 0);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    WriteTextFile(dir.File("target"), std::to_string(child) + "\n");
    ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("r.reg.lock").c_str()), 0);
    EXPECT_FALSE(SignalRunningInstance());
    kill(child, SIGUSR2);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the process named by the link's target was signalled";
}
