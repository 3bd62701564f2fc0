// The menu commands of the main window, as a table of (command, handler) rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/window/window.h"

using CommandHandler = plat::LResult (*)(uint32_t command);
struct CommandRow {
    uint32_t command;
    CommandHandler handler;
};
extern const CommandRow CommandTable[];
extern const size_t CommandTableSize;

// Runs one command (the low 16 bits of WM_COMMAND's wParam) and returns its result; 1 without
// doing anything while ModalActive is set.
plat::LResult RunCommand(uint32_t command);
