// Parses the command line, starts the backend and the scripted user, and hands over to the
// program entry.
#include <cstdio>
#include <string>

#include "app/program_entry.h"
#include "config/options.h"
#include "platform/backend/backend.h"
#include "platform/instance/signal_watch.h"
#include "platform/registry/registry.h"
#include "platform/script/script.h"

int main(int argc, char** argv) {
    plat::BlockWatchedSignals(); // before any thread starts
    bool help = false;
    std::string error;
    if (!ParseOptions(argc, argv, Options, help, error)) {
        std::fprintf(stderr, "corvale: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    plat::RegUseFile(Options.configPath.empty() ? plat::RegDefaultFilePath() : Options.configPath);
    if (!Options.scriptPath.empty() && !plat::LoadScript(Options.scriptPath, error)) {
        std::fprintf(stderr, "corvale: script: %s\n", error.c_str());
        return 3;
    }
    plat::BackendOptions backend;
    backend.kind = Options.headless ? plat::BackendKind::Headless : plat::BackendKind::Sdl;
    backend.screenWidth = Options.screenWidth;
    backend.screenHeight = Options.screenHeight;
    backend.scale = Options.scale;
    if (!plat::StartBackend(backend)) {
        std::fprintf(stderr, "corvale: cannot open the display (try --headless)\n");
        return 1;
    }
    int code = ProgramEntry();
    plat::StopBackend();
    int scriptCode = plat::ScriptExitCode();
    return scriptCode != 0 ? scriptCode : code;
}
