// Threads and their priority, sleep and ticks, program path, run-time modules, the help process.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <future>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/text.h"
#include "platform/system/imgdecmp.h"
#include "platform/system/system.h"
#include "support/temp_dir.h"

using namespace plat;

namespace {

struct PriorityProbe {
    std::promise<void> prioritySet;
    std::promise<int> niceSeen;
};

void ReportNice(void* p) {
    auto* probe = static_cast<PriorityProbe*>(p);
    probe->prioritySet.get_future().wait();
    errno = 0;
    probe->niceSeen.set_value(getpriority(PRIO_PROCESS, id_t(gettid())));
}

int32_t FakeStatus(void*) {
    return 0;
}

// Waits (without a time limit of its own: the test's time-out covers it) for a file to appear.
bool WaitForFile(const std::string& path) {
    for (int i = 0; i < 1000; ++i) {
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) return true;
        SleepMs(10);
    }
    return false;
}

} // namespace

TEST(Threads, RunWithTheirArgumentOneStepBelowNormal) {
    PriorityProbe probe;
    std::future<int> seen = probe.niceSeen.get_future();
    errno = 0;
    const int base = getpriority(PRIO_PROCESS, getpid());
    Thread* t = StartThread(ReportNice, &probe);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(SetThreadPriorityLevel(t, THREAD_PRIORITY_BELOW_NORMAL));
    probe.prioritySet.set_value();
    EXPECT_EQ(seen.get(), std::min(base + 1, 19));
}

void WaitForGate(void* p) {
    static_cast<std::promise<void>*>(p)->get_future().wait();
}

// A thread is seen to end only once its entry has returned; no thread is no wait.
TEST(Threads, WaitForThreadSeesTheEntryReturn) {
    std::promise<void> gate;
    Thread* t = StartThread(WaitForGate, &gate);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(WaitForThread(t, 0));
    EXPECT_FALSE(WaitForThread(t, 20));
    gate.set_value();
    EXPECT_TRUE(WaitForThread(t, 60000));
    EXPECT_TRUE(WaitForThread(t, 0)); // and stays ended
    EXPECT_TRUE(WaitForThread(nullptr, 0));
}

TEST(Threads, PriorityOutsideTheScaleIsRefused) {
    EXPECT_FALSE(SetThreadPriorityLevel(nullptr, -1));
    EXPECT_FALSE(SetThreadPriorityLevel(nullptr, 8));
    EXPECT_EQ(StartThread(nullptr, nullptr), nullptr);
}

TEST(Clock, SleepAdvancesTheTickCount) {
    const uint32_t before = TickCountMs();
    SleepMs(20);
    EXPECT_GE(uint32_t(TickCountMs() - before), 20u);
}

TEST(Paths, ProgramFileInDeviceForm) {
    const std::u16string path = ProgramFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], u'\\');
    EXPECT_EQ(path.find(u'/'), std::u16string::npos);
    EXPECT_EQ(ToPosixPath(path), std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(ToDevicePath("/usr/bin/corvale"), u"\\usr\\bin\\corvale");
    EXPECT_EQ(ToPosixPath(u"\\usr\\share\\corvale\\start.gif"), "/usr/share/corvale/start.gif");
    EXPECT_EQ(ToPosixPath(u"start.gif"), "start.gif");
    EXPECT_EQ(ToPosixPath(ToDevicePath("/tmp/caf\xC3\xA9")), "/tmp/caf\xC3\xA9");
}

TEST(Modules, TheImageDecoderIsBuiltIn) {
    for (const char16_t* name : {u"Imgdecmp.dll", u"imgdecmp.dll", u"IMGDECMP", u"\\Windows\\Imgdecmp.dll"}) {
        Module* m = LoadModule(name);
        ASSERT_NE(m, nullptr) << Utf16ToUtf8(name);
        EXPECT_EQ(GetModuleProc(m, "DecompressImageIndirect"),
                  reinterpret_cast<void*>(&DecompressImageIndirect));
        EXPECT_EQ(GetModuleProc(m, "decompressimageindirect"), nullptr); // procedure names keep case
        EXPECT_EQ(GetModuleProc(m, "Other"), nullptr);
        FreeModule(m);
    }
    EXPECT_EQ(GetModuleProc(nullptr, "DecompressImageIndirect"), nullptr);
}

