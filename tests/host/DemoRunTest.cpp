// Runs lumiva-demo as a user would and checks the images it leaves: sizes,
// and pixels that only specific drawers put there.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/DemoPng.h"
#include "host/DemoRunFixture.h"
#include "host/SceneSampleData.h"

namespace {

namespace fs = std::filesystem;
using demo_png::Png;
using demo_png::ReadPng;


uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST_F(DemoRun, HeadlessRunWritesFramesAndScreenshots) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 3 --out '" + Out().string() + "'"), 0) << m_log;
    EXPECT_NE(m_log.find("median frame time"), std::string::npos) << m_log;
    EXPECT_NE(m_log.find(Out().string()), std::string::npos) << m_log;

    const Png last = ReadPng(Out() / "frame-0002.png");
    ASSERT_EQ(last.width, 800u);
    ASSERT_EQ(last.height, 600u);
    // Pixels only one drawer puts there: the health bar's fill (a bar
    // record), the portrait's gold corner frame and the cyan line over the
    // chat panel (line records).
    EXPECT_EQ(last.At(20, 44), 0xFFC03020u);
    EXPECT_EQ(last.At(8, 30), 0xFFC8A860u);
    EXPECT_EQ(last.At(100, 600 - 176), 0xFF40E0E0u);
    // Gem sprites at their centres (picture records): the gold SPR gem is
    // red over blue, the blue SDS2 gem blue over red, against a sky whose
    // blue leads its red.
    auto red = [](uint32_t c) { return (c >> 16) & 0xFF; };
    auto blue = [](uint32_t c) { return c & 0xFF; };
    const uint32_t gold = last.At(280, 150), sapphire = last.At(340, 150), sky150 = last.At(250, 150);
    EXPECT_GT(red(gold), blue(gold) + 0x40) << std::hex << gold;
    EXPECT_GT(blue(sapphire), red(sapphire) + 0x40) << std::hex << sapphire;
    EXPECT_GT(blue(sky150), red(sky150)) << std::hex << sky150;
    // The backdrop: a blue-violet sky above, green hills below.
    const uint32_t sky = last.At(400, 100), hill = last.At(620, 590);
    EXPECT_GT(sky & 0xFF, (sky >> 8) & 0xFF);
    EXPECT_GT((hill >> 8) & 0xFF, (hill >> 16) & 0xFF);
    // The chat panel blends its colour over the backdrop: neither is left whole.
    const uint32_t panel = last.At(200, 580);
    EXPECT_LT((panel >> 8) & 0xFF, (hill >> 8) & 0xFF);
    EXPECT_GT(panel & 0xFF, 0x30u);
    EXPECT_NE(panel & 0xFFFFFFu, 0x182848u) << std::hex << panel;

