// The ground light-colour grid: cell boundaries, points off the grid, the
// grid switched off, and the gamma ramp of the brightness levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FrameFixture.h"
#include "shellcore/ShellGlobals.h"

namespace shell_test {
namespace {

// NumberedGrid and Cell use the same encoding, so a colour read back at a point names the cell it
// came from.
class LightGrid : public FrameTest {
protected:
    // Every cell's colour names its row and column.
    static std::vector<DWORD> NumberedGrid() {
        // Row-major: cell (row, column) sits at row * kLightGridColumns + column, and its colour
        // holds the row from bit 8 up and the column in the low byte under full alpha, so Cell(3,
        // 2) is 0xFF000302.
        std::vector<DWORD> grid(kLightGridRows * kLightGridColumns);
        for (int row = 0; row < kLightGridRows; ++row)
            for (int column = 0; column < kLightGridColumns; ++column)
                grid[static_cast<size_t>(row * kLightGridColumns + column)] =
                    0xFF000000u | static_cast<DWORD>(row) << 8 | static_cast<DWORD>(column);
        return grid;
    }
    static DWORD Cell(int row, int column) {
        return 0xFF000000u | static_cast<DWORD>(row) << 8 | static_cast<DWORD>(column);
    }
    // GetLightGridColor takes the point as a two-float array of x then y.
    DWORD At(float x, float y) {
        const float point[2] = {x, y};
        return m_frameShell->GetLightGridColor(point);
    }
};

TEST_F(LightGrid, WithoutTheGridEveryPointIsDarkGrey) {
    Start();
    const std::vector<DWORD> grid = NumberedGrid();
    m_frameShell->SetLightColorGrid(100, 200, grid.data());
    EXPECT_EQ(At(110.0f, 210.0f), 0xFF404040u);  // stored, but the flag is off
    // Option 0 switches the grid on, and the grid stored before it starts answering at once: 140
    // is 40 units right of the origin's 100, which is column 1.
    m_frameShell->SetOption(0, 1);
    EXPECT_EQ(At(140.0f, 210.0f), Cell(0, 1));
    // A null grid with a zero origin goes back to the dark grey even though option 0 stays on.
    m_frameShell->SetLightColorGrid(0, 0, nullptr);
    EXPECT_EQ(At(140.0f, 210.0f), 0xFF404040u);
}

TEST_F(LightGrid, PointsPickTheirCellAndPointsOffTheGridTheFirstCell) {
    Start();
    const std::vector<DWORD> grid = NumberedGrid();
    m_frameShell->SetOption(0, 1);
    m_frameShell->SetLightColorGrid(100, 200, grid.data());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Cells are 32 units square from the origin (100, 200). 132 is 100 + 32, so 131.9 is column 0
    // and 132 is column 1. (1635, 3271) gives columns 1535 / 32 = 47 and rows 3071 / 32 = 95, the
    // last cell. 1636 and 3272 fall one past it. Points below the origin, huge values and NaN all
    // read Cell(0, 0).
    const struct {
        float x, y;
        DWORD colour;
    } cases[] = {
        {131.9f, 200.0f, Cell(0, 0)},      {132.0f, 200.0f, Cell(0, 1)},    {99.0f, 200.0f, Cell(0, 0)},
        {100.0f, 231.99f, Cell(0, 0)},     {100.0f, 232.0f, Cell(1, 0)},    {1635.0f, 3271.0f, Cell(95, 47)},
        {1636.0f, 210.0f, Cell(0, 0)},     {110.0f, 3272.0f, Cell(0, 0)},   {100.0f, 199.5f, Cell(0, 0)},
        {-5.0e30f, 300.0f, Cell(0, 0)},    {5.0e30f, 5.0e30f, Cell(0, 0)},  {nan, nan, Cell(0, 0)},
        {164.0f, 296.0f, Cell(3, 2)},
    };
    // The point is streamed after a failure so the failing case can be found.
    for (const auto& c : cases) EXPECT_EQ(At(c.x, c.y), c.colour) << c.x << "," << c.y;
}

TEST_F(LightGrid, BrightnessLevelsMakeTheirGammaRamps) {
    Start();
    // Each entry is the slope times the index, where the slope is 156 + 2 * level. It is clipped
    // at 65535, so level 75 gives 306 * i, which reaches the top at i = 215.
    const struct {
        int level;
        int (*entry)(int);
    } cases[] = {
        {100, [](int i) { return std::min(65535, 356 * i); }},
        {0, [](int i) { return 156 * i; }},
        {50, [](int i) { return 256 * i; }},
        {75, [](int i) { return std::min(65535, 306 * i); }},
    };
    for (const auto& c : cases) {
        m_frameShell->ApplyBrightness(c.level);
        D3DGAMMARAMP ramp{};
        m_device->GetGammaRamp(0, &ramp);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(ramp.red[i], c.entry(i)) << c.level << " " << i;
            // Only red is checked against the formula. Blue is checked against green, so the three
            // channels are expected to share one ramp.
            ASSERT_EQ(ramp.blue[i], ramp.green[i]);
        }
    }
    // Levels 101 and -1 are out of range and leave the last valid ramp in place. At level 75, 306
    // * 214 = 65484, 306 * 215 = 65790 clips to 65535, and 306 * 100 = 30600.
    m_frameShell->ApplyBrightness(101);
    m_frameShell->ApplyBrightness(-1);
    D3DGAMMARAMP ramp{};
    m_device->GetGammaRamp(0, &ramp);
    EXPECT_EQ(ramp.red[214], 65484);  // level 75 kept
    EXPECT_EQ(ramp.red[215], 65535);
    EXPECT_EQ(ramp.red[100], 30600);

    // SetBrightness keeps its level in g_BrightnessLevel only for 0 to 100. The -1 and 101 that
    // follow leave 30 in place.
    m_frameShell->SetBrightness(30);
    EXPECT_EQ(g_BrightnessLevel, 30);
    m_frameShell->SetBrightness(-1);
    m_frameShell->SetBrightness(101);
    EXPECT_EQ(g_BrightnessLevel, 30);
}

}  // namespace
}  // namespace shell_test
