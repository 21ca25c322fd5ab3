/*
 * Draws region object records through the shell as pictures: tree fragments, whole or split along
 * the record's span, plus flat records and list records, each with its own blend mode and
 * primitive type. RecordPicture fills the common fields from a record and two cache words, and
 * Draw copies the picture's file id and index hint back into those words after each draw.
 * DrawWithFade brackets a draw with the record's fade alpha and, while the frame flag is set,
 * occlusion sampling. StepFade and StepAnimation advance a record's fade and frame as it is
 * painted.
 */
#include "place/ObjectPaint.h"

#include <algorithm>
#include <cstring>

#include "lumiva/PrimitiveRecords.h"
#include "place/PlaceClocks.h"
#include "place/RegionRecords.h"
#include "place/TreeItems.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

// The frame flag enables occlusion probing in DrawWithFade, and the paint point is the probe's eye
// position.
bool g_frameFlag = false;
KIntPoint g_paintPoint{0, 0};

constexpr int16_t kPaintSpriteImage = 1;
constexpr uint8_t kBlendOpaqueSprite = 0;
constexpr uint8_t kBlendAlpha = 2;
constexpr uint8_t kBlendSelected = 3;
constexpr int kLargePicture = 128;
// A fade word of 0xFFFF is cleared to 0 by the next StepFade.
constexpr uint16_t kFadeDone = 0xFFFF;
// An interval of 1 means the next StepAnimation reads the frame count and interval from the
// image's info.
constexpr uint16_t kIntervalFromPicture = 1;
constexpr uint16_t kShortestInterval = 20;
constexpr float kProbeHeight = 5.0f;

struct Corner {
    int64_t x, y, z;
};

Corner CornerOf(const int32_t p[3]) { return Corner{p[0], p[1], p[2]}; }

void SetPoint(int32_t& x, int32_t& y, int32_t& z, Corner c) {
    x = SaturateToInt32(c.x);
    y = SaturateToInt32(c.y);
    z = SaturateToInt32(c.z);
}

// A corner t / len of the way from `from` to `to`, each axis truncated.
Corner Along(Corner from, Corner to, int64_t t, int64_t len) {
    // The product is taken in 128 bits so (b - a) * t cannot overflow, and division truncates
    // toward zero. From 0 to 100 with t 1 and len 4 gives 25; from 0 to -10 with t 1 and len 3
    // gives -3.
    auto axis = [&](int64_t a, int64_t b) { return int64_t(a + (__int128(b - a) * t) / len); };
    return Corner{axis(from.x, to.x), axis(from.y, to.y), axis(from.z, to.z)};
}

// Colour 0, sprite, the record's name, frame and cached words.
KPrimQuadPicture RecordPicture(const KRegionObjectRecord& record, KPictureCacheWords cache) {
    KPrimQuadPicture picture;
    std::memset(static_cast<void*>(&picture), 0, sizeof picture);
    picture.imageType = kPaintSpriteImage;
    std::memcpy(picture.fileName, record.name, sizeof picture.fileName);
    // The last byte is forced to zero so the name always ends inside fileName.
    picture.fileName[sizeof picture.fileName - 1] = 0;
    picture.fileId = *cache.fileId;
    picture.indexHint = *cache.indexHint;
    picture.frame = int16_t(record.frame);
    return picture;
}

void SetSourceRect(KPrimQuadPicture& picture, int64_t left, int64_t top, int64_t right, int64_t bottom) {
    picture.r0 = SaturateToInt32(left);
    picture.r1 = SaturateToInt32(top);
    picture.r2 = SaturateToInt32(right);
    picture.r3 = SaturateToInt32(bottom);
}

void SetCorners(KPrimQuadPicture& picture, Corner a, Corner b, Corner c, Corner d) {
    SetPoint(picture.ax, picture.ay, picture.az, a);
    SetPoint(picture.bx, picture.by, picture.bz, b);
    SetPoint(picture.cx, picture.cy, picture.cz, c);
    SetPoint(picture.dx, picture.dy, picture.dz, d);
}

