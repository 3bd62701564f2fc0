// Placement of the dialogs in their owner's client area.
#include "dialogs_test_support.h"

using namespace dialogs_test;

namespace {

plat::Rect Placed;

intptr_t CentringProc(Hwnd d, uint32_t m, plat::WParam, plat::LParam) {
    if (m == plat::WM_INITDIALOG) {
        CentreDialog(d);
        Placed = plat::GetWindowRect(d);
        plat::EndDialog(d, plat::IDOK);
    }
    return 0;
}

} // namespace

TEST_F(DialogsFixture, CentreDialogCases) {
    struct Case {
        int32_t templateId;
        int32_t ownerWidth, ownerHeight;
        bool sshRule;
    };
    const Case cases[] = {
        {kAboutDialogId, 480, 640, false},    {kAboutDialogId, 481, 641, false}, // odd differences truncate
        {kAboutDialogId, 100, 80, false}, // owner smaller than the dialog: 0, 0
        {kSshConfigDialogId, 480, 640, true}, {kSshConfigDialogId, 480, 300, true},
        {kSshConfigDialogId, 100, 80, true},  {kZoomDialogId, 480, 640, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId * 10000 + c.ownerHeight);
        plat::MoveWin(MainWindow, 0, 0, c.ownerWidth, c.ownerHeight, false);
        plat::DialogBox(c.templateId, MainWindow, CentringProc);
        int32_t x = (c.ownerWidth - Placed.Width()) / 2;
        int32_t y = (c.ownerHeight - Placed.Height()) / 2;
        if (x < 0) x = 0;
        if (y < (c.sshRule ? 100 : 0)) y = c.sshRule ? 100 : 0;
        EXPECT_EQ(Placed.left, x);
        EXPECT_EQ(Placed.top, y);
        EXPECT_GT(Placed.Width(), 0);
    }
}

TEST_F(DialogsFixture, CentreDialogUsesTheOwnersClientArea) {
    plat::MoveWin(MainWindow, 40, 50, 460, 400, false);
    plat::DialogBox(kZoomDialogId, MainWindow, CentringProc);
    // Centred on the owner's client size; the position is not offset by the owner's.
    ASSERT_LT(Placed.Width(), 460);
    EXPECT_EQ(Placed.left, (460 - Placed.Width()) / 2);
    EXPECT_EQ(Placed.top, (400 - Placed.Height()) / 2);
}
