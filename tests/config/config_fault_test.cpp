// Faults around the configuration file: the program killed while it saves, damaged and
// truncated files, and sealed passwords that cannot be opened here.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "platform/base/text.h"
#include "platform/registry/protect.h"
#include "platform/registry/registry.h"
#include "support/temp_dir.h"

namespace {

// Two complete sets of settings that differ in every value.
struct State {
    int32_t dword;       // every DWORD setting is this plus its row index
    std::u16string text; // every plain text setting is this plus its row index
    std::u16string password;
};
const State kStateA = {1000, u"alpha", u"pass-a"};
const State kStateB = {2000, u"bravo", u"pass-b"};

void SetField(char16_t* field, size_t capacity, const std::u16string& text) {
    plat::CopyToField(field, capacity, text);
}

std::u16string Field(const char16_t* field, size_t capacity) {
    return plat::FieldText(field, capacity);
}

// A password as its user gets it (opened from its sealed form).
std::u16string Opened(const char16_t* name) {
    char16_t clear[kPasswordCapacity];
    OpenPassword(name, clear);
    std::u16string text = plat::FieldText(clear, kPasswordCapacity);
    WipePassword(clear);
    return text;
}

std::u16string Numbered(const std::u16string& text, int row) {
    return text + plat::Utf8ToUtf16(std::to_string(row));
}

void Apply(const State& s) {
    int row = 0;
    for (const DwordSetting* d = DwordSettingTable; d->name; ++d, ++row) *d->field = s.dword + row;
    row = 0;
    for (const TextSetting* t = TextSettingTable; t->name; ++t, ++row)
        SetField(t->field, t->capacity, t->sealed ? s.password : Numbered(s.text, row));
}

// Every setting of Config as text, in table order (numbers in decimal).
std::vector<std::u16string> Values() {
    std::vector<std::u16string> out;
    for (const DwordSetting* d = DwordSettingTable; d->name; ++d)
        out.push_back(plat::Utf8ToUtf16(std::to_string(*d->field)));
    for (const TextSetting* t = TextSettingTable; t->name; ++t)
        out.push_back(t->sealed ? Opened(t->name) : Field(t->field, t->capacity));
    return out;
}

std::vector<std::u16string> ValuesOf(const State& s) {
    ConfigRecord kept = Config;
    Apply(s);
    std::vector<std::u16string> out = Values();
    Config = kept;
    return out;
}

std::vector<std::u16string> DefaultValues() {
    ConfigRecord kept = Config;
    ApplyConfigDefaults();
    std::vector<std::u16string> out = Values();
    Config = kept;
    return out;
}

// Which of the two states each setting of Config holds: 'A', 'B', or '?' for neither.
std::string Holds() {
    const std::vector<std::u16string> now = Values(), a = ValuesOf(kStateA), b = ValuesOf(kStateB);
    std::string out;
    for (size_t i = 0; i < now.size(); ++i) out += now[i] == a[i] ? 'A' : now[i] == b[i] ? 'B' : '?';
    return out;
}

// Value names in table order.
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const DwordSetting* d = DwordSettingTable; d->name; ++d) out.push_back(plat::Utf16ToUtf8(d->name));
    for (const TextSetting* t = TextSettingTable; t->name; ++t) out.push_back(plat::Utf16ToUtf8(t->name));
    return out;
}

struct ConfigFault : ::testing::Test {
    TempDir dir;
    std::string file = dir.File("registry.reg");
    void SetUp() override {
        plat::ProtectUseMachineId("00112233445566778899aabbccddeeff");
        plat::RegUseFile(file);
        ApplyConfigDefaults();
    }
    void TearDown() override {
        plat::ProtectUseMachineId("");
        ApplyConfigDefaults();
    }
    // The file as it is on disk now, loaded into Config from nothing.
    void LoadFromDisk() {
        ApplyConfigDefaults();
        plat::RegUseFile(file);
        LoadConfig();
    }
    std::vector<std::string> StrayFiles() {
        std::vector<std::string> out;
        for (const std::string& name : dir.Names())
            if (name != "registry.reg" && name.rfind(".registry.reg.", 0) == 0) out.push_back(name);
        return out;
    }
};

} // namespace

// A child saves state A and state B in turn, for ever; it is killed at random moments. Each time
// the file on disk must be whole (it reads back exactly as written) and hold one of the two
// states completely, never some settings of one and some of the other.
TEST_F(ConfigFault, KilledWhileSavingLeavesTheOldOrTheNewState) {
    Apply(kStateA);
    SaveConfig(); // the file exists before the first kill
    std::mt19937 random(12345);
    int mixed = 0, kills = 0;
    std::string firstMixed;
    for (int round = 0; round < 40; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            plat::RegUseFile(file);
            for (int i = 0;; ++i) {
                Apply(i % 2 ? kStateA : kStateB);
                SaveConfig();
            }
        }
        usleep(useconds_t(2000 + random() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        const std::string text = ReadTextFile(file);
        plat::RegParseText(text);
        ASSERT_EQ(plat::RegFormatText(), text) << "a torn or damaged file after kill " << kills;
        LoadFromDisk();
        const std::string holds = Holds();
        ASSERT_EQ(holds.find('?'), std::string::npos) << "a setting in neither state: " << holds;
        if (holds.find('A') != std::string::npos && holds.find('B') != std::string::npos) {
            if (firstMixed.empty()) firstMixed = holds;
            ++mixed;
        }
    }
    EXPECT_EQ(mixed, 0) << mixed << " of " << kills << " kills left settings of both states, e.g. "
                        << firstMixed << " (one letter per setting, table order)";
    // A kill between creating the temporary file and renaming it leaves that file behind: not
    // part of the settings, noted for the record.
    RecordProperty("stray_temporary_files", int(StrayFiles().size()));
    std::printf("%d kills, %d left both states, %zu temporary files left\n", kills, mixed,
                StrayFiles().size());
}

// The saved file cut at every length: every setting is its saved value or its default, and a
// setting whose line is complete within the cut is its saved value.
TEST_F(ConfigFault, TruncatedFileKeepsCompleteLinesAndDefaultsTheRest) {
    Apply(kStateB);
    SaveConfig();
    const std::string whole = ReadTextFile(file);
    const std::vector<std::u16string> saved = ValuesOf(kStateB), defaults = DefaultValues();
    const std::vector<std::string> names = Names();
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        const std::string prefix = whole.substr(0, cut);
        WriteTextFile(file, prefix);
        LoadFromDisk();
        const std::vector<std::u16string> now = Values();
        for (size_t i = 0; i < names.size(); ++i) {
            const size_t at = prefix.find("\n\"" + names[i] + "\"=");
            const bool complete = at != std::string::npos && prefix.find('\n', at + 1) != std::string::npos;
            if (complete)
                ASSERT_EQ(now[i], saved[i]) << names[i] << ", file cut at " << cut;
            else
                ASSERT_TRUE(now[i] == saved[i] || now[i] == defaults[i])
                    << names[i] << ", file cut at " << cut;
        }
    }
}

