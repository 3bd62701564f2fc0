// The eight 16 x 16 tool button images, drawn as character pictures: one character a pixel,
// looked up in a small colour key.

#include "app/menu_bar.h"
#include "platform/gdi/gdi.h"

namespace {

struct ColourKey {
    char symbol;
    uint32_t colour; // 0x00BBGGRR
};
const ColourKey kColourKeys[] = {
    {'.', plat::Rgb(255, 0, 255)}, // pure magenta: transparent, the bar shows through
    {'k', plat::Rgb(0, 0, 0)},     {'w', plat::Rgb(255, 255, 255)}, {'s', plat::Rgb(128, 128, 128)},
    {'g', plat::Rgb(0, 176, 0)},   {'G', plat::Rgb(0, 96, 0)},      {'r', plat::Rgb(224, 0, 0)},
    {'b', plat::Rgb(0, 64, 224)},  {'y', plat::Rgb(240, 200, 0)},   {'t', plat::Rgb(244, 204, 160)},
};

// Image after image, 16 rows of 16 pixels each.
const char* const kImageRows[kButtonImageCount * kButtonImageSide] = {
    // green disc lettered GO: connect
    "................",
    ".....GGGGGG.....",
    "...GGggggggGG...",
    "..GGggggggggGG..",
    "..GggggggggggG..",
    ".GggwwggggwwggG.",
    ".GgwgggggwggwgG.",
    ".GgwgwwggwggwgG.",
    ".GgwggwggwggwgG.",
    ".GggwwggggwwggG.",
    ".GggggggggggggG.",
    "..GggggggggggG..",
    "..GGggggggggGG..",
    "...GGggggggGG...",
    ".....GGGGGG.....",
    "................",
    // the platform flag: Start menu
    "................",
    ".k..............",
    ".krrrrr.........",
    ".krrrrr.ggggg...",
    ".krrrrr.ggggg...",
    ".krrrrr.ggggg...",
    ".krrrrr.ggggg...",
    ".k......ggggg...",
    ".kbbbbb.........",
    ".kbbbbb.yyyyy...",
    ".kbbbbb.yyyyy...",
    ".kbbbbb.yyyyy...",
    ".kbbbbb.yyyyy...",
    ".k......yyyyy...",
    ".k..............",
    "kkk.............",
    // a page turning: rotate the view
    "................",
    ".kkkkkkk........",
    ".kwwwwwkk.......",
    ".kwwwwwkwk......",
    ".kwwwwwkkkk.....",
    ".kwwwwwwwwk..b..",
    ".kwwwwwwwwk.bbb.",
    ".kwwwwwwwwkbbbbb",
    ".kwwwwwwwwk..b..",
    ".kwwwwwwwwk..b..",
    ".kwwwwwwwwk..b..",
    ".kkkkkkkkkk..b..",
    ".............b..",
    ".b..........b...",
    "..bbbbbbbbbb....",
    "................",
    // a key grid: special keys
    "................",
    "................",
    "................",
    "kkkkkkkkkkkkkkkk",
    "kssssssssssssssk",
    "kswwswwswwswwssk",
    "kswwswwswwswwssk",
    "kssssssssssssssk",
    "kswwswwswwswwssk",
    "kswwswwswwswwssk",
    "kssssssssssssssk",
    "ksssswwwwwwwsssk",
    "kssssssssssssssk",
    "kkkkkkkkkkkkkkkk",
    "................",
    "................",
    // a large page: one to one
    "kkkkkkkkkkkkk...",
    "kwwwwwwwwwwwkk..",
    "kwsssssssswwkwk.",
    "kwwwwwwwwwwwkkkk",
    "kwsssssssssswwwk",
    "kwwwwwwwwwwwwwwk",
    "kwsssssssssssswk",
    "kwwwwwwwwwwwwwwk",
    "kwsssssssssssswk",
    "kwwwwwwwwwwwwwwk",
    "kwsssssssssssswk",
    "kwwwwwwwwwwwwwwk",
    "kwsssssssssssswk",
    "kwwwwwwwwwwwwwwk",
    "kwwwwwwwwwwwwwwk",
    "kkkkkkkkkkkkkkkk",
    // a middle page: zoom factor
    "................",
    "................",
    "..kkkkkkkkk.....",
    "..kwwwwwwwkk....",
    "..kwsssswwkwk...",
    "..kwwwwwwwkkkk..",
    "..kwsssssssswk..",
    "..kwwwwwwwwwwk..",
    "..kwsssssssswk..",
    "..kwwwwwwwwwwk..",
    "..kwsssssssswk..",
    "..kwwwwwwwwwwk..",
    "..kwwwwwwwwwwk..",
    "..kkkkkkkkkkkk..",
    "................",
    "................",
    // a small page: fit to window
    "................",
    "................",
    "................",
    "................",
    ".....kkkkk......",
    ".....kwwwkk.....",
    ".....kwsswkk....",
    ".....kwwwwwk....",
    ".....kwssswk....",
    ".....kwwwwwk....",
    ".....kwssswk....",
    ".....kwwwwwk....",
    ".....kkkkkkk....",
    "................",
    "................",
    "................",
    // a hand: pan mode
    "........kkk.....",
    ".....kkkktk.....",
    ".....ktkktkkkk..",
    "..kkkktkktkktk..",
    "..ktkktkktkktk..",
    "..ktkktkktkktk..",
    "..ktkktkktkktk..",
    "kkktkktkktkktk..",
    "kttttttttttttk..",
    "kttttttttttttk..",
    ".ktttttttttttk..",
    "..kttttttttttk..",
    "..kttttttttttk..",
    "...kttttttttk...",
    "....kttttttk....",
    "....kkkkkkkk....",
};

uint32_t ColourOf(char symbol) {
    for (const ColourKey& key : kColourKeys)
        if (key.symbol == symbol) return key.colour;
    return kColourKeys[0].colour;
}

} // namespace

std::vector<uint32_t> ButtonImagePixels() {
    const int32_t stripWidth = kButtonImageCount * kButtonImageSide;
    std::vector<uint32_t> pixels(size_t(stripWidth) * kButtonImageSide);
    for (int32_t image = 0; image < kButtonImageCount; ++image)
        for (int32_t y = 0; y < kButtonImageSide; ++y) {
            const char* row = kImageRows[image * kButtonImageSide + y];
            for (int32_t x = 0; x < kButtonImageSide; ++x)
                pixels[size_t(y) * stripWidth + image * kButtonImageSide + x] = ColourOf(row[x]);
        }
    return pixels;
}
