// The key sequences of the SpecialKeysMenu commands: keys the device keyboard lacks.
#include "view/input.h"

namespace {

constexpr uint32_t kAltL = 0xFFE9;
constexpr uint32_t kControlL = 0xFFE3;
constexpr uint32_t kDelete = 0xFFFF;
constexpr uint32_t kF1 = 0xFFBE;
constexpr uint32_t kF4 = 0xFFC1;
constexpr uint32_t kInsert = 0xFF63;
constexpr uint32_t kEscape = 0xFF1B;

const KeyStroke kAltF4[] = {{kAltL, 1}, {kF4, 1}, {kAltL, 0}, {kF4, 0}};
const KeyStroke kCtrlAltDel[] = {{kControlL, 1}, {kAltL, 1},   {kDelete, 1},
                                 {kAltL, 0},     {kDelete, 0}, {kControlL, 0}};
const KeyStroke kInsertKey[] = {{kInsert, 1}, {kInsert, 0}};
const KeyStroke kEscKey[] = {{kEscape, 1}, {kEscape, 0}};
// F1 .. F12: down, then up.
const KeyStroke kFunctionKeys[12][2] = {
    {{kF1 + 0, 1}, {kF1 + 0, 0}}, {{kF1 + 1, 1}, {kF1 + 1, 0}},   {{kF1 + 2, 1}, {kF1 + 2, 0}},
    {{kF1 + 3, 1}, {kF1 + 3, 0}}, {{kF1 + 4, 1}, {kF1 + 4, 0}},   {{kF1 + 5, 1}, {kF1 + 5, 0}},
    {{kF1 + 6, 1}, {kF1 + 6, 0}}, {{kF1 + 7, 1}, {kF1 + 7, 0}},   {{kF1 + 8, 1}, {kF1 + 8, 0}},
    {{kF1 + 9, 1}, {kF1 + 9, 0}}, {{kF1 + 10, 1}, {kF1 + 10, 0}}, {{kF1 + 11, 1}, {kF1 + 11, 0}},
};

} // namespace

// command, strokes, count
const SpecialKeySequence SpecialKeyTable[] = {
    {40165, kAltF4, 4},
    {40166, kCtrlAltDel, 6},
    {40114, kFunctionKeys[0], 2},
    {40115, kFunctionKeys[1], 2},
    {40116, kFunctionKeys[2], 2},
    {40117, kFunctionKeys[3], 2},
    {40118, kFunctionKeys[4], 2},
    {40119, kFunctionKeys[5], 2},
    {40120, kFunctionKeys[6], 2},
    {40121, kFunctionKeys[7], 2},
    {40122, kFunctionKeys[8], 2},
    {40123, kFunctionKeys[9], 2},
    {40124, kFunctionKeys[10], 2},
    {40125, kFunctionKeys[11], 2},
    {40143, kInsertKey, 2},
    {40139, kEscKey, 2},
    {0, nullptr, 0},
};

bool SendSpecialKeys(uint32_t command) {
    for (const SpecialKeySequence* row = SpecialKeyTable; row->command != 0; ++row) {
        if (row->command != command) continue;
        for (int32_t i = 0; i < row->count; ++i) SendKey(row->strokes[i].keysym, row->strokes[i].down);
        return true;
    }
    return false;
}
