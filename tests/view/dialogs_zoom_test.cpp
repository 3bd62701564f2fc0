// The zoom factor slider: steps of 3 within 20 to 30, the thumb sets the factor, each change
// at once and kept after Cancel.
#include "dialogs_test_support.h"

#include "platform/window/window_internal.h"
#include "surface/frame_surface.h"

using namespace dialogs_test;

namespace {

struct Step {
    uint32_t message;
    int32_t code;
    int32_t position;
};

std::vector<Step> Steps;
std::vector<int32_t> Factors, SliderPositions;
std::vector<std::u16string> Shown; // the value beside the slider after each step
int32_t InitialSlider = -1;

bool RunSteps(Hwnd d) {
    Hwnd slider = plat::GetDlgItem(d, kIdZoomSlider);
    InitialSlider = plat::GetScrollInfo(slider).pos;
    for (const Step& s : Steps) {
        plat::SendWinMessage(d, s.message, (plat::WParam(s.position) << 16) | plat::WParam(s.code), 0);
        Factors.push_back(ViewTransform.ZoomFactor);
        SliderPositions.push_back(plat::GetScrollInfo(slider).pos);
        Shown.push_back(plat::GetDlgItemText(d, kIdZoomValue, 20));
    }
    return Press(d, plat::IDCANCEL);
}

} // namespace

TEST_F(DialogsFixture, ZoomSliderSteps) {
    using plat::WM_HSCROLL;
    using plat::WM_VSCROLL;
    struct Case {
        const char* name;
        int32_t start;
        std::vector<Step> steps;
        std::vector<int32_t> factors;
    };
    const Case cases[] = {
        {"at 30 line right stays", 30, {{WM_HSCROLL, plat::SB_LINERIGHT, 0}}, {30}},
        {"at 20 line left stays", 20, {{WM_HSCROLL, plat::SB_LINELEFT, 0}}, {20}},
        {"thumb to 1", 25, {{WM_HSCROLL, plat::SB_THUMBTRACK, 1}}, {21}},
        {"thumb to 10", 20, {{WM_HSCROLL, plat::SB_THUMBTRACK, 10}}, {30}},
        {"thumb to 0", 27, {{WM_HSCROLL, plat::SB_THUMBTRACK, 0}}, {20}},
        {"three steps right then the top",
         20,
         {{WM_HSCROLL, plat::SB_LINERIGHT, 0},
          {WM_HSCROLL, plat::SB_LINERIGHT, 0},
          {WM_HSCROLL, plat::SB_LINERIGHT, 0},
          {WM_HSCROLL, plat::SB_LINERIGHT, 0}},
         {23, 26, 29, 30}},
        {"pages step by 3 too",
         25,
         {{WM_HSCROLL, plat::SB_PAGELEFT, 0}, {WM_HSCROLL, plat::SB_PAGERIGHT, 0}},
         {22, 25}},
        {"vertical requests count", 25, {{WM_VSCROLL, plat::SB_LINELEFT, 0}}, {22}},
        {"other codes are ignored",
         25,
         {{WM_HSCROLL, plat::SB_THUMBPOSITION, 9}, {WM_HSCROLL, plat::SB_ENDSCROLL, 0}, {WM_HSCROLL, 6, 0}},
         {25, 25, 25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewTransform.ZoomFactor = c.start;
        Steps = c.steps;
        Factors.clear();
        SliderPositions.clear();
        Shown.clear();
        Answers[u"Select zoom factor"] = RunSteps;
        ZoomDialog(MainWindow);
        EXPECT_EQ(Factors, c.factors);
        for (size_t i = 0; i < Factors.size(); ++i) {
            EXPECT_EQ(SliderPositions[i], Factors[i] - 20); // the slider follows, 20 at the left end
            std::string value = std::to_string(Factors[i]) + "/30";
            EXPECT_EQ(Shown[i], std::u16string(value.begin(), value.end()));
        }
        EXPECT_EQ(ViewTransform.ZoomFactor, c.factors.back()); // kept after Cancel
    }
}

TEST_F(DialogsFixture, ZoomSliderStartsAtTheFactor) {
    ViewTransform.ZoomFactor = 26;
    Steps.clear();
    Answers[u"Select zoom factor"] = RunSteps;
    ZoomDialog(MainWindow);
    EXPECT_EQ(InitialSlider, 6);
}

// The thumb dragged with the stylus to either end of the track reaches 20 and 30.
TEST_F(DialogsFixture, ZoomThumbDragsToBothEnds) {
    struct Case {
        int32_t start;
        bool toRight;
        int32_t factor;
    };
    for (const Case& c : {Case{25, false, 20}, Case{25, true, 30}, Case{20, true, 30}, Case{30, false, 20}}) {
        ViewTransform.ZoomFactor = c.start;
        static bool toRight = false;
        toRight = c.toRight;
        Answers[u"Select zoom factor"] = [](Hwnd d) {
            Hwnd slider = plat::GetDlgItem(d, kIdZoomSlider);
            plat::Rect r = plat::GetWindowRect(slider);
            plat::ScrollInfo info = plat::GetScrollInfo(slider);
            // The thumb's centre: the track between the two arrow buttons (one height each).
            int32_t arrow = r.Height();
            int32_t room = r.Width() - 2 * arrow;
            int32_t thumbCentre = r.left + arrow + room * info.pos / 10 * 8 / 10 + room / 10;
            plat::Point from{std::clamp(thumbCentre, r.left + arrow + 2, r.right - arrow - 2),
                             (r.top + r.bottom) / 2};
            plat::Point to{toRight ? r.right + 40 : r.left - 40, from.y};
            plat::detail::PushInput({plat::detail::InputKind::Press, from, 0, false, false});
            plat::detail::PushInput({plat::detail::InputKind::Move, to, 0, false, false});
            plat::detail::PushInput({plat::detail::InputKind::Release, to, 0, false, false});
            plat::detail::PushInput({plat::detail::InputKind::Key, {}, plat::VK_RETURN, false, false});
            return true;
        };
        ZoomDialog(MainWindow);
        EXPECT_EQ(ViewTransform.ZoomFactor, c.factor)
            << c.start << (c.toRight ? " to the right" : " to the left");
    }
}

TEST_F(DialogsFixture, ZoomArrowTapsAsTheUserDoes) {
    ViewTransform.ZoomFactor = 20;
    Answers[u"Select zoom factor"] = [](Hwnd d) {
        plat::Rect r = plat::GetWindowRect(plat::GetDlgItem(d, kIdZoomSlider));
        plat::Point right{r.right - 2, (r.top + r.bottom) / 2};
        plat::detail::PushInput({plat::detail::InputKind::Press, right, 0, false, false});
        plat::detail::PushInput({plat::detail::InputKind::Release, right, 0, false, false});
        plat::detail::PushInput({plat::detail::InputKind::Key, {}, plat::VK_RETURN, false, false});
        return true;
    };
    ZoomDialog(MainWindow);
    EXPECT_EQ(ViewTransform.ZoomFactor, 23);
}
