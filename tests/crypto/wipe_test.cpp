// The cryptographic code's one wipe: exactly the bytes named become zero, nothing around them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "crypto/wipe.h"

namespace {

TEST(WipeCryptoSecret, ZeroesExactlyTheBytesNamed) {
    struct Case {
        size_t at, size;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {3, 5}, {1, 62}, {0, 64}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(64, 0xA5);
        WipeCryptoSecret(bytes.data() + c.at, c.size);
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool inside = i >= c.at && i < c.at + c.size;
            EXPECT_EQ(bytes[i], inside ? 0 : 0xA5) << "at " << c.at << " size " << c.size << " byte " << i;
        }
    }
}

} // namespace
