// Splitting "host" and "host:port" addresses.
#include <gtest/gtest.h>

#include <string>

#include "net/address.h"

namespace {

struct SplitCase {
    const char* address;
    const char* host;
    int32_t port;
};

const SplitCase kSplitCases[] = {
    {"myhost:5901", "myhost", 5901},
    {"myhost", "myhost", 5900},
    {"myhost:", "myhost", 5900},
    {"myhost:0", "myhost", 5900},
    {"myhost:-3", "myhost", 5900},
    {"myhost:abc", "myhost", 5900},
    {"myhost:5901x", "myhost", 5901},
    {"a:b:5900", "a", 5900},
    {"10.0.0.7:22", "10.0.0.7", 22},
    {":5905", "", 5905},
    {"", "", 5900},
    {"host:65536", "host", 65536},
    {"host:99999999999", "host", 0x7FFFFFFF},
    // IPv6 literals in brackets.
    {"[::1]:5901", "::1", 5901},
    {"[::1]", "::1", 5900},
    {"[fe80::1%eth0]", "fe80::1%eth0", 5900},
    {"[fe80::1%eth0]:22", "fe80::1%eth0", 22},
    {"[::1]x", "::1", 5900},
    {"[::1", "[", 5900}, // no closing bracket: the first colon splits, as for any text
};

TEST(AddressSplit, Table) {
    for (const SplitCase& c : kSplitCases) {
        char host[256];
        int32_t port = SplitAddress(c.address, host, sizeof host);
        EXPECT_EQ(std::string(host), c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

TEST(AddressSplit, HostCutToCapacity) {
    char host[5];
    EXPECT_EQ(SplitAddress("abcdefgh:7", host, sizeof host), 7);
    EXPECT_EQ(std::string(host), "abcd");
}

} // namespace
