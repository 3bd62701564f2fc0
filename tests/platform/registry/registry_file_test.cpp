// The registry file: exact text, round trips of all three types, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/registry/registry.h"
#include "support/temp_dir.h"
#include "platform/base/text.h"

using namespace plat;

namespace {

const std::u16string kKey = u"Software\\BRELLIN\\QARV";
const std::string kExample = "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"
                             "\"zoom\"=dword:00000003\n"
                             "\"host\"=\"127.0.0.1:5901\"\n"
                             "\"vncpass\"=hex:0a,1b,ff\n";

std::vector<uint8_t> Utf16Sz(const std::u16string& s) {
    std::vector<uint8_t> out;
    for (char16_t c : s) out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8));
    out.push_back(0), out.push_back(0);
    return out;
}

struct Stored {
    uint32_t type = REG_NONE;
    std::vector<uint8_t> data;
    bool present = false;
};

Stored Query(const std::u16string& key, const std::u16string& name) {
    Stored s;
    HKey k = nullptr;
    if (RegOpenKey(RegRootLocalMachine(), key, &k) != ERROR_SUCCESS) return s;
    uint32_t size = 0;
    if (RegQueryValue(k, name, &s.type, nullptr, &size) == ERROR_SUCCESS) {
        s.data.resize(size);
        s.present = RegQueryValue(k, name, &s.type, s.data.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(k);
    return s;
}

void Set(const std::u16string& name, uint32_t type, const std::vector<uint8_t>& data) {
    HKey k = nullptr;
    ASSERT_EQ(RegCreateKey(RegRootLocalMachine(), kKey, &k), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValue(k, name, type, data.data(), uint32_t(data.size())), ERROR_SUCCESS);
    RegCloseKey(k);
}

} // namespace

TEST(RegistryFile, WritesTheExactFormAndReadsItBack) {
    TempDir dir;
    RegUseFile(dir.File("registry.reg"));
    Set(u"zoom", REG_DWORD, {3, 0, 0, 0});
    Set(u"host", REG_SZ, Utf16Sz(u"127.0.0.1:5901"));
    Set(u"vncpass", REG_BINARY, {0x0a, 0x1b, 0xff});
    EXPECT_EQ(ReadTextFile(dir.File("registry.reg")), kExample);

    RegUseFile(dir.File("registry.reg")); // load again from the file
    const Stored zoom = Query(kKey, u"zoom"), host = Query(kKey, u"host"), pass = Query(kKey, u"vncpass");
    EXPECT_EQ(zoom.type, REG_DWORD);
    EXPECT_EQ(zoom.data, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(host.type, REG_SZ);
    EXPECT_EQ(host.data, Utf16Sz(u"127.0.0.1:5901"));
    EXPECT_EQ(host.data.size(), (14u + 1) * 2);
    EXPECT_EQ(pass.type, REG_BINARY);
    EXPECT_EQ(pass.data, (std::vector<uint8_t>{0x0a, 0x1b, 0xff}));
}

TEST(RegistryFile, ReadsAFileWrittenOutside) {
    TempDir dir;
    WriteTextFile(dir.File("r.reg"), kExample);
    RegUseFile(dir.File("r.reg"));
    EXPECT_EQ(Query(kKey, u"zoom").data, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(Query(kKey, u"HOST").data, Utf16Sz(u"127.0.0.1:5901")); // names ignore case
    EXPECT_EQ(Query(u"software\\brellin\\qarv", u"vncpass").data, (std::vector<uint8_t>{0x0a, 0x1b, 0xff}));
    EXPECT_EQ(RegFormatText(), kExample);
}

TEST(RegistryFile, EscapesAndUnicodeRoundTrip) {
    const struct {
        std::u16string text;
        std::string line;
    } cases[] = {
        {u"say \"hi\"", "\"s\"=\"say \\\"hi\\\"\""},
        {u"C:\\dir\\", "\"s\"=\"C:\\\\dir\\\\\""},
        {u"caf\u00e9 \u20ac \U0001D11E", "\"s\"=\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9d\x84\x9e\""},
        {u"", "\"s\"=\"\""},
        {u"line\nbreak", "\"s\"=hex(1):6c,00,69,00,6e,00,65,00,0a,00,62,00,72,00,65,00,61,00,6b,00,00,00"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        RegUseFile(dir.File("r.reg"));
        Set(u"s", REG_SZ, Utf16Sz(c.text));
        const std::string file = ReadTextFile(dir.File("r.reg"));
        EXPECT_NE(file.find(c.line + "\n"), std::string::npos) << file;
        RegUseFile(dir.File("r.reg"));
        const Stored s = Query(kKey, u"s");
        EXPECT_EQ(s.type, REG_SZ);
        EXPECT_EQ(s.data, Utf16Sz(c.text)) << c.line;
    }
}

TEST(RegistryFile, OtherTypesAndOddSizesRoundTrip) {
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    Set(u"short dword", REG_DWORD, {1, 2});
    Set(u"multi", 7, {0x61, 0, 0, 0, 0, 0});
    Set(u"empty", REG_BINARY, {});
    Set(u"", REG_SZ, Utf16Sz(u"default"));
    const std::string file = ReadTextFile(dir.File("r.reg"));
    EXPECT_NE(file.find("\"short dword\"=hex(4):01,02\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"multi\"=hex(7):61,00,00,00,00,00\n"), std::string::npos) << file;
    EXPECT_NE(file.find("\"empty\"=hex:\n"), std::string::npos) << file;
    EXPECT_NE(file.find("@=\"default\"\n"), std::string::npos) << file;
    RegUseFile(dir.File("r.reg"));
    EXPECT_EQ(Query(kKey, u"short dword").data, (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(Query(kKey, u"multi").type, 7u);
    EXPECT_TRUE(Query(kKey, u"empty").present);
    EXPECT_TRUE(Query(kKey, u"empty").data.empty());
    EXPECT_EQ(Query(kKey, u"").data, Utf16Sz(u"default"));
}

TEST(RegistryFile, DamagedLinesAreSkippedAndTheRestLoads) {
    TempDir dir;
    const std::string text = "\xEF\xBB\xBF"
                             "\"orphan\"=dword:00000001\n" // before any key
                             "; a comment\r\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\r\n"
                             "\"zoom\"=dword:00000003\r\n"
                             "garbage line \x01\x02\xff\n"
                             "\"host\"=\"127.0\n"                 // truncated string
                             "\"badhex\"=hex:0g,11\n"             // bad hex digit
                             "\"longhex\"=hex:0a,123\n"           // three digits in a byte
                             "\"trailing\"=hex:0a,\n"             // empty byte
                             "\"shortdw\"=dword:0003\n"           // not eight digits
                             "\"longdw\"=dword:000000031\n"       // nine digits
                             "\"baddw\"=dword:0000000x\n"         // not hex
                             "\"badesc\"=\"a\\nb\"\n"             // unknown escape
                             "\"badutf\"=\"\xc3\x28\"\n"          // malformed UTF-8
                             "\"noeq\" \"x\"\n"                   // no '='
                             "\"qword\"=qword:0000000000000001\n" // unknown type
                             "\"deleted\"=-\n"
                             "\"azoom\"=dword:00000019\n"
                             "[HKEY_LOCAL_MACHINE\\Broken\n" // damaged key: its values are skipped
                             "\"lost\"=dword:00000001\n"
                             "[-HKEY_LOCAL_MACHINE\\Gone]\n"
                             "\"lost2\"=dword:00000001\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"
                             "\"vncpass\"=hex:0a,1b,ff\n"
                             "\"last\"=\"cut"; // file ends inside a line
    WriteTextFile(dir.File("r.reg"), text);
    RegUseFile(dir.File("r.reg"));
    EXPECT_EQ(Query(kKey, u"zoom").data, (std::vector<uint8_t>{3, 0, 0, 0}));
    EXPECT_EQ(Query(kKey, u"azoom").data, (std::vector<uint8_t>{0x19, 0, 0, 0}));
    EXPECT_EQ(Query(kKey, u"vncpass").data, (std::vector<uint8_t>{0x0a, 0x1b, 0xff}));
    for (const char16_t* name :
         {u"orphan", u"host", u"badhex", u"longhex", u"trailing", u"shortdw", u"longdw", u"baddw", u"badesc",
          u"badutf", u"noeq", u"qword", u"deleted", u"last"})
        EXPECT_FALSE(Query(kKey, name).present) << plat::Utf16ToUtf8(name);
    HKey k = nullptr;
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), u"Broken", &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), u"Gone", &k), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryFile, EveryCutOfAFileKeepsItsCompleteLines) {
    const std::string full = "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"
                             "\"zoom\"=dword:00000003\n"
                             "\"host\"=\"127.0.0.1:5901\"\n"
                             "\"vncpass\"=hex:0a,1b,ff\n"
                             "\"azoom\"=dword:00000019\n";
    TempDir dir;
    RegUseFile(dir.File("r.reg"));
    RegParseText(full);
    const std::u16string names[] = {u"zoom", u"host", u"vncpass", u"azoom"};
    std::vector<Stored> whole;
    for (const auto& n : names) whole.push_back(Query(kKey, n));
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        RegParseText(full.substr(0, cut));
        size_t lineEnd = full.find('\n'); // end of the key line
        for (size_t i = 0; i < 4; ++i) {
            lineEnd = full.find('\n', lineEnd + 1);
            const Stored s = Query(kKey, names[i]);
            if (cut > lineEnd) {
                EXPECT_TRUE(s.present && s.data == whole[i].data) << "cut " << cut << " value " << i;
            }
        }
    }
}

TEST(RegistryFile, MissingFileIsAnEmptyRegistry) {
    TempDir dir;
    RegUseFile(dir.File("none/r.reg"));
    HKey k = nullptr;
    EXPECT_EQ(RegOpenKey(RegRootLocalMachine(), kKey, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(k, nullptr);
    EXPECT_EQ(RegFormatText(), "");
}
