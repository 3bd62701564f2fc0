// Filtered scaling: per axis a table of taps (first source pixel, count, weights summing to one
// in fixed point), then a horizontal pass over each source row the rectangle needs and a
// vertical pass over those rows for each view row.
#include "view/view_smooth.h"

#include <algorithm>
#include <vector>

namespace {

// Weights are fractions of kOne; a horizontal result keeps 8 bits of fraction (kRowShift drops
// the rest), so that the vertical sum stays within 32 bits.
constexpr int32_t kWeightBits = 14;
constexpr int32_t kOne = 1 << kWeightBits;
constexpr int32_t kRowShift = kWeightBits - 8;
constexpr int32_t kOutShift = kWeightBits + 8;

// The taps of the view positions of one axis, from position `start`.
struct Taps {
    int32_t start = 0;
    std::vector<int32_t> first; // first source pixel of each position
    std::vector<int32_t> count; // 0: the position covers nothing of the source
    std::vector<int32_t> at;    // index of its first weight
    std::vector<uint16_t> weights;
};

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Weights proportional to parts[0..n), summing to exactly kOne (each the step of the rounded
// running total), so that a flat area stays exactly its colour.
void PushWeights(Taps& t, const int64_t* parts, int32_t n, int64_t total) {
    int64_t running = 0, given = 0;
    for (int32_t k = 0; k < n; ++k) {
        running += parts[k];
        const int64_t upTo = (running * kOne + total / 2) / total;
        t.weights.push_back(uint16_t(upTo - given));
        given = upTo;
    }
}

// Area averaging: the overlap of each source pixel with the position's interval, all in units
// of 1 / den of a source pixel.
void AreaTaps(Taps& t, const SmoothAxis& a, int64_t c, std::vector<int64_t>& parts) {
    const int64_t limit = int64_t(a.size) * a.den;
    const int64_t lo = std::max<int64_t>(c * a.num + a.base, 0);
    const int64_t hi = std::min<int64_t>((c + 1) * a.num + a.base, limit);
    t.at.push_back(int32_t(t.weights.size()));
    if (hi <= lo) {
        t.first.push_back(0);
        t.count.push_back(0);
        return;
    }
    const int64_t k0 = lo / a.den, k1 = (hi - 1) / a.den;
    parts.clear();
    for (int64_t k = k0; k <= k1; ++k)
        parts.push_back(std::min(hi, (k + 1) * a.den) - std::max(lo, k * a.den));
    t.first.push_back(int32_t(k0));
    t.count.push_back(int32_t(k1 - k0 + 1));
    PushWeights(t, parts.data(), int32_t(parts.size()), hi - lo);
}

// Bilinear: the position's centre at (2c + 1) num + 2 base in units of 1 / (2 den), between
// the centres of source pixels k and k + 1; outside the source the edge pixel repeats.
void LinearTaps(Taps& t, const SmoothAxis& a, int64_t c) {
    t.at.push_back(int32_t(t.weights.size()));
    const int64_t lo = c * a.num + a.base, hi = lo + a.num;
    if (hi <= 0 || lo >= int64_t(a.size) * a.den) {
        t.first.push_back(0);
        t.count.push_back(0);
        return;
    }
    const int64_t unit = 2 * a.den;
    const int64_t centre = (2 * c + 1) * a.num + 2 * a.base - a.den; // source pixel centres at k * unit
    const int64_t k = FloorDiv(centre, unit);
    const int64_t frac = centre - k * unit;
    const int64_t last = a.size - 1;
    if (k < 0 || k >= last || frac == 0) {
        t.first.push_back(int32_t(std::clamp<int64_t>(frac == 0 ? k : k < 0 ? 0 : last, 0, last)));
        t.count.push_back(1);
        t.weights.push_back(uint16_t(kOne));
        return;
    }
    const int64_t parts[2] = {unit - frac, frac};
    t.first.push_back(int32_t(k));
    t.count.push_back(2);
    PushWeights(t, parts, 2, unit);
}

void BuildTaps(Taps& t, const SmoothAxis& a, int32_t from, int32_t to, std::vector<int64_t>& parts) {
    t.start = from;
    t.first.clear();
    t.count.clear();
    t.at.clear();
    t.weights.clear();
    const bool shrinks = a.num >= a.den;
    for (int64_t c = from; c < to; ++c) {
        if (shrinks)
            AreaTaps(t, a, c, parts);
        else
            LinearTaps(t, a, c);
    }
}

// Working storage kept between calls: no allocation per pixel, and none per call once grown.
struct Work {
    Taps x, y;
    std::vector<int64_t> parts;
    std::vector<uint16_t> rows; // horizontal results, 3 channels, 8 bits of fraction
    std::vector<uint32_t> sums;
};
Work work;

// One source row through the horizontal taps: n positions, 3 channels each.
void FilterRow(const uint8_t* in, const Taps& t, int32_t n, uint16_t* out) {
    for (int32_t i = 0; i < n; ++i, out += 3) {
        const int32_t count = t.count[size_t(i)];
        const uint8_t* p = in + size_t(3) * size_t(t.first[size_t(i)]);
        const uint16_t* w = t.weights.data() + t.at[size_t(i)];
        uint32_t b = 0, g = 0, r = 0;
        for (int32_t k = 0; k < count; ++k, p += 3) {
            b += w[k] * uint32_t(p[0]);
            g += w[k] * uint32_t(p[1]);
            r += w[k] * uint32_t(p[2]);
        }
        constexpr uint32_t half = 1u << (kRowShift - 1);
        out[0] = uint16_t((b + half) >> kRowShift);
        out[1] = uint16_t((g + half) >> kRowShift);
        out[2] = uint16_t((r + half) >> kRowShift);
    }
}

} // namespace

int32_t SmoothShownEnd(const SmoothAxis& a) {
    if (a.size < 1 || a.num < 1 || a.den < 1) return 0;
    const int64_t span = int64_t(a.size) * a.den - a.base; // c * num below it
    if (span <= 0) return 0;
    return int32_t(std::min<int64_t>((span + a.num - 1) / a.num, INT32_MAX));
}

SmoothPlane BottomUpPlane(uint8_t* bits, int32_t width, int32_t height) {
    const ptrdiff_t stride = (3 * ptrdiff_t(width) + 3) & ~ptrdiff_t(3);
    if (!bits || width <= 0 || height <= 0) return SmoothPlane{};
    return SmoothPlane{bits + (height - 1) * stride, -stride, width, height};
}

void SmoothScale(const SmoothPlane& src, const SmoothAxis& ax, const SmoothAxis& ay, const plat::Rect& rect,
                 const SmoothPlane& dst) {
    if (!src.row0 || !dst.row0 || ax.size != src.width || ay.size != src.height) return;
    const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int32_t right = std::min({rect.right, dst.width, SmoothShownEnd(ax)});
    const int32_t bottom = std::min({rect.bottom, dst.height, SmoothShownEnd(ay)});
    if (right <= left || bottom <= top) return;
    const int32_t n = right - left;
    BuildTaps(work.x, ax, left, right, work.parts);
    BuildTaps(work.y, ay, top, bottom, work.parts);
    // The source rows the view rows need, each filtered once.
    int32_t rowLo = INT32_MAX, rowHi = -1;
    for (size_t j = 0; j < work.y.count.size(); ++j) {
        if (work.y.count[j] == 0) continue;
        rowLo = std::min(rowLo, work.y.first[j]);
        rowHi = std::max(rowHi, work.y.first[j] + work.y.count[j] - 1);
    }
    if (rowHi < rowLo) return;
    const size_t width3 = size_t(3) * size_t(n);
    work.rows.resize(width3 * size_t(rowHi - rowLo + 1));
    work.sums.resize(width3);
    for (int32_t r = rowLo; r <= rowHi; ++r)
        FilterRow(src.row0 + r * src.rowStep, work.x, n, work.rows.data() + width3 * size_t(r - rowLo));
    for (int32_t j = 0; j < bottom - top; ++j) {
        const int32_t count = work.y.count[size_t(j)];
        if (count == 0) continue;
        std::fill(work.sums.begin(), work.sums.end(), 0u);
        const uint16_t* w = work.y.weights.data() + work.y.at[size_t(j)];
        for (int32_t k = 0; k < count; ++k) {
            const uint16_t* row = work.rows.data() + width3 * size_t(work.y.first[size_t(j)] + k - rowLo);
            const uint32_t weight = w[k];
            for (size_t i = 0; i < width3; ++i) work.sums[i] += weight * row[i];
        }
        uint8_t* out = dst.row0 + (top + j) * dst.rowStep + ptrdiff_t(3) * left;
        for (int32_t i = 0; i < n; ++i) {
            if (work.x.count[size_t(i)] == 0) continue;
            for (int32_t ch = 0; ch < 3; ++ch)
                out[3 * i + ch] =
                    uint8_t((work.sums[size_t(3 * i + ch)] + (1u << (kOutShift - 1))) >> kOutShift);
        }
    }
}
