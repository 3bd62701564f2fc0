// Status lines drawn into the framebuffer surface at (10, 18 n) in blue.
#include <gtest/gtest.h>

#include <string>

#include "config/options.h"
#include "platform/gdi/gdi.h"
#include "surface/frame_surface.h"
#include "surface/status_lines.h"

namespace {

// Blue pixels (0x00FF0000: blue 255, green 0, red 0) in rows [top, bottom) of the surface.
int32_t BluePixels(int32_t top, int32_t bottom, int32_t left = 0) {
    const int32_t stride = plat::DibStride(Surface.width);
    int32_t count = 0;
    for (int32_t y = top; y < bottom && y < Surface.height; ++y) {
        const uint8_t* row = Surface.mainBits + size_t(Surface.height - 1 - y) * stride; // bottom-up
        for (int32_t x = left; x < Surface.width; ++x)
            if (row[3 * x] == 0xFF && row[3 * x + 1] == 0 && row[3 * x + 2] == 0) ++count;
    }
    return count;
}

class StatusLines : public testing::Test {
  protected:
    void SetUp() override {
        dc_ = plat::CreateCompatibleDc(nullptr);
        CreateSurface(dc_, 800, 600);
        ASSERT_NE(Surface.mainBits, nullptr);
        StatusLineNumber = 1;
        Options.statusToStderr = false;
    }
    void TearDown() override {
        DestroySurface();
        plat::DeleteDc(dc_);
        StatusLineNumber = 1;
        Options.statusToStderr = false;
    }
    plat::Dc* dc_ = nullptr;
};

TEST_F(StatusLines, RowsOneBelowTheOther) {
    EXPECT_EQ(ShowStatus(u"Connect request"), 2);
    EXPECT_EQ(ShowStatus(u"Please wait on network"), 3);
    EXPECT_EQ(StatusLineNumber, 3);
    EXPECT_EQ(BluePixels(0, 18), 0);                              // nothing above the first row
    EXPECT_GT(BluePixels(18, 36), 20);                            // first line at y = 18
    EXPECT_GT(BluePixels(36, 54), 20);                            // second at y = 36
    EXPECT_EQ(BluePixels(54, 600), 0);                            // nothing below
    EXPECT_EQ(BluePixels(0, 600, 0) - BluePixels(0, 600, 10), 0); // starts at x = 10
}

TEST_F(StatusLines, LastRowInsideAnd800x600Surface) {
    StatusLineNumber = 33; // y = 594: its top is the last one inside the surface
    EXPECT_EQ(ShowStatus(u"TCP session established"), 34);
    EXPECT_GT(BluePixels(594, 600), 0);
    EXPECT_EQ(BluePixels(0, 594), 0);
    // Below the surface: clipped, nothing drawn, no harm.
    EXPECT_EQ(ShowStatus(u"below"), 35);
    EXPECT_EQ(BluePixels(0, 594), 0);
}

TEST_F(StatusLines, EchoedToStderrWhenAsked) {
    Options.statusToStderr = true;
    testing::internal::CaptureStderr();
    ShowStatus(u"Verbindung \u00fcber SSH");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Verbindung \xc3\xbc"
                   "ber SSH\n");
    Options.statusToStderr = false;
    testing::internal::CaptureStderr();
    ShowStatus(u"quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(StatusLinesWithoutSurface, NothingDrawnButCounted) {
    DestroySurface();
    StatusLineNumber = 1;
    EXPECT_EQ(ShowStatus(u"before the first paint"), 2);
    StatusLineNumber = 1;
}

} // namespace
