// The --record tests' stage: a directory of the test's own for the file, the command line's
// path and the session id put back afterwards, and the file's records built for comparison.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/options.h"
#include "net/record.h"
#include "net/session_state.h"

namespace recordtest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes Magic() {
    return Bytes(kRecordMagic, kRecordMagic + kRecordMagicSize);
}

// A record as it appears in the file.
inline Bytes Record(const Bytes& chunk) {
    const uint32_t n = uint32_t(chunk.size());
    Bytes b(4 + chunk.size());
    b[0] = uint8_t(n >> 24), b[1] = uint8_t(n >> 16), b[2] = uint8_t(n >> 8), b[3] = uint8_t(n);
    std::copy(chunk.begin(), chunk.end(), b.begin() + 4);
    return b;
}

class RecordTest : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/corvale-record.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/session.rec";
        savedSession = SessionState.SessionId.load();
    }
    void TearDown() override {
        StopRecording();
        Options.recordPath.clear();
        SessionState.SessionId.store(savedSession);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string dir, path;
    int32_t savedSession = 0;
};

} // namespace recordtest
