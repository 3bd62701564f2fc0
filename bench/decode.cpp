// Decoder benchmark: recorded server streams (bench/workloads, made by scripts/record-workloads)
// replayed in process through RfbReceive into the real FrameSurface, side by side with
// libvncclient fed the same stream over a loopback socket (its 8-bit pictures then turned into
// 24 bits through the same palette), and for Zlib with zlib's own inflate of the same data.
// Runs alternate (ours, reference, ...); each figure is the median of the runs in decoded
// megapixels per second. The pictures of both sides are compared first: a figure whose pictures
// differ prints that instead of a speed.
//
//   decode [--runs N] [--only LINE] [WORKLOAD_DIR]   the figures
//   decode --scan FILE                               what a recording holds (no timing)
//   decode --dump OUT_DIR [WORKLOAD_DIR]             one replay of each capture: the bytes sent
//                                                    and the 24-bit picture, to compare builds
//   decode --scan FILE --between SIZE1 SIZE2         pixels of the rectangles that reached the
//                                                    file while it grew from SIZE1 to SIZE2 bytes
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "capture.h"
#include "config/config.h"
#include "replay.h"

namespace {

int Runs = 11;                      // per side, alternating
constexpr double RunSeconds = 0.05; // our side's time of one run (whole replays)

struct Figure {
    const char* line;
    const char* file;
    const char* what;
    bool againstInflate; // the reference is zlib's inflate (libvncclient shown beside it)
    int32_t colours = 8; // the "colours" the capture was recorded with (24: 32-bit pixels)
};

const Figure kFigures[] = {
    {"decode-zrle", "x11vnc-zrle.rec.gz", "x11vnc ZRLE", false},
    {"decode-hextile", "x11vnc-hextile.rec.gz", "x11vnc Hextile", false},
    {"decode-zlib", "x11vnc-zlib.rec.gz", "x11vnc Zlib", true},
    {"decode-raw", "x11vnc-raw.rec.gz", "x11vnc Raw", false},
    {"decode-copyrect", "tiger-copyrect.rec.gz", "Xtigervnc CopyRect+Raw", false},
    {"decode-zrle-full", "x11vnc-zrle-full.rec.gz", "x11vnc ZRLE full colour", false, 24},
    {"decode-hextile-full", "x11vnc-hextile-full.rec.gz", "x11vnc Hextile full colour", false, 24},
    {"decode-zlib-full", "x11vnc-zlib-full.rec.gz", "x11vnc Zlib full colour", true, 24},
    {"decode-raw-full", "x11vnc-raw-full.rec.gz", "x11vnc Raw full colour", false, 24},
    {"decode-tight-full", "tiger-tight-full.rec.gz", "Xtigervnc Tight+JPEG full colour", false, 24},
    {"decode-tight-x11vnc-full", "x11vnc-tight-full.rec.gz", "x11vnc Tight+JPEG full colour", false, 24},
};

struct Stats {
    double median = 0;
    double spread = 0; // half the range of the runs, relative to the median
};

Stats Summarise(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    Stats s;
    s.median = v[v.size() / 2];
    s.spread = s.median > 0 ? (v.back() - v.front()) / 2 / s.median : 0;
    return s;
}

void NoSpeed(const Figure& f, const std::string& why) {
    printf("%-16s %s: %s, no speed, ratio 0\n", f.line, f.what, why.c_str());
    fflush(stdout);
}

// Pixels (3 bytes each) that differ between two pictures of the same size.
uint64_t DifferentPixels(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return UINT64_MAX;
    uint64_t n = 0;
    for (size_t i = 0; i + 3 <= a.size(); i += 3) n += std::memcmp(&a[i], &b[i], 3) != 0;
    return n;
}

std::string Describe(const Capture& c) {
    char buf[256];
    int n = snprintf(buf, sizeof buf, "%ux%u, %d updates, %d rectangles, %.1f Mpix", c.width, c.height,
                     c.updates, c.TotalRectangles(), double(c.TotalPixels()) / 1e6);
    const uint64_t total = c.TotalPixels();
    if (c.pixels[EncCopyRect] && total && n > 0)
        snprintf(buf + n, sizeof buf - size_t(n), " (CopyRect %.0f%%)",
                 100.0 * double(c.pixels[EncCopyRect]) / double(total));
    return buf;
}

void RunFigure(const Figure& f, const std::string& dir) {
    Capture cap;
    std::string error;
    if (!LoadCapture(dir + "/" + f.file, cap, error, f.colours == 24 ? 4 : 1)) return NoSpeed(f, error);
    Config.Colours = f.colours; // our side asks for the pixel format the capture was recorded with
    if (cap.TotalPixels() == 0) return NoSpeed(f, "the capture holds no rectangle");

    // Same pictures first.
    const double once = OursReplay(cap);
    const Bytes ours = OursPicture();
    Bytes theirs;
    double refOnce = 0;
    if (!ReferenceReplay(cap, refOnce, &theirs, error)) return NoSpeed(f, error);
    const uint64_t differ = DifferentPixels(ours, theirs);
    if (differ != 0) {
        char why[160];
        if (differ == UINT64_MAX)
            snprintf(why, sizeof why, "pictures differ in size from libvncclient's");
        else
            snprintf(why, sizeof why, "pictures differ from libvncclient's in %llu of %zu pixels",
                     (unsigned long long)differ, ours.size() / 3);
        return NoSpeed(f, why);
    }

    // Whole replays per run, so that a run of ours lasts about RunSeconds.
    const int reps = std::clamp(int(std::ceil(RunSeconds / std::max(once, 1e-6))), 1, 2000);
    const double mpix = double(cap.TotalPixels()) * reps / 1e6;
    std::vector<double> vo, vr, vi;
    uint32_t check = 0;
    for (int run = 0; run < Runs; ++run) {
        double to = 0, tr = 0, ti = 0;
        for (int k = 0; k < reps; ++k) to += OursReplay(cap);
        for (int k = 0; k < reps; ++k) {
            double t = 0;
            if (!ReferenceReplay(cap, t, nullptr, error)) return NoSpeed(f, error);
            tr += t;
        }
        if (f.againstInflate)
            for (int k = 0; k < reps; ++k) ti += InflateReplay(cap, &check);
        vo.push_back(mpix / to);
        vr.push_back(mpix / tr);
        if (f.againstInflate) vi.push_back(mpix / ti);
    }
    const Stats so = Summarise(vo), sr = Summarise(vr);
    if (f.againstInflate) {
        const Stats si = Summarise(vi);
        printf("%-16s %s %s: ours %.1f Mpix/s (+-%.0f%%), zlib inflate %.1f Mpix/s (+-%.0f%%), libvncclient "
               "%.1f "
               "Mpix/s (+-%.0f%%), ratio %.2f\n",
               f.line, f.what, Describe(cap).c_str(), so.median, so.spread * 100, si.median, si.spread * 100,
               sr.median, sr.spread * 100, so.median / si.median);
    } else {
        printf("%-16s %s %s: ours %.1f Mpix/s (+-%.0f%%), libvncclient %.1f Mpix/s (+-%.0f%%), ratio %.2f\n",
               f.line, f.what, Describe(cap).c_str(), so.median, so.spread * 100, sr.median, sr.spread * 100,
               so.median / sr.median);
    }
    fflush(stdout);
}

// One replay of every capture; OUT_DIR/<capture>.sent and .pic hold what a build did with it.
int Dump(const std::string& out, const std::string& dir) {
    int status = 0;
    for (const Figure& f : kFigures) {
        Capture cap;
        std::string error;
        if (!LoadCapture(dir + "/" + f.file, cap, error, f.colours == 24 ? 4 : 1)) {
            fprintf(stderr, "decode: %s\n", error.c_str());
            status = 1;
            continue;
        }
        OursReplay(cap);
        const Bytes picture = OursPicture();
        const std::pair<const char*, const Bytes*> files[] = {{".sent", &OursSent()}, {".pic", &picture}};
        for (const auto& [suffix, bytes] : files) {
            const std::string path = out + "/" + f.file + suffix;
            FILE* file = fopen(path.c_str(), "wb");
            if (!file || fwrite(bytes->data(), 1, bytes->size(), file) != bytes->size()) status = 1;
            if (file) fclose(file);
        }
        printf("%s: %zu bytes sent, %zu bytes of picture\n", f.file, OursSent().size(), picture.size());
    }
    return status;
}

int Scan(const char* path, long long firstSize, long long lastSize) {
    // The recording does not say which pixel format the viewer asked for: the reading of it as
    // 8-bit or as 32-bit pixels that gets further through the stream is the right one, and
    // where both get as far (lengths that do not depend on the pixels), a colour map says 8-bit.
    Capture cap, full;
    std::string error, fullError;
    const bool ok = LoadCapture(path, cap, error, 1);
    if (LoadCapture(path, full, fullError, 4) &&
        (!ok || full.stream.size() > cap.stream.size() ||
         (full.stream.size() == cap.stream.size() && cap.colourMaps == 0))) {
        cap = std::move(full);
    } else if (!ok) {
        fprintf(stderr, "decode: %s\n", error.c_str());
        return 1;
    }
    if (firstSize >= 0) {
        printf("pixels %llu\n", (unsigned long long)PixelsBetween(cap, size_t(firstSize), size_t(lastSize)));
        return 0;
    }
    printf("framebuffer %ux%u\npixel-bytes %d\nchunks %zu\nbytes %zu\nupdates %d\ncolour-maps %d\nrectangles "
           "%d\npixels %llu\n",
           cap.width, cap.height, cap.pixelBytes, cap.chunks.size(), cap.stream.size(), cap.updates,
           cap.colourMaps, cap.TotalRectangles(), (unsigned long long)cap.TotalPixels());
    for (int e = 0; e < EncCount; ++e)
        if (cap.rectangles[e])
            printf("%s %d rectangles, %llu pixels\n", EncodingName(e), cap.rectangles[e],
                   (unsigned long long)cap.pixels[e]);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string dir = CORVALE_SOURCE_DIR "/bench/workloads";
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--scan") && i + 1 < argc) {
            if (i + 4 < argc && !std::strcmp(argv[i + 2], "--between"))
                return Scan(argv[i + 1], std::atoll(argv[i + 3]), std::atoll(argv[i + 4]));
            return Scan(argv[i + 1], -1, -1);
        }
        if (!std::strcmp(argv[i], "--dump") && i + 1 < argc) {
            OursStage();
            return Dump(argv[i + 1], i + 2 < argc ? argv[i + 2] : dir);
        }
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            Runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
        else if (argv[i][0] == '-') {
            fprintf(stderr, "usage: decode [--runs N] [--only LINE] [WORKLOAD_DIR] | decode --scan FILE\n");
            return 2;
        } else
            dir = argv[i];
    }
    OursStage();
    for (const Figure& f : kFigures)
        if (!only || !std::strcmp(only, f.line)) RunFigure(f, dir);
    return 0;
}
