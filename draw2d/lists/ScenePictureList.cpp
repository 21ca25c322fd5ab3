/*
 * Draws scene picture lists of types 3, 6 and 22 as textured quads with three-dimensional
 * vertices. Each record is read at the stride of its list type. JPEG records are stretched between
 * points A and B. Sprite records are placed either on four corners given in the record, with a
 * clip rectangle, or between an anchored A and B. Every quad is written into one KPictureCorners
 * buffer kept per entry point and reused for each record, and perspective projection switches the
 * sampler to linear filtering for the list only.
 */
#include "draw2d/lists/ScenePictureList.h"

#include "draw2d/lists/PictureRecordView.h"
#include "draw2d/lists/RecordPicture.h"
#include "lumiva/PrimitiveRecords.h"
#include "draw2d/scene/CornerPicture.h"
#include "draw2d/scene/TintedPicture.h"
#include "shellcore/ShellServices.h"
#include "textures/KJpgImage.h"
#include "textures/KSprImage.h"

namespace {

// CornerFloats hands the corners to the drawers as twelve consecutive floats, which this size
// check backs.
static_assert(sizeof(KPictureCorners) == 12 * sizeof(float));

constexpr DWORD kSceneVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr int kPerspective = 2;

struct KSceneListOptions {
    bool floatPoints = false;
    // Reaches only the non-split drawers; the light-grid paths take no brightness.
    float brightness = 1.0f;
    // Selects the alternative corner drawer when the light grid is not used.
    bool cornersSpanClip = false;
};

const float* CornerFloats(const KPictureCorners& corners) { return &corners.corner[0].x; }

KScenePoint PointA(const KPictureRecordView& r, bool floats) {
    if (floats) return {r.FloatA(0), r.FloatA(1), r.FloatA(2)};
    // Integer points are converted to float coordinates.
    return {float(r.IntA(0)), float(r.IntA(1)), float(r.IntA(2))};
}

KScenePoint PointB(const KPictureRecordView& r, bool floats) {
    if (floats) return {r.FloatB(0), r.FloatB(1), r.FloatB(2)};
    return {float(r.IntB(0)), float(r.IntB(1)), float(r.IntB(2))};
}

void DrawJpegRecord(KShellServices& shell, KPictureRecordView& record, const KSceneListOptions& options,
                    KPictureCorners* corners) {
    KJpgImage* picture = FetchRecordJpeg(shell, record);
    if (picture == nullptr) return;
    PlaceCornersBetween(corners, PointA(record, options.floatPoints), PointB(record, options.floatPoints));
    // With the light grid on, the split drawer is used and brightness is not applied.
    if (shell.LightGridEnabled())
        DrawTintedPictureSplit(shell, CornerFloats(*corners), picture);
    else
        DrawTintedPicture(shell, CornerFloats(*corners), picture, options.brightness);
}

void DrawSpriteOnCorners(KShellServices& shell, const KPictureRecordView& record, KSprImage* sprite,
                         const KSceneListOptions& options, const KPictureCorners& corners, const int32_t* clip) {
    const float* c = CornerFloats(corners);
    const int frame = record.Frame();
    // Blend mode 4 never takes the light-grid path.
    if (shell.LightGridEnabled() && record.BlendMode() != 4)
        DrawPictureOnCornersSplit(shell, c, frame, sprite, record.Colour(), record.BlendMode(), clip);
    else if (options.cornersSpanClip)
        DrawPictureOnCornersAlt(shell, c, frame, sprite, record.Colour(), record.BlendMode(), clip, options.brightness);
    else
        DrawPictureOnCorners(shell, c, frame, sprite, record.Colour(), record.BlendMode(), clip, options.brightness);
}

void DrawSceneSpriteRecord(KShellServices& shell, uint32_t type, KPictureRecordView& record, const KSceneListOptions& options,
                      KPictureCorners* corners) {
    KSprImage* sprite = FetchRecordSprite(shell, record, true);
    if (sprite == nullptr) return;
    const uint8_t flags = record.Flags();
    // Without a given B, an anchor or a size from the picture there is no extent.
    if (!(flags & (picture_flags::kAnchor | picture_flags::kSizeFromPicture)) &&
        (record.IntB(0) == 0 || record.IntB(1) == 0))
        return;
    KScenePoint a = PointA(record, options.floatPoints);
    KScenePoint b = PointB(record, options.floatPoints);
    if (flags & picture_flags::kSizeFromPicture) {
        // Zero B coordinates are filled from the picture, summed in 64 bits: A=(10,20) with a 30x8
        // picture gives B=(40,36), the height counted twice.
        if (record.IntB(0) == 0) b.x = float(int64_t{record.IntA(0)} + sprite->GetWidth());
        if (record.IntB(1) == 0) b.y = float(int64_t{record.IntA(1)} + 2 * int64_t{sprite->GetHeight()});
    }
    const int frame = record.Frame();
    // Types 6 and 22 carry all four corners and a clip rectangle in the record; only type 3
    // derives its corners from A and B.
    if (type != 3) {
        const KScenePoint c{float(record.IntC(0)), float(record.IntC(1)), float(record.IntC(2))};
        const KScenePoint d{float(record.IntD(0)), float(record.IntD(1)), float(record.IntD(2))};
        // The corners are passed in the order A, C, B, D.
        PlaceQuadCorners(corners, a, c, b, d);
        const int32_t clip[4] = {record.Rect(0), record.Rect(1), record.Rect(2), record.Rect(3)};
        DrawSpriteOnCorners(shell, record, sprite, options, *corners, clip);
        return;
    }
    KSceneSpriteFrame geometry;
    geometry.centreX = sprite->GetCenterX();
    geometry.centreY = sprite->GetCenterY();
    geometry.pictureWidth = sprite->GetWidth();
    geometry.width = sprite->GetFrameWidth(frame);
    geometry.height = sprite->GetFrameHeight(frame);
    geometry.offsetX = sprite->GetFrameOffsetX(frame);
    geometry.offsetY = sprite->GetFrameOffsetY(frame);
    // Anchoring uses the picture's centre, width and frame size from geometry, and kKeepB is
    // passed on to it; frame offsets follow unless switched off.
    if (flags & picture_flags::kAnchor) AnchorSceneSprite(&a, &b, geometry, (flags & picture_flags::kKeepB) != 0);
    if (!(flags & picture_flags::kNoFrameOffset)) OffsetSceneSprite(&a, &b, geometry);
    PlaceCornersBetween(corners, a, b);
    // No clip rectangle is given on this path.
    DrawSpriteOnCorners(shell, record, sprite, options, *corners, nullptr);
}

void DrawSceneList(KShellServices& shell, uint32_t type, int count, void* records, const KSceneListOptions& options,
                   KPictureCorners* corners) {
    IDirect3DDevice9* device = shell.GetDevice();
    if (device == nullptr || records == nullptr) return;
    device->SetFVF(kSceneVertexFormat);
    // Only perspective projection gets linear filtering, and the change is undone after the loop
    // so other draws keep point filtering.
    const bool perspective = shell.ProjectionKind() == kPerspective;
    if (perspective) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    auto* bytes = static_cast<uint8_t*>(records);
    for (int i = 0; i < count; ++i) {
        // The record stride depends on the list type.
        KPictureRecordView record(bytes + size_t(i) * ScenePictureStride(type));
        switch (record.ImageType()) {
            case 0:
            // Image types 0 and 2 both take the JPEG path, and any other type is skipped.
            case 2: DrawJpegRecord(shell, record, options, corners); break;
            case 1: DrawSceneSpriteRecord(shell, type, record, options, corners); break;
            default: break;
        }
    }
    if (perspective) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    }
}

}  // namespace

void DrawScenePictureList(KShellServices& shell, uint32_t type, int count, void* records, int /*screenSpace*/,
                          float brightness, bool cornersSpanClip) {
    if (type != 3 && type != 6 && type != 22) return;
    // One corner buffer per entry point outlives the call and is overwritten by each record.
    static KPictureCorners corners;
    // Uses integer points with the caller's brightness and drawer choice; the screen-space
    // argument is ignored.
    DrawSceneList(shell, type, count, records, KSceneListOptions{false, brightness, cornersSpanClip}, &corners);
}

void DrawScenePictureListAlt(KShellServices& shell, uint32_t type, int count, void* records, int /*reserved*/) {
    // The float form does not accept type 22.
    if (type != 3 && type != 6) return;
    static KPictureCorners corners;
    // Uses float points, full brightness and the standard corner drawer.
    DrawSceneList(shell, type, count, records, KSceneListOptions{true, 1.0f, false}, &corners);
}
