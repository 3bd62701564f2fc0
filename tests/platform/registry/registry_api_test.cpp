// Registry calls: buffer sizes, keys, deletion, enumeration, atomic and private writes, the
// instance lock.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "support/temp_dir.h"

using namespace plat;

namespace {

const std::u16string kKey = u"Software\\BRELLIN\\QARV";

struct OpenKey {
    HKey key = nullptr;
    explicit OpenKey(bool create = true) {
        if (create)
            EXPECT_EQ(RegCreateKey(RegRootLocalMachine(), kKey, &key), ERROR_SUCCESS);
        else
            RegOpenKey(RegRootLocalMachine(), kKey, &key);
    }
    ~OpenKey() {
        if (key != nullptr) RegCloseKey(key);
    }
};

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

} // namespace

TEST(RegistryApi, QueryHonoursTheCallersBufferSize) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    OpenKey k;
    const uint8_t value[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(RegSetValue(k.key, u"v", REG_BINARY, value, sizeof value), ERROR_SUCCESS);

    const struct {
        uint32_t bufferSize;
        int32_t result;
    } cases[] = {{0, ERROR_MORE_DATA},
                 {1, ERROR_MORE_DATA},
                 {5, ERROR_MORE_DATA},
                 {6, ERROR_SUCCESS},
                 {64, ERROR_SUCCESS}};
    for (const auto& c : cases) {
        uint8_t buffer[64];
        std::memset(buffer, 0xAA, sizeof buffer);
        uint32_t size = c.bufferSize, type = REG_NONE;
        EXPECT_EQ(RegQueryValue(k.key, u"v", &type, buffer, &size), c.result) << c.bufferSize;
        EXPECT_EQ(size, 6u);
        EXPECT_EQ(type, REG_BINARY);
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(std::memcmp(buffer, value, 6), 0);
        } else {
            for (uint8_t b : buffer) EXPECT_EQ(b, 0xAA) << "nothing copied into a small buffer";
        }
    }
    uint32_t size = 0;
    EXPECT_EQ(RegQueryValue(k.key, u"v", nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(RegQueryValue(k.key, u"absent", nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    uint8_t b[8];
    EXPECT_EQ(RegQueryValue(k.key, u"v", nullptr, b, nullptr), ERROR_INVALID_PARAMETER);
}

TEST(RegistryApi, KeysMustExistToBeOpened) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    HKey k = nullptr;
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), kKey, &k), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegCreateKey(RegRootLocalMachine(), kKey, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(ReadTextFile(dir.File("r.reg")), "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n");
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), u"SOFTWARE\\brellin\\qarv", &k), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), u"Software", &k), ERROR_SUCCESS); // a parent
    RegCloseKey(k);
    EXPECT_EQ(RegOpenKey(RegRootCurrentUser(), kKey, &k), ERROR_FILE_NOT_FOUND); // another root
    EXPECT_EQ(RegOpenKey(nullptr, kKey, &k), ERROR_INVALID_HANDLE);
}

TEST(RegistryApi, DeleteAndEnumerateInFileOrder) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    OpenKey k;
    const uint8_t d[4] = {1, 0, 0, 0};
    for (const char16_t* n : {u"b", u"a", u"c"})
        ASSERT_EQ(RegSetValue(k.key, n, REG_DWORD, d, 4), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k.key, u"A"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(k.key, u"a"), ERROR_FILE_NOT_FOUND);
    std::u16string name;
    EXPECT_EQ(RegEnumValueName(k.key, 0, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"b");
    EXPECT_EQ(RegEnumValueName(k.key, 1, &name), ERROR_SUCCESS);
    EXPECT_EQ(name, u"c");
    EXPECT_EQ(RegEnumValueName(k.key, 2, &name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(ReadTextFile(dir.File("r.reg")),
              "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n\"b\"=dword:00000001\n\"c\"=dword:00000001\n");
}

TEST(RegistryApi, WritesArePrivateAndLeaveNoTemporaryFiles) {
    TempDir dir;
    const std::string file = dir.File("new/sub/registry.reg");
    RegUseFile(file);
    {
        OpenKey k;
        const uint8_t d[4] = {3, 0, 0, 0};
        for (int i = 0; i < 5; ++i) ASSERT_EQ(RegSetValue(k.key, u"zoom", REG_DWORD, d, 4), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValue(k.key, u"x", REG_BINARY, d, 2), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValue(k.key, u"x"), ERROR_SUCCESS);
    }
    EXPECT_EQ(ModeOf(file), 0600u);
    EXPECT_EQ(ModeOf(dir.File("new")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("new/sub")), 0700u);
    EXPECT_EQ(DirectoryNames(dir.File("new/sub")), (std::set<std::string>{"registry.reg"}));
}

TEST(RegistryApi, AnExistingFileWithLooseModeBecomesPrivate) {
    TempDir dir;
    WriteTextFile(dir.File("r.reg"), "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n");
    chmod(dir.File("r.reg").c_str(), 0644);
    RegUseFile(dir.File("r.reg"));
    OpenKey k;
    const uint8_t d[4] = {3, 0, 0, 0};
    ASSERT_EQ(RegSetValue(k.key, u"zoom", REG_DWORD, d, 4), ERROR_SUCCESS);
    EXPECT_EQ(ModeOf(dir.File("r.reg")), 0600u);
}

TEST(RegistryApi, AnInterruptedWriteKeepsTheOldFileAndTheOldValue) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    OpenKey k;
    const uint8_t oldValue[4] = {3, 0, 0, 0}, newValue[4] = {9, 0, 0, 0};
    ASSERT_EQ(RegSetValue(k.key, u"zoom", REG_DWORD, oldValue, 4), ERROR_SUCCESS);
    const std::string before = ReadTextFile(dir.File("r.reg"));

    RegFailWritesForTest(true);
    EXPECT_NE(RegSetValue(k.key, u"zoom", REG_DWORD, newValue, 4), ERROR_SUCCESS);
    EXPECT_NE(RegSetValue(k.key, u"other", REG_DWORD, newValue, 4), ERROR_SUCCESS);
    EXPECT_NE(RegDeleteValue(k.key, u"zoom"), ERROR_SUCCESS);
    RegFailWritesForTest(false);

    EXPECT_EQ(ReadTextFile(dir.File("r.reg")), before);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"r.reg"}));
    uint8_t got[4] = {};
    uint32_t size = 4;
    EXPECT_EQ(RegQueryValue(k.key, u"zoom", nullptr, got, &size), ERROR_SUCCESS);
    EXPECT_EQ(got[0], 3); // memory still agrees with the file
    EXPECT_EQ(RegQueryValue(k.key, u"other", nullptr, got, &size), ERROR_FILE_NOT_FOUND);
}

