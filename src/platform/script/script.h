// The scripted user: one command a line, run on the user-interface thread as the user, also
// while a dialog or message box is up. The message loop runs the script's next step whenever
// the queue is empty and the script is not waiting; the viewer reports the events that the
// waits match. See DESIGN.md for the language.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace plat {

// Loads the script; false (with the line and reason in error) when it cannot be read or parsed.
bool LoadScript(const std::string& path, std::string& error);
bool ScriptActive();
// Events the waits match.
void ScriptNotifyStatus(const std::u16string& text);
void ScriptNotifyUpdateComplete();
void ScriptNotifyClipboard(); // the clipboard changed: clipboard-expect looks again
// Where "snapshot framebuffer" gets its picture: the viewer registers a writer.
void ScriptSetFramebufferWriter(std::function<bool(const std::string& path)> writer);
// Exit code the script forced (3 script error, 4 failed wait), or 0.
int32_t ScriptExitCode();

// Answers queued for dialogs and message boxes by caption ("answer" lines).
enum class ScriptActionKind { Set, Tick, Press };
struct ScriptAction {
    ScriptActionKind kind = ScriptActionKind::Press;
    int32_t id = 0;      // control id; OK is 1, Cancel 2
    std::u16string text; // for Set
};
// Takes the oldest queued answer for that caption; false when there is none.
bool ScriptTakeAnswer(const std::u16string& caption, std::vector<ScriptAction>& actions);

} // namespace plat
