// Pictures of the screen and of device bitmaps: upright RGB PNG files; the headless backend.
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <string>

#include "platform/backend/backend.h"
#include "platform/gdi/cursor.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

using namespace plat;

namespace {

struct Png {
    int w = 0, h = 0;
    unsigned char* rgb = nullptr;
    explicit Png(const std::string& path) {
        int n = 0;
        rgb = stbi_load(path.c_str(), &w, &h, &n, 3);
    }
    ~Png() { stbi_image_free(rgb); }
    uint32_t At(int x, int y) const {
        const unsigned char* p = rgb + (size_t(y) * w + x) * 3;
        return Rgb(p[0], p[1], p[2]);
    }
};

std::string Temp(const char* name) {
    return std::string(CORVALE_BINARY_DIR) + "/" + name;
}

TEST(BackendPng, DeviceBitmapsAreWrittenUpright) {
    uint8_t* bits = nullptr;
    Bitmap* b = CreateDibSection(3, 2, &bits); // rows of 9 bytes padded to 12
    Dc* dc = CreateCompatibleDc(nullptr);
    SelectBitmap(dc, b);
    SetPixelColour(dc, 0, 0, Rgb(255, 0, 0));
    SetPixelColour(dc, 2, 0, Rgb(0, 255, 0));
    SetPixelColour(dc, 1, 1, Rgb(0, 0, 255));
    std::string path = Temp("backend_png_test.png");
    ASSERT_TRUE(SaveBitmapPng(path, bits, 3, 2));
    Png png(path);
    ASSERT_NE(png.rgb, nullptr);
    EXPECT_EQ(png.w, 3);
    EXPECT_EQ(png.h, 2);
    EXPECT_EQ(png.At(0, 0), Rgb(255, 0, 0));
    EXPECT_EQ(png.At(2, 0), Rgb(0, 255, 0));
    EXPECT_EQ(png.At(1, 1), Rgb(0, 0, 255));
    EXPECT_EQ(png.At(0, 1), 0u);
    EXPECT_FALSE(SaveBitmapPng(path, nullptr, 3, 2));
    DeleteDc(dc);
    DeleteBitmap(b);
}

TEST(BackendPng, HeadlessScreenShowsTheTaskbarAndTheWaitCursor) {
    detail::ResetMessageState();
    BackendOptions o;
    o.kind = BackendKind::Headless;
    o.screenWidth = 200;
    o.screenHeight = 240;
    ASSERT_TRUE(StartBackend(o));
    EXPECT_TRUE(IsHeadless());
    EXPECT_EQ(ScreenWidth(), 200);
    EXPECT_EQ(ScreenHeight(), 240);
    ASSERT_NE(FindWin(u"HHTaskBar"), nullptr);
    Message m;
    while (PeekMessage(m)) DispatchMessage(m);
    std::string path = Temp("backend_screen_test.png");
    ASSERT_TRUE(SaveScreenPng(path));
    {
        Png png(path);
        ASSERT_NE(png.rgb, nullptr);
        EXPECT_EQ(png.w, 200);
        EXPECT_EQ(png.h, 240);
        EXPECT_NE(png.At(100, 13), png.At(100, 120)) << "the taskbar strip differs from the desktop";
        EXPECT_EQ(png.At(100, 120), png.At(100, 239));
    }
    uint32_t centre = 0;
    {
        Png png(path);
        centre = png.At(100, 120);
    }
    ShowWaitCursor(true);
    EXPECT_TRUE(WaitCursorVisible());
    ASSERT_TRUE(SaveScreenPng(path));
    {
        Png png(path);
        int changed = 0;
        for (int y = 100; y < 140; ++y)
            for (int x = 80; x < 120; ++x) changed += png.At(x, y) != centre;
        EXPECT_GT(changed, 50) << "the wait cursor is drawn at the centre";
    }
    ShowWaitCursor(false);
    ASSERT_TRUE(SaveScreenPng(path));
    {
        Png png(path);
        EXPECT_EQ(png.At(100, 120), centre);
    }
    StopBackend();
    EXPECT_EQ(FindWin(u"HHTaskBar"), nullptr);
    detail::ResetMessageState();
    detail::FreeScreen();
}

TEST(BackendBeep, BeepsAreCounted) {
    int32_t before = BeepCount();
    Beep(MB_BEEP_SIMPLE);
    Beep(0);
    EXPECT_EQ(BeepCount(), before + 2);
}

} // namespace
