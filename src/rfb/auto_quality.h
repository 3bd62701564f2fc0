// The automatic "quality" (-1): the link's throughput measured from our own receive timing, and
// the Tight level it calls for, chosen with hysteresis. Each change is a new SetEncodings sent
// between updates and a line of the encoding log. User-interface thread only.
//
// The measure: from the chunk that holds a FramebufferUpdate header to the chunk that completes
// the update, the bytes of the chunks after the first, over the time between the two arrivals.
// Those bytes all came over the link in that time, while it was busy with the update, so the
// time between updates (the server waiting for a change, our tick) never counts. The same
// chunks reach RfbReceive from the socket and from the SSH tunnel, so both are measured alike.
#pragma once

#include <cstdint>

// One level of the automatic mode, slowest link first. The lowest is 8-bit palette Tight: the
// pixel format becomes 8-bit true colour (3 bits red and green, 2 blue, as the surface's 8-bit
// layout through a fixed palette) and no JPEG quality is named, so Tight sends its palette and
// zlib rectangles at one byte a pixel. The surface keeps its picture across the change (it is
// 24-bit whatever comes in); only the decoders' pixel size follows the format.
struct AutoLevelRow {
    int32_t quality;   // JPEG quality pseudo-encoding 0 to 9; -1: none (the 8-bit level)
    int32_t enterKbps; // a lower level moves up to this one at an estimate of this many kbit/s
    int32_t leaveKbps; // this level moves down under this many kbit/s
};
// Each boundary has a gap of about 1.5 between its two thresholds, so an estimate that wavers
// around one does not flap.
constexpr AutoLevelRow kAutoLevels[] = {
    {-1, 0, 0},        // under 256 kbit/s: 8-bit palette Tight
    {2, 384, 256},     // dial-up to 1 Mbit/s
    {4, 1500, 1000},   // 1 to 4 Mbit/s
    {6, 6000, 4000},   // 4 to 16 Mbit/s: the fixed default's quality
    {8, 16000, 10000}, // LAN and loopback
};
constexpr int32_t kAutoLevelCount = int32_t(sizeof kAutoLevels / sizeof kAutoLevels[0]);
constexpr int32_t kAutoStartLevel = 3; // quality 6 until the link has been measured

// The estimator's window: the newest samples up to this much busy time, at most this many.
// Weighted by time, a slow link's long samples rule the window at once, while a link that got
// faster is believed once its quick samples have pushed the slow ones out.
constexpr int32_t kLinkWindowMs = 1000;
constexpr int32_t kLinkSamples = 8;
// Updates of fewer bytes after their first chunk tell nothing of the link (they fit in one
// chunk on a fast link, or are mostly the round trip on a slow one).
constexpr int64_t kMinSampleBytes = 4096;
// Samples taken after a change before the level may change again.
constexpr int32_t kSamplesPerChange = 3;

struct LinkSample {
    int64_t bytes = 0;
    int32_t ms = 0;
};

struct LinkEstimator {
    LinkSample samples[kLinkSamples];
    int32_t count = 0; // valid samples
    int32_t next = 0;  // where the next one goes (the oldest once full)
};

// Adds a sample of an update; returns false (and keeps nothing) under kMinSampleBytes.
bool AddLinkSample(LinkEstimator& link, int64_t bytes, int32_t ms);
// The throughput over the window in kbit/s, or -1 with no sample yet.
int32_t LinkEstimateKbps(const LinkEstimator& link);
// The level for an estimate, from the current one: down past each leave threshold the estimate
// is under, up past each enter threshold it reaches.
int32_t ChooseAutoLevel(int32_t level, int32_t kbps);

// The session's automatic mode.
constexpr int32_t kAutoLogLines = 32;
constexpr int32_t kAutoLogLineSize = 80;
struct AutoQualityRecord {
    LinkEstimator link;
    int32_t level = kAutoStartLevel;
    int32_t samplesSinceChange = 0;
    bool eightBit = false;            // the 8-bit pixel format has been sent in place of the session's
    int32_t requestsOutstanding = 0;  // update requests sent since the last update began
    bool formatLocked = false;        // requests overlapped or an update came unasked (see below)
    bool formatChangeDue = false;     // a change of format waits for an update with no request ahead
    bool wholeScreenDue = false;      // back in full colour: the next request is not incremental
    bool fenceSwitchPending = false;  // a format change went out behind a fence not yet answered
    bool fenceSwitchEightBit = false; // the format it changes to
    int64_t received = 0;             // bytes handed to RfbReceive in this session
    uint32_t lastArrivalMs = 0;       // when the newest chunk came
    bool inUpdate = false;            // a FramebufferUpdate header has been parsed, its end not yet
    int64_t updateStartBytes = 0;
    uint32_t updateStartMs = 0;
    uint32_t sessionStartMs = 0;
    // The changes of this session, oldest first; the oldest go when it is full.
    char log[kAutoLogLines][kAutoLogLineSize] = {};
    int32_t logCount = 0;
};
extern AutoQualityRecord AutoQuality;
// The clock of the measure (milliseconds); tests set their own.
extern uint32_t (*AutoQualityClock)();

// Session start: no samples, the start level, an empty log.
void AutoQualityReset();
// RfbReceive: a chunk of count bytes has arrived.
void AutoQualityReceived(int32_t count);
// An update request has gone out.
void AutoQualityRequestSent();
// The pending request asks for the whole screen (once, after leaving the 8-bit level).
bool AutoQualityTakeWholeScreen();
// The update parser: a FramebufferUpdate header has been parsed / its last rectangle finished
// (before the next request goes out, so a new SetEncodings precedes it).
//
// A change of pixel format is safe only where no update can be on its way: an update sent
// before the server took the new format would come in the old one, and nothing in the protocol
// marks where the new one begins. With one request at a time (paced or prompt updates) that is
// the end of the update that answered it, before the next request. Prompt updates send the next
// request as an update begins; a change of format found due at an update's end then waits for
// the next update, which begins with no request sent ahead. Once two requests were out at once
// (a whole-screen request while the one sent ahead is out), a server may answer both with one
// update or with two; and once an update came that nothing asked for (continuous updates), more may
// follow at any time. No later point is then known to be safe: the pixel format stays as it
// is for the rest of the session, and only the JPEG quality follows the link. Unless the server
// speaks Fence: then the change goes out at once, behind a fence request with SyncNext, which
// the server answers just as it takes the new format, so every update before the answer is in
// the old format and every one after it in the new; the decoders follow at the answer.
void AutoQualityUpdateStarted();
void AutoQualityUpdateComplete();
// A request may go out as an update begins: not while a change of pixel format waits for this
// update's end.
bool AutoQualityMayAskAhead();
// A fence answer from the server (flags without the request bit): when it answers the fence of
// a change of pixel format, the decoding side of that change takes effect; others change nothing.
void AutoQualityFenceAnswered(const uint8_t* payload, uint8_t length);
// The session asks for Tight with JPEG and "quality" is automatic: its level is ours to change.
bool AutoQualityApplies();
// The JPEG quality of the current level, -1 for none.
int32_t AutoQualityJpeg();
// SetPixelFormat for the 8-bit level: 8 bits, depth 8, true colour, red and green 0-7 at shifts
// 0 and 3, blue 0-3 at shift 6; and the surface's palette for those values.
void SendEightBitPixelFormat();
void SetEightBitPalette();
