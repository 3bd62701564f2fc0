// The scripted user's commands as parsed from the file, and its runner's steps. Platform-internal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/script.h"

namespace plat::detail {

enum class ScriptOp {
    WaitStatus,
    WaitUpdates,
    WaitMs,
    Tap,
    Down,
    Move,
    Up,
    Double,
    Key,
    Char,
    Text,
    Command,
    Answer,
    SnapshotScreen,
    SnapshotFramebuffer,
    Clipboard,
    ClipboardExpect,
    Wheel,
    Quit
};

struct ScriptCommand {
    ScriptOp op = ScriptOp::Quit;
    int32_t line = 0;
    std::u16string text;  // wait-status text, characters, answer caption, clipboard text
    int64_t a = 0, b = 0; // coordinates, counts, milliseconds, key code, command id
    int64_t c = 0, d = 0; // wheel: vertical and horizontal notches
    int64_t timeoutMs = 30000;
    std::vector<ScriptAction> actions;
    std::string path;   // snapshots
    std::string source; // the line as written, for messages
};

// Parses a whole script; false with "line N: reason" in error.
bool ParseScript(const std::string& content, std::vector<ScriptCommand>& out, std::string& error);
// The virtual key of a key name (F1-F12, Left ... Tab, 0xNN), or 0.
uint32_t ScriptKeyCode(const std::string& name);

// The message loop's idle step (script_run.cpp): runs the script's next step when it is not
// waiting; true when it did something.
bool ScriptStep();
// When a waiting script wants to be woken (absolute NowMs), or -1.
int64_t ScriptWakeTime();

} // namespace plat::detail