void Draw(KPrimQuadPicture& picture, DWORD type, KPictureCacheWords cache) {
    ShellServices()->DrawPrimitives(1, &picture, type, 0, 0, -1, -1.0f);
    *cache.fileId = picture.fileId;
    *cache.indexHint = picture.indexHint;
}

// The fade's alpha around the draw; while the frame flag is set, the
// occlusion probes from the paint point.
enum ProbeRule { kProbeInViewRange, kProbeAlways };

void DrawWithFade(KRegionObjectRecord& record, KPrimQuadPicture& picture, DWORD type, KPictureCacheWords cache,
                  ProbeRule rule = kProbeInViewRange) {
    const bool fading = record.fade != 0;
    // The fade's low byte is the current alpha and its high byte the target: fade 0x8040 draws at
    // 64/255.
    if (fading) ShellServices()->SetGlobalAlpha(float(record.fade & 0xFF) / 255.0f);
    // kProbeAlways probes whenever the frame flag is set. kProbeInViewRange probes only when
    // IsInViewRange accepts the picture's corners.
    bool probing = g_frameFlag && rule == kProbeAlways;
    if (g_frameFlag && rule == kProbeInViewRange) {
        // A bright picture has only point A, so A stands in for all four corners.
        const bool corners = type != PRIM_BRIGHT_PICTURES;
        probing = ShellServices()->IsInViewRange(
            float(g_paintPoint.x), float(g_paintPoint.y), kProbeHeight, float(picture.ax), float(picture.ay),
            float(picture.az), float(corners ? picture.cx : picture.ax), float(corners ? picture.cy : picture.ay),
            float(corners ? picture.cz : picture.az), float(corners ? picture.bx : picture.ax),
            float(corners ? picture.by : picture.ay), float(corners ? picture.bz : picture.az),
            float(corners ? picture.dx : picture.ax), float(corners ? picture.dy : picture.ay),
            float(corners ? picture.dz : picture.az));
    }
    if (probing) ShellServices()->SampleOcclusionPixels();
    Draw(picture, type, cache);
    // Sampling before and testing after bracket exactly this one draw.
    if (probing) ShellServices()->TestOcclusionPixels();
    if (fading) {
        // Alpha returns to opaque so later draws are unaffected, and the fade then takes one step.
        ShellServices()->SetGlobalAlpha(1.0f);
        StepFade(record);
    }
}

// At the anchor, centred, when the view's top is above it; steps either way.
void DrawAnimated(KRegionObjectRecord& record, KPrimQuadPicture& picture, KPictureCacheWords cache,
                  const int32_t rect[4]) {
    // Drawing depends on the view's top and the faded state, but StepAnimation runs either way, so
    // the animation keeps time while the record is not drawn.
    if (rect[1] <= record.y && !RecordFadedOut(record)) {
        picture.flags = kPictureAnchorCentre;
        SetPoint(picture.ax, picture.ay, picture.az, Corner{record.x, record.y, record.depth});
        DrawWithFade(record, picture, PRIM_BRIGHT_PICTURES, cache);
    }
    StepAnimation(record);
}

KRegionObjectRecord* RecordOf(KScenePoint& fragment) {
    if (fragment.kind != kItemRegionFragment || !fragment.record) return nullptr;
    return const_cast<KRegionObjectRecord*>(fragment.record);
}

KPictureCacheWords FragmentCache(KScenePoint& fragment) {
    // The cache is the fragment's wordA and its piece's cacheHint, read as int16.
    return KPictureCacheWords{&fragment.wordA, reinterpret_cast<int16_t*>(&fragment.piece.cacheHint)};
}

}  // namespace

bool PlaceFrameFlag() { return g_frameFlag; }
void SetPlaceFrameFlag(bool set) { g_frameFlag = set; }
KIntPoint PlacePaintPoint() { return g_paintPoint; }
void SetPlacePaintPoint(int32_t x, int32_t y) { g_paintPoint = KIntPoint{x, y}; }

