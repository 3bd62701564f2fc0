// The configuration store: tables, defaults, round trips through the registry file, sealed
// passwords and their clear form of earlier builds, reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "config/config.h"
#include "platform/base/text.h"
#include "platform/registry/protect.h"
#include "platform/registry/registry.h"
#include "support/temp_dir.h"

namespace {

const std::string kKeyLine = "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n";

struct ConfigStore : ::testing::Test {
    TempDir dir;
    std::string file = dir.File("registry.reg");
    void SetUp() override {
        plat::ProtectUseMachineId("0123456789abcdef0123456789abcdef");
        plat::RegUseFile(file);
        ApplyConfigDefaults();
    }
    void TearDown() override {
        plat::ProtectUseMachineId("");
        ApplyConfigDefaults();
    }
    void Seed(const std::string& values) {
        WriteTextFile(file, kKeyLine + values);
        plat::RegUseFile(file);
    }
    // Saved, then everything forgotten and loaded again from the file.
    void SaveAndReload() {
        SaveConfig();
        ApplyConfigDefaults();
        plat::RegUseFile(file);
        LoadConfig();
    }
    uint32_t TypeOf(const char16_t* name) {
        plat::HKey key = nullptr;
        if (plat::RegOpenKey(plat::RegRootLocalMachine(), kConfigKeyName, &key) != plat::ERROR_SUCCESS)
            return 0;
        uint32_t type = plat::REG_NONE, size = 0;
        const bool found = plat::RegQueryValue(key, name, &type, nullptr, &size) == plat::ERROR_SUCCESS;
        plat::RegCloseKey(key);
        return found ? type : plat::REG_NONE;
    }
};

std::u16string Text(const char16_t* field, size_t capacity) {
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

// Loaded passwords are kept sealed: nothing of them is left in the clear fields.
void ExpectNoClearPasswords() {
    for (const char16_t* field : {Config.VncPassword, Config.Ssh2Password})
        EXPECT_EQ(std::u16string(field, kPasswordCapacity), std::u16string(kPasswordCapacity, u'\0'));
}

} // namespace

TEST_F(ConfigStore, TablesNameEverySettingInOrder) {
    const std::vector<std::u16string> dwords = {
        u"zoom",    u"mousemove", u"autorecon",  u"azoom",    u"auto",      u"showwait",     u"scroll_step",
        u"ssh2",    u"ssh2_port", u"shareddesk", u"viewonly", u"clipboard", u"resizeremote", u"fitshape",
        u"colours", u"quality",   u"updates",    u"smooth",   u"cursor"};
    const std::vector<int32_t> dwordDefaults = {3, 1, 0, 20, 0, 1, 80, 0, 22, 1, 0, 1, 0, 0, 8, 6, 0, 0, 0};
    std::vector<std::u16string> texts = {u"startimage", u"host", u"vncpass"};
    for (int i = 0; i < 15; ++i) texts.push_back(u"hist" + plat::Utf8ToUtf16(std::to_string(i)) + u"a");
    for (const char16_t* n : {u"ssh2host", u"ssh2user", u"ssh2password", u"ssh2keyfile"}) texts.push_back(n);
    std::vector<size_t> capacities = {256, 120, 40};
    capacities.insert(capacities.end(), 15, 60);
    capacities.insert(capacities.end(), {40, 40, 40, 256});

    size_t i = 0;
    for (const DwordSetting* row = DwordSettingTable; row->name != nullptr; ++row, ++i) {
        ASSERT_LT(i, dwords.size());
        EXPECT_EQ(row->name, dwords[i]);
        EXPECT_EQ(row->defaultValue, dwordDefaults[i]);
    }
    EXPECT_EQ(i, dwords.size());
    i = 0;
    for (const TextSetting* row = TextSettingTable; row->name != nullptr; ++row, ++i) {
        ASSERT_LT(i, texts.size());
        EXPECT_EQ(row->name, texts[i]);
        EXPECT_EQ(row->capacity, capacities[i]) << plat::Utf16ToUtf8(texts[i]);
        EXPECT_EQ(row->sealed != nullptr, texts[i] == u"vncpass" || texts[i] == u"ssh2password");
    }
    EXPECT_EQ(i, texts.size());
    EXPECT_EQ(TextSettingTable[3].field, ServerHistory[0]);
    EXPECT_EQ(TextSettingTable[17].field, ServerHistory[14]);
}

TEST_F(ConfigStore, FirstStartUsesTheDefaults) {
    Config.Zoom = 1, Config.AutoZoom = 30, Config.Host[0] = u'x';
    LoadConfig(); // no file at all
    EXPECT_EQ(Config.Zoom, 3);
    EXPECT_EQ(Config.AutoZoom, 20);
    EXPECT_EQ(Config.ShowWait, 1);
    EXPECT_EQ(Config.MouseMove, 1);
    EXPECT_EQ(Config.SharedDesk, 1);
    EXPECT_EQ(Config.Ssh2Port, 22);
    EXPECT_EQ(Config.ScrollStep, 80);
    EXPECT_EQ(Config.AutoReconnect, 0);
    EXPECT_EQ(Config.AutoConnect, 0);
    EXPECT_EQ(Config.Ssh2, 0);
    EXPECT_EQ(Text(Config.StartImage, kStartImageCapacity), u"start.gif");
    EXPECT_EQ(Text(Config.Host, kHostCapacity), u"");
    EXPECT_EQ(Opened(kVncPasswordName), u"");
    for (auto& entry : ServerHistory) EXPECT_EQ(entry[0], 0);
    EXPECT_EQ(ReadDwordSetting(u"zoom", 7), 7);
    EXPECT_EQ(ReadTextSetting(u"host", u"dflt", 120), u"dflt");
}

TEST_F(ConfigStore, EverySettingRoundTripsThroughTheFile) {
    Config.Zoom = 2, Config.MouseMove = 0, Config.AutoReconnect = 1, Config.AutoZoom = 25;
    Config.AutoConnect = 1, Config.ShowWait = 0, Config.ScrollStep = -5, Config.Ssh2 = 1;
    Config.Ssh2Port = 2222, Config.SharedDesk = 0;
    const std::u16string host100(100, u'h');
    plat::CopyToField(Config.StartImage, kStartImageCapacity, u"\\pics\\caf\u00e9.gif");
    plat::CopyToField(Config.Host, kHostCapacity, host100);
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, u"vnc \"secret\" \u20ac");
    plat::CopyToField(Config.Ssh2Host, kSsh2HostCapacity, u"gate.example");
    plat::CopyToField(Config.Ssh2User, kSsh2UserCapacity, u"me");
    plat::CopyToField(Config.Ssh2Password, kPasswordCapacity, u"ssh-pass-word");
    ServerHistoryAdd(u"a:1");
    ServerHistoryAdd(u"b:2");
    SaveAndReload();
    EXPECT_EQ(Config.Zoom, 2);
    EXPECT_EQ(Config.MouseMove, 0);
    EXPECT_EQ(Config.AutoReconnect, 1);
    EXPECT_EQ(Config.AutoZoom, 25);
    EXPECT_EQ(Config.AutoConnect, 1);
    EXPECT_EQ(Config.ShowWait, 0);
    EXPECT_EQ(Config.ScrollStep, -5);
    EXPECT_EQ(Config.Ssh2, 1);
    EXPECT_EQ(Config.Ssh2Port, 2222);
    EXPECT_EQ(Config.SharedDesk, 0);
    EXPECT_EQ(Text(Config.StartImage, kStartImageCapacity), u"\\pics\\caf\u00e9.gif");
    EXPECT_EQ(Text(Config.Host, kHostCapacity), host100);
    EXPECT_EQ(Opened(kVncPasswordName), u"vnc \"secret\" \u20ac");
    EXPECT_EQ(Text(Config.Ssh2Host, kSsh2HostCapacity), u"gate.example");
    EXPECT_EQ(Text(Config.Ssh2User, kSsh2UserCapacity), u"me");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"ssh-pass-word");
    ExpectNoClearPasswords();
    EXPECT_EQ(Text(ServerHistory[0], kServerHistoryCapacity), u"b:2");
    EXPECT_EQ(Text(ServerHistory[1], kServerHistoryCapacity), u"a:1");

    const std::string saved = ReadTextFile(file);
    EXPECT_EQ(saved.find("secret"), std::string::npos) << "a password in clear";
    EXPECT_EQ(saved.find("ssh-pass-word"), std::string::npos) << "a password in clear";
    EXPECT_NE(saved.find("\n\"vncpass\"=hex:02,"), std::string::npos);
    EXPECT_NE(saved.find("\n\"ssh2password\"=hex:02,"), std::string::npos);
    EXPECT_NE(saved.find("\n\"hist14a\"=\"\"\n"), std::string::npos) << "empty texts are written too";
    EXPECT_NE(saved.find("\n\"scroll_step\"=dword:fffffffb\n"), std::string::npos);
}