    // The shell's screenshots show the same frame.
    const std::vector<uint8_t> bmp = ReadBytes(Out() / "screenshot.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(Le32(bmp, 18), 800u);
    EXPECT_EQ(Le32(bmp, 22), 600u);
    const std::vector<uint8_t> jpeg = ReadBytes(Out() / "screenshot.jpg");
    ASSERT_GE(jpeg.size(), 2u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST_F(DemoRun, TextLandsInTheChatPanelAndTheFpsLine) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 2 --out '" + Out().string() + "'"), 0) << m_log;
    const Png frame = ReadPng(Out() / "frame-0001.png");
    ASSERT_EQ(frame.width, 800u);
    // Near-white glyph pixels exist where the chat text and the FPS line are drawn, not elsewhere in the sky.
    auto whiteIn = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        int count = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                if ((frame.At(x, y) & 0xF0F0F0u) == 0xF0F0F0u) ++count;
        return count;
    };
    EXPECT_GT(whiteIn(16, 440, 120, 460), 5);
    EXPECT_GT(whiteIn(640, 118, 720, 140), 5);
    EXPECT_EQ(whiteIn(300, 200, 500, 260), 0);
    // Glyphs advance: the pale-yellow name line reaches its "42" at the
    // right, not only its first cell.
    int nameRight = 0;
    for (uint32_t y = 16; y < 34; ++y)
        for (uint32_t x = 90; x < 130; ++x)
            if (((frame.At(x, y) >> 16) & 0xFF) > 0xC0 && ((frame.At(x, y) >> 8) & 0xFF) > 0xC0) ++nameRight;
    EXPECT_GT(nameRight, 5);
}

// The bitmap-font line at the bottom right counts the frames in letters
// drawn from a real face: "Frame 0" then "Frame 1", 12 pixels a character.
TEST_F(DemoRun, BitmapFontLineCountsTheFrames) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 2 --out '" + Out().string() + "'"), 0) << m_log;
    const Png first = ReadPng(Out() / "frame-0000.png");
    const Png second = ReadPng(Out() / "frame-0001.png");
    ASSERT_EQ(first.width, 800u);
    ASSERT_EQ(second.width, 800u);
    const uint32_t right = 800 - 16, left = right - 7 * 12, top = 600 - 30;
    auto white = [](const Png& png, uint32_t x0, uint32_t x1) {
        int count = 0;
        for (uint32_t y = top; y < top + 12; ++y)
            for (uint32_t x = x0; x < x1; ++x) count += (png.At(x, y) & 0xE0E0E0u) == 0xE0E0E0u;
        return count;
    };
    // Every letter of "Frame" leaves ink in its cell; the space does not.
    for (uint32_t cell = 0; cell < 5; ++cell) EXPECT_GT(white(first, left + cell * 12, left + cell * 12 + 12), 4) << cell;
    EXPECT_EQ(white(first, left + 5 * 12, left + 6 * 12), 0);
    // Only the digit changes from one frame to the next.
    auto sameCell = [&](uint32_t x0) {
        for (uint32_t y = top; y < top + 12; ++y)
            for (uint32_t x = x0; x < x0 + 12; ++x)
                if (first.At(x, y) != second.At(x, y)) return false;
        return true;
    };
    EXPECT_TRUE(sameCell(left));
    EXPECT_FALSE(sameCell(right - 12));
}

bool IsArrowHead(uint32_t c) { return ((c >> 16) & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) < 0x60 && (c & 0xFF) < 0x60; }

// The arrows move with the frame number: the turned one makes a full circle
// in 60 frames (a quarter by frame 15), the stretched one grows from its own
// width at frame 0 to one and a half times it at frame 15.
TEST_F(DemoRun, ArrowsTurnAndStretchFrameByFrame) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 16 --out '" + Out().string() + "'"), 0) << m_log;
    const Png first = ReadPng(Out() / "frame-0000.png");
    const Png last = ReadPng(Out() / "frame-0015.png");
    ASSERT_EQ(first.width, 800u);
    ASSERT_EQ(last.width, 800u);
    struct Probe {
        const Png& frame;
        uint32_t x, y;
        bool head;
    };
    const Probe probes[] = {
        {first, 322, 330, true},  {first, 300, 352, false},  // pointing right
        {last, 322, 330, false},  {last, 300, 352, true},    // pointing down
        {first, 450, 330, true},  {first, 475, 330, false},  // 64 wide
        {last, 450, 330, false},  {last, 475, 330, true},    // 96 wide
    };
    for (const Probe& p : probes)
        EXPECT_EQ(IsArrowHead(p.frame.At(p.x, p.y)), p.head)
            << (&p.frame == &first ? "frame 0" : "frame 15") << " at " << p.x << "," << p.y << ": " << std::hex
            << p.frame.At(p.x, p.y);
    // Blend mode 3 doubles the blue gem's colour.
    auto sum = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    EXPECT_GT(sum(first.At(580, 150)), sum(first.At(340, 150)) + 0x60)
        << std::hex << first.At(580, 150) << " vs " << first.At(340, 150);
}

