// The About box's traffic counters and the server encoding log.
#include "dialogs_test_support.h"

#include <cstdio>

#include "net/session_state.h"
#include "rfb/auto_quality.h"
#include "rfb/continuous_updates.h"
#include "rfb/rfb_session.h"
#include "rfb/server_messages.h"
#include "surface/frame_surface.h"

using namespace dialogs_test;

namespace {

std::vector<std::u16string> Read(Hwnd d, std::initializer_list<int32_t> ids) {
    std::vector<std::u16string> out;
    for (int32_t id : ids) out.push_back(plat::GetDlgItemText(d, id, 100));
    return out;
}

std::vector<std::u16string> Shown;

} // namespace

TEST_F(DialogsFixture, AboutShowsKiloBytes) {
    struct Case {
        int32_t received, sent;
        const char16_t* receivedText;
        const char16_t* sentText;
    };
    const Case cases[] = {
        {0, 0, u"0", u"0"},
        {1536, 1023, u"1", u"0"},
        {1024, 2048, u"1", u"2"},
        {5 * 1024 + 1023, 1, u"5", u"0"},
        {2147483647, 1048576, u"2097151", u"1024"},
    };
    int32_t savedReceived = BytesReceived.load(), savedSent = BytesSent.load();
    for (const Case& c : cases) {
        BytesReceived = c.received;
        BytesSent = c.sent;
        Answers[u"About VNC"] = [](Hwnd d) {
            Shown = Read(d, {1261, 1262});
            return Press(d, plat::IDOK);
        };
        AboutDialog(MainWindow);
        EXPECT_EQ(Shown, (std::vector<std::u16string>{c.receivedText, c.sentText}));
    }
    BytesReceived = savedReceived;
    BytesSent = savedSent;
}

TEST_F(DialogsFixture, AboutFieldsAreShownNotEdited) {
    Answers[u"About VNC"] = [](Hwnd d) {
        Shown = {plat::IsWinEnabled(plat::GetDlgItem(d, 1261)) ? u"enabled" : u"disabled"};
        return false;
    };
    AboutDialog(MainWindow);
    EXPECT_EQ(Shown, (std::vector<std::u16string>{u"disabled"}));
}

TEST_F(DialogsFixture, EncodingLogBeforeAnySession) {
    FrameSurface saved = Surface;
    Surface.width = 800; // as at start-up
    Surface.height = 600;
    RfbSession.UseRfb33 = 0;
    for (int32_t& c : EncodingCounters) c = 0;
    Answers[u"Server Encoding"] = [](Hwnd d) {
        Shown = Read(d, {1002, 1003, 1253, 1256, 1261, 1262});
        return false;
    };
    EncodingLogDialog(MainWindow);
    EXPECT_EQ(Shown, (std::vector<std::u16string>{u"0", u"0", u"0", u"0", u"0", u"800x600 vers:3.8"}));
    Surface = saved;
}

TEST_F(DialogsFixture, EncodingLogCountersInOrderAndVersion33) {
    FrameSurface saved = Surface;
    Surface.width = 1024;
    Surface.height = 768;
    RfbSession.UseRfb33 = 1;
    const int32_t counts[6] = {11, 22, 33, 44, 55, 66}; // Raw, CopyRect, Hextile, ZRLE, Zlib, Tight
    for (int i = 0; i < 6; ++i) EncodingCounters[i] = counts[i];
    Answers[u"Server Encoding"] = [](Hwnd d) {
        Shown = Read(d, {1002, 1003, 1253, 1256, 1261, 1263, 1262});
        return Press(d, plat::IDOK);
    };
    EncodingLogDialog(MainWindow);
    EXPECT_EQ(Shown,
              (std::vector<std::u16string>{u"11", u"22", u"33", u"44", u"55", u"66", u"1024x768 vers:3.3"}));
    RfbSession.UseRfb33 = 0;
    for (int32_t& c : EncodingCounters) c = 0;
    Surface = saved;
}

// How updates come: paced by the timer, prompt, or continuous from the server.
TEST_F(DialogsFixture, EncodingLogShowsHowUpdatesCome) {
    struct Case {
        int32_t prompt;
        bool continuous;
        std::u16string text;
    };
    const Case cases[] = {{0, false, u"paced"}, {1, false, u"prompt"}, {1, true, u"continuous"}};
    for (const Case& c : cases) {
        RfbSession.PromptUpdates = c.prompt;
        ContinuousUpdates.enabled = c.continuous;
        Answers[u"Server Encoding"] = [](Hwnd d) {
            Shown = Read(d, {1264});
            return Press(d, plat::IDOK);
        };
        EncodingLogDialog(MainWindow);
        EXPECT_EQ(Shown, (std::vector<std::u16string>{c.text}));
    }
    RfbSession.PromptUpdates = 0;
    ContinuousUpdates = ContinuousUpdatesRecord{};
}

TEST_F(DialogsFixture, EncodingLogShowsTrueColourBits) {
    FrameSurface saved = Surface;
    Surface.width = 1024;
    Surface.height = 768;
    const std::pair<int32_t, std::u16string> cases[] = {
        {8, u"1024x768 vers:3.8"}, {16, u"1024x768x16 vers:3.8"}, {24, u"1024x768x24 vers:3.8"}};
    for (const auto& [colours, text] : cases) {
        RfbSession.Colours = colours;
        Answers[u"Server Encoding"] = [](Hwnd d) {
            Shown = Read(d, {1262});
            return Press(d, plat::IDOK);
        };
        EncodingLogDialog(MainWindow);
        EXPECT_EQ(Shown, (std::vector<std::u16string>{text}));
    }
    RfbSession.Colours = 8;
    Surface = saved;
}

// The automatic quality's changes, oldest first, in the list under the desktop; an 8-bit step
// shows as "x8".
TEST_F(DialogsFixture, EncodingLogListsAutomaticQualityChanges) {
    FrameSurface saved = Surface;
    Surface.width = 1024;
    Surface.height = 768;
    RfbSession.Colours = 24;
    AutoQualityReset();
    const char* lines[] = {"9 s 1.7 Mbit/s q6 -> q4", "20 s 76 kbit/s q4 -> 8-bit"};
    for (const char* line : lines)
        std::snprintf(AutoQuality.log[AutoQuality.logCount++], kAutoLogLineSize, "%s", line);
    AutoQuality.eightBit = true;
    Answers[u"Server Encoding"] = [](Hwnd d) {
        Shown = Read(d, {1262});
        const Hwnd list = plat::GetDlgItem(d, kIdAutoQualityLog);
        for (int32_t i = 0; i < plat::ListCount(list); ++i) Shown.push_back(plat::ListItem(list, i));
        return Press(d, plat::IDOK);
    };
    EncodingLogDialog(MainWindow);
    EXPECT_EQ(Shown, (std::vector<std::u16string>{u"1024x768x8 vers:3.8", u"9 s 1.7 Mbit/s q6 -> q4",
                                                  u"20 s 76 kbit/s q4 -> 8-bit"}));
    AutoQualityReset();
    RfbSession.Colours = 8;
    Surface = saved;
}
