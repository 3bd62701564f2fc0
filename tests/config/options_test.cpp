// Command-line parsing: accepted forms and the errors that end the program with code 2.
#include <gtest/gtest.h>

#include <vector>

#include "config/options.h"

namespace {

struct Parsed {
    bool ok;
    bool help;
    ProgramOptions options;
};

Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "corvale");
    Parsed p{};
    std::string error;
    p.ok = ParseOptions(int(args.size()), args.data(), p.options, p.help, error);
    return p;
}

TEST(Options, AcceptsEveryOption) {
    Parsed p = Parse({"--headless", "--screen", "240x320", "--scale", "2", "--config", "c.reg", "--script",
                      "s", "--status-to-stderr", "--encodings", "5,0", "--record", "r.bin", "10.0.0.1:5902"});
    ASSERT_TRUE(p.ok);
    EXPECT_TRUE(p.options.headless);
    EXPECT_EQ(p.options.screenWidth, 240);
    EXPECT_EQ(p.options.screenHeight, 320);
    EXPECT_EQ(p.options.scale, 2);
    EXPECT_EQ(p.options.configPath, "c.reg");
    EXPECT_EQ(p.options.scriptPath, "s");
    EXPECT_TRUE(p.options.statusToStderr);
    EXPECT_EQ(p.options.encodings, (std::vector<int32_t>{5, 0}));
    EXPECT_EQ(p.options.recordPath, "r.bin");
    EXPECT_EQ(p.options.address, "10.0.0.1:5902");
}

TEST(Options, RejectsBadInput) {
    const std::vector<std::vector<const char*>> cases = {
        {"--no-such-option"},    {"--screen"},
        {"--screen", "480"},     {"--screen", "ax640"},
        {"--scale", "0"},        {"--scale", "x"},
        {"--encodings", "8"},    {"--encodings", "5,,0"},
        {"--encodings", ""},     {"--encodings", "-1"},
        {"a:1", "b:2"},          {"--config"},
        {"--colours"},           {"--colours", "24"},
        {"--colours", "16m"},    {"--colours", "Full"},
        {"--quality", "10"},     {"--quality", "-1"},
        {"--quality", "Auto"},   {"--encodings", "-22"},
        {"--encodings", "-33"},  {"--encodings", "-246"},
        {"--encodings", "-257"}, {"--encodings", "--5"},
        {"--updates"},           {"--updates", "fast"},
    };
    for (const auto& c : cases) EXPECT_FALSE(Parse(c).ok) << c[0];
}

TEST(Options, ColoursAsTheSettingsValue) {
    const std::pair<const char*, int32_t> cases[] = {{"256", 8}, {"65536", 16}, {"full", 24}};
    for (const auto& [text, value] : cases) {
        Parsed p = Parse({"--colours", text});
        ASSERT_TRUE(p.ok) << text;
        EXPECT_EQ(p.options.colours, value) << text;
    }
    EXPECT_EQ(Parse({}).options.colours, 0); // not given: the stored setting stands
}

TEST(Options, TightAndItsPseudoEncodings) {
    Parsed p = Parse({"--encodings", "7,16,-32,-23,-256,-247", "--quality", "0"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.encodings, (std::vector<int32_t>{7, 16, -32, -23, -256, -247}));
    EXPECT_EQ(p.options.quality, 0);
    EXPECT_EQ(Parse({"--quality", "auto"}).options.quality, -1);
    EXPECT_EQ(Parse({"--quality", "9"}).options.quality, 9);
    EXPECT_EQ(Parse({}).options.quality, -2); // not given: the stored setting stands
}

TEST(Options, UpdatesSmoothAndCursorModes) {
    EXPECT_EQ(Parse({"--updates", "prompt"}).options.updates, 1);
    EXPECT_EQ(Parse({"--updates", "paced"}).options.updates, 0);
    EXPECT_EQ(Parse({"--smooth", "on"}).options.smooth, 1);
    EXPECT_EQ(Parse({"--smooth", "off"}).options.smooth, 0);
    EXPECT_EQ(Parse({"--cursor", "local"}).options.cursor, 1);
    EXPECT_EQ(Parse({"--cursor", "server"}).options.cursor, 0);
    // Not given: the stored settings stand.
    Parsed none = Parse({});
    EXPECT_EQ(none.options.updates, -1);
    EXPECT_EQ(none.options.smooth, -1);
    EXPECT_EQ(none.options.cursor, -1);
    for (const char* bad : {"--smooth", "--cursor"}) {
        EXPECT_FALSE(Parse({bad, "yes"}).ok) << bad;
        EXPECT_FALSE(Parse({bad}).ok) << bad;
    }
}

TEST(Options, CursorFenceAndContinuousUpdatesPseudoEncodings) {
    Parsed p = Parse({"--encodings", "7,0,-239,-240,-312,-313"});
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.options.encodings, (std::vector<int32_t>{7, 0, -239, -240, -312, -313}));
    for (const char* bad : {"-238", "-241", "-311", "-314", "313", "-400"})
        EXPECT_FALSE(Parse({"--encodings", bad}).ok) << bad;
}

TEST(Options, HelpIsNotAnError) {
    Parsed p = Parse({"--help"});
    EXPECT_TRUE(p.ok);
    EXPECT_TRUE(p.help);
}

} // namespace
