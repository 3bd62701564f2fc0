// Small helpers shared by the dialog procedures: check boxes bound to settings, numbers shown
// as text, fields read back into fixed text fields, secrets wiped. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/window.h"

// A plain check box was clicked: its tick flips and the bound value becomes 1 when it was
// unticked, else 0. The change stands at once.
void ToggleCheckSetting(plat::Hwnd dialog, int32_t id, int32_t& value);
// Ticks the check box when the value is non-zero.
void ShowCheckSetting(plat::Hwnd dialog, int32_t id, int32_t value);
// "%d" of a number.
std::u16string DecimalText(int32_t value);
// Shows a fixed UTF-16 field in a control (the temporary copy is wiped: it may be a secret).
void ShowFieldText(plat::Hwnd dialog, int32_t id, const char16_t* field, size_t capacity);
// The control's text, cut to limit characters, into a fixed UTF-16 field (terminated).
void ReadFieldText(plat::Hwnd dialog, int32_t id, size_t limit, char16_t* field, size_t capacity);
// Reads an unsigned decimal number (spaces around it allowed); false when the text is none.
bool ParseUnsignedDecimal(const std::u16string& text, uint32_t& value);