TEST_F(ConfigStore, SeededValuesLoadAndSurviveASave) {
    Seed("\"azoom\"=dword:00000019\n\"scroll_step\"=dword:000004d2\n\"host\"=\"127.0.0.1:5901\"\n"
         "\"hostkey-gate.example\"=hex:00,01\n");
    LoadConfig();
    EXPECT_EQ(Config.AutoZoom, 25);
    EXPECT_EQ(Config.ScrollStep, 1234);
    EXPECT_EQ(Text(Config.Host, kHostCapacity), u"127.0.0.1:5901");
    SaveConfig();
    const std::string saved = ReadTextFile(file);
    EXPECT_NE(saved.find("\"azoom\"=dword:00000019\n"), std::string::npos);
    EXPECT_NE(saved.find("\"hostkey-gate.example\"=hex:00,01\n"), std::string::npos);
}

TEST_F(ConfigStore, ClearPasswordsOfEarlierBuildsLoadAndAreSealedAtTheNextSave) {
    Seed("\"vncpass\"=\"clearvnc\"\n\"ssh2password\"=\"clearssh\"\n");
    LoadConfig();
    EXPECT_EQ(Opened(kVncPasswordName), u"clearvnc");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"clearssh");
    ExpectNoClearPasswords();
    SaveAndReload();
    EXPECT_EQ(TypeOf(u"vncpass"), plat::REG_BINARY);
    EXPECT_EQ(TypeOf(u"ssh2password"), plat::REG_BINARY);
    const std::string saved = ReadTextFile(file);
    EXPECT_EQ(saved.find("clearvnc"), std::string::npos);
    EXPECT_EQ(saved.find("clearssh"), std::string::npos);
    EXPECT_EQ(Opened(kVncPasswordName), u"clearvnc");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"clearssh");
}

