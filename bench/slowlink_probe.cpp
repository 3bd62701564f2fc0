// The reaction probe of bench/slowlink: maps a red square on the server's X display and times,
// for each viewer, how long its window takes to show it, by reading one pixel of the viewer's X
// display every 2 ms.
//
//   slowlink_probe SERVER_DISPLAY X Y SIZE ROUNDS NAME=DISPLAY...
//
// First the square is mapped once and each viewer's whole screen is searched for it (a block of
// red pixels as large as a third of the square, which neither desktop shows); the pixel read
// afterwards is the middle of what that viewer shows, wherever its window is and however it
// scales. Then ROUNDS times: the square is unmapped, the program waits until no viewer shows it
// any more and a little longer (0.7 to 1.2 s, varying, so that rounds do not fall into step with
// a server's polling), maps it (the time is taken when the X server has done so) and polls.
// Prints "round R NAME MS" for each seen change (or "round R NAME missed" after 15 s) and at
// the end "result NAME MEDIAN_MS SEEN ROUNDS".
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPoll = 0.002;
constexpr double kRoundLimit = 15.0;

double Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void SleepUntil(double t) {
    timespec ts{time_t(t), long((t - double(time_t(t))) * 1e9)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
    }
}

struct Viewer {
    std::string name;
    Display* display = nullptr;
    int x = -1, y = -1;         // the pixel polled
    int shownW = 0, shownH = 0; // the square's size as the viewer shows it
    std::vector<double> times;
};

// Red as a viewer shows it: allows for JPEG and for 8-bit colour.
bool IsRed(unsigned long pixel) {
    const unsigned r = (pixel >> 16) & 255, g = (pixel >> 8) & 255, b = pixel & 255;
    return r >= 170 && g <= 90 && b <= 90;
}

bool PixelRed(Viewer& v) {
    XImage* image = XGetImage(v.display, DefaultRootWindow(v.display), v.x, v.y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return false;
    const bool red = IsRed(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return red;
}

// Looks for a block of red at least SIDE x SIDE on the viewer's screen; sets the middle of the
// red area around it.
bool FindSquare(Viewer& v, int side) {
    Window root = DefaultRootWindow(v.display);
    XWindowAttributes a;
    XGetWindowAttributes(v.display, root, &a);
    XImage* image =
        XGetImage(v.display, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return false;
    const int w = a.width, h = a.height;
    std::vector<uint8_t> red(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) red[size_t(y) * size_t(w) + size_t(x)] = IsRed(XGetPixel(image, x, y));
    XDestroyImage(image);
    auto at = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < w && y < h && red[size_t(y) * size_t(w) + size_t(x)];
    };
    // Runs of red along each row, then columns of such runs.
    std::vector<int> run(size_t(w) * size_t(h), 0), column(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = size_t(y) * size_t(w) + size_t(x);
            run[i] = red[i] ? (x ? run[i - 1] : 0) + 1 : 0;
            column[i] = run[i] >= side ? (y ? column[i - size_t(w)] : 0) + 1 : 0;
            if (column[i] >= side) {
                const int cx = x - side / 2, cy = y - side / 2;
                int left = cx, right = cx, top = cy, bottom = cy;
                while (at(left - 1, cy)) --left;
                while (at(right + 1, cy)) ++right;
                while (at(cx, top - 1)) --top;
                while (at(cx, bottom + 1)) ++bottom;
                v.x = (left + right) / 2;
                v.y = (top + bottom) / 2;
                v.shownW = right - left + 1;
                v.shownH = bottom - top + 1;
                return true;
            }
        }
    return false;
}

bool WaitAllClear(std::vector<Viewer>& viewers) {
    const double limit = Now() + kRoundLimit;
    while (Now() < limit) {
        bool any = false;
        for (Viewer& v : viewers) any = any || PixelRed(v);
        if (!any) return true;
        SleepUntil(Now() + 0.01);
    }
    return false;
}

double Median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        fprintf(stderr, "usage: slowlink_probe SERVER_DISPLAY X Y SIZE ROUNDS NAME=DISPLAY...\n");
        return 2;
    }
    Display* server = XOpenDisplay(argv[1]);
    if (!server) {
        fprintf(stderr, "slowlink_probe: cannot open %s\n", argv[1]);
        return 1;
    }
    const int sx = atoi(argv[2]), sy = atoi(argv[3]), size = atoi(argv[4]), rounds = atoi(argv[5]);
    std::vector<Viewer> viewers;
    for (int i = 6; i < argc; ++i) {
        const char* eq = strchr(argv[i], '=');
        if (!eq) return 2;
        Viewer v;
        v.name.assign(argv[i], size_t(eq - argv[i]));
        v.display = XOpenDisplay(eq + 1);
        if (!v.display) {
            fprintf(stderr, "slowlink_probe: cannot open %s\n", eq + 1);
            return 1;
        }
        viewers.push_back(std::move(v));
    }

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XColor red{}, exact{};
    XAllocNamedColor(server, DefaultColormap(server, DefaultScreen(server)), "red", &red, &exact);
    attributes.background_pixel = red.pixel;
    const Window square = XCreateWindow(server, DefaultRootWindow(server), sx, sy, unsigned(size),
                                        unsigned(size), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel, &attributes);

    // Where each viewer shows the square.
    XMapRaised(server, square);
    XSync(server, False);
    for (Viewer& v : viewers) {
        const double limit = Now() + 60;
        while (!FindSquare(v, std::max(8, size / 3)) && Now() < limit) SleepUntil(Now() + 0.1);
        if (v.x < 0) {
            printf("result %s none 0 %d (the square never showed)\n", v.name.c_str(), rounds);
            return 1;
        }
        printf("point %s %d %d shown %dx%d\n", v.name.c_str(), v.x, v.y, v.shownW, v.shownH);
    }

    unsigned seed = 12345;
    for (int r = 1; r <= rounds; ++r) {
        XUnmapWindow(server, square);
        XSync(server, False);
        if (!WaitAllClear(viewers)) {
            printf("round %d the square stayed on a viewer's screen\n", r);
            break;
        }
        seed = seed * 1103515245 + 12345;
        SleepUntil(Now() + 0.7 + double((seed >> 16) % 500) / 1000);
        XMapRaised(server, square);
        XSync(server, False);
        const double start = Now();
        std::vector<bool> seen(viewers.size(), false);
        size_t left = viewers.size();
        for (double tick = start; left && Now() - start < kRoundLimit;) {
            for (size_t i = 0; i < viewers.size(); ++i) {
                if (seen[i] || !PixelRed(viewers[i])) continue;
                seen[i] = true;
                --left;
                viewers[i].times.push_back((Now() - start) * 1000);
                printf("round %d %s %.1f\n", r, viewers[i].name.c_str(), viewers[i].times.back());
            }
            tick += kPoll;
            SleepUntil(tick);
        }
        for (size_t i = 0; i < viewers.size(); ++i)
            if (!seen[i]) printf("round %d %s missed\n", r, viewers[i].name.c_str());
        fflush(stdout);
    }
    XUnmapWindow(server, square);
    XSync(server, False);
    for (Viewer& v : viewers)
        printf("result %s %.1f %zu %d\n", v.name.c_str(), Median(v.times), v.times.size(), rounds);
    return 0;
}
