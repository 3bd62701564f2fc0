// Which picture the view shows, the zoom factor used in arithmetic and the start image path.
#include <gtest/gtest.h>

#include <string>

#include "config/config.h"
#include "platform/base/text.h"
#include "shell/session_flags.h"
#include "surface/frame_surface.h"
#include "view/view_render.h"

namespace {

struct ShownCase {
    int32_t established, inProgress, autoConnect, userDisconnected;
    bool shown;
};

TEST(FramebufferShown, Rules) {
    const ShownCase cases[] = {
        {0, 0, 0, 0, false}, // no session, auto connect off: the background picture
        {1, 0, 0, 0, true},  {0, 1, 0, 0, true}, {1, 1, 0, 0, true},
        {0, 0, 1, 0, true},  // auto connect: the surface with its status lines from the start
        {0, 0, 1, 1, false}, // after "Disconnect...", the picture even with auto connect
        {1, 0, 1, 1, true},  {0, 1, 0, 1, true},
    };
    for (const ShownCase& c : cases) {
        SessionEstablished = c.established;
        SessionInProgress = c.inProgress;
        Config.AutoConnect = c.autoConnect;
        UserDisconnected = c.userDisconnected;
        EXPECT_EQ(FramebufferShown(), c.shown)
            << c.established << c.inProgress << c.autoConnect << c.userDisconnected;
    }
    SessionEstablished = SessionInProgress = UserDisconnected = Config.AutoConnect = 0;
}

TEST(ClampedZoomFactor, LimitsTheStoredValue) {
    const int32_t cases[][2] = {{20, 20}, {25, 25}, {30, 30}, {0, 20},
                                {-7, 20}, {19, 20}, {31, 30}, {1000, 30}};
    for (const auto& c : cases) {
        ViewTransform.ZoomFactor = c[0];
        EXPECT_EQ(ClampedZoomFactor(), c[1]) << c[0];
    }
    ViewTransform.ZoomFactor = 20;
}

struct PathCase {
    const char* name;
    std::u16string configured;
    std::u16string directory;
    std::u16string stored; // the field afterwards
    std::u16string opened;
};

TEST(StartImagePath, Resolution) {
    const std::u16string longDirectory = u"\\" + std::u16string(250, u'd') + u"\\";
    const PathCase cases[] = {
        {"default beside the program", u"start.gif", u"\\opt\\corvale\\", u"\\opt\\corvale\\start.gif",
         u"\\opt\\corvale\\start.gif"},
        {"case-sensitive", u"Start.gif", u"\\opt\\corvale\\", u"Start.gif", u"Start.gif"},
        {"another file as configured", u"\\home\\u\\pic.png", u"\\opt\\", u"\\home\\u\\pic.png",
         u"\\home\\u\\pic.png"},
        {"only the exact name", u"start.gif ", u"\\opt\\", u"start.gif ", u"start.gif "},
        {"directory too long for the field", u"start.gif", longDirectory, u"start.gif",
         longDirectory + u"start.gif"},
    };
    for (const PathCase& c : cases) {
        char16_t field[kStartImageCapacity];
        char16_t directory[260];
        plat::CopyToField(field, kStartImageCapacity, c.configured);
        plat::CopyToField(directory, 260, c.directory);
        std::u16string opened = ResolveStartImagePath(field, kStartImageCapacity, directory);
        EXPECT_EQ(plat::FieldText(field, kStartImageCapacity), c.stored) << c.name;
        EXPECT_EQ(opened, c.opened) << c.name;
    }
}

} // namespace
