// Projected pictures cut their strips in the shell's kept scratch memory:
// a map draws thousands of them a frame, and each draw once allocated and
// cleared room for 12,000 vertices. Counted through this program's own
// operator new, which every allocation of the statically linked module
// goes through.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "draw2d/scene/CornerPicture.h"
#include "shell/scene/ScenePictureFixture.h"

namespace draw_scratch_count {

// Blocks of this size or more are what a draw must not ask for; the
// recording device's own small allocations stay below it.
constexpr size_t kLargeBlock = 32 * 1024;
std::atomic<int> g_largeAllocations{0};

}  // namespace draw_scratch_count


void* operator new(size_t size) {
    if (size >= draw_scratch_count::kLargeBlock) draw_scratch_count::g_largeAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    if (size >= draw_scratch_count::kLargeBlock) draw_scratch_count::g_largeAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept { return ::operator new(size, nothrow); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace shell_test::draw_scratch_test {
namespace {

using draw_scratch_count::g_largeAllocations;
using draw_scratch_count::kLargeBlock;

class DrawScratchTest : public ScenePictureTest {
protected:
    void SetUp() override {
        ScenePictureTest::SetUp();
        StartIdentity();
        m_tiles = OneTile(50, 20, 64, 32, SolidTexture(64, 32, 0xFFFF0000u));
    }
    void DrawSplit() { DrawTilesOnCornersSplit(*m_frameShell, kCentredCorners, m_tiles, 0xFFFFFFFFu, 1, nullptr); }
    KFrameTilesView m_tiles;
};

TEST_F(DrawScratchTest, RepeatedSplitDrawsAllocateNoVertexRoom) {
    DrawSplit();  // the scratch is made once
    // The recorder's own call list grows in large steps: off while counting.
    const bool recording = lumiva::d3d9::IsRecording();
    lumiva::d3d9::EnableRecording(false);
    g_largeAllocations = 0;
    for (int i = 0; i < 200; ++i) DrawSplit();
    const int large = g_largeAllocations.load();
    lumiva::d3d9::EnableRecording(recording);
    EXPECT_EQ(large, 0);

    // Each draw still cuts and draws its whole strip from the reused memory.
    lumiva::d3d9::ClearRecording();
    DrawSplit();
    DrawSplit();
    const auto draws = Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].count, 2u);
    EXPECT_EQ(draws[1].count, 2u);
    const auto first = SceneVertices(static_cast<int>(draws[0].start), 4);
    const auto second = SceneVertices(static_cast<int>(draws[1].start), 4);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(first[i].x, second[i].x);
        EXPECT_FLOAT_EQ(first[i].y, second[i].y);
        EXPECT_FLOAT_EQ(first[i].u, second[i].u);
        EXPECT_EQ(first[i].colour, second[i].colour);
    }
    EXPECT_FLOAT_EQ(second[0].x, -0.5f);
    EXPECT_FLOAT_EQ(second[3].x, 0.5f);
}

TEST_F(DrawScratchTest, TheScratchGrowsOnlyForALargerAsk) {
    void* small = m_frameShell->DrawScratch(100);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(m_frameShell->DrawScratch(50), small);
    g_largeAllocations = 0;
    void* large = m_frameShell->DrawScratch(kLargeBlock);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(g_largeAllocations.load(), 1);
    EXPECT_EQ(m_frameShell->DrawScratch(100), large);
    EXPECT_EQ(g_largeAllocations.load(), 1);
}

}  // namespace
}  // namespace shell_test::draw_scratch_test
