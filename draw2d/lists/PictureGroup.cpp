/*
 * Decides whether a list of picture records can be drawn as one composed texture, and composes it
 * when it can. Every record must be a sprite record whose fetched frame is composable. The group's
 * screen box is then built from each placed frame and a texture size is chosen for the box. Each
 * frame becomes a KComposeFrame that goes to ComposeFramesIntoTexture, and DrawComposedQuad draws
 * the result. The result tells the caller whether the group was drawn, needs no drawing, or must
 * be drawn record by record; each pass re-fetches the sprites through the cache.
 */
#include "draw2d/lists/PictureGroup.h"

#include <vector>

#include "draw2d/lists/ColorMath.h"
#include "draw2d/lists/ComposeTexture.h"
#include "draw2d/lists/PictureRecordView.h"
#include "draw2d/lists/SpriteAnchor.h"
#include "shellcore/D3DShell.h"
#include "shellcore/ShellServices.h"
#include "textures/ImageCache.h"
#include "textures/KSprImage.h"

namespace {

constexpr uint32_t kQuadGrey = 0x00404040u;

struct KPlacedSprite {
    KSprImage* sprite = nullptr;
    int frame = 0;
    int32_t x = 0, y = 0;
};

// The image cache's throttled, unpinned lookup with load argument 0.
KSprImage* FetchGroupSprite(KShellServices& shell, KPictureRecordView& record) {
    record.CopyName();
    // The record's stored file id and index hint go to the cache, and the values it returns are
    // written back for the next lookup.
    DWORD fileId = record.FileId();
    int16_t hint = record.IndexHint();
    KImageTexture* picture =
        shell.GetImageCache()->GetImage(record.Name(), &fileId, &hint, record.Frame(), record.ImageType(), 0, 1, 0, 0);
    record.StoreCacheHints(fileId, hint);
    auto* sprite = dynamic_cast<KSprImage*>(picture);
    // The frame is read as unsigned 16 bits, so a frame of -1 becomes 65535 and is rejected unless
    // the sprite has more frames than that.
    if (sprite == nullptr || uint32_t(uint16_t(record.Frame())) >= uint32_t(sprite->GetFrameCount())) return nullptr;
    return sprite;
}

bool PlaceRecord(KShellServices& shell, KPictureRecordView& record, int screenSpace, KPlacedSprite* placed) {
    placed->sprite = FetchGroupSprite(shell, record);
    if (placed->sprite == nullptr) return false;
    KSprImage& sprite = *placed->sprite;
    placed->frame = record.Frame();
    int x = record.IntA(0), y = record.IntA(1);
    // Only screen-space 0 projects point A, using its third coordinate; any other value takes A as
    // screen coordinates already.
    if (screenSpace == 0) shell.ProjectPoint(&x, &y, record.IntA(2));
    // The anchor adjustment runs before the frame offset, the same order the single-record drawers
    // use.
    AnchorSprite(sprite, record.Flags(), &x, &y);
    AddFrameOffset(sprite, uint32_t(placed->frame), record.Flags(), &x, &y);
    placed->x = x;
    placed->y = y;
    return true;
}

KPictureRecordView RecordAt(void* records, int i) {
    // Records are fixed blocks of kPictureRecordSize bytes, read in place.
    return KPictureRecordView(static_cast<uint8_t*>(records) + size_t(i) * kPictureRecordSize);
}

bool Composable(const KPlacedSprite& placed) {
    const KSprImage& sprite = *placed.sprite;
    // Only frame 0 of an unpacked sprite with frame data qualifies, and that data must be DXT5 or
    // come with a 16-bit palette.
    return placed.frame == 0 && !sprite.IsPacked() && sprite.GetRleFrameData() != nullptr &&
           (sprite.IsDxt5() || sprite.GetPalette16() != nullptr);
}

KComposeFrame FrameToCompose(const KPlacedSprite& placed) {
    const KSprImage& sprite = *placed.sprite;
    KComposeFrame frame;
    frame.x = placed.x;
    frame.y = placed.y;
    frame.width = sprite.GetFrameWidth(placed.frame);
    frame.height = sprite.GetFrameHeight(placed.frame);
    // The same frame data serves as DXT5 blocks or as runs, and only one of the two pointers is
    // set, since composition tries runData first.
    if (sprite.IsDxt5()) {
        frame.dxt5 = sprite.GetRleFrameData();
        frame.dxt5Size = sprite.GetRleFrameDataLength();
    } else {
        frame.runData = sprite.GetRleFrameData();
        frame.runSize = sprite.GetRleFrameDataLength();
        frame.palette = sprite.GetPalette16();
        frame.colorCount = uint32_t(sprite.GetColorCount());
    }
    return frame;
}

}  // namespace

