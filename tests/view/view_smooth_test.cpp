// The smoothing filter: area means when shrinking, linear ramps when growing, flat colours kept
// exactly, any part computed alone equal to the whole, and against a floating-point box and
// bilinear filter on odd sizes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "view/view_smooth.h"

namespace {

// A top-down picture of w x h 3-byte pixels.
struct Picture {
    int32_t w, h;
    std::vector<uint8_t> bytes;
    Picture(int32_t width, int32_t height, uint8_t fill = 0)
        : w(width), h(height), bytes(size_t(3) * size_t(width) * size_t(height), fill) {}
    SmoothPlane Plane() { return SmoothPlane{bytes.data(), ptrdiff_t(3) * w, w, h}; }
    uint8_t* At(int32_t x, int32_t y) { return bytes.data() + (size_t(y) * size_t(w) + size_t(x)) * 3; }
};

// The mapping of a fit: `size` source pixels into `view` positions.
SmoothAxis Fit(int32_t size, int32_t view) {
    return SmoothAxis{0, size, view, size};
}

Picture Scaled(Picture& src, const SmoothAxis& x, const SmoothAxis& y, int32_t vw, int32_t vh) {
    Picture out(vw, vh, 0xEE);
    SmoothScale(src.Plane(), x, y, plat::Rect{0, 0, vw, vh}, out.Plane());
    return out;
}

Picture Noise(int32_t w, int32_t h, uint32_t seed) {
    Picture p(w, h);
    std::mt19937 random(seed);
    for (uint8_t& b : p.bytes) b = uint8_t(random());
    return p;
}

TEST(SmoothScale, CheckerShrunkToOnePixelIsTheMean) {
    Picture src(2, 2);
    for (int32_t i = 0; i < 3; ++i) src.At(0, 0)[i] = src.At(1, 1)[i] = 255;
    Picture out = Scaled(src, Fit(2, 1), Fit(2, 1), 1, 1);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(out.At(0, 0)[i], 127.5, 0.5);
}

// 0, 90, 180 into two pixels: each covers one and a half source pixels.
TEST(SmoothScale, PartlyCoveredPixelsCountByTheirPart) {
    Picture src(3, 1);
    const uint8_t values[] = {0, 90, 180};
    for (int32_t x = 0; x < 3; ++x) src.At(x, 0)[0] = src.At(x, 0)[1] = src.At(x, 0)[2] = values[x];
    Picture out = Scaled(src, Fit(3, 2), Fit(1, 1), 2, 1);
    EXPECT_EQ(out.At(0, 0)[0], 30);  // (0 + 90 / 2) / 1.5
    EXPECT_EQ(out.At(1, 0)[0], 150); // (90 / 2 + 180) / 1.5
}

// Four pixels 0, 60, 120, 180 grown four times: a ramp of 15 a position between the first and
// the last source centre, the edge values beyond.
TEST(SmoothScale, GrowingGradientIsLinear) {
    Picture src(4, 1);
    for (int32_t x = 0; x < 4; ++x)
        for (int32_t i = 0; i < 3; ++i) src.At(x, 0)[i] = uint8_t(60 * x);
    Picture out = Scaled(src, Fit(4, 16), Fit(1, 3), 16, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t c = 0; c < 16; ++c) {
            const double u = std::clamp((c + 0.5) / 4 - 0.5, 0.0, 3.0);
            EXPECT_NEAR(out.At(c, y)[1], 60 * u, 0.5) << c;
        }
}

struct Mapping {
    const char* name;
    int32_t sw, sh, vw, vh;
    SmoothAxis x, y;
};

const Mapping kMappings[] = {
    {"shrink", 37, 23, 16, 11, Fit(37, 16), Fit(23, 11)},
    {"grow", 7, 5, 23, 17, Fit(7, 23), Fit(5, 17)},
    {"shrink across, grow down", 31, 4, 9, 13, Fit(31, 9), Fit(4, 13)},
    {"same size", 9, 6, 9, 6, Fit(9, 6 + 3), Fit(6, 6)},
    {"zoom 20 scrolled by 5, 3", 40, 30, 24, 18, SmoothAxis{5 * 20, 30, 20, 40},
     SmoothAxis{3 * 20, 30, 20, 30}},
    {"zoom 23, past the right edge", 20, 20, 19, 19, SmoothAxis{0, 30, 23, 20}, SmoothAxis{0, 30, 23, 20}},
    {"centred area", 8, 8, 20, 12, SmoothAxis{-4 * 8, 8, 12, 8}, SmoothAxis{0, 8, 12, 8}},
};

TEST(SmoothScale, FlatColourStaysExact) {
    for (const Mapping& m : kMappings) {
        Picture src(m.sw, m.sh);
        for (size_t i = 0; i < src.bytes.size(); ++i)
            src.bytes[i] = uint8_t(i % 3 == 0 ? 7 : i % 3 == 1 ? 128 : 255);
        Picture out = Scaled(src, m.x, m.y, m.vw, m.vh);
        const int32_t ex = std::min(m.vw, SmoothShownEnd(m.x)), ey = std::min(m.vh, SmoothShownEnd(m.y));
        const int32_t sx = m.x.base < 0 ? int32_t(-m.x.base / m.x.num) : 0;
        for (int32_t y = 0; y < ey; ++y)
            for (int32_t x = sx; x < ex; ++x) {
                ASSERT_EQ(out.At(x, y)[0], 7) << m.name << " " << x << "," << y;
                ASSERT_EQ(out.At(x, y)[1], 128) << m.name;
                ASSERT_EQ(out.At(x, y)[2], 255) << m.name;
            }
    }
}

// A part computed alone writes only inside itself and equals the whole computation there.
TEST(SmoothScale, PartEqualsWhole) {
    for (const Mapping& m : kMappings) {
        Picture src = Noise(m.sw, m.sh, 11);
        Picture whole = Scaled(src, m.x, m.y, m.vw, m.vh);
        const plat::Rect parts[] = {{0, 0, 1, 1},
                                    {m.vw - 1, m.vh - 1, m.vw, m.vh},
                                    {m.vw / 3, m.vh / 4, m.vw / 3 + 5, m.vh / 4 + 3},
                                    {2, 1, m.vw, m.vh},
                                    {-3, -3, m.vw + 3, m.vh + 3}};
        for (const plat::Rect& r : parts) {
            Picture part(m.vw, m.vh, 0xEE);
            SmoothScale(src.Plane(), m.x, m.y, r, part.Plane());
            for (int32_t y = 0; y < m.vh; ++y)
                for (int32_t x = 0; x < m.vw; ++x) {
                    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    const bool shown = x < SmoothShownEnd(m.x) && y < SmoothShownEnd(m.y) &&
                                       (m.x.base >= 0 || x >= -m.x.base / m.x.num);
                    for (int32_t i = 0; i < 3; ++i)
                        ASSERT_EQ(part.At(x, y)[i], inside && shown ? whole.At(x, y)[i] : 0xEE)
                            << m.name << " at " << x << "," << y << " part " << r.left << "," << r.top;
                }
        }
    }
}

// Reference filters in floating point: the exact box mean, or bilinear with edges repeated.
double Reference(Picture& src, const SmoothAxis& x, const SmoothAxis& y, int32_t c, int32_t r, int32_t ch) {
    auto weights = [](const SmoothAxis& a, int32_t pos) {
        std::vector<double> w(size_t(a.size), 0.0);
        const double lo = double(pos * a.num + a.base) / double(a.den);
        const double hi = double((pos + 1) * a.num + a.base) / double(a.den);
        if (a.num >= a.den) {
            for (int32_t k = 0; k < a.size; ++k)
                w[size_t(k)] = std::max(0.0, std::min(hi, k + 1.0) - std::max(lo, double(k)));
        } else {
            const double u = std::clamp((lo + hi) / 2 - 0.5, 0.0, double(a.size - 1));
            const int32_t k = int32_t(std::floor(u));
            w[size_t(k)] = 1 - (u - k);
            if (k + 1 < a.size) w[size_t(k + 1)] = u - k;
        }
        double sum = 0;
        for (double v : w) sum += v;
        for (double& v : w) v /= sum;
        return w;
    };
    const std::vector<double> wx = weights(x, c), wy = weights(y, r);
    double value = 0;
    for (int32_t j = 0; j < src.h; ++j)
        for (int32_t i = 0; i < src.w; ++i) value += wx[size_t(i)] * wy[size_t(j)] * src.At(i, j)[ch];
    return value;
}

TEST(SmoothScale, MatchesFloatingPointFilterOnOddSizes) {
    for (const Mapping& m : kMappings) {
        Picture src = Noise(m.sw, m.sh, 5);
        Picture out = Scaled(src, m.x, m.y, m.vw, m.vh);
        const int32_t ex = std::min(m.vw, SmoothShownEnd(m.x)), ey = std::min(m.vh, SmoothShownEnd(m.y));
        const int32_t sx = m.x.base < 0 ? int32_t(-m.x.base / m.x.num) : 0;
        const int32_t rx = std::min(ex, m.x.base < 0 ? int32_t(sx + m.x.den) : ex);
        for (int32_t y = 0; y < ey; ++y)
            for (int32_t x = sx; x < rx; ++x)
                for (int32_t i = 0; i < 3; ++i)
                    ASSERT_NEAR(out.At(x, y)[i], Reference(src, m.x, m.y, x, y, i), 1.0)
                        << m.name << " at " << x << "," << y;
    }
}

TEST(SmoothShownEnd, Table) {
    struct {
        SmoothAxis axis;
        int32_t end;
    } cases[] = {
        {Fit(1024, 480), 480},
        {Fit(7, 23), 23},
        {SmoothAxis{0, 30, 20, 40}, 27},      // 40 source pixels at 20/30: 26.67 positions
        {SmoothAxis{35 * 20, 30, 20, 40}, 4}, // scrolled by 35: 5 pixels left, 3.33 positions
        {SmoothAxis{40 * 20, 30, 20, 40}, 0}, // scrolled past the end
        {SmoothAxis{-4 * 8, 8, 12, 8}, 16},   // an area from position 4, 12 wide
        {SmoothAxis{0, 0, 12, 8}, 0},         // unusable
        {SmoothAxis{0, 8, 12, 0}, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(SmoothShownEnd(c.axis), c.end) << c.axis.base << " " << c.axis.num;
}

} // namespace
