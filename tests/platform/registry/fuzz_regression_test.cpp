// Inputs the fuzz targets found, kept as unit tests of the platform's parsers: the registry
// text must read back unchanged once the program has written it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "support/temp_dir.h"

namespace {

// Parse, format, parse, format: the two texts are equal.
void ExpectStableRoundTrip(const std::string& text, const std::string& what) {
    plat::RegParseText(text);
    const std::string first = plat::RegFormatText();
    plat::RegParseText(first);
    EXPECT_EQ(plat::RegFormatText(), first) << what;
}

TEST(FuzzRegression, KeyPathStartingWithADashIsSkipped) {
    TempDir dir;
    plat::RegUseFile(dir.File("registry.reg"));
    // "[\-]" normalises to "-", which would be written back as a deleting key line.
    plat::RegParseText("[\\-]\n\"a\"=dword:00000001\n[\\-x\\y]\n\"b\"=\"c\"\n");
    EXPECT_EQ(plat::RegFormatText(), "");
    ExpectStableRoundTrip("[\\-]", "[\\-]");
    // The settings key beside such a key keeps its values.
    plat::RegParseText("[\\-x]\n\"a\"=dword:00000001\n[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"
                       "\"zoom\"=dword:00000002\n");
    EXPECT_EQ(plat::RegFormatText(),
              "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n\"zoom\"=dword:00000002\n");
}

// Every registry input the fuzzer kept (seeds and regression cases) round-trips.
TEST(FuzzRegression, RegistryCorpusRoundTrips) {
    TempDir dir;
    plat::RegUseFile(dir.File("registry.reg"));
    const std::filesystem::path corpus = std::filesystem::path(CORVALE_SOURCE_DIR) / "fuzz/corpus/registry";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        ExpectStableRoundTrip(ReadTextFile(entry.path()), entry.path().filename());
        ++files;
    }
    EXPECT_GT(files, 0);
}

} // namespace
