// The script language's parser: every command form, and errors that name their line.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/script/script.h"
#include "platform/script/script_internal.h"
#include "platform/window/messages.h"

using namespace plat;
using detail::ScriptCommand;
using detail::ScriptOp;

namespace {

TEST(ScriptParse, AcceptsEveryCommandForm) {
    const char* text = "# a comment\n"
                       "\n"
                       "wait-status \"TCP session established\" 12\n"
                       "wait-status \"say \\\"hi\\\" \\\\ there\"   # trailing comment\n"
                       "wait-updates 3 2.5\n"
                       "wait-ms 250\r\n"
                       "tap 10 20\n"
                       "down 1 2\nmove 3 4\nup 5 6\ndouble 7 8\n"
                       "key F12\nkey Left\nkey 0x41\nkey return\n"
                       "char a\nchar \"#\"\nchar 0x263a\n"
                       "text \"h\xc3\xa9llo\"\n"
                       "command 40001\ncommand 0x528\n"
                       "answer \"Warning\" press OK\n"
                       "answer \"VNC Password\" set 1001 \"secret word\" tick 1002 press Cancel\n"
                       "snapshot screen out.png\n"
                       "snapshot framebuffer \"with space.png\"\n"
                       "quit\n";
    std::vector<ScriptCommand> c;
    std::string error;
    ASSERT_TRUE(detail::ParseScript(text, c, error)) << error;
    ASSERT_EQ(c.size(), 24u);
    EXPECT_EQ(c[0].op, ScriptOp::WaitStatus);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].text, u"TCP session established");
    EXPECT_EQ(c[0].timeoutMs, 12000);
    EXPECT_EQ(c[1].text, u"say \"hi\" \\ there");
    EXPECT_EQ(c[1].timeoutMs, 30000) << "the default time-out";
    EXPECT_EQ(c[2].op, ScriptOp::WaitUpdates);
    EXPECT_EQ(c[2].a, 3);
    EXPECT_EQ(c[2].timeoutMs, 2500);
    EXPECT_EQ(c[3].op, ScriptOp::WaitMs);
    EXPECT_EQ(c[3].a, 250);
    EXPECT_EQ(c[4].op, ScriptOp::Tap);
    EXPECT_EQ(c[4].a, 10);
    EXPECT_EQ(c[4].b, 20);
    EXPECT_EQ(c[8].op, ScriptOp::Double);
    EXPECT_EQ(c[9].a, int64_t(VK_F1 + 11));
    EXPECT_EQ(c[10].a, int64_t(VK_LEFT));
    EXPECT_EQ(c[11].a, 0x41);
    EXPECT_EQ(c[12].a, int64_t(VK_RETURN));
    EXPECT_EQ(c[13].text, u"a");
    EXPECT_EQ(c[14].text, u"#");
    EXPECT_EQ(c[15].text, u"\u263a");
    EXPECT_EQ(c[16].text, u"h\u00e9llo");
    EXPECT_EQ(c[17].a, 40001);
    EXPECT_EQ(c[18].a, 0x528);
    ASSERT_EQ(c[20].actions.size(), 3u);
    EXPECT_EQ(c[20].text, u"VNC Password");
    EXPECT_EQ(c[20].actions[0].kind, ScriptActionKind::Set);
    EXPECT_EQ(c[20].actions[0].id, 1001);
    EXPECT_EQ(c[20].actions[0].text, u"secret word");
    EXPECT_EQ(c[20].actions[1].kind, ScriptActionKind::Tick);
    EXPECT_EQ(c[20].actions[2].kind, ScriptActionKind::Press);
    EXPECT_EQ(c[20].actions[2].id, 2);
    EXPECT_EQ(c[19].actions[0].id, 1);
    EXPECT_EQ(c[21].op, ScriptOp::SnapshotScreen);
    EXPECT_EQ(c[21].path, "out.png");
    EXPECT_EQ(c[22].op, ScriptOp::SnapshotFramebuffer);
    EXPECT_EQ(c[22].path, "with space.png");
    EXPECT_EQ(c[23].op, ScriptOp::Quit);
}

TEST(ScriptParse, ClipboardAndWheelForms) {
    const char* text = "clipboard \"caf\xc3\xa9 \xe2\x82\xac\"\n"
                       "clipboard-expect \"from server\"\n"
                       "clipboard-expect \"x\" 2.5\n"
                       "wheel 10 20 1\n"
                       "wheel 10 20 -3 2\n";
    std::vector<ScriptCommand> c;
    std::string error;
    ASSERT_TRUE(detail::ParseScript(text, c, error)) << error;
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(c[0].op, ScriptOp::Clipboard);
    EXPECT_EQ(c[0].text, u"caf\u00e9 \u20ac");
    EXPECT_EQ(c[1].op, ScriptOp::ClipboardExpect);
    EXPECT_EQ(c[1].timeoutMs, 30000);
    EXPECT_EQ(c[2].timeoutMs, 2500);
    EXPECT_EQ(c[3].op, ScriptOp::Wheel);
    EXPECT_EQ(c[3].a, 10);
    EXPECT_EQ(c[3].b, 20);
    EXPECT_EQ(c[3].c, 1);
    EXPECT_EQ(c[3].d, 0);
    EXPECT_EQ(c[4].c, -3);
    EXPECT_EQ(c[4].d, 2);
    for (const char* bad :
         {"clipboard", "clipboard unquoted", "clipboard \"a\" 3", "clipboard-expect \"a\" soon", "wheel 1 2",
          "wheel 1 2 x", "wheel 1 2 3 4 5", "wheel 1 2 500"})
        EXPECT_FALSE(detail::ParseScript(bad, c, error)) << bad;
}

TEST(ScriptParse, ErrorsNameTheirLine) {
    struct Case {
        const char* bad;
    } cases[] = {
        {"jump 1 2"},
        {"tap 1"},
        {"tap 1 2 3"},
        {"tap x 2"},
        {"wait-status unquoted"},
        {"wait-status \"open"},
        {"wait-status \"x\" soon"},
        {"wait-updates"},
        {"wait-updates -1"},
        {"wait-ms"},
        {"wait-ms 1.5"},
        {"key NoSuchKey"},
        {"key F13"},
        {"char ab"},
        {"text unquoted"},
        {"command"},
        {"command 70000"},
        {"answer \"Caption\""},
        {"answer \"Caption\" press"},
        {"answer \"Caption\" set 5"},
        {"answer \"Caption\" wiggle 5"},
        {"answer Caption press OK"},
        {"snapshot window a.png"},
        {"snapshot screen"},
        {"quit now"},
        {"\"quoted\" first"},
        {"text \"bad \\q escape\""},
    };
    for (const Case& c : cases) {
        std::string text = std::string("wait-ms 1\n# fine\n\n") + c.bad + "\nquit\n";
        std::vector<ScriptCommand> out;
        std::string error;
        EXPECT_FALSE(detail::ParseScript(text, out, error)) << c.bad;
        EXPECT_EQ(error.rfind("line 4:", 0), 0u) << c.bad << " -> " << error;
    }
}

TEST(ScriptParse, LoadScriptReportsTheFileAndLine) {
    std::string path = std::string(CORVALE_BINARY_DIR) + "/script_parse_test.txt";
    {
        std::ofstream f(path);
        f << "tap 1 2\nbogus\n";
    }
    std::string error;
    EXPECT_FALSE(LoadScript(path, error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_FALSE(LoadScript(path + ".missing", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

} // namespace
