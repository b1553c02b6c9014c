#include "app/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// `max` keeps the value within the type the caller stores it in.
long long WholeNumber(const std::string& opt, const std::string& v, long long min,
                      long long max = std::numeric_limits<long long>::max()) {
    char* end = nullptr;
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end || errno || n < min || n > max)
        throw UsageError(opt + ": expected a whole number " +
                         (max == std::numeric_limits<long long>::max()
                              ? "of at least " + std::to_string(min)
                              : "from " + std::to_string(min) + " to " + std::to_string(max)) +
                         ", got '" + v + "'");
    return n;
}

float Seconds(const std::string& opt, const std::string& v) {
    char* end = nullptr;
    errno = 0;
    float f = std::strtof(v.c_str(), &end);
    if (v.empty() || *end || errno || !std::isfinite(f) || f <= 0 || f > 1)
        throw UsageError(opt + ": expected a frame time in seconds above 0 and at most 1, got '" + v + "'");
    return f;
}

}  // namespace

const char* UsageText() {
    return "usage: crush [options]\n"
           "  --headless          run without a window\n"
           "  --frames N          stop after N frames\n"
           "  --dt SECONDS        fixed frame time (headless default 1/60)\n"
           "  --seed N            seed of the random generator\n"
           "  --size WxH          screen size in pixels (headless default 1080x1920)\n"
           "  --input FILE        scripted input: FRAME press X Y | move X Y | release | key NAME\n"
           "  --prefs DIR         folder of the preference store\n"
           "  --log FILE          also write the log to FILE\n"
           "  --dump FILE         write the final state as JSON at exit\n"
           "  --scene FILE        play this scene (or scene list) instead of the built-in one\n"
           "  --screenshot FILE   write a PNG of the last frame (headless: rendered offscreen)\n"
           "  --autoplay          a built-in player plays with the pointer\n"
           "  --levels N          stop after the restart that follows the Nth finished level\n"
           "  --analytics FILE    write analytics events as JSON lines\n"
           "  --record FILE       write a replay of the run to FILE\n"
           "  --replay FILE       play a replay headless, compare its checkpoints (exit 4: diverged)\n"
           "  --window            show a replay in a window\n"
           "  --help              show this help\n";
}

Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + ": needs a value");
            return args[++i];
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--frames") o.frames = WholeNumber(a, value(), 0);
        else if (a == "--levels") o.levels = static_cast<int>(WholeNumber(a, value(), 1, std::numeric_limits<int>::max()));
        else if (a == "--dt") o.dt = Seconds(a, value());
        else if (a == "--seed") {
            o.seed = static_cast<unsigned long long>(WholeNumber(a, value(), 0));
            o.seedGiven = true;
        } else if (a == "--size") {
            const std::string& v = value();
            size_t x = v.find('x');
            try {
                if (x == std::string::npos) throw UsageError("");
                o.width = static_cast<int>(WholeNumber(a, v.substr(0, x), 1, 16384));
                o.height = static_cast<int>(WholeNumber(a, v.substr(x + 1), 1, 16384));
            } catch (const UsageError&) {
                throw UsageError(a + ": expected WIDTHxHEIGHT in pixels (each 1 to 16384), got '" + v + "'");
            }
        } else if (a == "--input") o.input = value();
        else if (a == "--prefs") o.prefs = value();
        else if (a == "--log") o.log = value();
        else if (a == "--dump") o.dump = value();
        else if (a == "--scene") o.scene = value();
        else if (a == "--screenshot") o.screenshot = value();
        else if (a == "--analytics") o.analytics = value();
        else if (a == "--record") o.record = value();
        else if (a == "--replay") o.replay = value();
        else if (a == "--window") o.window = true;
        else throw UsageError("unknown option '" + a + "'");
    }
    if (!o.replay.empty() && (o.autoplay || !o.input.empty() || !o.record.empty()))
        throw UsageError("--replay plays the recorded input: it can't be combined with --autoplay, --input or --record");
    if (o.window && o.replay.empty()) throw UsageError("--window: only with --replay");
    return o;
}
