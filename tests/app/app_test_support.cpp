// The stage of the shell tests (see app_test_support.h).
#include "app_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "app/menu_bar.h"
#include "app/message_tables.h"
#include "platform/backend/backend.h"
#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "shell/shell_state.h"
#include "view/dialogs.h"

namespace app_test {
namespace {

std::string& TempDirectory() {
    static std::string path;
    return path;
}

class ShellEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        char name[] = "/tmp/corvale-app-test-XXXXXX";
        const char* made = mkdtemp(name);
        ASSERT_NE(made, nullptr);
        TempDirectory() = made;
        setenv("XDG_CONFIG_HOME", made, 1);
        plat::RegUseFile(TempDirectory() + "/registry.reg");
        plat::BackendOptions options;
        options.kind = plat::BackendKind::Headless;
        options.screenWidth = 480;
        options.screenHeight = 640;
        ASSERT_TRUE(plat::StartBackend(options));
        // The program's directory: the build directory, where start.gif and qarv.htm lie.
        plat::CopyToField(ProgramDirectory, 260, plat::ToDevicePath(std::string(CORVALE_BINARY_DIR) + "/"));
        RegisterShellResources();
        RegisterDialogTemplates();
        plat::WindowClass mainClass;
        mainClass.name = u"KELW";
        mainClass.proc = MainWindowProc;
        mainClass.background = plat::GetStockBrush(plat::StockBrush::White);
        ASSERT_TRUE(plat::RegisterWindowClass(mainClass));
        plat::WindowClass clientClass;
        clientClass.name = u"ClientWnd";
        clientClass.style = plat::CS_DBLCLKS;
        clientClass.proc = ClientWindowProc;
        clientClass.background = plat::GetStockBrush(plat::StockBrush::White);
        ASSERT_TRUE(plat::RegisterWindowClass(clientClass));
    }
    void TearDown() override {
        plat::StopBackend();
        std::error_code ignored;
        std::filesystem::remove_all(TempDirectory(), ignored);
    }
};

testing::Environment* const Environment = testing::AddGlobalTestEnvironment(new ShellEnvironment);

} // namespace

const std::string& TempPath() {
    return TempDirectory();
}

void SeedRegistry(const std::string& valueLines) {
    const std::string path = TempDirectory() + "/registry.reg";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "[HKEY_LOCAL_MACHINE\\Software\\BRELLIN\\QARV]\n"
        << valueLines;
    plat::RegUseFile(path);
}

std::string RegistryText() {
    std::ifstream in(TempDirectory() + "/registry.reg", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

plat::Hwnd CreateMainWindow() {
    plat::Hwnd w = plat::CreateWin(u"KELW", u"Corvale", plat::WS_VISIBLE, plat::CW_USEDEFAULT,
                                   plat::CW_USEDEFAULT, plat::CW_USEDEFAULT, plat::CW_USEDEFAULT, nullptr, 0);
    PumpMessages();
    return w;
}

void PumpMessages() {
    plat::Message msg;
    while (plat::PeekMessage(msg)) {
        if (msg.message == plat::WM_QUIT) break;
        plat::DispatchMessage(msg);
    }
}

void EndMainWindow() {
    if (MainWindow == nullptr) return; // ended already, its quit message taken
    if (plat::IsWindowAlive(MainWindow)) plat::DestroyWin(MainWindow);
    plat::Message msg;
    while (plat::GetMessage(msg)) plat::DispatchMessage(msg);
    MainWindow = nullptr;
    MenuBar = nullptr;
}

uint32_t ScreenPicture::At(int32_t x, int32_t y) const {
    const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

ScreenPicture ReadPicture(const std::string& path) {
    ScreenPicture picture;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &n, 3);
    if (data == nullptr) return picture;
    picture.rgb.assign(data, data + size_t(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return picture;
}

ScreenPicture ReadScreen() {
    const std::string path = TempDirectory() + "/screen.png";
    if (!plat::SaveScreenPng(path)) return {};
    return ReadPicture(path);
}

} // namespace app_test
