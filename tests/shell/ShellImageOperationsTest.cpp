// The shell's named-picture slots over the image cache.
#include <array>
#include <cstring>
#include <string>

#include "ImageCacheFixture.h"
#include "lumiva/basrel/FileNameId.h"
#include "d3d9/Control.h"
#include "shellcore/D3DShell.h"
#include "shellcore/ShellGlobals.h"
#include "textures/KJpgImage.h"
#include "textures/PictureServices.h"

namespace shell_test {
namespace {

class ShellImageOperations : public ImageCacheTest {
protected:
    // Returns render target 0 of the shell's device. GetRenderTarget adds a COM reference, and
    // releasing it at once stops each call from leaking one, so the pointer is fit only for
    // comparison while the device keeps its own reference.
    IDirect3DSurface9* CurrentTarget() {
        IDirect3DSurface9* target = nullptr;
        m_shell->GetDevice()->GetRenderTarget(0, &target);
        if (target) target->Release();  // compared only
        return target;
    }
    // Finds the cached picture by name and type, reads it as a KJpgImage and returns mip level 0
    // of its texture, or null when the picture or its texture is absent. Like CurrentTarget, it
    // drops the reference GetSurfaceLevel added.
    IDirect3DSurface9* LevelOf(const char* name, int type) {
        auto* picture = static_cast<KJpgImage*>(Get(name, type));
        IDirect3DSurface9* level = nullptr;
        if (picture && picture->GetTexture()) picture->GetTexture()->GetSurfaceLevel(0, &level);
        if (level) level->Release();
        return level;
    }
};

// While deviceLost is set, creation, locking, alpha reads, draw checks and view centring all
// refuse and change nothing. Once it is cleared, empty or null names and null output buffers are
// still refused.
TEST_F(ShellImageOperations, LostDeviceAndEmptyNamesAreRefused) {
    WriteJpeg("a.jpg");
    m_shell->deviceLost = 1;
    EXPECT_EQ(m_shell->CreateImage("made", 8, 8, 0, 1), 0u);
    // The refused creation leaves no cache entry behind, so IndexOf gives -1.
    EXPECT_EQ(IndexOf("made"), -1);
    EXPECT_EQ(m_shell->LockImage("a.jpg", nullptr), nullptr);
    EXPECT_EQ(m_shell->GetImageAlphaAt("a.jpg", 0, 1, 1, 0), 0);
    EXPECT_FALSE(m_shell->CanDraw("a.jpg", 0, 0, 0, 0, 0, 0));
    // Saved so the refused SetViewCenter can be shown to leave both offsets as they were.
    const int32_t offset[2] = {m_shell->screenOffset[0], m_shell->screenOffset[1]};
    EXPECT_EQ(m_shell->SetViewCenter(100, 100, 0), 0);
    EXPECT_EQ(m_shell->screenOffset[0], offset[0]);
    EXPECT_EQ(m_shell->screenOffset[1], offset[1]);
    m_shell->deviceLost = 0;
    // The same file draws once the flag is cleared, so the earlier false came from the flag and
    // not from the file.
    EXPECT_TRUE(m_shell->CanDraw("a.jpg", 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(m_shell->CanDraw("", 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(m_shell->CanDraw(nullptr, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(m_shell->GetImageAlphaAt("", 0, 1, 1, 0), 0);
    int16_t values[7];
    int32_t rect[2];
    // A null output buffer or an empty name fails even for a picture that exists.
    EXPECT_FALSE(m_shell->GetImageInfo("a.jpg", nullptr, 0));
    EXPECT_FALSE(m_shell->GetImageInfo("", values, 0));
    // A null offset fails here, while FrameRectangles shows a null size is accepted, so the two
    // outputs cannot be swapped.
    EXPECT_FALSE(m_shell->GetImageFrameRect("a.jpg", 0, nullptr, rect, 0));
    EXPECT_FALSE(m_shell->GetImageFrameRect(nullptr, 0, rect, rect, 0));
}

// Success returns the name's g_FileName2Id value, and a second creation under the same name is
// refused with 0.
TEST_F(ShellImageOperations, CreateImageReturnsTheId) {
    EXPECT_EQ(m_shell->CreateImage("made", 8, 8, 0, 1), g_FileName2Id("made"));
    EXPECT_EQ(m_shell->CreateImage("made", 8, 8, 0, 1), 0u);
}

TEST_F(ShellImageOperations, InfoOfJpegAndSprite) {
    WriteJpeg("a.jpg", 8, 4);
    WriteSprite("s.spr");
    int16_t values[7];
    ASSERT_TRUE(m_shell->GetImageInfo("a.jpg", values, 0));
    // Type 0 reads a.jpg, and its written width 8 and height 4 sit in the third and fourth slots.
    EXPECT_EQ(std::vector<int16_t>(values, values + 7), (std::vector<int16_t>{1, 0, 8, 4, 0, 0, 1}));
    ASSERT_TRUE(m_shell->GetImageInfo("s.spr", values, 1));
    // Type 1 reads the fixture's sprite, and all seven values are pinned as they stand.
    EXPECT_EQ(std::vector<int16_t>(values, values + 7), (std::vector<int16_t>{2, 18, 40, 30, 11, 12, 16}));
    // An unknown type fails and leaves the output alone.
    std::memset(values, 0x55, sizeof values);
    EXPECT_FALSE(m_shell->GetImageInfo("a.jpg", values, 7));
    // memset set every byte to 0x55, so 0x5555 shows the failed call wrote nothing to the first
    // field.
    EXPECT_EQ(values[0], 0x5555);
    // An unknown file fails even with a known type.
    EXPECT_FALSE(m_shell->GetImageInfo("none.jpg", values, 0));
}

TEST_F(ShellImageOperations, FrameRectangles) {
    WriteJpeg("a.jpg", 8, 4);
    WriteSprite("s.spr");
    struct Case {
        const char* name;
        int frame, type;
        bool ok;
        int32_t x, y, w, h;
    } cases[] = {
        {"a.jpg", 0, 0, true, 0, 0, 8, 4},  {"s.spr", 0, 1, true, 5, 7, 3, 2},  {"s.spr", 1, 1, true, 0, 0, 2, 1},
        {"s.spr", 2, 1, false, 0, 0, 0, 0}, {"a.jpg", 0, 2, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " frame " + std::to_string(c.frame));
        // Filled with -1 so that a field a successful call skipped would show up. Failing rows
        // skip the field checks, so they do not require the outputs to be left untouched.
        int32_t offset[2] = {-1, -1}, size[2] = {-1, -1};
        // s.spr accepts frames 0 and 1 and refuses frame 2, and a.jpg is refused under type 2.
        // ASSERT ends the loop at the first wrong success flag.
        ASSERT_EQ(m_shell->GetImageFrameRect(c.name, c.frame, offset, size, c.type), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(offset[0], c.x);
        EXPECT_EQ(offset[1], c.y);
        EXPECT_EQ(size[0], c.w);
        EXPECT_EQ(size[1], c.h);
    }
    int32_t offset[2];
    // A null size is accepted and the offset is still written: 5 is frame 0's x.
    EXPECT_TRUE(m_shell->GetImageFrameRect("s.spr", 0, offset, nullptr, 1));
    EXPECT_EQ(offset[0], 5);
}

TEST_F(ShellImageOperations, AlphaOfJpegAndSprite) {
    WriteJpeg("a.jpg", 8, 4);
    WriteSprite("s.spr");
    struct Case {
        const char* name;
        int x, y, type, alpha;
    } cases[] = {
        {"a.jpg", 0, 0, 0, 255}, {"a.jpg", 7, 3, 0, 255}, {"a.jpg", 8, 0, 0, 0}, {"a.jpg", 0, -1, 0, 0},
        {"s.spr", 5, 7, 1, 255}, {"s.spr", 6, 7, 1, 0},   {"s.spr", 0, 0, 1, 0}, {"a.jpg", 1, 1, 2, 0},
    };
    // The JPEG is opaque everywhere inside its 8 by 4 bounds, and x 8 or y -1 falls outside and
    // gives 0. Sprite points count from the image origin, not from the frame: (5,7), frame 0's
    // offset, is opaque, (0,0) lies before the frame, and (6,7) gives 0. An unsupported type gives
    // 0.
    for (const Case& c : cases)
        EXPECT_EQ(m_shell->GetImageAlphaAt(c.name, 0, c.x, c.y, c.type), c.alpha) << c.name << " " << c.x << "," << c.y;
}

TEST_F(ShellImageOperations, LockWriteUnlockUploadsAndClearZeroes) {
    // Created with a last argument of 0, this picture cannot be locked, while "paint" below,
    // created with 1, can.
    ASSERT_NE(m_shell->CreateImage("nocopy", 4, 4, 2, 0), 0u);
    EXPECT_EQ(m_shell->LockImage("nocopy", nullptr), nullptr);

    ASSERT_NE(m_shell->CreateImage("paint", 4, 2, 2, 1), 0u);
    // LockImage fills width, height, pitch and a format code into the first four slots.
    int32_t info[5] = {};
    // info[3] follows g_SixteenBitFormat: X1R5G5B5 yields 1 here and R5G6B5 yields 2 below.
    g_SixteenBitFormat = D3DFMT_X1R5G5B5;
    ASSERT_NE(m_shell->LockImage("paint", info), nullptr);
    EXPECT_EQ(info[3], 1);
    // Each lock is paired with an unlock before the next lock.
    m_shell->UnlockImage("paint", 0);
    g_SixteenBitFormat = D3DFMT_R5G6B5;
    auto* bits = static_cast<uint8_t*>(m_shell->LockImage("paint", info));
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(info[0], 4);
    EXPECT_EQ(info[1], 2);
    // Four pixels of four bytes need 16, but the pitch may be padded, so the rows below step by
    // info[2] rather than by width times four.
    EXPECT_GE(info[2], 16);
    EXPECT_EQ(info[3], 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            // Worked example: x 3 and y 1 give 3 * 0x40 + 1 = 0xC1, so the pixel is 0xFF0000C1, as
            // checked after the upload.
            const D3DCOLOR colour = 0xFF000000u | static_cast<D3DCOLOR>(x * 0x40 + y);
            std::memcpy(bits + y * info[2] + x * 4, &colour, 4);
        }
    // The unlock carries the written bytes into the texture, and level 0 reads them back below.
    m_shell->UnlockImage("paint", 0);
    // Looked up as type 2, the same value passed to CreateImage as its fourth argument.
    IDirect3DSurface9* level = LevelOf("paint", 2);
    ASSERT_NE(level, nullptr);
    auto image = lumiva::d3d9::SurfaceImage(level);
    EXPECT_EQ(image.At(3, 1), 0xFF0000C1u);
    EXPECT_EQ(image.At(0, 0), 0xFF000000u);

    // Saved to show that ClearImage leaves the device's render target as it found it.
    IDirect3DSurface9* before = CurrentTarget();
    int16_t hint = -1;
    // The hint goes in as -1 and must come back non-negative.
    m_shell->ClearImage("paint", 0, &hint);
    EXPECT_GE(hint, 0);
    image = lumiva::d3d9::SurfaceImage(level);
    // The cleared level reads 0, alpha included.
    EXPECT_EQ(image.At(3, 1), 0u);
    EXPECT_EQ(CurrentTarget(), before);
}

TEST_F(ShellImageOperations, SetRenderTargetImageHandsBackThePreviousTarget) {
    ASSERT_NE(m_shell->CreateImage("target", 8, 8, 2, 0), 0u);
    IDirect3DSurface9* backBuffer = CurrentTarget();
    int16_t hint = -1;
    // The last argument is the picture type. The call returns the previous target together with a
    // reference the caller owns.
    IDirect3DSurface9* previous = m_shell->SetRenderTargetImage("target", 0, &hint, 2);
    ASSERT_EQ(previous, backBuffer);
    EXPECT_EQ(CurrentTarget(), LevelOf("target", 2));
    EXPECT_GE(hint, 0);
    // The target stays on the picture after the call, so the caller puts the old one back and then
    // releases the returned reference.
    m_shell->GetDevice()->SetRenderTarget(0, previous);
    previous->Release();
    EXPECT_EQ(CurrentTarget(), backBuffer);
    // Wrong type, sprites and unknown names give null and leave the target.
    WriteSprite("s.spr");
    // A type that does not match the picture, a sprite and an empty name each give null.
    EXPECT_EQ(m_shell->SetRenderTargetImage("target", 0, &hint, 0), nullptr);
    EXPECT_EQ(m_shell->SetRenderTargetImage("s.spr", 0, &hint, 1), nullptr);
    EXPECT_EQ(m_shell->SetRenderTargetImage("", 0, &hint, 2), nullptr);
    EXPECT_EQ(CurrentTarget(), backBuffer);
}

// A 208-byte picture record with the fields DrawImage reads.
std::vector<uint8_t> PictureRecord(const char* name, int16_t type, int16_t frame, uint8_t blend, uint8_t flags) {
    // Layout: two int32 at 0 (10, 20 here), blend at 52, flags at 53, an int16 type at 54 and the
    // name at 56. DrawImage fills a DWORD file id at 184 and an int16 hint at 188, and the int16
    // frame sits at 190. strncpy copies at most 127 bytes, so byte 183 keeps its zero fill and
    // ends the name.
    std::vector<uint8_t> record(208, 0);
    const int32_t point[2] = {10, 20};
    std::memcpy(record.data(), point, sizeof point);
    record[52] = blend;
    record[53] = flags;
    std::memcpy(record.data() + 54, &type, 2);
    std::strncpy(reinterpret_cast<char*>(record.data() + 56), name, 127);
    std::memcpy(record.data() + 190, &frame, 2);
    return record;
}

TEST_F(ShellImageOperations, DrawImageLooksUpTheRecordsAndRestoresTheTarget) {
    ASSERT_NE(m_shell->CreateImage("into", 64, 64, 0, 0), 0u);
    WriteSprite("s.spr");
    WriteJpeg("j.jpg");
    std::vector<uint8_t> records = PictureRecord("s.spr", 1, 0, 0, 1);
    const std::vector<uint8_t> jpeg = PictureRecord("j.jpg", 0, 0, 0, 0);
    records.insert(records.end(), jpeg.begin(), jpeg.end());
    IDirect3DSurface9* backBuffer = CurrentTarget();

    int16_t hint = -1;
    // The first argument is the record count and the third a primitive type. With 5, no record is
    // read, so s.spr is never loaded.
    m_shell->DrawImage(2, records.data(), 5, "into", 0, &hint, 0, 0);
    EXPECT_EQ(CurrentTarget(), backBuffer);
    EXPECT_EQ(IndexOf("s.spr"), -1);  // other primitive types walk no records
    // Preset to 1 so that reading 0 proves the slot at 184 was not written.
    DWORD fileId = 1;
    std::memcpy(&fileId, records.data() + 184, 4);
    EXPECT_EQ(fileId, 0u);

    // With primitive type 3, both records are walked, and each gets its file id at 184 and a cache
    // index at 188.
    m_shell->DrawImage(2, records.data(), 3, "into", 0, &hint, 0x3F800000u, 0x3F800000u);
    EXPECT_EQ(CurrentTarget(), backBuffer);
    EXPECT_GE(IndexOf("s.spr"), 0);
    EXPECT_GE(IndexOf("j.jpg"), 0);
    std::memcpy(&fileId, records.data() + 184, 4);
    EXPECT_EQ(fileId, g_FileName2Id("s.spr"));
    int16_t recordHint = -1;
    std::memcpy(&recordHint, records.data() + 188, 2);
    EXPECT_EQ(recordHint, IndexOf("s.spr"));
    // The second record starts 208 bytes in.
    std::memcpy(&fileId, records.data() + 208 + 184, 4);
    EXPECT_EQ(fileId, g_FileName2Id("j.jpg"));

    // No target, or a lost device: nothing at all.
    m_shell->DrawImage(2, records.data(), 3, "nowhere", 0, &hint, 0, 0);
    m_shell->DrawImage(2, nullptr, 3, "into", 0, &hint, 0, 0);
    EXPECT_EQ(CurrentTarget(), backBuffer);
}

// A record's point at either end of the integer range, moved by the frame's
// offset and the sprite's centre, stays in range and draws nothing; the same
// sprite at an ordinary point draws.
TEST_F(ShellImageOperations, DrawImageAtTheEndsOfTheIntegerRangeDrawsNothing) {
    ASSERT_NE(m_shell->CreateImage("into", 64, 64, 2, 0), 0u);
    WriteSprite("s.spr");
    // Builds one record per point, overwriting the record's default (10, 20) with the point's two
    // int32 values.
    const auto recordsAt = [](std::initializer_list<std::array<int32_t, 2>> points) {
        std::vector<uint8_t> records;
        for (const auto& point : points) {
            std::vector<uint8_t> record = PictureRecord("s.spr", 1, 0, 0, 1);  // anchored at the centre
            std::memcpy(record.data(), point.data(), 8);
            records.insert(records.end(), record.begin(), record.end());
        }
        return records;
    };
    // Counts non-zero pixels on level 0 of the target. The width check confirms the 64 by 64
    // picture was the one read.
    const auto drawnPixels = [this] {
        const auto image = lumiva::d3d9::SurfaceImage(LevelOf("into", 2));
        EXPECT_EQ(image.width, 64u);
        int drawn = 0;
        for (UINT y = 0; y < image.height; ++y)
            for (UINT x = 0; x < image.width; ++x) drawn += image.At(x, y) != 0;
        return drawn;
    };
    IDirect3DDevice9* device = m_shell->GetDevice();
    ASSERT_EQ(device->BeginScene(), D3D_OK);  // a host draws pictures inside its frame
    int16_t hint = -1;
    // Between them, the points put each axis at both ends of the range, so adding the frame offset
    // and the centre must not wrap in either direction.
    std::vector<uint8_t> ends =
        recordsAt({{INT32_MIN, INT32_MIN}, {INT32_MIN + 1, INT32_MAX}, {INT32_MAX, INT32_MIN + 1}});
    m_shell->DrawImage(3, ends.data(), 3, "into", 0, &hint, 0x3F800000u, 0x3F800000u);
    EXPECT_EQ(drawnPixels(), 0);
    std::vector<uint8_t> inside = recordsAt({{20, 20}});
    m_shell->DrawImage(1, inside.data(), 3, "into", 0, &hint, 0x3F800000u, 0x3F800000u);
    // The same sprite at an ordinary point does draw, so the zero above does not come from a setup
    // that draws nothing.
    EXPECT_GT(drawnPixels(), 0);
    // Closes the scene opened above.
    device->EndScene();
}

// A sprite that runs out of video memory purges the cache, here the target
// picture with it; the target stays until the drawing ends (freed memory
// was read).
TEST_F(ShellImageOperations, DrawImageKeepsItsTargetThroughAPurge) {
    WriteJpeg("t.jpg");
    // Loading t.jpg makes it a cache entry that the purge can remove while it is the draw target.
    ASSERT_NE(Get("t.jpg", 0), nullptr);
    std::vector<uint8_t> records;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "s" + std::to_string(i) + ".spr";
        WriteSprite(name.c_str());
        const std::vector<uint8_t> record = PictureRecord(name.c_str(), 1, 0, 0, 1);
        records.insert(records.end(), record.begin(), record.end());
    }
    IDirect3DSurface9* backBuffer = CurrentTarget();
    // Whenever an idle purge is requested, the whole cache goes, the target included.
    picture_services::SetPurgeIdle([this] { Cache().PurgeAll(); });  // the target idles long enough
    // Makes a device creation fail during the draw, which drives the sprite into the purge.
    lumiva::d3d9::FailCreationAt(1);
    int16_t hint = -1;
    m_shell->DrawImage(2, records.data(), 3, "t.jpg", 0, &hint, 0x3F800000u, 0x3F800000u);
    // Restored straight after the draw so the purge hook reaches no later cache use.
    picture_services::Reset();
    EXPECT_EQ(IndexOf("t.jpg"), -1);  // purged
    // s1 is loaded after the purge, so drawing went on into the held target instead of stopping.
    EXPECT_GE(IndexOf("s1.spr"), 0);  // drawn into the held target
    EXPECT_EQ(CurrentTarget(), backBuffer);
}

TEST_F(ShellImageOperations, ViewCentreOffsets) {
    struct Case {
        int x, y, h;
        int32_t offsetX, offsetY;
    } cases[] = {
        {400, 365, 0, 0, -150},
        {1000, 865, -100, 600, 187},  // (-88700 >> 10) = -87
        {0, 0, 100, -400, -32 - 86 - 300},
        {10, 64, -1, -390, -299},  // (-1 * 887) >> 10 = -1; (64 - 65) / 2 = 0
    };
    // The rows fit offsetX = x - 400 and offsetY = (y - 65) / 2 - 300 - ((h * 887) >> 10).
    // Division truncates toward zero while the shift floors: -65 / 2 is -32, but -88700 >> 10 is
    // -87. So the second row gives 400 - 300 + 87 = 187.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.h));
        // Returns 1 when the device is present.
        EXPECT_EQ(m_shell->SetViewCenter(c.x, c.y, c.h), 1);
        EXPECT_EQ(m_shell->screenOffset[0], c.offsetX);
        EXPECT_EQ(m_shell->screenOffset[1], c.offsetY);
        // The pending centre keeps x, y - 65 and h unscaled, as floats.
        EXPECT_EQ(m_shell->pendingViewCentre[0], static_cast<float>(c.x));
        EXPECT_EQ(m_shell->pendingViewCentre[1], static_cast<float>(c.y - 65));
        EXPECT_EQ(m_shell->pendingViewCentre[2], static_cast<float>(c.h));
    }
}

TEST_F(ShellImageOperations, ViewCentreAtTheEndsOfTheIntegerRangeSaturates) {
    constexpr int32_t lowest = std::numeric_limits<int32_t>::min(), highest = std::numeric_limits<int32_t>::max();
    // x - 400 and y - 65 would go below INT32_MIN, so both offsets stop at the lowest value
    // instead of wrapping.
    EXPECT_EQ(m_shell->SetViewCenter(lowest, lowest, highest), 1);
    EXPECT_EQ(m_shell->screenOffset[0], lowest);
    EXPECT_EQ(m_shell->screenOffset[1], lowest);
    // y - 65 is formed in 64 bits before the float conversion, so it does not wrap to a large
    // positive number.
    EXPECT_EQ(m_shell->pendingViewCentre[1], static_cast<float>(int64_t{lowest} - 65));
    EXPECT_EQ(m_shell->SetViewCenter(highest, highest, lowest), 1);
    // x - 400 fits, so x is not clamped, while y at the top with h at the bottom pushes past
    // INT32_MAX and stops there.
    EXPECT_EQ(m_shell->screenOffset[0], highest - 400);
    EXPECT_EQ(m_shell->screenOffset[1], highest);
}

TEST_F(ShellImageOperations, ViewCentreOnALargeScreenLeansWithTheCamera) {
    // With a 1024 by 768 screen, the centring subtracts half of each side, 512 and 384.
    g_ScreenWidth = 1024;
    g_ScreenHeight = 768;
    m_shell->cameraDistanceMin = 2200.0f;
    m_shell->cameraDistanceMax = 4500.0f;
    struct Case {
        float distance;
        int32_t addX, addY;
    } cases[] = {{2200.0f, 60, 50}, {4500.0f, 0, 0}, {3350.0f, 30, 25}, {2430.0f, 54, 45}};
    for (const Case& c : cases) {
        m_shell->cameraDistance = c.distance;
        EXPECT_EQ(m_shell->SetViewCenter(600, 465, 0), 1);
        EXPECT_EQ(m_shell->screenOffset[0], 600 - 512 + c.addX) << c.distance;
        // 200 is (465 - 65) / 2.
        EXPECT_EQ(m_shell->screenOffset[1], 200 - 384 + c.addY) << c.distance;
    }
}

}  // namespace
}  // namespace shell_test