TEST_F(ConfigStore, PasswordsThatCannotBeUnsealedLoadEmpty) {
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, u"mine");
    SaveConfig();
    const std::string saved = ReadTextFile(file);
    ApplyConfigDefaults();
    plat::ProtectUseMachineId("ffffffffffffffffffffffffffffffff"); // the file copied to another machine
    LoadConfig();
    EXPECT_EQ(Opened(kVncPasswordName), u"");

    Seed("\"vncpass\"=hex:01,02,03\n\"ssh2password\"=dword:00000001\n");
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, u"old");
    plat::CopyToField(Config.Ssh2Password, kPasswordCapacity, u"old");
    LoadConfig();
    EXPECT_EQ(Opened(kVncPasswordName), u"");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"");
}

// Someone who can edit the file swaps the two sealed passwords: neither opens under the other's
// name, so each is as if none were stored (the user is asked), never sent as the other.
TEST_F(ConfigStore, SwappedSealedPasswordsDoNotOpen) {
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, u"the-vnc-one");
    plat::CopyToField(Config.Ssh2Password, kPasswordCapacity, u"the-ssh-one");
    SaveConfig();
    std::string text = ReadTextFile(file);
    auto line = [&](const std::string& name) {
        const size_t at = text.find("\n\"" + name + "\"=hex:");
        EXPECT_NE(at, std::string::npos) << name;
        const size_t start = at + 1, end = text.find('\n', start);
        return std::pair<size_t, std::string>(start, text.substr(start, end - start));
    };
    const auto [vncAt, vnc] = line("vncpass");
    const auto [sshAt, ssh] = line("ssh2password");
    const std::string vncValue = vnc.substr(vnc.find('=')), sshValue = ssh.substr(ssh.find('='));
    ASSERT_LT(vncAt, sshAt);
    text.replace(sshAt, ssh.size(), "\"ssh2password\"" + vncValue);
    text.replace(vncAt, vnc.size(), "\"vncpass\"" + sshValue);
    WriteTextFile(file, text);
    ApplyConfigDefaults();
    plat::RegUseFile(file);
    LoadConfig();
    EXPECT_EQ(Opened(kVncPasswordName), u"");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"");
}

// Values sealed by earlier builds (not bound to their names; made with this secret file and
// machine id) still open, and the next save seals them anew in the bound form.
TEST_F(ConfigStore, PasswordsSealedInTheEarlierFormOpenAndAreSealedAnewAtTheNextSave) {
    std::string secret;
    for (int i = 0; i < 32; ++i) secret += char(i * 7 + 3);
    WriteTextFile(dir.File("corvale-secret.key"), secret);
    chmod(dir.File("corvale-secret.key").c_str(), 0600);
    Seed(
        "\"vncpass\"=hex:01,b5,b6,23,86,1f,33,a9,74,8e,01,59,bc,d5,90,d4,72,39,b0,ab,83,cf,6f,d3,be,a7,1a,39,"
        "13,fe,f0,82,c8,3a,34,c0,ab,42,c4,94,dd,a6,fd,f5,d7,3e,c9,dd,9d,67,e8\n"
        "\"ssh2password\"=hex:01,d8,10,7a,c3,7d,cf,5f,28,06,13,21,2e,17,ea,5c,cd,da,47,d0,59,88,5c,9e,bd,db,"
        "d7,"
        "0d,ab,ae,89,16,29,df,68,30,14,43,b7,cc,1a,5d,e5,be,ba,d4,c1,32,48,b2,40\n");
    LoadConfig();
    EXPECT_EQ(Opened(kVncPasswordName), u"old-vnc-pw");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"old-ssh-pw");
    ExpectNoClearPasswords();
    SaveAndReload();
    const std::string saved = ReadTextFile(file);
    EXPECT_NE(saved.find("\n\"vncpass\"=hex:02,"), std::string::npos);
    EXPECT_NE(saved.find("\n\"ssh2password\"=hex:02,"), std::string::npos);
    EXPECT_EQ(Opened(kVncPasswordName), u"old-vnc-pw");
    EXPECT_EQ(Opened(kSsh2PasswordName), u"old-ssh-pw");
}