bool RecordFadedOut(const KRegionObjectRecord& record) {
    return record.fade == 0 && record.fadedOut != 0;
}

void StepFade(KRegionObjectRecord& record) {
    if (record.fade == 0) return;
    if (record.fade == kFadeDone) {
        record.fade = 0;
        return;
    }
    // Alpha moves one step toward the target each call. Fade 0x8040 becomes 0x8041, and target 0
    // with alpha 1 becomes word 0, which marks the record faded out.
    int alpha = record.fade & 0xFF;
    const int target = record.fade >> 8;
    if (alpha < target) ++alpha;
    if (alpha > target) --alpha;
    record.fade = uint16_t(target << 8 | alpha);
    // Word 0 means "no fade", which draws opaque: the record is marked so
    // a fade out stays out.
    if (record.fade == 0) record.fadedOut = 1;
}

void StepAnimation(KRegionObjectRecord& record) {
    if (!ShellServices()) return;
    const uint32_t clock = PlaceClock();
    if (record.frameInterval == kIntervalFromPicture) {
        int16_t info[7] = {};
        // With at least two frames, the info's count and interval are kept, with the interval at
        // least 20, so info[1] = 10 gives 20. Otherwise an interval of 0 stops the animation.
        if (ShellServices()->GetImageInfo(record.name, info, kPaintSpriteImage) && info[0] >= 2) {
            record.frameCount = uint16_t(info[0]);
            record.animationStart = clock;
            record.frameInterval = uint16_t(std::max<int>(info[1], kShortestInterval));
        } else {
            record.frameInterval = 0;
        }
    }
    if (record.frameCount < 2 || record.frameInterval == 0) return;
    // The unsigned subtraction keeps elapsed correct across a clock wrap.
    const uint32_t elapsed = clock - record.animationStart;
    // Waits out the interval unless the frame is already past the count.
    if (elapsed < record.frameInterval && record.frame < record.frameCount) return;
    // With interval 20, elapsed 45, frame 1 and 4 frames: steps 2 gives frame 3, and the start
    // advances by 40, keeping the 5 leftover. Passing the count restarts at frame 0 from now.
    const uint64_t steps = elapsed / record.frameInterval;
    const uint64_t frame = uint64_t(record.frame) + steps;
    if (frame >= record.frameCount) {
        record.frame = 0;
        record.animationStart = clock;
        return;
    }
    record.frame = uint16_t(frame);
    record.animationStart += uint32_t(steps * record.frameInterval);
}

void PaintNodeFragment(KScenePoint& fragment, const int32_t rect[4]) {
    KRegionObjectRecord* record = RecordOf(fragment);
    if (!ShellServices() || !record || RecordFadedOut(*record)) return;
    const Corner tl = CornerOf(record->topLeft), tr = CornerOf(record->topRight);
    const Corner br = CornerOf(record->bottomRight), bl = CornerOf(record->bottomLeft);
    // Skipped unless rect[1] < br.y, rect[0] < br.x and bl.x < rect[2].
    if (!(rect[1] < br.y && rect[0] < br.x && bl.x < rect[2])) return;
    const KPictureCacheWords cache = FragmentCache(fragment);
    KPrimQuadPicture picture = RecordPicture(*record, cache);
    picture.blendMode = kBlendAlpha;
    picture.flags = kPictureNoFrameOffset;
    const int64_t len = int64_t(record->endX) - record->x;
    // An unsplit fragment, or a record with zero span, draws the whole picture.
    if (fragment.piece.split == 0 || len == 0) {
        SetSourceRect(picture, 0, 0, record->width, record->height);
        SetCorners(picture, tl, br, tr, bl);
        Draw(picture, PRIM_QUAD_PICTURES, cache);
        return;
    }
    // With x 100, endX 300 and the fragment from 150 to 250: s = 50, e = 150 and len = 200. The
    // edges then run from a quarter to three quarters of the way, and a width of 64 gives the
    // source span 16 to 48.
    const int64_t s = int64_t(TruncateToInt32(fragment.x)) - record->x;
    const int64_t e = int64_t(fragment.end.x) - record->x;
    SetCorners(picture, Along(tl, tr, s, len), Along(bl, br, e, len), Along(tl, tr, e, len), Along(bl, br, s, len));
    SetSourceRect(picture, int64_t(record->width) * s / len, 0, int64_t(record->width) * e / len, record->height);
    Draw(picture, PRIM_QUAD_PICTURES_CLIP_SPAN, cache);
}

