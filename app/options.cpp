/*
 * Turns the command line into an Options value and prints the usage text, both from one table of
 * options. ParseOptions looks each argument up in that table and calls the row's setter, which
 * checks the value and stores it. Once all arguments are read, it refuses combinations that can't
 * work together. Every mistake, in a single value or in a combination, leaves as a UsageError, so
 * a caller gets either a complete Options or none.
 */
#include "app/options.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/core/one_line.h"

namespace {

std::string Quoted(const std::string& v) { return "'" + engine::Excerpt(v) + "'"; }

// Parses a whole decimal number within min and max, both included. LLONG_MAX as max means no upper
// limit and changes the message: --frames -1 is told "of at least 0", while --levels 0 is told a
// range that starts at 1.
long long WholeNumber(const std::string& opt, const std::string& v, long long min, long long max = LLONG_MAX) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older error would otherwise make a
    // good number fail.
    errno = 0;
    long long n = std::strtoll(v.c_str(), &end, 10);
    // The empty check is needed because strtoll leaves end at the terminator for "", which looks
    // like a full parse. A non-zero *end catches trailing text: "12x" stops at the x.
    if (v.empty() || *end || errno || n < min || n > max) {
        std::string range = max == LLONG_MAX ? "of at least " + std::to_string(min)
                                             : "from " + std::to_string(min) + " to " + std::to_string(max);
        throw UsageError(opt + ": expected a whole number " + range + ", got " + Quoted(v));
    }
    return n;
}

float Seconds(const std::string& opt, const std::string& v) {
    char* end = nullptr;
    errno = 0;
    float f = std::strtof(v.c_str(), &end);
    // strtof also reads "inf" and "nan". NaN is false in both comparisons, so only isfinite turns
    // it away. The upper bound itself is allowed: 1 passes, 1.5 doesn't.
    if (v.empty() || *end || errno || !std::isfinite(f) || f <= 0 || f > 1)
        throw UsageError(opt + ": expected a frame time in seconds above 0 and at most 1, got " + Quoted(v));
    return f;
}

// Splits at the first x: "1080x1920" has it at index 4, giving "1080" and "1920". With "100x200x3"
// the second part is "200x3", which WholeNumber refuses. A missing side is an empty string and
// fails the same way.
void Size(Options& o, const std::string& opt, const std::string& v) {
    constexpr int kMaxPixels = 16384;
    size_t x = v.find('x');
    try {
        // The empty message is never shown; the throw only reaches the catch below, which gives
        // every size mistake the same wording with the whole value quoted.
        if (x == std::string::npos) throw UsageError("");
        o.width = static_cast<int>(WholeNumber(opt, v.substr(0, x), 1, kMaxPixels));
        o.height = static_cast<int>(WholeNumber(opt, v.substr(x + 1), 1, kMaxPixels));
    } catch (const UsageError&) {
        throw UsageError(opt + ": expected WIDTHxHEIGHT in pixels (each 1 to 16384), got " + Quoted(v));
    }
}

// A file or folder the user names: an empty one is a mistake (an unset
// shell variable), never "use the default".
std::string PathValue(const std::string& opt, const std::string& v, const char* what) {
    if (v.empty()) throw UsageError(opt + ": expected " + what + ", got an empty value");
    return v;
}

using Setter = std::function<void(Options&, const std::string& opt, const std::string& value)>;

// An option's name, usage text and effect. A null value makes it a flag, and the parser then takes
// no argument after it; otherwise the text stands in the usage as the placeholder.
struct OptionRow {
    const char* name;
    const char* value;  // shown in the usage; nullptr for a flag
    const char* help;
    Setter set;
    bool many = false;  // takes every value up to the next option (at least one)
};

// Makes the setter for an option that just stores a file name, given the Options member to fill.
// An empty name throws and leaves the field as it was.
Setter File(std::string Options::*field) {
    return [field](Options& o, const std::string& opt, const std::string& v) {
        o.*field = PathValue(opt, v, "a file name");
    };
}

