// Command-line options of lumiva-demo.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

struct DemoOptions {
    std::string module = LUMIVA_MODULE_FILE;
    std::string out = "out/demo";
    std::string data;  // empty: <out>/data, written on first run
    int frames = 60;
    int width = 800;
    int height = 600;
    bool headless = false;
    // The whole client scene, or ("2d") only the 2D client screen.
    bool scene2d = false;
    // 0: the module runs on the real clock. Otherwise its clock is a manual
    // one that each frame advances by exactly this many milliseconds, and
    // every frame waits for the regions the place has asked for, so the
    // frames are the same on any machine.
    int stepMs = 0;
    // Raster threads of the software device; 0: the processors this process may use.
    int threads = 0;
    // --help or -h: the usage was printed and nothing else is done.
    bool help = false;
};

// False (after printing why) for an unknown option, an option missing its
// value or a bad value. --help prints the help and returns true with help set.
bool ParseDemoOptions(int argc, char** argv, DemoOptions& options);
// The line that opens a run in the data folder's log, which grows across
// runs: "[Demo]Run started <UTC time>: <arguments> (<what they came to>)".
std::string RunMarker(int argc, char** argv, const DemoOptions& options, std::time_t now);
// The options, one line a group, printed to stderr after a mistake.
void PrintDemoUsage(FILE* to);
// The usage with a line on each option, for --help.
void PrintDemoHelp(FILE* to);