// The team line's control codes: "north gate" in green, "dusk" underlined
// in orange, the rest in the line's own pale blue.
TEST_F(DemoRun, ControlCodesColourAndUnderlineTheTeamLine) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 1 --out '" + Out().string() + "'"), 0) << m_log;
    const Png frame = ReadPng(Out() / "frame-0000.png");
    ASSERT_EQ(frame.width, 800u);
    auto count = [&](uint32_t x0, uint32_t x1, uint32_t y0, uint32_t y1, auto&& matches) {
        int n = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x) n += matches(frame.At(x, y));
        return n;
    };
    auto green = [](uint32_t c) { return ((c >> 8) & 0xFF) > 0xE0 && ((c >> 16) & 0xFF) < 0x60; };
    auto orange = [](uint32_t c) { return (c & 0xFFFFFFu) == 0xFFC040u; };
    const uint32_t top = 600 - 140;
    EXPECT_GT(count(168, 256, top, top + 18, green), 20);  // "north gate"
    EXPECT_EQ(count(16, 160, top, top + 18, green), 0);    // "[Team] Meet at the"
    EXPECT_GE(count(280, 316, top, top + 20, orange), 28);  // the underline under "dusk"
    EXPECT_EQ(count(16, 270, top, top + 20, orange), 0);
}

TEST_F(DemoRun, LargeWindowSize) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 1 --size 1024x768 --out '" + Out().string() + "'"), 0) << m_log;
    const Png frame = ReadPng(Out() / "frame-0000.png");
    EXPECT_EQ(frame.width, 1024u);
    EXPECT_EQ(frame.height, 768u);
    // The demo asks the shell for its large screen, so the screen is laid out
    // on a 1024 x 768 back buffer, not stretched from 800 x 600: the cyan
    // line over the chat panel is near the bottom and keeps its 360 pixels
    // (stretched, it would reach past x = 460).
    auto cyanIn = [&](uint32_t x0, uint32_t x1) {
        int cyan = 0;
        for (uint32_t y = 500; y < 600; ++y)
            for (uint32_t x = x0; x < x1; ++x) {
                const uint32_t c = frame.At(x, y);
                cyan += ((c >> 16) & 0xFF) < 0x60 && ((c >> 8) & 0xFF) > 0xC0 && (c & 0xFF) > 0xC0;
            }
        return cyan;
    };
    EXPECT_GT(cyanIn(20, 360), 200);
    EXPECT_EQ(cyanIn(380, 480), 0);
}

// Under a fixed step nothing of the frames comes from the machine: two runs
// of the whole scene leave the same bytes, whatever else the machine did
// meanwhile.
TEST_F(DemoRun, AFixedStepDrawsTheSameFramesEveryRun) {
    std::vector<uint8_t> runs[2];
    for (int run = 0; run < 2; ++run) {
        const fs::path out = m_dir / ("run" + std::to_string(run));
        ASSERT_EQ(Run("--headless --frames 4 --step-ms 33 --out '" + out.string() + "'"), 0) << m_log;
        EXPECT_NE(m_log.find("the module's clock steps 33 ms a frame"), std::string::npos) << m_log;
        runs[run] = ReadBytes(out / "frame-0003.png");
    }
    ASSERT_FALSE(runs[0].empty());
    EXPECT_TRUE(runs[0] == runs[1]);
}

TEST_F(DemoRun, BadInputsFailWithAClearMessage) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--data '" + (m_dir / "missing").string() + "'", "is not a demo data folder"},
        {"--module '" + (m_dir / "missing.so").string() + "'", "cannot load"},
        {"--size 640x480", "--size is 800x600 or 1024x768"},
        {"--frames 0", "--frames wants"},
        {"--step-ms 0", "--step-ms wants 1 to 1000"},
        {"--step-ms 33ms", "--step-ms wants 1 to 1000"},
        {"--bogus", "unknown option"},
        {"--scene 3d", "--scene is whole or 2d"},
        {"--out", "--out is missing its value"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(Run("--headless --scene 2d --frames 1 --out '" + Out().string() + "' " + c.arguments), 0) << c.arguments;
        EXPECT_NE(m_log.find(c.message), std::string::npos) << c.arguments << ": " << m_log;
    }
}

