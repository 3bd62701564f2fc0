// The script language's parser: one command a line, '#' comments, double-quoted strings with
// \" \\ \n \t escapes.
#include <cstdlib>
#include <strings.h>

#include "platform/base/text.h"
#include "platform/script/script_internal.h"
#include "platform/window/messages.h"

namespace plat::detail {
namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens; false on an unterminated string or a bad escape.
bool Tokenize(const std::string& line, std::vector<Token>& out, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    t.text += d;
                    continue;
                }
                if (i >= line.size()) break;
                char e = line[i++];
                if (e == '"' || e == '\\')
                    t.text += e;
                else if (e == 'n')
                    t.text += '\n';
                else if (e == 't')
                    t.text += '\t';
                else {
                    why = std::string("unknown escape \\") + e;
                    return false;
                }
            }
            if (!closed) {
                why = "unterminated string";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                t.text += line[i++];
        }
        out.push_back(t);
    }
    return true;
}

bool ParseInt(const Token& t, int64_t lo, int64_t hi, int64_t& v) {
    if (t.quoted || t.text.empty()) return false;
    const char* s = t.text.c_str();
    char* end = nullptr;
    bool hex = t.text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    long long x = std::strtoll(hex ? s + 2 : s, &end, hex ? 16 : 10);
    if (*end != '\0' || (hex && s[2] == '-')) return false;
    if (x < lo || x > hi) return false;
    v = x;
    return true;
}

bool ParseSeconds(const Token& t, int64_t& ms) {
    if (t.quoted || t.text.empty()) return false;
    char* end = nullptr;
    double s = std::strtod(t.text.c_str(), &end);
    if (*end != '\0' || !(s >= 0) || s > 86400) return false;
    ms = int64_t(s * 1000.0 + 0.5);
    return true;
}

struct KeyName {
    const char* name;
    uint32_t vk;
};
const KeyName kKeyNames[] = {
    {"Left", VK_LEFT},     {"Up", VK_UP},          {"Right", VK_RIGHT},   {"Down", VK_DOWN},
    {"Home", VK_HOME},     {"End", VK_END},        {"Prior", VK_PRIOR},   {"Next", VK_NEXT},
    {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT},  {"Insert", VK_INSERT}, {"Delete", VK_DELETE},
    {"Return", VK_RETURN}, {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE}, {"Esc", VK_ESCAPE},
    {"Back", VK_BACK},     {"Backspace", VK_BACK}, {"Tab", VK_TAB},
};

bool ParseAction(const std::vector<Token>& t, size_t& i, ScriptAction& a, std::string& why) {
    const std::string& verb = t[i].text;
    int64_t id = 0;
    if (verb == "set" || verb == "tick") {
        if (i + 1 >= t.size() || !ParseInt(t[i + 1], -32768, 65535, id)) {
            why = verb + " needs a control id";
            return false;
        }
        a.kind = verb == "set" ? ScriptActionKind::Set : ScriptActionKind::Tick;
        a.id = int32_t(id);
        i += 2;
        if (verb == "tick") return true;
        if (i >= t.size() || !t[i].quoted) {
            why = "set needs a quoted text";
            return false;
        }
        a.text = Utf8ToUtf16(t[i].text);
        ++i;
        return true;
    }
    if (verb == "press") {
        if (i + 1 >= t.size()) {
            why = "press needs OK, Cancel or an id";
            return false;
        }
        const Token& what = t[i + 1];
        a.kind = ScriptActionKind::Press;
        if (!what.quoted && strcasecmp(what.text.c_str(), "OK") == 0)
            a.id = 1;
        else if (!what.quoted && strcasecmp(what.text.c_str(), "Cancel") == 0)
            a.id = 2;
        else if (ParseInt(what, -32768, 65535, id))
            a.id = int32_t(id);
        else {
            why = "press needs OK, Cancel or an id";
            return false;
        }
        i += 2;
        return true;
    }
    why = "unknown answer action '" + verb + "'";
    return false;
}

// One code point of UTF-8 text as UTF-16, or a 0xNN code.
bool ParseCharacter(const Token& t, std::u16string& out) {
    int64_t code = 0;
    if (!t.quoted && t.text.size() > 2 && ParseInt(t, 0, 0xFFFF, code)) {
        out.assign(1, char16_t(code));
        return true;
    }
    out = Utf8ToUtf16(t.text);
    if (out.size() == 1) return true;
    return out.size() == 2 && out[0] >= 0xD800 && out[0] < 0xDC00;
}