// A password set in clear (a dialog's OK) is sealed by SealPassword; an empty one removes it.
TEST_F(ConfigStore, SealedPasswordsOpenOnlyThroughOpenPassword) {
    plat::CopyToField(Config.VncPassword, kPasswordCapacity, std::u16string(39, u'\u20ac'));
    SealPassword(kVncPasswordName);
    ExpectNoClearPasswords();
    const std::u16string clear(39, u'\u20ac');
    const auto* sealed = Config.VncPasswordSealed.bytes;
    EXPECT_EQ(std::search(sealed, sealed + kSealedPasswordBytes,
                          reinterpret_cast<const uint8_t*>(clear.data()),
                          reinterpret_cast<const uint8_t*>(clear.data()) + 8),
              sealed + kSealedPasswordBytes);
    EXPECT_EQ(Opened(kVncPasswordName), clear);
    EXPECT_EQ(Opened(kSsh2PasswordName), u"");
    SealPassword(kVncPasswordName); // the field is empty now: the password is removed
    EXPECT_EQ(Opened(kVncPasswordName), u"");
    EXPECT_EQ(Config.VncPasswordSealed.size, 0u);
}

TEST_F(ConfigStore, AStoredTextTooLongForItsFieldIsTheDefault) {
    const std::string fits(119, 'h'), tooLong(120, 'h'), history(60, 'x');
    Seed("\"host\"=\"" + tooLong + "\"\n\"startimage\"=\"" + std::string(256, 'p') + "\"\n\"ssh2host\"=\"" +
         std::string(39, 's') + "\"\n\"hist0a\"=\"" + history + "\"\n\"vncpass\"=\"" + std::string(40, 'v') +
         "\"\n");
    LoadConfig();
    EXPECT_EQ(Text(Config.Host, kHostCapacity), u"");
    EXPECT_EQ(Text(Config.StartImage, kStartImageCapacity), u"start.gif");
    EXPECT_EQ(Text(Config.Ssh2Host, kSsh2HostCapacity), std::u16string(39, u's'));
    EXPECT_EQ(Text(ServerHistory[0], kServerHistoryCapacity), u"");
    EXPECT_EQ(Opened(kVncPasswordName), u"");
    Seed("\"host\"=\"" + fits + "\"\n");
    LoadConfig();
    EXPECT_EQ(Text(Config.Host, kHostCapacity), std::u16string(119, u'h'));
}

TEST_F(ConfigStore, ResetDeletesEveryTableValueAndKeepsTheRest) {
    Seed("\"hostkey-gate.example\"=hex:00,01\n");
    Config.Zoom = 1;
    ServerHistoryAdd(u"a:1");
    SaveConfig();
    ResetConfig();
    EXPECT_EQ(ReadTextFile(file), kKeyLine + "\"hostkey-gate.example\"=hex:00,01\n");
    LoadConfig(); // Config in memory was not changed by the reset; the next start finds defaults
    EXPECT_EQ(Config.Zoom, 3);
    EXPECT_EQ(ServerHistory[0][0], 0);
}

TEST_F(ConfigStore, ResetWithoutAKeyDoesNothing) {
    ResetConfig();
    EXPECT_TRUE(dir.Names().empty());
}

TEST_F(ConfigStore, SingleValueWritersUseTheRegistryTypes) {
    WriteDwordSetting(u"zoom", -1);
    WriteTextSetting(u"host", u"h:1");
    WriteTextSetting(u"empty", u"");
    EXPECT_EQ(ReadTextFile(file), kKeyLine + "\"zoom\"=dword:ffffffff\n\"host\"=\"h:1\"\n\"empty\"=\"\"\n");
    EXPECT_EQ(ReadDwordSetting(u"zoom", 3), -1);
    EXPECT_EQ(ReadTextSetting(u"host", u"", 120), u"h:1");
    EXPECT_EQ(ReadTextSetting(u"host", u"d", 4), u"h:1");
    EXPECT_EQ(ReadTextSetting(u"host", u"d", 3), u"d"); // no room for the terminator
}
