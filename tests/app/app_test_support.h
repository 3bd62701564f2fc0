// The stage of the shell tests: a headless screen of 480 x 640 with its taskbar, a private
// registry file, the two window classes and the program's resources, and helpers to create
// and end the main window and to read back the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace app_test {

// The temporary directory of this test program (registry file, screen pictures).
const std::string& TempPath();
// Writes the registry file with the given lines below the settings key and loads it.
void SeedRegistry(const std::string& valueLines);
// The registry file's text as on disk.
std::string RegistryText();

// Creates the main window as the program entry does (visible, default position and size).
plat::Hwnd CreateMainWindow();
// Destroys the main window if it is still there and takes every message up to the quit message
// (nothing when MainWindow is null: a test that took the quit message itself clears it).
void EndMainWindow();
// Dispatches every message that is waiting, paints included.
void PumpMessages();

// The composed screen, RGB bytes, 3 per pixel, top row first.
struct ScreenPicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    uint32_t At(int32_t x, int32_t y) const; // 0x00RRGGBB
};
ScreenPicture ReadScreen();
// A picture file decoded to RGB.
ScreenPicture ReadPicture(const std::string& path);

} // namespace app_test
