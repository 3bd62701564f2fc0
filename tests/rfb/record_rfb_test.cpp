// The --record file as the RFB machine feeds it: every chunk RfbReceive is given is recorded.
#include <atomic>

#include "handshake_support.h"
#include "net/record_fixture.h"
#include "rfb/handshake.h"

namespace {

using recordtest::Bytes;
using recordtest::Magic;
using recordtest::ReadFile;
using recordtest::Record;
using recordtest::RecordTest;

TEST_F(RecordTest, EveryChunkGivenToTheRfbMachineIsRecorded) {
    nettest::SendCapture capture;
    hstest::FreshHandshake();
    ASSERT_TRUE(StartRecording(path.c_str()));
    const Bytes parts[] = {{'R', 'F', 'B', ' ', '0', '0'}, {'3', '.', '0', '0', '8', '\n'}, {1, 1}};
    Bytes expected = Magic();
    for (const Bytes& p : parts) {
        std::atomic<int32_t> handoff{0};
        RfbReceive(p.data(), int32_t(p.size()), handoff);
        Bytes rec = Record(p);
        expected.insert(expected.end(), rec.begin(), rec.end());
    }
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_EQ(nettest::Sent(), Bytes({'R', 'F', 'B', ' ', '0', '0', '3', '.', '0', '0', '8', '\n', 1}));
    RfbResetSession();
}

} // namespace
