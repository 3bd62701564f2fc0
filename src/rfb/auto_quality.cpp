// The automatic quality: samples of the link per update, their throughput over a window of busy
// time, the level with hysteresis, and the change sent and logged between updates.
#include "rfb/auto_quality.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/options.h"
#include "net/send.h"
#include "platform/system/system.h"
#include "rfb/continuous_updates.h"
#include "rfb/fence.h"
#include "rfb/handshake.h"
#include "rfb/rfb_bytes.h"
#include "rfb/rfb_session.h"
#include "surface/frame_surface.h"

AutoQualityRecord AutoQuality;
uint32_t (*AutoQualityClock)() = plat::TickCountMs;

bool AddLinkSample(LinkEstimator& link, int64_t bytes, int32_t ms) {
    if (bytes < kMinSampleBytes) return false;
    link.samples[link.next] = {bytes, ms < 0 ? 0 : ms};
    link.next = (link.next + 1) % kLinkSamples;
    if (link.count < kLinkSamples) link.count += 1;
    return true;
}

int32_t LinkEstimateKbps(const LinkEstimator& link) {
    if (link.count == 0) return -1;
    int64_t bytes = 0, ms = 0;
    // Newest first, until the window's busy time is covered.
    for (int32_t i = 0; i < link.count && ms < kLinkWindowMs; ++i) {
        const LinkSample& s = link.samples[(link.next - 1 - i + kLinkSamples) % kLinkSamples];
        bytes += s.bytes;
        ms += s.ms;
    }
    // Chunks that came within the same millisecond: at least this fast.
    if (ms < 1) ms = 1;
    const int64_t kbps = bytes * 8 / ms; // bits per millisecond
    return kbps > INT32_MAX ? INT32_MAX : int32_t(kbps);
}

int32_t ChooseAutoLevel(int32_t level, int32_t kbps) {
    if (level < 0) level = 0;
    if (level >= kAutoLevelCount) level = kAutoLevelCount - 1;
    if (kbps < 0) return level;
    while (level > 0 && kbps < kAutoLevels[level].leaveKbps) --level;
    while (level + 1 < kAutoLevelCount && kbps >= kAutoLevels[level + 1].enterKbps) ++level;
    return level;
}

namespace {

bool Contains(int32_t low, int32_t high) {
    for (int32_t e : Options.encodings)
        if (e >= low && e <= high) return true;
    return false;
}

// "q6" or "8-bit".
void LevelText(int32_t level, char* text, size_t size) {
    const int32_t q = kAutoLevels[level].quality;
    if (q < 0)
        std::snprintf(text, size, "8-bit");
    else
        std::snprintf(text, size, "q%d", int(q));
}

// "75 s 1.8 Mbit/s q6 -> q4"
void AddLogLine(int32_t from, int32_t to, int32_t kbps) {
    if (AutoQuality.logCount == kAutoLogLines) {
        std::memmove(AutoQuality.log[0], AutoQuality.log[1], sizeof AutoQuality.log[0] * (kAutoLogLines - 1));
        AutoQuality.logCount -= 1;
    }
    char before[16], after[16];
    LevelText(from, before, sizeof before);
    LevelText(to, after, sizeof after);
    const uint32_t seconds = (AutoQuality.lastArrivalMs - AutoQuality.sessionStartMs) / 1000;
    char* line = AutoQuality.log[AutoQuality.logCount++];
    if (kbps >= 1000)
        std::snprintf(line, kAutoLogLineSize, "%u s %d.%d Mbit/s %s -> %s", unsigned(seconds),
                      int(kbps / 1000), int(kbps % 1000 / 100), before, after);
    else
        std::snprintf(line, kAutoLogLineSize, "%u s %d kbit/s %s -> %s", unsigned(seconds), int(kbps), before,
                      after);
}

// A pixel format may change when no update can be on its way (see the header).
// Not while continuous updates run: the server sends unasked, so no point between updates is
// known to have nothing on its way in the old format.
bool FormatChangeSafe() {
    return !AutoQuality.formatLocked && AutoQuality.requestsOutstanding == 0 && !ContinuousUpdatesOn();
}

// A change of pixel format can go behind a fence: the server has shown it speaks Fence.
bool FenceSwitchAvailable() {
    return Fence.offered && Fence.serverSupports;
}

// The fence's payload names the format it switches to.
constexpr uint8_t kFormatFenceLength = 3;
void FormatFencePayload(bool eightBit, uint8_t* payload) {
    payload[0] = 'p', payload[1] = 'f', payload[2] = eightBit ? 8 : 24;
}

// The decoders take the new format. Back in the session's format the areas drawn in 8 bits are
// asked for again: the next request is for the whole screen, or with continuous updates (which
// send no request) one goes out now.
void SwitchDecoding(bool eightBit) {
    if (eightBit) {
        SetEightBitPalette();
        SurfaceLayout = PixelLayout::Index8;
        return;
    }
    SurfaceLayout = ColoursLayout(RfbSession.Colours);
    if (ContinuousUpdatesOn())
        SendUpdateRequest(0, 0, 0, RfbSession.FramebufferWidth, RfbSession.FramebufferHeight);
    else
        AutoQuality.wholeScreenDue = true;
}

// The level's messages: the pixel format first (the server takes them in order), then the
// encodings. Behind a fence the decoders change at its answer, otherwise at once.
void ApplyLevel(int32_t level, bool behindFence) {
    const bool eightBit = kAutoLevels[level].quality < 0;
    if (eightBit != AutoQuality.eightBit) {
        AutoQuality.eightBit = eightBit;
        if (behindFence) {
            uint8_t payload[kFormatFenceLength];
            FormatFencePayload(eightBit, payload);
            SendClientFence(kFenceRequest | kFenceSyncNext, payload, kFormatFenceLength);
            AutoQuality.fenceSwitchPending = true;
            AutoQuality.fenceSwitchEightBit = eightBit;
        }
        if (eightBit)
            SendEightBitPixelFormat();
        else
            SendSetPixelFormat();
        if (!behindFence) SwitchDecoding(eightBit);
    }
    SendSetEncodings();
    if (behindFence) ContinuousUpdatesFramebufferChanged();
}

} // namespace

