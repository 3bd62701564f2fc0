// A second start asks the running viewer (the lock file's holder) to come to the front.
#include "platform/instance/instance.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/registry.h"

namespace plat {

bool SignalRunningInstance() {
    const std::string path = RegFilePath() + ".lock";
    // Not through a link, and only from a regular file of this user: a planted file must not
    // choose which process gets the signal.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return false;
    }
    char text[24] = {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return false;
    long pid = std::strtol(text, nullptr, 10);
    if (pid <= 1 || pid == long(getpid())) return false;
    return kill(pid_t(pid), SIGUSR1) == 0;
}

} // namespace plat