TEST(Modules, CellcoreIsAbsentUnlessRegistered) {
    EXPECT_EQ(LoadModule(u"cellcore.dll"), nullptr);
    EXPECT_EQ(LoadModule(u"nosuch.dll"), nullptr);
    RegisterFakeModule(u"cellcore.dll", "ConnMgrConnectionStatus", reinterpret_cast<void*>(&FakeStatus));
    Module* m = LoadModule(u"CellCore.dll");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetModuleProc(m, "ConnMgrConnectionStatus"), reinterpret_cast<void*>(&FakeStatus));
    EXPECT_EQ(GetModuleProc(m, "ConnMgrEstablishConnectionSync"), nullptr);
    RegisterFakeModule(u"cellcore.dll", "ConnMgrConnectionStatus", nullptr);
    EXPECT_EQ(LoadModule(u"cellcore.dll"), nullptr);
}

// Each test gets a program directory of its own with its own help file, so parallel test
// processes never create or remove a file another one relies on.
struct HelpProcess : ::testing::Test {
    TempDir bin;
    TempDir program;
    std::string oldPath;
    std::string help = program.File("qarv.htm");
    void SetUp() override {
        const char* p = getenv("PATH");
        oldPath = p != nullptr ? p : "";
        // A stand-in opener that records its arguments, one per line.
        WriteTextFile(bin.File("xdg-open"), "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" +
                                                bin.File("args.tmp") + "\"\nmv \"" + bin.File("args.tmp") +
                                                "\" \"" + bin.File("args") + "\"\n");
        chmod(bin.File("xdg-open").c_str(), 0700);
        WriteTextFile(help, "<html></html>\n");
        SetProgramFilePathForTest(ToDevicePath(program.File("corvale")));
    }
    void TearDown() override {
        setenv("PATH", oldPath.c_str(), 1);
        SetProgramFilePathForTest(u"");
    }
};

TEST_F(HelpProcess, OpensTheProgramDirectorysHelpFile) {
    setenv("PATH", (bin.path + ":/usr/bin:/bin").c_str(), 1);
    ASSERT_TRUE(StartProcess(u"PegHelp.exe", u"qarv.htm"));
    ASSERT_TRUE(WaitForFile(bin.File("args")));
    EXPECT_EQ(ReadTextFile(bin.File("args")), help + "\n"); // one argument: the file, no shell
}

// The viewer blocks the signals its watcher waits for; the help viewer must not inherit that
// (it could not be stopped with SIGTERM).
TEST_F(HelpProcess, TheOpenerBlocksNoSignal) {
    // Not a shell script: the shell clears its signal mask as it starts.
    WriteTextFile(bin.File("xdg-open"),
                  "#!/usr/bin/python3\nimport os\nblocked = [l for l in open('/proc/self/status') if "
                  "l.startswith('SigBlk')]\nopen('" +
                      bin.File("args.tmp") + "', 'w').write(''.join(blocked))\nos.rename('" +
                      bin.File("args.tmp") + "', '" + bin.File("args") + "')\n");
    setenv("PATH", (bin.path + ":/usr/bin:/bin").c_str(), 1);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    const bool started = StartProcess(u"PegHelp.exe", u"qarv.htm");
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitForFile(bin.File("args")));
    EXPECT_EQ(ReadTextFile(bin.File("args")), "SigBlk:\t0000000000000000\n");
}

TEST_F(HelpProcess, OnlyTheHelpViewerWithTheHelpFileStarts) {
    setenv("PATH", (bin.path + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_FALSE(StartProcess(u"notepad.exe", u"qarv.htm"));
    EXPECT_FALSE(StartProcess(u"PegHelp.exe", u"other.htm"));
    EXPECT_FALSE(StartProcess(u"PegHelp.exe", u"qarv.htm; touch /tmp/x"));
    EXPECT_FALSE(StartProcess(u"PegHelp.exe", u"../qarv.htm"));
    EXPECT_FALSE(std::filesystem::exists(bin.File("args")));
}

TEST_F(HelpProcess, WithoutTheHelpFileNothingStarts) {
    setenv("PATH", (bin.path + ":/usr/bin:/bin").c_str(), 1);
    std::filesystem::remove(help);
    EXPECT_FALSE(StartProcess(u"PegHelp.exe", u"qarv.htm"));
    EXPECT_FALSE(std::filesystem::exists(bin.File("args")));
}

TEST_F(HelpProcess, WithoutAnOpenerNothingHappens) {
    setenv("PATH", bin.File("empty").c_str(), 1);
    EXPECT_FALSE(StartProcess(u"PegHelp.exe", u"qarv.htm"));
}