void PaintFlatRecord(KRegionObjectRecord& record, KPictureCacheWords cache, const int32_t rect[4]) {
    if (!ShellServices()) return;
    KPrimQuadPicture picture = RecordPicture(record, cache);
    picture.blendMode = kBlendAlpha;
    // Animated records draw centred at their anchor in place of their corners.
    if (record.frameInterval != 0) {
        DrawAnimated(record, picture, cache, rect);
        return;
    }
    if (RecordFadedOut(record)) return;
    picture.flags = kPictureNoFrameOffset;
    const Corner tl = CornerOf(record.topLeft), br = CornerOf(record.bottomRight);
    // Sort kind 0 draws an upright picture from tl to br, while other kinds draw the full quad.
    if (record.SortKind() == 0) {
        SetPoint(picture.ax, picture.ay, picture.az, tl);
        SetPoint(picture.bx, picture.by, picture.bz, br);
        DrawWithFade(record, picture, PRIM_PICTURES, cache, kProbeAlways);
        return;
    }
    SetSourceRect(picture, 0, 0, record.width, record.height);
    SetCorners(picture, tl, br, CornerOf(record.topRight), CornerOf(record.bottomLeft));
    DrawWithFade(record, picture, PRIM_BRIGHT_QUAD_PICTURES, cache, kProbeAlways);
}

void PaintListFragment(KScenePoint& fragment, const int32_t rect[4]) {
    KRegionObjectRecord* record = RecordOf(fragment);
    if (!ShellServices() || !record) return;
    const KPictureCacheWords cache = FragmentCache(fragment);
    KPrimQuadPicture picture = RecordPicture(*record, cache);
    // Only a picture over 128 in both sides takes alpha blending: 200 x 100 is drawn as an opaque
    // sprite.
    if (record->flags & kObjectSelected) {
        picture.blendMode = kBlendSelected;
    } else if (record->width > kLargePicture && record->height > kLargePicture) {
        picture.blendMode = kBlendAlpha;
    } else {
        picture.blendMode = kBlendOpaqueSprite;
        picture.alpha = 255;
    }
    if (record->frameInterval != 0) {
        DrawAnimated(*record, picture, cache, rect);
        return;
    }
    if (RecordFadedOut(*record)) return;
    const Corner tl = CornerOf(record->topLeft), tr = CornerOf(record->topRight);
    const Corner br = CornerOf(record->bottomRight), bl = CornerOf(record->bottomLeft);
    picture.flags = kPictureNoFrameOffset;
    SetPoint(picture.ax, picture.ay, picture.az, tl);
    SetPoint(picture.bx, picture.by, picture.bz, br);
    if (record->SortKind() == 0) {
        // Sort kind 0 list records draw with no fade, no probing and no horizontal cull.
        if (rect[1] <= br.y) Draw(picture, PRIM_PICTURES, cache);
        return;
    }
    // Unlike fragments, a right edge exactly at rect[0] still draws.
    if (!(rect[1] < br.y && rect[0] <= br.x && bl.x < rect[2])) return;
    SetSourceRect(picture, 0, 0, record->width, record->height);
    SetCorners(picture, tl, br, tr, bl);
    DrawWithFade(*record, picture, PRIM_BRIGHT_QUAD_PICTURES, cache);
}
