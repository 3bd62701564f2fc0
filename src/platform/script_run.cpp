// The scripted user's runner (first version: no script support yet).
#include "platform/screen_internal.h"
#include "platform/script.h"

namespace plat {
namespace detail {
bool ScriptStep() {
    return false;
}
int64_t ScriptWakeTime() {
    return -1;
}
} // namespace detail

bool LoadScript(const std::string&, std::string& error) {
    error = "scripts are not supported yet";
    return false;
}
bool ScriptActive() {
    return false;
}
void ScriptNotifyStatus(const std::u16string&) {}
void ScriptNotifyUpdateComplete() {}
void ScriptSetFramebufferWriter(std::function<bool(const std::string& path)>) {}
int32_t ScriptExitCode() {
    return 0;
}
bool ScriptTakeAnswer(const std::u16string&, std::vector<ScriptAction>&) {
    return false;
}
} // namespace plat
