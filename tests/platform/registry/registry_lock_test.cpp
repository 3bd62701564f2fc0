// The instance lock beside the registry file: never followed through a link, refused unless a
// regular file of this user with one name, and no file it did not make cut or overwritten.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "support/temp_dir.h"

using namespace plat;

namespace {

const std::string kPrecious = "precious text that must stay as it is\n";

// Each case plants something at "<registry>.lock" before the lock is asked for.
struct PlantCase {
    const char* what;
    void (*plant)(const TempDir& dir, const std::string& lock);
    const char* refusal; // part of RegInstanceLockRefusal(), or null: the lock is taken
};

void PlantLinkToFile(const TempDir& dir, const std::string& lock) {
    WriteTextFile(dir.File("target"), kPrecious);
    ASSERT_EQ(symlink(dir.File("target").c_str(), lock.c_str()), 0);
}
void PlantDanglingLink(const TempDir& dir, const std::string& lock) {
    ASSERT_EQ(symlink(dir.File("target").c_str(), lock.c_str()), 0);
}
void PlantHardLink(const TempDir& dir, const std::string& lock) {
    WriteTextFile(dir.File("target"), kPrecious);
    ASSERT_EQ(link(dir.File("target").c_str(), lock.c_str()), 0);
}
void PlantDirectory(const TempDir&, const std::string& lock) {
    ASSERT_EQ(mkdir(lock.c_str(), 0700), 0);
}
void PlantFifo(const TempDir&, const std::string& lock) {
    ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
}
void PlantForeignFile(const TempDir&, const std::string& lock) {
    WriteTextFile(lock, kPrecious);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
    }
}
void PlantOwnTextFile(const TempDir&, const std::string& lock) {
    WriteTextFile(lock, kPrecious);
}

} // namespace

TEST(RegistryLock, PlantedFilesAreRefusedOrLeftUntouched) {
    const PlantCase cases[] = {
        {"link to a file", PlantLinkToFile, "symbolic link"},
        {"dangling link", PlantDanglingLink, "symbolic link"},
        {"hard link", PlantHardLink, "other names"},
        {"directory", PlantDirectory, ""},
        {"fifo", PlantFifo, "not a regular file"},
        {"another user's file", PlantForeignFile, geteuid() == 0 ? "another user" : nullptr},
        {"own file that is no lock", PlantOwnTextFile, nullptr},
    };
    for (const PlantCase& c : cases) {
        TempDir dir;
        RegUseFile(dir.File("r.reg"));
        const std::string lock = dir.File("r.reg.lock");
        c.plant(dir, lock);
        const bool taken = RegAcquireInstanceLock();
        EXPECT_EQ(taken, c.refusal == nullptr) << c.what;
        if (c.refusal != nullptr) {
            EXPECT_FALSE(RegInstanceLockRefusal().empty()) << c.what;
            EXPECT_NE(RegInstanceLockRefusal().find(c.refusal), std::string::npos)
                << c.what << ": " << RegInstanceLockRefusal();
        }
        // Nothing was written through the link or into a file that is not a lock.
        if (c.plant == PlantDanglingLink) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("target"))) << c.what;
        } else if (std::filesystem::exists(dir.File("target"))) {
            EXPECT_EQ(ReadTextFile(dir.File("target")), kPrecious) << c.what;
        }
        if (c.plant == PlantForeignFile || c.plant == PlantOwnTextFile) {
            EXPECT_EQ(ReadTextFile(lock), kPrecious) << c.what;
        }
    }
}

// A lock file of an earlier run (only a process id in it) is the holder's again, with this id.
TEST(RegistryLock, AnEarlierHoldersFileGetsThisProcessId) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    WriteTextFile(dir.File("r.reg.lock"), "4000000123\n");
    chmod(dir.File("r.reg.lock").c_str(), 0600);
    ASSERT_TRUE(RegAcquireInstanceLock());
    EXPECT_EQ(ReadTextFile(dir.File("r.reg.lock")), std::to_string(getpid()) + "\n");
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("r.reg.lock").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST(RegistryLock, ANewLockFileIsPrivateAndHoldsThisProcessId) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    ASSERT_TRUE(RegAcquireInstanceLock());
    EXPECT_TRUE(RegInstanceLockRefusal().empty());
    EXPECT_EQ(ReadTextFile(dir.File("r.reg.lock")), std::to_string(getpid()) + "\n");
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("r.reg.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The registry file itself planted as a link: a save replaces the link, never writes through it.
TEST(RegistryLock, ASaveDoesNotWriteThroughALinkedRegistryFile) {
    TempDir dir;
    WriteTextFile(dir.File("target"), kPrecious);
    ASSERT_EQ(symlink(dir.File("target").c_str(), dir.File("r.reg").c_str()), 0);
    RegUseFile(dir.File("r.reg"));
    HKey key = nullptr;
    ASSERT_EQ(RegCreateKey(RegRootLocalMachine(), u"Software\\BRELLIN\\QARV", &key), ERROR_SUCCESS);
    const uint8_t one[4] = {1, 0, 0, 0};
    EXPECT_EQ(RegSetValue(key, u"zoom", REG_DWORD, one, 4), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(ReadTextFile(dir.File("target")), kPrecious);
    struct stat st {};
    ASSERT_EQ(lstat(dir.File("r.reg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