bool ParseCommand(const std::vector<Token>& t, ScriptCommand& c, std::string& why) {
    const std::string& name = t[0].text;
    size_t n = t.size();
    auto needs = [&](size_t count, const char* form) {
        if (n == count) return true;
        why = std::string("usage: ") + form;
        return false;
    };
    // An optional time-out in seconds as token i.
    auto timeoutAt = [&](size_t i) {
        if (n <= i || ParseSeconds(t[i], c.timeoutMs)) return true;
        why = "bad time-out";
        return false;
    };
    struct Stylus {
        const char* name;
        ScriptOp op;
    };
    static const Stylus kStylus[] = {{"tap", ScriptOp::Tap},
                                     {"down", ScriptOp::Down},
                                     {"move", ScriptOp::Move},
                                     {"up", ScriptOp::Up},
                                     {"double", ScriptOp::Double}};
    for (const Stylus& s : kStylus)
        if (name == s.name) {
            c.op = s.op;
            if (!needs(3, "tap|down|move|up|double X Y")) return false;
            if (ParseInt(t[1], -32768, 32767, c.a) && ParseInt(t[2], -32768, 32767, c.b)) return true;
            why = "bad coordinates";
            return false;
        }
    if (name == "wait-status") {
        c.op = ScriptOp::WaitStatus;
        if (n < 2 || n > 3 || !t[1].quoted) {
            why = "usage: wait-status \"TEXT\" [SECONDS]";
            return false;
        }
        c.text = Utf8ToUtf16(t[1].text);
        return timeoutAt(2);
    }
    if (name == "wait-updates") {
        c.op = ScriptOp::WaitUpdates;
        if (n < 2 || n > 3 || !ParseInt(t[1], 0, 1000000000, c.a)) {
            why = "usage: wait-updates N [SECONDS]";
            return false;
        }
        return timeoutAt(2);
    }
    if (name == "wait-ms") {
        c.op = ScriptOp::WaitMs;
        if (!needs(2, "wait-ms N")) return false;
        if (ParseInt(t[1], 0, 86400000, c.a)) return true;
        why = "bad milliseconds";
        return false;
    }
    if (name == "key") {
        c.op = ScriptOp::Key;
        if (!needs(2, "key NAME")) return false;
        c.a = ScriptKeyCode(t[1].text);
        if (c.a) return true;
        why = "unknown key '" + t[1].text + "'";
        return false;
    }
    if (name == "char") {
        c.op = ScriptOp::Char;
        if (!needs(2, "char C")) return false;
        if (ParseCharacter(t[1], c.text)) return true;
        why = "char needs one character";
        return false;
    }
    if (name == "text") {
        c.op = ScriptOp::Text;
        if (n != 2 || !t[1].quoted) {
            why = "usage: text \"...\"";
            return false;
        }
        c.text = Utf8ToUtf16(t[1].text);
        return true;
    }
    if (name == "command") {
        c.op = ScriptOp::Command;
        if (!needs(2, "command ID")) return false;
        if (ParseInt(t[1], 0, 65535, c.a)) return true;
        why = "bad command id";
        return false;
    }
    if (name == "answer") {
        c.op = ScriptOp::Answer;
        if (n < 3 || !t[1].quoted) {
            why = "usage: answer \"CAPTION\" ACTION...";
            return false;
        }
        c.text = Utf8ToUtf16(t[1].text);
        for (size_t i = 2; i < n;) {
            ScriptAction a;
            if (!ParseAction(t, i, a, why)) return false;
            c.actions.push_back(a);
        }
        return true;
    }
    if (name == "snapshot") {
        if (n != 3 || (t[1].text != "screen" && t[1].text != "framebuffer") || t[2].text.empty()) {
            why = "usage: snapshot screen|framebuffer FILE.png";
            return false;
        }
        c.op = t[1].text == "screen" ? ScriptOp::SnapshotScreen : ScriptOp::SnapshotFramebuffer;
        c.path = t[2].text;
        return true;
    }
    if (name == "clipboard" || name == "clipboard-expect") {
        const bool expect = name == "clipboard-expect";
        c.op = expect ? ScriptOp::ClipboardExpect : ScriptOp::Clipboard;
        if (n < 2 || n > (expect ? 3u : 2u) || !t[1].quoted) {
            why = expect ? "usage: clipboard-expect \"TEXT\" [SECONDS]" : "usage: clipboard \"TEXT\"";
            return false;
        }
        c.text = Utf8ToUtf16(t[1].text);
        return timeoutAt(2);
    }
    if (name == "wheel") {
        // wheel X Y NOTCHES [HORIZONTAL]: notches away from the user (up) are positive.
        c.op = ScriptOp::Wheel;
        if ((n != 4 && n != 5) || !ParseInt(t[1], -32768, 32767, c.a) ||
            !ParseInt(t[2], -32768, 32767, c.b) || !ParseInt(t[3], -100, 100, c.c) ||
            (n == 5 && !ParseInt(t[4], -100, 100, c.d))) {
            why = "usage: wheel X Y NOTCHES [HORIZONTAL]";
            return false;
        }
        return true;
    }
    if (name == "quit") {
        c.op = ScriptOp::Quit;
        return needs(1, "quit");
    }
    why = "unknown command '" + name + "'";
    return false;
}

} // namespace

uint32_t ScriptKeyCode(const std::string& name) {
    if ((name[0] == 'F' || name[0] == 'f') && name.size() >= 2 && name.size() <= 3) {
        char* end = nullptr;
        long k = std::strtol(name.c_str() + 1, &end, 10);
        if (*end == '\0' && k >= 1 && k <= 12) return VK_F1 + uint32_t(k - 1);
    }
    for (const KeyName& k : kKeyNames)
        if (strcasecmp(k.name, name.c_str()) == 0) return k.vk;
    int64_t code = 0;
    bool hex = name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X');
    return hex && ParseInt(Token{name, false}, 1, 0xFE, code) ? uint32_t(code) : 0;
}

bool ParseScript(const std::string& content, std::vector<ScriptCommand>& out, std::string& error) {
    out.clear();
    int32_t lineNo = 0;
    size_t start = 0;
    while (start <= content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string line = content.substr(start, end - start);
        ++lineNo;
        start = end + 1;
        std::vector<Token> tokens;
        std::string why;
        if (!Tokenize(line, tokens, why)) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
        if (tokens.empty()) continue;
        ScriptCommand c;
        c.line = lineNo;
        c.source = line;
        if (tokens[0].quoted || !ParseCommand(tokens, c, why)) {
            error =
                "line " + std::to_string(lineNo) + ": " + (why.empty() ? "a command must come first" : why);
            return false;
        }
        out.push_back(std::move(c));
        if (end == content.size()) break;
    }
    return true;
}

} // namespace plat::detail
