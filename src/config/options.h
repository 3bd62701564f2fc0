// The command line's choices, parsed by main() and read by the program entry and the backends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ProgramOptions {
    bool headless = false;
    int32_t screenWidth = 480;
    int32_t screenHeight = 640;
    int32_t scale = 1;
    std::string configPath;         // empty: the default registry file
    std::string scriptPath;         // empty: no scripted user
    bool statusToStderr = false;    // echo every status line to stderr as it is drawn
    std::vector<int32_t> encodings; // empty: the built-in SetEncodings list
    int32_t colours = 0;            // --colours as the "colours" setting (8, 16, 24); 0: not given
    int32_t updates = -1;           // --updates as the "updates" setting (0 paced, 1 prompt); -1: not given
    int32_t smooth = -1;            // --smooth as the "smooth" setting (0 off, 1 on); -1: not given
    int32_t cursor = -1;            // --cursor as the "cursor" setting (0 server, 1 local); -1: not given
    int32_t quality = -2;           // --quality as the "quality" setting (0-9, -1 auto); -2: not given
    std::string address;            // host or host:port; empty: none given
    std::string recordPath;         // write the received RFB stream here (empty: off)
};

// The options of this run (set once by main before the program entry runs).
extern ProgramOptions Options;

// Parses argv into options. false with a reason in error for an unknown option or a bad value;
// help is set for --help.
bool ParseOptions(int argc, const char* const* argv, ProgramOptions& options, bool& help, std::string& error);
// The usage text printed for --help and after a bad option.
const char* UsageText();
