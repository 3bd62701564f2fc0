// The VNC password prompt on the caller's 40-unit buffer.
#include "dialogs_test_support.h"

using namespace dialogs_test;

namespace {
constexpr int32_t kPasswordField = 1002;
}

TEST_F(DialogsFixture, VncPasswordWithoutBufferOpensNothing) {
    AskVncPassword(nullptr);
    EXPECT_TRUE(Opened.empty());
}

TEST_F(DialogsFixture, VncPasswordOkFillsTheBuffer) {
    struct Case {
        std::u16string typed;
        std::u16string stored;
    };
    const Case cases[] = {
        {u"secret", u"secret"},
        {std::u16string(39, u'k'), std::u16string(39, u'k')},
        {std::u16string(60, u'k'), std::u16string(39, u'k')},
        {u"", u""},
    };
    static const Case* current = nullptr;
    for (const Case& c : cases) {
        current = &c;
        Answers[u"VNC Server Password"] = [](Hwnd d) {
            SetText(d, kPasswordField, current->typed);
            return Press(d, plat::IDOK);
        };
        char16_t buffer[kPasswordCapacity] = {};
        AskVncPassword(buffer);
        EXPECT_EQ(Field(buffer, kPasswordCapacity), c.stored);
    }
}

TEST_F(DialogsFixture, VncPasswordShowsTheBufferAndCancelKeepsIt) {
    static std::u16string shown;
    Answers[u"VNC Server Password"] = [](Hwnd d) {
        shown = plat::GetDlgItemText(d, kPasswordField, 100);
        SetText(d, kPasswordField, u"other");
        return Press(d, plat::IDCANCEL);
    };
    char16_t buffer[kPasswordCapacity] = u"before";
    AskVncPassword(buffer);
    EXPECT_EQ(shown, u"before");
    EXPECT_EQ(Field(buffer, kPasswordCapacity), u"before");
    EXPECT_EQ(plat::GetFocusWin(), MainWindow);
}