// One line of the file damaged at a time, in several ways: that setting starts on its default,
// every other keeps its saved value.
TEST_F(ConfigFault, DamagedLineStartsThatSettingOnItsDefault) {
    Apply(kStateB);
    SaveConfig();
    const std::string whole = ReadTextFile(file);
    std::vector<std::string> lines;
    for (size_t at = 0; at < whole.size();) {
        size_t end = whole.find('\n', at);
        lines.push_back(whole.substr(at, end - at));
        at = end + 1;
    }
    using Damage = std::string (*)(std::string);
    const Damage damages[] = {
        [](std::string l) { return l.substr(0, l.size() / 2); },          // cut short
        [](std::string l) { return l + "x"; },                            // trailing junk
        [](std::string l) { return l.replace(l.find('='), 1, ":"); },     // no '='
        [](std::string l) { return std::string("\xff\xfe") + l; },        // not UTF-8 text
        [](std::string l) { return l.replace(l.find('=') + 1, 1, "?"); }, // unknown type
    };
    ApplyConfigDefaults();
    const std::string defaultsHold = Holds();
    for (size_t i = 1; i < lines.size(); ++i) { // line 0 is the key
        for (const auto& damage : damages) {
            std::string text;
            for (size_t j = 0; j < lines.size(); ++j) text += (j == i ? damage(lines[j]) : lines[j]) + "\n";
            WriteTextFile(file, text);
            LoadFromDisk();
            std::string holds = Holds();
            int damaged = 0;
            for (char c : holds) damaged += c != 'B';
            ASSERT_EQ(damaged, 1) << "line " << i << " damaged as " << damage(lines[i]) << ": " << holds;
        }
    }
    // The key line damaged: nothing of the file can be read, every setting is its default.
    WriteTextFile(file,
                  "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV\n" + whole.substr(whole.find('\n') + 1));
    LoadFromDisk();
    EXPECT_EQ(Holds(), defaultsHold);
}

// Sealed passwords that cannot be opened here load as empty: sealed on another machine, sealed
// for another user (another secret file), altered, cut short.
TEST_F(ConfigFault, SealedPasswordsFromElsewhereLoadEmpty) {
    Apply(kStateA);
    SaveConfig();
    const std::string saved = ReadTextFile(file);
    auto expectEmptyPasswords = [&](const char* what) {
        LoadFromDisk();
        EXPECT_EQ(Opened(kVncPasswordName), u"") << what;
        EXPECT_EQ(Opened(kSsh2PasswordName), u"") << what;
        EXPECT_EQ(Field(Config.Host, kHostCapacity), Numbered(kStateA.text, 1)) << what;
    };
    plat::ProtectUseMachineId("ffeeddccbbaa99887766554433221100");
    expectEmptyPasswords("another machine");
    plat::ProtectUseMachineId("00112233445566778899aabbccddeeff");

    TempDir other; // another user: the file copied without its secret file
    file = other.File("registry.reg");
    WriteTextFile(file, saved);
    expectEmptyPasswords("another user");
    file = dir.File("registry.reg");

    std::string altered = saved;
    const size_t hex = altered.find("\"vncpass\"=hex:") + 14 + 3 * 5; // first digit of the sixth byte
    altered[hex] = altered[hex] == '0' ? '1' : '0';
    size_t sshHex = altered.find("\"ssh2password\"=hex:");
    altered = altered.substr(0, sshHex) + "\"ssh2password\"=hex:01,02,03\n" +
              altered.substr(altered.find('\n', sshHex) + 1);
    WriteTextFile(file, altered);
    expectEmptyPasswords("altered and cut short");
}

// A save whose file replacement fails changes nothing: neither the file nor the registry in
// memory holds any setting of it (the next start finds the older values).
TEST_F(ConfigFault, FailedSaveLeavesTheOldFileAndTreeWhole) {
    Apply(kStateA);
    SaveConfig();
    const std::string before = ReadTextFile(file);
    plat::RegFailWritesForTest(true);
    Apply(kStateB);
    SaveConfig();
    plat::RegFailWritesForTest(false);
    EXPECT_EQ(ReadTextFile(file), before);
    EXPECT_EQ(plat::RegFormatText(), before);
    LoadFromDisk();
    EXPECT_EQ(Holds(), std::string(Values().size(), 'A'));
}