void AutoQualityReset() {
    AutoQuality = AutoQualityRecord{};
    AutoQuality.sessionStartMs = AutoQualityClock();
    AutoQuality.lastArrivalMs = AutoQuality.sessionStartMs;
}

void AutoQualityReceived(int32_t count) {
    if (count <= 0) return;
    AutoQuality.received += count;
    AutoQuality.lastArrivalMs = AutoQualityClock();
}

void AutoQualityRequestSent() {
    if (AutoQuality.requestsOutstanding > 0) AutoQuality.formatLocked = true;
    AutoQuality.requestsOutstanding += 1;
}

void AutoQualityUpdateStarted() {
    if (AutoQuality.requestsOutstanding == 0) AutoQuality.formatLocked = true; // unasked
    AutoQuality.requestsOutstanding = 0;
    AutoQuality.inUpdate = true;
    AutoQuality.updateStartBytes = AutoQuality.received;
    AutoQuality.updateStartMs = AutoQuality.lastArrivalMs;
}

void AutoQualityUpdateComplete() {
    if (!AutoQuality.inUpdate) return;
    AutoQuality.inUpdate = false;
    const int64_t bytes = AutoQuality.received - AutoQuality.updateStartBytes;
    const int32_t ms = int32_t(AutoQuality.lastArrivalMs - AutoQuality.updateStartMs);
    if (!AddLinkSample(AutoQuality.link, bytes, ms)) return;
    AutoQuality.samplesSinceChange += 1;
    if (!AutoQualityApplies() || AutoQuality.samplesSinceChange < kSamplesPerChange) return;
    if (AutoQuality.fenceSwitchPending) return; // no other change until the last has taken effect
    const int32_t kbps = LinkEstimateKbps(AutoQuality.link);
    int32_t level = ChooseAutoLevel(AutoQuality.level, kbps);
    const bool eightBit = kAutoLevels[level].quality < 0;
    const bool behindFence = eightBit != AutoQuality.eightBit && FenceSwitchAvailable();
    AutoQuality.formatChangeDue = false;
    if (eightBit != AutoQuality.eightBit && !behindFence && !FormatChangeSafe()) {
        // Only the request sent ahead is on its way: the next update's end is safe.
        if (!AutoQuality.formatLocked && !ContinuousUpdatesOn()) {
            AutoQuality.formatChangeDue = true;
            return;
        }
        if (AutoQuality.eightBit) return; // 8 bits until an update leaves nothing on its way
        level = 1;                        // the lowest JPEG quality until then
    }
    if (level == AutoQuality.level) return;
    AddLogLine(AutoQuality.level, level, kbps);
    AutoQuality.level = level;
    AutoQuality.samplesSinceChange = 0;
    ApplyLevel(level, behindFence);
}

void AutoQualityFenceAnswered(const uint8_t* payload, uint8_t length) {
    uint8_t expected[kFormatFenceLength];
    FormatFencePayload(AutoQuality.fenceSwitchEightBit, expected);
    if (!AutoQuality.fenceSwitchPending || length != kFormatFenceLength ||
        std::memcmp(payload, expected, kFormatFenceLength) != 0)
        return;
    AutoQuality.fenceSwitchPending = false;
    SwitchDecoding(AutoQuality.fenceSwitchEightBit);
}

bool AutoQualityMayAskAhead() {
    return !AutoQuality.formatChangeDue;
}

bool AutoQualityTakeWholeScreen() {
    const bool due = AutoQuality.wholeScreenDue;
    AutoQuality.wholeScreenDue = false;
    return due;
}

bool AutoQualityApplies() {
    if (Config.Quality != -1 || RfbSession.State != RfbState::Running) return false;
    if (RfbSession.Colours != 16 && RfbSession.Colours != 24) return false;
    // The default list has Tight in full colour only; a list of the user's has it when it names
    // 7, and a quality it names is kept.
    if (Options.encodings.empty()) return RfbSession.Colours == 24;
    return Contains(7, 7) && !Contains(kEncodingQualityLevel0, kEncodingQualityLevel0 + 9);
}

int32_t AutoQualityJpeg() {
    return kAutoLevels[AutoQuality.level].quality;
}

void SendEightBitPixelFormat() {
    WirePixelFormat f;
    f.trueColour = 1;
    f.redMax = 7, f.greenMax = 7, f.blueMax = 3;
    f.redShift = 0, f.greenShift = 3, f.blueShift = 6;
    SendPixelFormat(f);
}

void SetEightBitPalette() {
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t red = (v & 7) * 255 / 7, green = (v >> 3 & 7) * 255 / 7, blue = (v >> 6) * 255 / 3;
        SurfacePalette[v] = red | green << 8 | blue << 16;
    }
}
