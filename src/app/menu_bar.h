// The menu bar: the "File" drop-down of menu bar resource 102 and eight tool buttons with the
// images of bitmap resource 133; and the popup menu of special keys.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shell/shell.h"

constexpr uint32_t kMenuBarResource = 102;
constexpr uint32_t kButtonBitmapResource = 133;
constexpr int32_t kButtonImageCount = 8;
constexpr int32_t kButtonImageSide = 16;

// Tool button commands.
constexpr uint32_t kCmdConnectButton = 1328;
constexpr uint32_t kCmdStartMenu = 1329;
constexpr uint32_t kCmdRotate = 1330;
constexpr uint32_t kCmdSpecialKeys = 1331;
constexpr uint32_t kCmdModeOneToOne = 1332;
constexpr uint32_t kCmdModeZoom = 1333;
constexpr uint32_t kCmdModeFit = 1334;
constexpr uint32_t kCmdPan = 1337;

// The eight buttons, in order (image, command, style).
extern const plat::ToolButton ToolButtonTable[kButtonImageCount];
// The "File" menu resource.
extern const plat::MenuBarResource FileMenuResource;
// The 17 items of the SpecialKeysMenu, in order; ends with a row of id 0.
extern const plat::MenuItem SpecialKeysMenuItems[];

// The strip of eight 16 x 16 button images, 0x00BBGGRR, top row first.
std::vector<uint32_t> ButtonImagePixels();
// Registers resources 102 and 133 with the shell.
void RegisterShellResources();
// Creates (or re-creates) the menu bar of the main window and checks the buttons of the view.
void CreateAppMenuBar();
// Builds the SpecialKeysMenu.
plat::Menu* CreateSpecialKeysMenu();
// The mode button of a view mode (1332..1334), 0 for other modes.
uint32_t ModeButton(int32_t viewMode);