KGroupBox GetPictureGroupBounds(KShellServices& shell, int count, void* records, int screenSpace) {
    KGroupBox box;
    if (records == nullptr) return box;
    for (int i = 0; i < count; ++i) {
        KPictureRecordView record = RecordAt(records, i);
        // Records of other image types and sprites that fail to place leave the box unchanged.
        if (record.ImageType() != 1) continue;
        KPlacedSprite placed;
        if (!PlaceRecord(shell, record, screenSpace, &placed)) continue;
        WidenGroupBox(&box, placed.x, placed.y, placed.sprite->GetFrameWidth(placed.frame),
                      placed.sprite->GetFrameHeight(placed.frame));
    }
    return box;
}

bool CanComposePictureGroup(KShellServices& shell, int count, void* records) {
    for (int i = 0; i < count; ++i) {
        KPictureRecordView record = RecordAt(records, i);
        // Any non-sprite record rules out composition; screen-space 1 skips projection because
        // only the sprite is inspected here.
        if (record.ImageType() != 1) return false;
        KPlacedSprite placed;
        // A sprite that cannot be fetched does not block composition, since composing skips it the
        // same way.
        if (PlaceRecord(shell, record, 1, &placed) && !Composable(placed)) return false;
    }
    return true;
}

KGroupResult DrawPictureGroup(KShellServices& shell, int count, void* records, int screenSpace) {
    if (records == nullptr || count <= 0) return KGroupResult::NothingToDraw;
    // Checked before the bounds, so a list that cannot be composed costs no box computation.
    if (!CanComposePictureGroup(shell, count, records)) return KGroupResult::DrawSingly;
    const KGroupBox box = GetPictureGroupBounds(shell, count, records, screenSpace);
    if (box.empty || !GroupBoxTouchesScreen(box, g_ScreenWidth, g_ScreenHeight)) return KGroupResult::NothingToDraw;
    const int size = ComposeTextureSizeFor(box);
    // A size of 0 means no compose texture fits the box, so the caller falls back to drawing each
    // record.
    if (size == 0) return KGroupResult::DrawSingly;
    if (box.right == box.left || box.bottom == box.top) return KGroupResult::NothingToDraw;
    // A failed composition reports NothingToDraw rather than DrawSingly, so the caller does not
    // draw the records a second time.
    return ComposePictureGroup(shell, count, records, screenSpace, box, size) ? KGroupResult::Composed
                                                                              : KGroupResult::NothingToDraw;
}

bool ComposePictureGroup(KShellServices& shell, int count, void* records, int screenSpace, const KGroupBox& box,
                         int textureSize) {
    // Alpha comes from the first record's colour even if that record is later skipped, and the
    // colour bits come from kQuadGrey.
    uint32_t colour = (RecordAt(records, 0).Colour() & 0xFF000000u) | kQuadGrey;
    uint8_t blendMode = 0;
    bool first = true;
    std::vector<KComposeFrame> frames;
    for (int i = 0; i < count; ++i) {
        KPictureRecordView record = RecordAt(records, i);
        KPlacedSprite placed;
        if (!PlaceRecord(shell, record, screenSpace, &placed)) continue;
        // Only the first placed record can tint the quad, and only with blend mode 5; its red,
        // green and blue scale the grey.
        if (first && record.BlendMode() == 5) {
            const KArgbBytes tint = SplitArgb(record.Colour());
            colour = ScaleColor(colour, tint.r, tint.g, tint.b);
        }
        first = false;
        // Each placed record overwrites the mode, so the quad uses the last placed record's blend
        // mode.
        blendMode = record.BlendMode();
        frames.push_back(FrameToCompose(placed));
    }
    // A null texture makes ComposeFramesIntoTexture fail, and the group then reports nothing
    // drawn.
    IDirect3DTexture9* texture = shell.ComposeTexture(textureSize);
    if (!ComposeFramesIntoTexture(texture, box, frames)) return false;
    DrawComposedQuad(shell, texture, box, textureSize, colour, blendMode);
    return true;
}
