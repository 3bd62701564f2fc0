// Threads, sleep and ticks, the program file's path, run-time modules over a table of built-ins,
// and the one process the viewer starts (the help viewer).
#include "platform/system/system.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <list>
#include <mutex>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "platform/base/text.h"
#include "platform/system/imgdecmp.h"

extern char** environ;

struct plat::Thread {
    void (*entry)(void*) = nullptr;
    void* argument = nullptr;
    pid_t tid = 0;      // the kernel's id, known once the thread runs
    bool ended = false; // its entry has returned
    std::mutex lock;
    std::condition_variable changed; // tid set, or ended
};

struct plat::Module {
    struct Proc {
        std::string name;
        void* address;
    };
    std::u16string name;
    std::vector<Proc> procs;
};

namespace plat {
namespace {

constexpr int32_t kNormalPriority = 3;
const auto processStart = std::chrono::steady_clock::now();

// Both notifications are made under the lock, so that the record is never in use by this
// thread once a waiter has seen the change.
void* ThreadMain(void* p) {
    auto* thread = static_cast<Thread*>(p);
    {
        std::lock_guard guard(thread->lock);
        thread->tid = gettid();
        thread->changed.notify_all();
    }
    thread->entry(thread->argument);
    std::lock_guard guard(thread->lock);
    thread->ended = true;
    thread->changed.notify_all();
    return nullptr;
}

char16_t Fold(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
}

// "\Windows\Imgdecmp.dll" and "imgdecmp" both name "Imgdecmp.dll".
std::u16string ModuleFileName(const std::u16string& name) {
    const size_t cut = name.find_last_of(u"\\/");
    std::u16string file = cut == std::u16string::npos ? name : name.substr(cut + 1);
    if (file.find(u'.') == std::u16string::npos) file += u".dll";
    return file;
}

std::mutex moduleLock;
std::list<Module>& BuiltInModules() {
    static std::list<Module> modules{
        {u"Imgdecmp.dll", {{"DecompressImageIndirect", reinterpret_cast<void*>(&DecompressImageIndirect)}}},
    };
    return modules;
}
std::list<Module> fakeModules; // registered by tests; stable addresses

Module* FindModule(std::list<Module>& list, const std::u16string& file) {
    for (Module& m : list) {
        if (SameName(m.name, file)) return &m;
    }
    return nullptr;
}

std::string ProgramDirectoryPosix() {
    const std::string exe = ToPosixPath(ProgramFilePath());
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

std::u16string Trimmed(const std::u16string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'"')) ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'"')) --e;
    return s.substr(b, e - b);
}

// The opener runs on its own; a small thread collects it so that no zombie is left.
void ReapLater(pid_t child) {
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

Thread* StartThread(void (*entry)(void*), void* argument) {
    static std::mutex listLock;
    // Kept for the life of the process and never destroyed: a thread may still run while the
    // process ends.
    static auto* threads = new std::list<Thread>;
    if (entry == nullptr) return nullptr;
    Thread* thread;
    {
        std::lock_guard guard(listLock);
        thread = &threads->emplace_back();
    }
    thread->entry = entry;
    thread->argument = argument;
    pthread_t handle;
    if (pthread_create(&handle, nullptr, ThreadMain, thread) != 0) return nullptr;
    pthread_detach(handle);
    std::unique_lock guard(thread->lock);
    thread->changed.wait(guard, [thread] { return thread->tid != 0; });
    return thread;
}

bool WaitForThread(Thread* thread, uint32_t timeoutMs) {
    if (thread == nullptr) return true;
    std::unique_lock guard(thread->lock);
    return thread->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                    [thread] { return thread->ended; });
}

// The device's scale (0 highest, 3 normal, 7 idle) as a nice value relative to the process's.
// Raising above normal usually needs privileges; then nothing changes and the result is false.
bool SetThreadPriorityLevel(Thread* thread, int32_t priority) {
    if (priority < 0 || priority > 7) return false;
    pid_t tid = gettid();
    if (thread != nullptr) {
        std::lock_guard guard(thread->lock);
        tid = thread->tid;
    }
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, getpid());
    if (base == -1 && errno != 0) return false;
    int nice = base + (priority - kNormalPriority);
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    return setpriority(PRIO_PROCESS, id_t(tid), nice) == 0;
}

void SleepMs(uint32_t ms) {
    timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

uint32_t TickCountMs() {
    const auto elapsed = std::chrono::steady_clock::now() - processStart;
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

std::u16string& ProgramFilePathOverride() {
    static std::u16string path;
    return path;
}

void SetProgramFilePathForTest(const std::u16string& devicePath) {
    ProgramFilePathOverride() = devicePath;
}

std::u16string ProgramFilePath() {
    if (!ProgramFilePathOverride().empty()) return ProgramFilePathOverride();
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) >= buffer.size()) return {};
    return ToDevicePath(std::string(buffer.data(), size_t(n)));
}

std::string ToPosixPath(const std::u16string& devicePath) {
    std::string path = Utf16ToUtf8(devicePath);
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::u16string ToDevicePath(const std::string& posixPath) {
    std::u16string path = Utf8ToUtf16(posixPath);
    for (char16_t& c : path) {
        if (c == u'/') c = u'\\';
    }
    return path;
}

Module* LoadModule(const std::u16string& name) {
    const std::u16string file = ModuleFileName(name);
    std::lock_guard guard(moduleLock);
    if (Module* fake = FindModule(fakeModules, file); fake != nullptr && !fake->procs.empty()) return fake;
    return FindModule(BuiltInModules(), file);
}

void* GetModuleProc(Module* module, const char* procName) {
    if (module == nullptr || procName == nullptr) return nullptr;
    std::lock_guard guard(moduleLock);
    for (const Module::Proc& p : module->procs) {
        if (p.name == procName) return p.address; // case-sensitive, as procedure names are
    }
    return nullptr;
}

void FreeModule(Module*) {
    // Built-in and registered modules stay for the life of the process.
}

void RegisterFakeModule(const std::u16string& name, const char* procName, void* proc) {
    if (procName == nullptr) return;
    const std::u16string file = ModuleFileName(name);
    std::lock_guard guard(moduleLock);
    Module* m = FindModule(fakeModules, file);
    if (m == nullptr) m = &fakeModules.emplace_back(Module{file, {}});
    std::erase_if(m->procs, [&](const Module::Proc& p) { return p.name == procName; });
    if (proc != nullptr) m->procs.push_back({procName, proc}); // a null proc removes it
}

bool StartProcess(const std::u16string& program, const std::u16string& commandLine) {
    if (!SameName(ModuleFileName(program), u"PegHelp.exe") || !SameName(Trimmed(commandLine), u"qarv.htm"))
        return false;
    std::string help = ProgramDirectoryPosix() + "/qarv.htm";
    struct stat st {};
    if (stat(help.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The viewer blocks the signals it waits for; the program it starts blocks none.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string opener = "xdg-open";
    char* argv[] = {opener.data(), help.data(), nullptr};
    pid_t child = 0;
    const int rc = posix_spawnp(&child, "xdg-open", &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false; // no opener installed: nothing happens
    ReapLater(child);
    return true;
}

} // namespace plat
