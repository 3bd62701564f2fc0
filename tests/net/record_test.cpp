// The --record file: magic line, then a big-endian length and the bytes of each chunk, a zero
// length at each later session; opened lazily from the command line's path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/options.h"
#include "net/net_test_support.h"
#include "net/record.h"
#include "net/record_fixture.h"
#include "net/session_state.h"

namespace {

using recordtest::Bytes;
using recordtest::Magic;
using recordtest::ReadFile;
using recordtest::Record;
using recordtest::RecordTest;

// One chunk fed while the given session id is current.
struct Fed {
    int32_t session;
    Bytes chunk;
};
struct RecordCase {
    const char* name;
    std::vector<Fed> fed;
    std::vector<Bytes> records; // after the magic line; an empty entry is a session mark
};

const Bytes kBig(70000, 0xA5); // a length that needs three bytes

const RecordCase kRecordCases[] = {
    {"nothing", {}, {}},
    {"one chunk", {{27, {1, 2, 3}}}, {{1, 2, 3}}},
    {"boundaries kept",
     {{27, {'R', 'F', 'B'}}, {27, {' ', '0'}}, {27, {'0'}}},
     {{'R', 'F', 'B'}, {' ', '0'}, {'0'}}},
    {"empty chunk skipped", {{27, {9}}, {27, {}}, {27, {8}}}, {{9}, {8}}},
    {"large chunk", {{27, kBig}}, {kBig}},
    {"later session marked", {{27, {1}}, {27, {2}}, {28, {3}}, {29, {4}}}, {{1}, {2}, {}, {3}, {}, {4}}},
    {"first chunk of any session unmarked", {{200, {7}}}, {{7}}},
};

TEST_F(RecordTest, FileHoldsMagicThenEveryChunkWithItsLength) {
    for (const RecordCase& c : kRecordCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(StartRecording(path.c_str()));
        for (const Fed& f : c.fed) {
            SessionState.SessionId.store(f.session);
            RecordChunk(f.chunk.data(), int32_t(f.chunk.size()));
        }
        // Each record is on disk before RecordChunk returns: no close needed to read it.
        Bytes expected = Magic();
        for (const Bytes& r : c.records) {
            Bytes rec = Record(r);
            expected.insert(expected.end(), rec.begin(), rec.end());
        }
        EXPECT_EQ(ReadFile(path), expected);
        StopRecording();
    }
}

TEST_F(RecordTest, NewFileIsPrivateAndAnOldOneIsReplaced) {
    {
        std::ofstream old(path, std::ios::binary);
        old << "an older, longer recording";
    }
    chmod(path.c_str(), 0600);
    ASSERT_TRUE(StartRecording(path.c_str()));
    EXPECT_EQ(ReadFile(path), Magic());
    StopRecording();

    const std::string fresh = dir + "/fresh.rec";
    ASSERT_TRUE(StartRecording(fresh.c_str()));
    struct stat st {};
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RecordTest, OpenedFromTheCommandLinePathOnFirstChunk) {
    Options.recordPath = path;
    const Bytes chunk = {0x52, 0x46, 0x42};
    RecordChunk(chunk.data(), int32_t(chunk.size()));
    Bytes expected = Magic();
    Bytes rec = Record(chunk);
    expected.insert(expected.end(), rec.begin(), rec.end());
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(RecordTest, UnwritablePathIsReportedOnceAndTheSessionGoesOn) {
    EXPECT_FALSE(StartRecording((dir + "/no/such/dir.rec").c_str()));
    Options.recordPath = dir + "/missing/dir.rec";
    testing::internal::CaptureStderr();
    const Bytes chunk = {1, 2};
    RecordChunk(chunk.data(), 2);
    RecordChunk(chunk.data(), 2);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(nettest::Lines(err).size(), 1u) << err;
    EXPECT_NE(err.find("recording stopped"), std::string::npos) << err;
}

// --record naming a symbolic link (planted, or dangling) or something that is no regular file:
// refused with a clear line, and nothing written through the link or into the thing named.
TEST_F(RecordTest, ALinkOrAFileThatIsNotRegularIsRefused) {
    const std::string target = dir + "/target", precious = "precious, must stay";
    struct Case {
        const char* what;
        std::string path;
        const char* says;
    };
    { std::ofstream(target, std::ios::binary) << precious; }
    ASSERT_EQ(symlink(target.c_str(), (dir + "/link.rec").c_str()), 0);
    ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (dir + "/dangling.rec").c_str()), 0);
    ASSERT_EQ(mkfifo((dir + "/fifo.rec").c_str(), 0600), 0); // would block an open for writing
    const Case cases[] = {
        {"link to a file", dir + "/link.rec", "symbolic link"},
        {"dangling link", dir + "/dangling.rec", "symbolic link"},
        {"fifo", dir + "/fifo.rec", "not a regular file"},
        {"directory", dir, "directory"},
    };
    for (const Case& c : cases) {
        Options.recordPath = c.path;
        testing::internal::CaptureStderr();
        const Bytes chunk = {1, 2};
        RecordChunk(chunk.data(), 2);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("recording stopped: " + c.path + ": "), std::string::npos)
            << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        Options.recordPath.clear();
        EXPECT_FALSE(StartRecording(c.path.c_str())) << c.what;
    }
    EXPECT_EQ(ReadFile(target), Bytes(precious.begin(), precious.end()));
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere"));
}

} // namespace
