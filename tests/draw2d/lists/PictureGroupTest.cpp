// Screen groups of four records or more: composed into one quad, or handed
// back to be drawn record by record when the composition cannot take them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ListsFixture.h"
#include "draw2d/lists/PictureGroup.h"

namespace {

using lists_test::ListsTest;

// Builds raw 208-byte records by byte offset: x at 0, y at 4, colour at 48, blend at 52, flags at
// 53, image type at 54, name from 56 and frame at 190. A name can therefore use at most 133
// characters plus its terminator before it reaches the frame field.
struct GroupRecords {
    std::vector<uint8_t> bytes;
    void Add(const char* name, int16_t imageType, int32_t x, int32_t y, int16_t frame = 0, uint8_t blend = 0,
             uint8_t flags = 0) {
        const size_t at = bytes.size();
        // New records are zero-filled, so any field Add does not set is 0.
        bytes.resize(at + 208, 0);
        uint8_t* r = bytes.data() + at;
        std::memcpy(r + 0, &x, 4);
        std::memcpy(r + 4, &y, 4);
        const uint32_t colour = 0xFFFFFFFFu;
        std::memcpy(r + 48, &colour, 4);
        r[52] = blend;
        r[53] = flags;
        std::memcpy(r + 54, &imageType, 2);
        std::strcpy(reinterpret_cast<char*>(r + 56), name);
        std::memcpy(r + 190, &frame, 2);
    }
    void* Data() { return bytes.data(); }
    int Count() const { return int(bytes.size() / 208); }
};

class PictureGroup : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        WriteFlatSprite("red.spr", 4, 4, 0xFFFF0000u, 1);
        WriteFlatSprite("two.spr", 4, 4, 0xFF00FF00u, 2);
        // The 200-wide sprite is used to push a group box past its size limit.
        WriteFlatSprite("wide.spr", 200, 4, 0xFF0000FFu, 1);
    }
    GroupRecords RedBlock(int32_t x, int32_t y) {
        GroupRecords records;
        // i % 2 and i / 2 lay out four 4 x 4 frames as a 2 x 2 block that spans 8 pixels from (x,
        // y).
        for (int i = 0; i < 4; ++i) records.Add("red.spr", 1, x + 4 * (i % 2), y + 4 * (i / 2));
        return records;
    }
};

TEST_F(PictureGroup, FourRecordsBecomeOneQuadOverTheHandDecodedTexels) {
    GroupRecords records = RedBlock(10, 20);
    const KGroupBox box = GetPictureGroupBounds(*Shell(), records.Count(), records.Data(), 1);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 20);
    // The right and bottom edges are one past the last pixel: 10 + 8 is 18.
    EXPECT_EQ(box.right, 18);
    EXPECT_EQ(box.bottom, 28);

    BeginScene(0xFF000000);
    lumiva::d3d9::EnableRecording(true);
    lumiva::d3d9::ClearRecording();
    EXPECT_EQ(DrawPictureGroup(*Shell(), records.Count(), records.Data(), 1), KGroupResult::Composed);
    EndScene();
    EXPECT_EQ(lumiva::d3d9::RecordedCallsNamed("DrawPrimitive").size(), 1u);

    D3DLOCKED_RECT locked{};
    ASSERT_EQ(Shell()->composeTextureSmall->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x],
                      0xFF00)
                << x << "," << y;
    Shell()->composeTextureSmall->UnlockRect(0);

    const lumiva::d3d9::Image image = BackBuffer();
    EXPECT_EQ(image.At(13, 23) & 0xFFFFFF, 0xFF0000u);
    // Pixel 8 lies left of the box's first column, 10, and stays black.
    EXPECT_EQ(image.At(8, 23) & 0xFFFFFF, 0u);
}

TEST_F(PictureGroup, GroupsTheCompositionCannotTakeAreDrawnSingly) {
    struct Case {
        const char* name;
        GroupRecords records;
    } cases[4];
    cases[0].name = "a JPEG record";
    cases[0].records = RedBlock(10, 20);
    // A JPEG record, image type 0, is added to a sprite block.
    cases[0].records.Add("p.jpg", 0, 0, 0);
    cases[1].name = "an animated frame";
    cases[1].records = RedBlock(10, 20);
    // This record asks for frame 1 of the two-frame sprite.
    cases[1].records.Add("two.spr", 1, 12, 22, 1);
    cases[2].name = "a box over 256";
    cases[2].records = RedBlock(10, 20);
    // The record at x 300 stretches the box from 10 to 304, which is over 256.
    cases[2].records.Add("red.spr", 1, 300, 20);
    cases[3].name = "a box 257 wide";
    cases[3].records = RedBlock(0, 0);
    // The block spans 0 to 8, and the wide sprite at 57 ends at 57 + 200 = 257.
    cases[3].records.Add("wide.spr", 1, 57, 0);
    for (Case& c : cases) {
        lumiva::d3d9::EnableRecording(true);
        lumiva::d3d9::ClearRecording();
        EXPECT_EQ(DrawPictureGroup(*Shell(), c.records.Count(), c.records.Data(), 1), KGroupResult::DrawSingly)
            << c.name;
        // DrawSingly leaves drawing to the caller, so DrawPictureGroup itself must record no draw.
        EXPECT_TRUE(lumiva::d3d9::RecordedCallsNamed("DrawPrimitive").empty()) << c.name;
    }
}

TEST_F(PictureGroup, OffScreenAndEmptyGroupsDrawNothing) {
    GroupRecords left = RedBlock(-9, 20);  // right edge -1
    EXPECT_EQ(DrawPictureGroup(*Shell(), left.Count(), left.Data(), 1), KGroupResult::NothingToDraw);
    GroupRecords edge = RedBlock(-8, 20);  // right edge 0 still touches
    EXPECT_EQ(DrawPictureGroup(*Shell(), edge.Count(), edge.Data(), 1), KGroupResult::Composed);
    GroupRecords absent;
    // none.spr is never written, so no record has a picture to draw.
    for (int i = 0; i < 4; ++i) absent.Add("none.spr", 1, 0, 0);
    EXPECT_EQ(DrawPictureGroup(*Shell(), absent.Count(), absent.Data(), 1), KGroupResult::NothingToDraw);
}

// A wide sprite centred at 0 is anchored 160 to the left: from the left end
// of the integer range that stays at the end instead of wrapping on screen.
TEST_F(PictureGroup, AGroupAnchoredFromTheEndOfTheIntegerRangeDrawsNothing) {
    GroupRecords records;
    // flags is 1 here, and x sits at the bottom of the int32 range, so anchoring the sprite to the
    // left cannot bring it back on screen.
    for (int i = 0; i < 4; ++i) records.Add("wide.spr", 1, INT32_MIN + i, 20 + 4 * i, 0, 0, 1);
    EXPECT_EQ(DrawPictureGroup(*Shell(), records.Count(), records.Data(), 1), KGroupResult::NothingToDraw);
    GroupRecords onScreen;
    // The same records at x 200 act as a control. They show that the NothingToDraw above comes
    // from the position, not from the sprite or the flags.
    for (int i = 0; i < 4; ++i) onScreen.Add("wide.spr", 1, 200, 300 + 4 * i, 0, 0, 1);
    EXPECT_NE(DrawPictureGroup(*Shell(), onScreen.Count(), onScreen.Data(), 1), KGroupResult::NothingToDraw);
}

}  // namespace
