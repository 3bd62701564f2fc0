// The scripted user's runner. The message loop calls ScriptStep whenever its queue is empty
// (LoadScript makes it the loop's idle step): one command runs per step, as the user would act,
// and waits hold the script (their deadline wakes the loop). Waits consume events in order: a
// wait matches only events that came after the event that ended the previous wait of its kind.
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/base/text.h"
#include "platform/gdi/gdi.h"
#include "platform/script/script_internal.h"
#include "platform/window/clipboard.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace {

std::vector<detail::ScriptCommand> Commands;
size_t Next = 0;
bool Loaded = false;
bool Finished = false;
int32_t ExitCode = 0;

enum class Waiting { None, Ms, Status, Updates, Clipboard };
Waiting Wait = Waiting::None;
const detail::ScriptCommand* WaitCommand = nullptr;
int64_t WaitDeadline = 0;
bool WaitSatisfied = false;

std::deque<std::u16string> StatusEvents; // status lines not yet consumed by a wait
constexpr size_t kMaxStatusEvents = 10000;
int64_t UpdatesSeen = 0;     // completed updates so far
int64_t UpdatesConsumed = 0; // of which the waits have taken this many

std::map<std::u16string, std::deque<std::vector<ScriptAction>>> Answers;
std::function<bool(const std::string&)> FramebufferWriter;

bool Matches(const std::u16string& line, const std::u16string& wanted) {
    return line.find(wanted) != std::u16string::npos;
}

// Consumes the status events up to and including the first one that matches.
bool TakeStatus(const std::u16string& wanted) {
    for (size_t i = 0; i < StatusEvents.size(); ++i)
        if (Matches(StatusEvents[i], wanted)) {
            StatusEvents.erase(StatusEvents.begin(), StatusEvents.begin() + long(i + 1));
            return true;
        }
    return false;
}

bool ClipboardHolds(const std::u16string& wanted) {
    std::u16string now;
    return GetClipboardText(now) && now == wanted;
}

bool TakeUpdates(int64_t count) {
    if (UpdatesSeen - UpdatesConsumed < count) return false;
    UpdatesConsumed += count;
    return true;
}

Hwnd MainWindow() {
    return FindWin(u"KELW");
}

void Fail(const std::string& what, int32_t code) {
    std::fprintf(stderr, "script: %s\n", what.c_str());
    ExitCode = code;
    Finished = true;
    Wait = Waiting::None;
    PostQuit(code);
}

void PushStylus(detail::InputKind kind, Point at, bool forceDouble = false) {
    detail::InputEvent e;
    e.kind = kind;
    e.at = at;
    e.mayDouble = false;
    e.forceDouble = forceDouble;
    detail::PushInput(e);
}

void PushKey(detail::InputKind kind, uint32_t code, bool followsKey = false) {
    detail::InputEvent e;
    e.kind = kind;
    e.code = code;
    e.followsKey = followsKey;
    detail::PushInput(e);
}

// A key as the keyboard gives it: down, the character its translation adds, up.
void PushKeyStroke(uint32_t vk) {
    PushKey(detail::InputKind::Key, vk);
    if (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE)
        PushKey(detail::InputKind::Char, vk, true);
    PushKey(detail::InputKind::KeyUp, vk);
}

void StartWait(const detail::ScriptCommand& c, Waiting kind, int64_t timeoutMs) {
    Wait = kind;
    WaitCommand = &c;
    WaitDeadline = detail::NowMs() + timeoutMs;
    WaitSatisfied = (kind == Waiting::Status && TakeStatus(c.text)) ||
                    (kind == Waiting::Updates && TakeUpdates(c.a)) ||
                    (kind == Waiting::Clipboard && ClipboardHolds(c.text));
}

void Snapshot(const detail::ScriptCommand& c) {
    bool ok = c.op == detail::ScriptOp::SnapshotScreen ? SaveScreenPng(c.path)
                                                       : (FramebufferWriter && FramebufferWriter(c.path));
    if (!ok) std::fprintf(stderr, "script: line %d: cannot write %s\n", c.line, c.path.c_str());
}

void PostToMain(const detail::ScriptCommand& c, uint32_t message, WParam wParam) {
    Hwnd main = MainWindow();
    if (main)
        PostWinMessage(main, message, wParam, 0);
    else
        std::fprintf(stderr, "script: line %d: there is no main window\n", c.line);
}

