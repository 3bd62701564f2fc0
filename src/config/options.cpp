// Command-line parsing.
#include "config/options.h"

#include <cstdlib>
#include <cstring>

ProgramOptions Options;

namespace {

bool ParseInt(const std::string& text, int32_t low, int32_t high, int32_t& value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    value = int32_t(v);
    return true;
}

bool ParseScreen(const std::string& text, ProgramOptions& options) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return ParseInt(text.substr(0, x), 160, 4096, options.screenWidth) &&
           ParseInt(text.substr(x + 1), 160, 4096, options.screenHeight);
}

// An encoding the viewer decodes, Tight's JPEG quality (-32 to -23) or compression level
// (-256 to -247) pseudo-encoding, or one of the pseudo-encodings the viewer speaks: the cursor
// shapes (-239, -240), LastRect (-224), Fence (-312) and ContinuousUpdates (-313).
bool KnownEncoding(int32_t value) {
    if (value == 0 || value == 1 || value == 5 || value == 6 || value == 7 || value == 16) return true;
    if (value == -224 || value == -239 || value == -240 || value == -312 || value == -313) return true;
    return (value >= -32 && value <= -23) || (value >= -256 && value <= -247);
}

// A comma-separated list drawn from the encodings the viewer can decode.
bool ParseEncodings(const std::string& text, std::vector<int32_t>& list) {
    list.clear();
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(start, comma - start);
        const bool negative = !item.empty() && item[0] == '-';
        int32_t value = 0;
        if (!ParseInt(negative ? item.substr(1) : item, 0, 313, value)) return false;
        if (negative) value = -value;
        if (!KnownEncoding(value)) return false;
        list.push_back(value);
        start = comma + 1;
    }
    return !list.empty() && list.size() <= 16;
}

// 256, 65536 or full as the "colours" setting's value.
bool ParseColours(const std::string& text, int32_t& colours) {
    if (text == "256")
        colours = 8;
    else if (text == "65536")
        colours = 16;
    else if (text == "full")
        colours = 24;
    else
        return false;
    return true;
}

// 0 to 9, or auto (-1).
bool ParseQuality(const std::string& text, int32_t& quality) {
    if (text == "auto") {
        quality = -1;
        return true;
    }
    return ParseInt(text, 0, 9, quality);
}

} // namespace

const char* UsageText() {
    return "usage: corvale [options] [ADDRESS]\n"
           "  ADDRESS            host or host:port (default port 5900); connects at start\n"
           "  --headless         no window: input from --script, pictures to PNG files\n"
           "  --screen WxH       the handheld's screen size (default 480x640)\n"
           "  --scale N          show each screen pixel as N x N in the window (1-8)\n"
           "  --config FILE      the registry file (default $XDG_CONFIG_HOME/corvale/registry.reg)\n"
           "  --script FILE      run a scripted user (see the manual page)\n"
           "  --status-to-stderr echo every status line to stderr as it is drawn\n"
           "  --encodings LIST   SetEncodings list for this run, from 1,16,6,5,0 and 7 (Tight), with\n"
           "                     -32..-23 (JPEG quality), -256..-247 (compression), -224 (LastRect), e.g. "
           "7,1,0\n"
           "  --colours C        256 (colour map, default), 65536 or full; stored for later runs\n"
           "  --quality N        JPEG quality 0-9 for Tight in true colour (default 6), or auto (from the\n"
           "                     measured link: 8 to 2, 8-bit palette Tight under 256 kbit/s); stored\n"
           "  --updates MODE     paced (by the 200 ms timer, default) or prompt (as each update begins, and\n"
           "                     ContinuousUpdates with Fence where the server offers them); stored\n"
           "  --smooth on|off    filter scaled views (area average, bilinear) instead of dropping pixels; "
           "stored\n"
           "  --cursor local|server  draw the server's cursor shape here (local) or leave it to the\n"
           "                     server (default); stored\n"
           "  --record FILE      write the received RFB stream with its chunk boundaries to FILE\n"
           "  --help             show this text\n"
           "exit codes: 0 normal, 1/2/16 start-up failures, 2 bad option, 3 script error, 4 failed wait,\n"
           "  5 the registry file's lock file cannot be used, 1 the window's X display lost;\n"
           "  SIGTERM, SIGINT and SIGHUP close the viewer as its window's close button does\n";
}

bool ParseOptions(int argc, const char* const* argv, ProgramOptions& options, bool& help,
                  std::string& error) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--status-to-stderr") {
            options.statusToStderr = true;
        } else if (arg == "--screen") {
            if (!value(v)) return false;
            if (!ParseScreen(v, options)) return error = "bad --screen value: " + v, false;
        } else if (arg == "--scale") {
            if (!value(v)) return false;
            if (!ParseInt(v, 1, 8, options.scale)) return error = "bad --scale value: " + v, false;
        } else if (arg == "--config") {
            if (!value(options.configPath)) return false;
        } else if (arg == "--script") {
            if (!value(options.scriptPath)) return false;
        } else if (arg == "--record") {
            if (!value(options.recordPath)) return false;
        } else if (arg == "--encodings") {
            if (!value(v)) return false;
            if (!ParseEncodings(v, options.encodings)) return error = "bad --encodings list: " + v, false;
        } else if (arg == "--updates") {
            if (!value(v)) return false;
            if (v != "paced" && v != "prompt") return error = "bad --updates value: " + v, false;
            options.updates = v == "prompt" ? 1 : 0;
        } else if (arg == "--smooth") {
            if (!value(v)) return false;
            if (v != "on" && v != "off") return error = "bad --smooth value: " + v, false;
            options.smooth = v == "on" ? 1 : 0;
        } else if (arg == "--cursor") {
            if (!value(v)) return false;
            if (v != "local" && v != "server") return error = "bad --cursor value: " + v, false;
            options.cursor = v == "local" ? 1 : 0;
        } else if (arg == "--quality") {
            if (!value(v)) return false;
            if (!ParseQuality(v, options.quality)) return error = "bad --quality value: " + v, false;
        } else if (arg == "--colours") {
            if (!value(v)) return false;
            if (!ParseColours(v, options.colours)) return error = "bad --colours value: " + v, false;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option: " + arg;
            return false;
        } else if (options.address.empty()) {
            if (arg.size() > 119) return error = "address too long", false;
            options.address = arg;
        } else {
            error = "more than one address given";
            return false;
        }
    }
    return true;
}
