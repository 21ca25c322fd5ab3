/*
 * Turns lumiva-demo's command line into a DemoOptions, builds the line that marks a run's start in
 * the log, and prints the usage and help texts. ParseDemoOptions walks argv from index 1. The
 * flags --help, -h and --headless are handled inline. Every other option is looked up in the
 * kValueOptions table, whose reader writes the next argument into the options or prints its own
 * message and fails. Parsing stops at the first failure. Once all arguments are read, an empty
 * data folder becomes out + "/data", so it follows a --out given anywhere on the line.
 */
#include "DemoOptions.h"

#include <cstdlib>
#include <cstring>

namespace {

// Only these two exact spellings match. Any other text, such as "800X600", leaves width and height
// as they were and fails.
bool ParseSize(const char* text, DemoOptions& options) {
    if (!std::strcmp(text, "800x600")) {
        options.width = 800;
        options.height = 600;
        return true;
    }
    if (!std::strcmp(text, "1024x768")) {
        options.width = 1024;
        options.height = 768;
        return true;
    }
    std::fprintf(stderr, "lumiva-demo: --size is 800x600 or 1024x768\n");
    return false;
}

// A whole number from low to high; otherwise says what the option wants.
bool ParseNumber(const char* option, const char* text, long low, long high, int& value) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    // A trailing character ("12a") leaves *end nonzero, and text with no digits leaves end at
    // text; both are rejected. An out-of-range number that strtol clamps to LONG_MAX also fails,
    // because it is above high. The bounds are inclusive: for --frames, "0" fails while "1" and
    // "100000" pass.
    if (*end || end == text || number < low || number > high) {
        std::fprintf(stderr, "lumiva-demo: %s wants %ld to %ld\n", option, low, high);
        return false;
    }
    // The narrowing is exact because every caller's high fits in an int.
    value = int(number);
    return true;
}

// Either word is accepted. Since scene2d is assigned rather than only set, a later "--scene whole"
// undoes an earlier "--scene 2d".
bool ParseScene(const char* text, DemoOptions& options) {
    if (std::strcmp(text, "whole") && std::strcmp(text, "2d")) {
        std::fprintf(stderr, "lumiva-demo: --scene is whole or 2d\n");
        return false;
    }
    options.scene2d = !std::strcmp(text, "2d");
    return true;
}

// An option that takes a value: its name, what the value is (for the
// message when it is missing) and how it is read.
struct ValueOption {
    const char* name;
    const char* value;
    bool (*read)(const char* text, DemoOptions& options);
};

// Each string reader copies the text into a std::string member and yields true through the comma
// expression. The names must be distinct, because lookup takes the first match.
const ValueOption kValueOptions[] = {
    {"--out", "a folder", [](const char* text, DemoOptions& o) { return o.out = text, true; }},
    {"--data", "a folder", [](const char* text, DemoOptions& o) { return o.data = text, true; }},
    {"--module", "a file", [](const char* text, DemoOptions& o) { return o.module = text, true; }},
    {"--frames", "a number",
     [](const char* text, DemoOptions& o) { return ParseNumber("--frames", text, 1, 100000, o.frames); }},
    {"--step-ms", "a number",
     [](const char* text, DemoOptions& o) { return ParseNumber("--step-ms", text, 1, 1000, o.stepMs); }},
    {"--threads", "a number",
     [](const char* text, DemoOptions& o) { return ParseNumber("--threads", text, 1, 64, o.threads); }},
    {"--scene", "whole or 2d", ParseScene},
    {"--size", "800x600 or 1024x768", ParseSize},
};

// A linear, exact, case-sensitive match; it returns null for unknown names and for the flags
// handled in ParseDemoOptions.
const ValueOption* FindValueOption(const char* arg) {
    for (const ValueOption& option : kValueOptions)
        if (!std::strcmp(arg, option.name)) return &option;
    return nullptr;
}

}  // namespace

// If gmtime_r fails, the time reads "?". The arguments are joined with single spaces as given.
// With no arguments and the defaults, the line ends ": no options (800x600, whole scene, 60
// frames, real clock, default raster threads)".
std::string RunMarker(int argc, char** argv, const DemoOptions& options, std::time_t now) {
    std::tm utc{};
    char when[32] = "?";
    if (gmtime_r(&now, &utc)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::string line = std::string("[Demo]Run started ") + when + ":";
    if (argc <= 1) line += " no options";
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    char outcome[160];
    std::snprintf(outcome, sizeof outcome, " (%dx%d, %s scene, %d frames, %s, ", options.width, options.height,
                  options.scene2d ? "2d" : "whole", options.frames, options.stepMs > 0 ? "fixed step" : "real clock");
    line += outcome;
    line += options.threads > 0 ? std::to_string(options.threads) + " raster threads)" : "default raster threads)";
    return line;
}

void PrintDemoUsage(FILE* to) {
    std::fprintf(to,
                 "usage: lumiva-demo [--frames N] [--out DIR] [--data DIR] [--size 800x600|1024x768]\n"
                 "                   [--headless] [--module FILE] [--scene whole|2d] [--step-ms N]\n"
                 "                   [--threads N] [--help]\n");
}

void PrintDemoHelp(FILE* to) {
    std::fprintf(to, "lumiva-demo: loads the module, writes sample data and draws a client's scene.\n");
    PrintDemoUsage(to);
    std::fprintf(to,
                 "  --scene whole|2d  the whole scene (default) or only the 2D client screen\n"
                 "  --frames N        frames to draw (default 60)\n"
                 "  --out OUT         where the frames and screenshots go (default out/demo)\n"
                 "  --data DIR        use a data folder an earlier run wrote (default: write one in OUT/data)\n"
                 "  --size WxH        800x600 (default) or 1024x768\n"
                 "  --headless        keep the frames in memory; no window\n"
                 "  --module FILE     the module to load (default the one this build made)\n"
                 "  --step-ms N       move the module's clock N ms a frame and wait for the regions asked\n"
                 "                    for, so the frames are the same on any machine\n"
                 "  --threads N       raster threads (default one a processor)\n"
                 "  --help, -h        this text\n");
}

bool ParseDemoOptions(int argc, char** argv, DemoOptions& options) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // Help returns at once with help set. Later arguments, even unknown ones, are never looked
        // at, while earlier ones have already been applied.
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            PrintDemoHelp(stdout);
            options.help = true;
            return true;
        }
        if (!std::strcmp(arg, "--headless")) {
            options.headless = true;
            continue;
        }
        const ValueOption* option = FindValueOption(arg);
        if (!option) {
            std::fprintf(stderr, "lumiva-demo: unknown option %s\n", arg);
            PrintDemoUsage(stderr);
            return false;
        }
        // The next argument is always taken as the value, even when it looks like an option, e.g.
        // "--out --headless".
        if (i + 1 >= argc) {
            std::fprintf(stderr, "lumiva-demo: %s is missing its value (%s)\n", arg, option->value);
            PrintDemoUsage(stderr);
            return false;
        }
        // The pre-increment consumes the value, so the loop does not read it as an option.
        if (!option->read(argv[++i], options)) return false;
    }
    if (options.data.empty()) options.data = options.out + "/data";
    return true;
}