void Run(const detail::ScriptCommand& c) {
    using detail::InputKind;
    using detail::ScriptOp;
    Point at{int32_t(c.a), int32_t(c.b)};
    switch (c.op) {
    case ScriptOp::WaitStatus:
        StartWait(c, Waiting::Status, c.timeoutMs);
        break;
    case ScriptOp::WaitUpdates:
        StartWait(c, Waiting::Updates, c.timeoutMs);
        break;
    case ScriptOp::WaitMs:
        StartWait(c, Waiting::Ms, c.a);
        break;
    case ScriptOp::Tap:
        PushStylus(InputKind::Press, at);
        PushStylus(InputKind::Release, at);
        break;
    case ScriptOp::Down:
        PushStylus(InputKind::Press, at);
        break;
    case ScriptOp::Move:
        PushStylus(InputKind::Move, at);
        break;
    case ScriptOp::Up:
        PushStylus(InputKind::Release, at);
        break;
    case ScriptOp::Double:
        PushStylus(InputKind::Press, at);
        PushStylus(InputKind::Release, at);
        PushStylus(InputKind::Press, at, true);
        PushStylus(InputKind::Release, at);
        break;
    case ScriptOp::Key:
        PushKeyStroke(uint32_t(c.a));
        break;
    case ScriptOp::Char:
    case ScriptOp::Text:
        for (char16_t ch : c.text) PushKey(InputKind::Char, ch);
        break;
    case ScriptOp::Command:
        PostToMain(c, WM_COMMAND, WParam(c.a));
        break;
    case ScriptOp::Answer:
        Answers[c.text].push_back(c.actions);
        break;
    case ScriptOp::Clipboard:
        SetClipboardText(c.text);
        break;
    case ScriptOp::ClipboardExpect:
        StartWait(c, Waiting::Clipboard, c.timeoutMs);
        break;
    case ScriptOp::Wheel:
        detail::PushWheel(at, int32_t(c.c), int32_t(c.d));
        break;
    case ScriptOp::SnapshotScreen:
    case ScriptOp::SnapshotFramebuffer:
        Snapshot(c);
        break;
    case ScriptOp::Quit:
        Finished = true;
        if (MainWindow())
            PostToMain(c, WM_CLOSE, 0);
        else
            PostQuit(0);
        break;
    }
}

std::string WaitName(const detail::ScriptCommand& c) {
    switch (c.op) {
    case detail::ScriptOp::WaitStatus:
        return "wait-status \"" + Utf16ToUtf8(c.text) + "\"";
    case detail::ScriptOp::WaitUpdates:
        return "wait-updates " + std::to_string(c.a);
    case detail::ScriptOp::ClipboardExpect:
        return "clipboard-expect \"" + Utf16ToUtf8(c.text) + "\"";
    default:
        return "wait-ms";
    }
}

// Ends a wait that is satisfied or past its deadline; true when the wait is over.
bool SettleWait() {
    if (WaitSatisfied) {
        Wait = Waiting::None;
        return true;
    }
    if (detail::NowMs() < WaitDeadline) return false;
    if (Wait == Waiting::Ms) {
        Wait = Waiting::None;
        return true;
    }
    const detail::ScriptCommand& c = *WaitCommand;
    Fail(WaitName(c) + " failed (line " + std::to_string(c.line) + ", " + std::to_string(c.timeoutMs / 1000) +
             " s)",
         4);
    return true;
}

} // namespace

namespace detail {

bool ScriptStep() {
    if (!Loaded || Finished) return false;
    if (Wait != Waiting::None) return SettleWait();
    if (Next >= Commands.size()) {
        Finished = true;
        return false;
    }
    Run(Commands[Next++]);
    return true;
}

int64_t ScriptWakeTime() {
    if (!Loaded || Finished || Wait == Waiting::None) return -1;
    return WaitSatisfied ? NowMs() : WaitDeadline;
}

} // namespace detail

bool LoadScript(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream content;
    content << in.rdbuf();
    std::vector<detail::ScriptCommand> parsed;
    if (!detail::ParseScript(content.str(), parsed, error)) {
        error = path + ": " + error;
        return false;
    }
    Commands = std::move(parsed);
    Next = 0;
    Loaded = true;
    Finished = false;
    ExitCode = 0;
    Wait = Waiting::None;
    StatusEvents.clear();
    UpdatesSeen = UpdatesConsumed = 0;
    Answers.clear();
    // The message loop runs the steps, and a change of the clipboard wakes clipboard-expect.
    detail::SetIdleHooks(detail::IdleHooks{detail::ScriptStep, detail::ScriptWakeTime});
    detail::SetClipboardWatcher(ScriptNotifyClipboard);
    return true;
}

bool ScriptActive() {
    return Loaded && !Finished;
}

void ScriptNotifyStatus(const std::u16string& text) {
    if (!Loaded) return;
    StatusEvents.push_back(text);
    if (StatusEvents.size() > kMaxStatusEvents) StatusEvents.pop_front();
    if (Wait == Waiting::Status && !WaitSatisfied) WaitSatisfied = TakeStatus(WaitCommand->text);
}

void ScriptNotifyUpdateComplete() {
    if (!Loaded) return;
    ++UpdatesSeen;
    if (Wait == Waiting::Updates && !WaitSatisfied) WaitSatisfied = TakeUpdates(WaitCommand->a);
}

void ScriptNotifyClipboard() {
    if (!Loaded) return;
    if (Wait == Waiting::Clipboard && !WaitSatisfied) WaitSatisfied = ClipboardHolds(WaitCommand->text);
}

void ScriptSetFramebufferWriter(std::function<bool(const std::string& path)> writer) {
    FramebufferWriter = std::move(writer);
}

int32_t ScriptExitCode() {
    return ExitCode;
}

bool ScriptTakeAnswer(const std::u16string& caption, std::vector<ScriptAction>& actions) {
    actions.clear();
    auto it = Answers.find(caption);
    if (it == Answers.end() || it->second.empty()) return false;
    actions = std::move(it->second.front());
    it->second.pop_front();
    return true;
}

} // namespace plat
