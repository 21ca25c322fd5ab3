/*
 * Fetches a record's picture from the shell's image cache without pinning it, and hands it back
 * only as the kind the caller expects.
 */
#include "draw2d/lists/RecordPicture.h"

#include "shellcore/ShellServices.h"
#include "textures/ImageCache.h"
#include "textures/KJpgImage.h"
#include "textures/KSprImage.h"

KImageTexture* FetchRecordPicture(KShellServices& shell, KPictureRecordView& record, bool createTiles) {
    record.CopyName();
    // The record's file id and index hint go to the cache, and whatever it returns is written back
    // for the next fetch.
    DWORD fileId = record.FileId();
    int16_t hint = record.IndexHint();
    KImageTexture* picture = shell.GetImageCache()->GetImageNoPin(record.Name(), &fileId, &hint, record.Frame(),
                                                            record.ImageType(), int(record.LoadArgument()),
                                                            createTiles ? 1 : 0, 0);
    record.StoreCacheHints(fileId, hint);
    return picture;
}

KSprImage* FetchRecordSprite(KShellServices& shell, KPictureRecordView& record, bool createTiles) {
    auto* sprite = dynamic_cast<KSprImage*>(FetchRecordPicture(shell, record, createTiles));
    if (sprite == nullptr) return nullptr;
    // A frame beyond the sprite's frame count, including a negative one read as unsigned 16 bits,
    // yields no sprite.
    if (uint32_t(uint16_t(record.Frame())) >= uint32_t(sprite->GetFrameCount())) return nullptr;
    return sprite;
}

KJpgImage* FetchRecordJpeg(KShellServices& shell, KPictureRecordView& record) {
    // JPEG pictures are always fetched with tile creation on.
    return dynamic_cast<KJpgImage*>(FetchRecordPicture(shell, record, true));
}
