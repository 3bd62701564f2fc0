// The program entry: single-instance test, the network worker, the window classes, the main
// window, the message loop and the exit sequence. Run by main() once the options are parsed,
// the backend is up, the script is loaded and the registry file is chosen.
#pragma once

#include <cstdint>

// Returns the exit code: 0 normally and when another instance runs on the same registry file;
// 1 when the main window class cannot be registered; 2 when the ClientWnd class cannot be
// registered; 16 when the main window cannot be created.
int ProgramEntry();
