// OpenSSH's own tools for the tests of the user's SSH files: keys made by ssh-keygen, a real
// ssh-agent on a socket of the test's own directory (stopped by its PID), keys added with ssh-add.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sshtools {

// A directory of the test's own, and whole-file reads and writes: the shared test helpers.
using Dir = TempDir;
inline constexpr auto& ReadFile = ReadTextFile;
inline constexpr auto& WriteFile = WriteTextFile;

// Runs a program with its arguments (and extra environment entries), output to /dev/null;
// true when it exits with 0.
inline bool Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
        FILE* null = std::fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ssh-keygen -t TYPE into DIR/NAME (and NAME.pub), with the passphrase given.
inline bool MakeKey(const Dir& dir, const std::string& name, const std::string& type,
                    const std::string& passphrase = "") {
    return Run({"ssh-keygen", "-q", "-t", type, "-N", passphrase, "-C", name, "-f", dir.File(name)});
}

// The key blob of a .pub file ("type base64 comment").
std::vector<uint8_t> PublicBlob(const std::string& pubFile);

// A real ssh-agent in the foreground on DIR/agent.sock; ready once it has written its socket's
// name, stopped by its PID.
struct Agent {
    pid_t Pid = -1;
    std::string Socket;
    explicit Agent(const Dir& dir) {
        Socket = dir.File("agent.sock");
        int out[2];
        if (pipe(out) != 0) return;
        Pid = fork();
        if (Pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("ssh-agent", "ssh-agent", "-D", "-a", Socket.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        // It prints its environment lines once the socket listens.
        std::string seen;
        char buf[256];
        while (seen.find("SSH_AUTH_SOCK") == std::string::npos) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            seen.append(buf, size_t(n));
        }
        close(out[0]);
    }
    ~Agent() {
        if (Pid > 0) {
            kill(Pid, SIGTERM);
            int status = 0;
            waitpid(Pid, &status, 0);
        }
    }
    bool Add(const std::string& keyFile) const {
        return Run({"ssh-add", "-q", keyFile}, {"SSH_AUTH_SOCK=" + Socket});
    }
};

} // namespace sshtools