// --help and -h answer with the usage and a line on each option and do
// nothing else; an option at the end without its value says so instead of
// calling the option unknown.
TEST_F(DemoRun, HelpAndMissingValuesAreAnswered) {
    for (const char* help : {"--help", "-h", "--frames 2 --help"}) {
        EXPECT_EQ(Run(std::string(help) + " --out '" + Out().string() + "'"), 0) << help << ": " << m_log;
        EXPECT_NE(m_log.find("usage: lumiva-demo"), std::string::npos) << help << ": " << m_log;
        for (const char* option : {"--scene", "--frames", "--out", "--data", "--size", "--headless", "--module",
                                   "--step-ms", "--threads"})
            EXPECT_NE(m_log.find(std::string("\n  ") + option), std::string::npos) << help << " explains " << option;
        EXPECT_EQ(m_log.find("module loaded"), std::string::npos) << help << ": " << m_log;
        EXPECT_FALSE(fs::exists(Out())) << help;
    }
    struct Case {
        const char* option;
        const char* value;
    };
    const Case missing[] = {
        {"--frames", "a number"},  {"--out", "a folder"},         {"--data", "a folder"},
        {"--module", "a file"},    {"--size", "800x600 or 1024x768"}, {"--scene", "whole or 2d"},
        {"--step-ms", "a number"}, {"--threads", "a number"},
    };
    for (const Case& c : missing) {
        EXPECT_EQ(Run(std::string("--headless ") + c.option), 2) << c.option << ": " << m_log;
        EXPECT_NE(m_log.find(std::string(c.option) + " is missing its value (" + c.value + ")"), std::string::npos)
            << c.option << ": " << m_log;
        EXPECT_EQ(m_log.find("unknown option"), std::string::npos) << c.option << ": " << m_log;
    }
    for (const char* unknown : {"--bogus", "-x", "--frame"}) {
        EXPECT_EQ(Run(std::string(unknown) + " 3"), 2) << unknown << ": " << m_log;
        EXPECT_NE(m_log.find(std::string("unknown option ") + unknown + "\nusage: lumiva-demo"), std::string::npos)
            << unknown << ": " << m_log;
    }
}

// The shell draws its FPS and memory lines from x 650 (y 120 and 140) at
// either size; the demo's text for the memory line leaves them inside the
// frame at 800 x 600 too. The 2D screen's sky there holds no white.
TEST_F(DemoRun, StatusLinesFitTheFrameAtBothSizes) {
    for (const char* size : {"800x600", "1024x768"}) {
        const fs::path out = m_dir / size;
        ASSERT_EQ(Run("--headless --scene 2d --frames 2 --size " + std::string(size) + " --out '" + out.string() + "'"), 0)
            << m_log;
        const Png frame = ReadPng(out / "frame-0001.png");
        ASSERT_GE(frame.width, 800u) << size;
        for (const uint32_t top : {120u, 140u}) {
            uint32_t rightmostInk = 0;
            for (uint32_t y = top; y < top + 17; ++y)
                for (uint32_t x = 650; x < frame.width; ++x)
                    if ((frame.At(x, y) & 0xF0F0F0u) == 0xF0F0F0u) rightmostInk = std::max(rightmostInk, x);
            EXPECT_GT(rightmostInk, 650u + 40) << size << ", line at y " << top;
            // A line cut at the edge leaves ink in its last columns.
            EXPECT_LT(rightmostInk, frame.width - 4) << size << ", line at y " << top;
        }
    }
}