// One row per option; the parser and the usage text both read it.
const std::vector<OptionRow>& Rows() {
    // Built on first use and never changed afterwards, because FindRow hands out pointers into it.
    static const std::vector<OptionRow> rows = {
        {"--headless", nullptr, "run without a window", [](Options& o, auto&, auto&) { o.headless = true; }},
        {"--frames", "N", "stop after N frames",
         [](Options& o, auto& opt, auto& v) { o.frames = WholeNumber(opt, v, 0); }},
        {"--dt", "SECONDS", "fixed frame time (headless default 1/60)",
         [](Options& o, auto& opt, auto& v) { o.dt = Seconds(opt, v); }},
        {"--seed", "N", "seed of the random generator",
         [](Options& o, auto& opt, auto& v) {
             // The minimum of 0 keeps the conversion to unsigned exact. seedGiven tells an
             // explicit --seed 0 from no seed at all, since both leave seed at 0.
             o.seed = static_cast<unsigned long long>(WholeNumber(opt, v, 0));
             o.seedGiven = true;
         }},
        {"--size", "WxH", "screen size in pixels (headless default 1080x1920)", Size},
        {"--input", "FILE", "scripted input: FRAME press X Y | move X Y | release | key NAME", File(&Options::input)},
        {"--prefs", "DIR", "folder of the preference store",
         [](Options& o, auto& opt, auto& v) { o.prefs = PathValue(opt, v, "a folder"); }},
        {"--log", "FILE", "also write the log to FILE", File(&Options::log)},
        {"--dump", "FILE", "write the final state as JSON at exit", File(&Options::dump)},
        {"--scene", "FILE", "play this scene (or scene list) instead of the built-in one", File(&Options::scene)},
        {"--screenshot", "FILE", "write a PNG of the last frame (headless: rendered offscreen)",
         File(&Options::screenshot)},
        {"--autoplay", nullptr, "a built-in player plays with the pointer",
         [](Options& o, auto&, auto&) { o.autoplay = true; }},
        {"--levels", "N", "stop after the restart that follows the Nth finished level",
         [](Options& o, auto& opt, auto& v) { o.levels = static_cast<int>(WholeNumber(opt, v, 1, INT_MAX)); }},
        {"--analytics", "FILE", "write analytics events as JSON lines", File(&Options::analytics)},
        {"--record", "FILE", "write a replay of the run to FILE", File(&Options::record)},
        {"--replay", "FILE", "play a replay headless, compare its checkpoints (exit 4: diverged)", File(&Options::replay)},
        {"--window", nullptr, "show a replay in a window", [](Options& o, auto&, auto&) { o.window = true; }},
        {"--version", nullptr, "print the build (revision, platform, compiler) and exit",
         [](Options& o, auto&, auto&) { o.version = true; }},
        {"--schema", nullptr, "write the JSON Schema of scene and template files",
         [](Options& o, auto&, auto&) { o.schema = true; }},
        {"--check", "FILE...", "load scene and template files without playing (exit 2: one can't be used)",
         [](Options& o, auto& opt, auto& v) { o.check.push_back(PathValue(opt, v, "a file name")); }, true},
        {"--help", nullptr, "show this help", [](Options& o, auto&, auto&) { o.help = true; }},
    };
    return rows;
}

// Matches the whole name, so "--frames=10" is unknown; the value has to be the next argument.
// Returns null when no row fits.
const OptionRow* FindRow(const std::string& name) {
    if (name == "-h") return FindRow("--help");
    for (const OptionRow& s : Rows())
        if (name == s.name) return &s;
    return nullptr;
}

}  // namespace

const char* UsageText() {
    // Static, so the pointer returned below stays valid until the program ends.
    static const std::string text = [] {
        std::string t = "usage: crush [options]\n";
        for (const OptionRow& s : Rows()) {
            std::string left = std::string("  ") + s.name + (s.value ? std::string(" ") + s.value : "");
            // Help texts start at column 22: "  --dt SECONDS" is 14 characters and gets 8 spaces.
            // A left part that already fills the column gets two spaces instead, so it can't run
            // into its help.
            if (left.size() < 22) left.resize(22, ' ');
            else left += "  ";
            t += left + s.help + "\n";
        }
        t += "Files and folders are relative to the folder the game is started from.\n"
             "Exit status: 0 done, 1 a frame failed or the game could not start, 2 a bad option or a file\n"
             "it can't use, 3 fewer levels finished than --levels asked for, 4 a replay diverged.\n"
             "Environment: CRUSH_NO_AUDIO=1 silences the run; ALSOFT_CONF names a sound configuration\n"
             "(one that writes a file records a headless run).\n"
             "Keys: hold the mouse button to sit, Escape quits, F11 or Alt+Enter fullscreen,\n"
             "Space pauses, 1-5 set the game speed.\n";
        return t;
    }();
    return text.c_str();
}

// Reads from left to right. A single-value option given twice keeps the last value, while --check
// adds to its list. The combination checks wait until after the loop, so the order of the options
// doesn't matter to them.
Options ParseOptions(const std::vector<std::string>& args) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionRow* row = FindRow(a);
        if (!row) throw UsageError("unknown option " + Quoted(a));
        static const std::string none;
        if (!row->value) {
            row->set(o, a, none);
            continue;
        }
        if (i + 1 >= args.size()) throw UsageError(a + ": needs a value");
        // The first value is taken whatever it looks like, so "--frames -5" reaches WholeNumber
        // and gets its range message. Only the further values of a many row stop at "--": "--check
        // a.json b.json --headless" stores two files, then reads the flag.
        row->set(o, a, args[++i]);
        while (row->many && i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) row->set(o, a, args[++i]);
    }
    // main answers --schema first and returns, so the files to check would be silently ignored.
    if (o.schema && !o.check.empty()) throw UsageError("--schema and --check: one at a time");
    if (!o.replay.empty() && (o.autoplay || !o.input.empty() || !o.record.empty()))
        throw UsageError("--replay plays the recorded input: it can't be combined with --autoplay, --input or --record");
    if (o.window && o.replay.empty()) throw UsageError("--window: only with --replay");
    // A screenshot is of the last frame: a run must have one, and a headless
    // run renders only the frame it knows in advance is its last.
    if (!o.screenshot.empty() && o.frames == 0) throw UsageError("--screenshot: --frames 0 runs no frame to take");
    // Refused even with --frames beside it, since the level count could end the run before that
    // frame.
    if (!o.screenshot.empty() && o.levels && o.headless)
        throw UsageError("--screenshot: a headless --levels run ends at a frame not known in advance; use --frames");
    return o;
}
