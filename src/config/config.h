// The configuration store: every setting of the program in one process-wide record, described
// by two tables of {field, default, value name} rows, kept under HKEY_LOCAL_MACHINE
// "Software\BRELLIN\QARV". Loaded once at start-up, saved all together at exit, deleted by the
// reset command. User-interface thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The registry key of all settings (the SSH host keys are kept as further values under it).
inline constexpr const char16_t* kConfigKeyName = u"Software\\BRELLIN\\QARV";

// Capacities of the text fields in characters, terminator included.
constexpr size_t kStartImageCapacity = 256;
constexpr size_t kHostCapacity = 120;
constexpr size_t kPasswordCapacity = 40;
constexpr size_t kServerHistoryEntries = 15;
constexpr size_t kServerHistoryCapacity = 60;
constexpr size_t kSsh2HostCapacity = 40;
constexpr size_t kSsh2UserCapacity = 40;
constexpr size_t kSsh2KeyFileCapacity = 256;

// The value names of the two passwords.
inline constexpr const char16_t* kVncPasswordName = u"vncpass";
inline constexpr const char16_t* kSsh2PasswordName = u"ssh2password";

// A password kept sealed in memory (see SealPassword): nonce, MAC and the sealed UTF-16 text.
constexpr size_t kSealedPasswordBytes = 24 + 16 + (kPasswordCapacity - 1) * 2;
struct SealedPassword {
    uint8_t bytes[kSealedPasswordBytes] = {};
    uint32_t size = 0; // 0: none
};

// The settings, in table order. Until LoadConfig runs they hold the tables' defaults.
struct ConfigRecord {
    // DwordSettingTable (REG_DWORD)
    int32_t Zoom = 3;           // "zoom": view mode at start, 1 one-to-one, 2 zoom factor, 3 fit
    int32_t MouseMove = 1;      // "mousemove": send stylus movement while pressed
    int32_t AutoReconnect = 0;  // "autorecon": new session when the server closes one
    int32_t AutoZoom = 20;      // "azoom": zoom factor in thirtieths (20 to 30)
    int32_t AutoConnect = 0;    // "auto": connect to Host at start-up
    int32_t ShowWait = 1;       // "showwait": a double tap shows the wait cursor
    int32_t ScrollStep = 80;    // "scroll_step": stored and restored only
    int32_t Ssh2 = 0;           // "ssh2": sessions run through the SSH2 tunnel
    int32_t Ssh2Port = 22;      // "ssh2_port": TCP port of the SSH server
    int32_t SharedDesk = 1;     // "shareddesk": ClientInit asks for a shared desktop
    int32_t ViewOnly = 0;       // "viewonly": no pointer, key or clipboard event is sent
    int32_t ShareClipboard = 1; // "clipboard": cut text goes both ways
    int32_t ResizeRemote = 0;   // "resizeremote": ask the server for a desktop of the view's size
    int32_t FitShape = 0;       // "fitshape": the fit mode scales both ways alike, centred
    int32_t Colours = 8;        // "colours": 8 colour map, 16 true colour 5-6-5, 24 true colour 32 bpp
    int32_t Quality = 6;        // "quality": Tight's JPEG quality 0 to 9, or -1 automatic
    int32_t Updates = 0;        // "updates": 0 paced by the timer, 1 prompt (requested on each update)
    int32_t Smooth = 0;         // "smooth": scaled views are filtered (area average, bilinear), not sampled
    int32_t LocalCursor = 0;    // "cursor": 1 asks for the server's cursor shape and draws it here

    // TextSettingTable (REG_SZ; the two passwords sealed as REG_BINARY)
    char16_t StartImage[kStartImageCapacity] = u"start.gif";                    // "startimage"
    char16_t Host[kHostCapacity] = {};                                          // "host": host or host:port
    char16_t VncPassword[kPasswordCapacity] = {};                               // "vncpass" (sealed)
    char16_t ServerHistory[kServerHistoryEntries][kServerHistoryCapacity] = {}; // "hist0a".."hist14a"
    char16_t Ssh2Host[kSsh2HostCapacity] = {};                                  // "ssh2host"
    char16_t Ssh2User[kSsh2UserCapacity] = {};                                  // "ssh2user"
    char16_t Ssh2Password[kPasswordCapacity] = {};                              // "ssh2password" (sealed)
    char16_t Ssh2KeyFile[kSsh2KeyFileCapacity] = {}; // "ssh2keyfile": unencrypted OpenSSH ed25519 key

    // The two passwords while the program runs: sealed in memory, opened only where they are
    // used (OpenPassword). The clear fields above stay empty, except for a password put there
    // and not yet sealed (SealPassword).
    SealedPassword VncPasswordSealed;
    SealedPassword Ssh2PasswordSealed;
};

// The process-wide settings.
extern ConfigRecord Config;
// The 15 recent server addresses, entry 0 the newest; an empty entry holds none. The same
// storage as Config.ServerHistory.
extern char16_t (&ServerHistory)[kServerHistoryEntries][kServerHistoryCapacity];

// Table rows. Each table ends with a row whose name is null.
struct DwordSetting {
    int32_t* field;
    int32_t defaultValue;
    const char16_t* name;
};
struct TextSetting {
    char16_t* field;
    size_t capacity; // characters, terminator included
    const char16_t* defaultText;
    const char16_t* name;
    // The passwords: stored as REG_BINARY sealed by the data-protection service, and kept here
    // sealed in memory while the program runs. Null for the other texts.
    SealedPassword* sealed;
};
extern const DwordSetting DwordSettingTable[];
extern const TextSetting TextSettingTable[];

// Reads every setting of both tables into Config (the passwords opened from the file and
// sealed again in memory).
void LoadConfig();
// Writes every setting of both tables (the passwords sealed, as REG_BINARY).
void SaveConfig();
// Deletes every value of both tables from the registry; Config in memory is unchanged.
void ResetConfig();
// Puts the tables' defaults back into Config (program start state).
void ApplyConfigDefaults();

// Single values under the settings key.
int32_t ReadDwordSetting(const char16_t* name, int32_t defaultValue);
// The stored text, or the default when it is absent or does not fit capacity with its terminator.
std::u16string ReadTextSetting(const char16_t* name, const char16_t* defaultText, size_t capacity);
void WriteDwordSetting(const char16_t* name, int32_t value);
void WriteTextSetting(const char16_t* name, const char16_t* text);

// Adds an address as entry 0 unless it is already there (compared without regard to letter
// case); cut to 59 characters.
void ServerHistoryAdd(const char16_t* address);
void ServerHistoryClear();

// The password of value name kVncPasswordName or kSsh2PasswordName, in clear, into buffer: the
// clear field when it holds a password not yet sealed, else the sealed one opened. Empty when
// there is none or it does not open. The caller wipes buffer (WipePassword) right after use.
void OpenPassword(const char16_t* name, char16_t (&buffer)[kPasswordCapacity]);
// Seals the password's clear field into memory and wipes the field (an empty field removes the
// sealed one). Where sealing is not possible the password stays in the field.
void SealPassword(const char16_t* name);
void WipePassword(char16_t (&buffer)[kPasswordCapacity]);