namespace {

// Runs body as a user that permissions bind: directly when not root; as root in a child process
// that has given up root for "nobody", so the read-only directory means the same as for a user.
// The body's failures come back as text (empty: all held).
std::string RunBoundByPermissions(const std::string& dir, std::string (*body)(const std::string&)) {
    if (geteuid() != 0) return body(dir);
    constexpr uid_t kNobody = 65534;
    if (chown(dir.c_str(), kNobody, kNobody) != 0) return "cannot give the directory to nobody";
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        std::string failure =
            setgid(kNobody) == 0 && setuid(kNobody) == 0 ? body(dir) : "cannot become nobody";
        if (write(pipeFds[1], failure.data(), failure.size()) < 0) _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string failure;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) failure.append(chunk, size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the unprivileged child failed";
    return failure;
}

std::string WriteIntoReadOnlyDirectory(const std::string& dir) {
    std::string failures;
    auto check = [&](bool held, const char* what) {
        if (!held) failures += std::string(what) + "; ";
    };
    const std::string file = dir + "/r.reg";
    RegUseFile(file);
    OpenKey k;
    const uint8_t d[4] = {3, 0, 0, 0}, e[4] = {4, 0, 0, 0};
    check(RegSetValue(k.key, u"zoom", REG_DWORD, d, 4) == ERROR_SUCCESS, "first write failed");
    const std::string before = ReadTextFile(file);
    chmod(dir.c_str(), 0500);
    check(RegSetValue(k.key, u"zoom", REG_DWORD, e, 4) != ERROR_SUCCESS,
          "write into a read-only directory succeeded");
    chmod(dir.c_str(), 0700);
    check(ReadTextFile(file) == before, "file changed");
    check(DirectoryNames(dir) == std::set<std::string>{"r.reg"}, "files left beside the registry file");
    return failures;
}

} // namespace

// As root the write runs in a child that has dropped to "nobody", where permissions bind again.
TEST(RegistryApi, AReadOnlyDirectoryFailsTheWriteCleanly) {
    TempDir dir;
    EXPECT_EQ(RunBoundByPermissions(dir.path, WriteIntoReadOnlyDirectory), "");
}

TEST(RegistryApi, DefaultPathFollowsXdgConfigHome) {
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(RegDefaultFilePath(), "/somewhere/config/corvale/registry.reg");
    setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        EXPECT_EQ(RegDefaultFilePath(), std::string(home) + "/.config/corvale/registry.reg");
    }
    if (old != nullptr)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST(RegistryApi, InstanceLockIsPerRegistryFile) {
    TempDir dir;
    RegUseFile(dir.File("a.reg"));
    EXPECT_EQ(RegFilePath(), dir.File("a.reg"));
    EXPECT_TRUE(RegAcquireInstanceLock());
    EXPECT_TRUE(RegAcquireInstanceLock()); // this process holds it already
    // Another holder (an open file description of its own, as another process has) is refused.
    const int other = open(dir.File("a.reg.lock").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);

    // A second file held by someone else: the lock is refused.
    const int held = open(dir.File("b.reg.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    RegUseFile(dir.File("b.reg"));
    EXPECT_FALSE(RegAcquireInstanceLock());
    close(held);
    EXPECT_TRUE(RegAcquireInstanceLock()); // free again
}