// With no display SDL can reach it falls back to a driver that draws
// nowhere: the demo says so rather than claiming a window.
TEST_F(DemoRun, AnOffscreenVideoDriverIsNotCalledAWindow) {
    ASSERT_EQ(Run("--scene 2d --frames 1 --out '" + Out().string() + "'",
                  "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" DISPLAY=:77 SDL_VIDEODRIVER=offscreen "),
              0)
        << m_log;
    EXPECT_NE(m_log.find("800x600, not shown in a window"), std::string::npos) << m_log;
    EXPECT_EQ(m_log.find(", shown in a window"), std::string::npos) << m_log;
    EXPECT_FALSE(fs::exists(Out() / "window.png"));
}

// The data folder's log grows across runs; each run opens its part with a
// line naming its options, so the last run is found by the last such line.
TEST_F(DemoRun, EachRunOpensItsPartOfTheLogWithAMarker) {
    ASSERT_EQ(Run("--headless --scene 2d --frames 1 --out '" + Out().string() + "'"), 0) << m_log;
    const fs::path data = Out() / "data";
    ASSERT_EQ(Run("--headless --scene 2d --frames 2 --step-ms 20 --out '" + (m_dir / "second").string() +
                  "' --data '" + data.string() + "'"),
              0)
        << m_log;
    const std::vector<uint8_t> bytes = ReadBytes(data / "Logs" / "Debug.log");
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < bytes.size(); start = end + 1) {
        end = std::find(bytes.begin() + std::ptrdiff_t(start), bytes.end(), '\n') - bytes.begin();
        lines.emplace_back(bytes.begin() + std::ptrdiff_t(start), bytes.begin() + std::ptrdiff_t(end));
    }
    std::vector<std::string> markers;
    for (const std::string& line : lines)
        if (line.starts_with("[Demo]Run started ")) markers.push_back(line);
    ASSERT_EQ(markers.size(), 2u) << std::string(bytes.begin(), bytes.end());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), markers[0]) << "the first run's marker opens the log";
    // "[Demo]Run started YYYY-MM-DD HH:MM:SS UTC: ..."
    for (const std::string& marker : markers) {
        ASSERT_GT(marker.size(), 46u) << marker;
        EXPECT_EQ(marker.substr(18 + 4, 1) + marker.substr(18 + 7, 1) + marker.substr(18 + 13, 1), "--:") << marker;
        EXPECT_EQ(marker.substr(18 + 19, 6), " UTC: ") << marker;
    }
    EXPECT_NE(markers[0].find("--scene 2d --frames 1 --out"), std::string::npos) << markers[0];
    EXPECT_NE(markers[0].find("(800x600, 2d scene, 1 frames, real clock, default raster threads)"), std::string::npos)
        << markers[0];
    EXPECT_NE(markers[1].find("--frames 2 --step-ms 20"), std::string::npos) << markers[1];
    EXPECT_NE(markers[1].find("fixed step"), std::string::npos) << markers[1];
}

// The whole scene, run once for the tests below: 12 frames, rain from
// frame 3, asked to stop at frame 6 and gone by frame 11. The focus walks right along the top of its loop, from world x
// 6888 (region 13) to 7284 (region 14), 36 units a frame; the view follows
// it, so the focus is the screen's centre. The module's clock steps 33 ms a
// frame and each frame waits for the regions the place asked for, so the
// frames are the same on any machine, however loaded.
// Under CTest one run serves every test process: the fixture DemoSceneRun
// (cmake/RunDemoScene.cmake) leaves its frames, log and exit status in the
// folder LUMIVA_DEMO_SCENE_DIR names. Run by hand, the suite runs the demo itself.
TEST_F(DemoRun, WindowUnderXvfbShowsTheFrontBuffer) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    // The display libraries keep allocations to process end; the headless runs check our leaks.
    ASSERT_EQ(Run("--frames 2 --out '" + Out().string() + "'",
                  "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" xvfb-run -a -s '-screen 0 1024x768x24' "),
              0)
        << m_log;
    ASSERT_NE(m_log.find("shown in a window"), std::string::npos) << m_log;
    const Png presented = ReadPng(Out() / "frame-0001.png");
    const Png shown = ReadPng(Out() / "window.png");
    ASSERT_EQ(shown.width, presented.width);
    ASSERT_EQ(shown.height, presented.height);
    size_t differing = 0;
    for (size_t i = 0; i < shown.argb.size(); ++i) differing += shown.argb[i] != presented.argb[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
