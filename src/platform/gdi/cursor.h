// The wait cursor drawn on the screen, and the beep (platform/system/system.h offers both with the
// rest of the system's calls; the screen draws the cursor, so they live with it).
#pragma once
#include <cstdint>

namespace plat {

void ShowWaitCursor(bool shown);
bool WaitCursorVisible();
void Beep(uint32_t type);
int32_t BeepCount(); // tests

} // namespace plat
