/*
 * Loads a JPEG into a grid of square shell images (tiles) and draws any rectangle of it by cutting
 * that rectangle at tile borders. LoadJpgPicture first makes one tile to learn the shell's pixel
 * kind, decodes the file with the matching mask, then sizes the grid, makes every tile and copies
 * pixels in tile by tile. DrawPart splits a picture rectangle into per-tile fragments, and
 * DrawFragment either draws each one at once through m_record or gathers it. DrawGathered groups
 * the gathered fragments by tile, draws them in one call and stores the shell's cache answers back
 * into the tiles.
 */
#include "place/TiledPicture.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "FileNameId.h"
#include "JpegImage.h"
#include "place/PicturePixelCopy.h"
#include "place/PlaceClocks.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

// Copies back the image id and index hint the shell left in a drawn record, so the tile's next
// record starts with them.
void KeepCacheHints(KPictureTile& tile, const KPrimPictureEx& drawn) {
    tile.image = drawn.fileId;
    tile.indexHint = uint16_t(drawn.indexHint);
}

// Rounds up to whole tiles: a size one pixel past a whole tile counts one more tile, and zero or
// negative sizes give no tiles.
int CeilTiles(int pixels) { return pixels > 0 ? (pixels + KTiledPicture::kTileMask) >> KTiledPicture::kTileShift : 0; }

// The lock's pixel kind of a made image (its fourth lock value).
int32_t PixelKindOf(KShellServices& shell, const char* key) {
    int32_t info[5] = {};
    // If the probe image cannot be locked, pixel kind 0 is returned; the lock is released at once
    // because only the info values are needed.
    if (!shell.LockImage(key, info)) return 0;
    shell.UnlockImage(key, 0);
    return info[3];
}

}  // namespace

// m_record is the template for every draw record; after the zeroing, blendMode 1 is the only field
// that is not zero.
KTiledPicture::KTiledPicture() {
    std::memset(static_cast<void*>(&m_record), 0, sizeof m_record);
    m_record.alpha = 0;
    m_record.blendMode = 1;
    m_record.imageType = 0;
    m_record.frame = 0;
}

KTiledPicture::~KTiledPicture() { FreeTiles(); }

// Null, empty or nonzero-mode input gives 0; otherwise the name is lowercased first, so names that
// differ only in case get one id.
uint32_t KTiledPicture::LowerFileNameToId(const char* name, int mode) {
    if (!name || !*name || mode != 0) return 0;
    std::string lower(name);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return g_FileName2Id(lower.c_str());
}

void KTiledPicture::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
    m_rows = CeilTiles(height);
    m_columns = CeilTiles(width);
}

// A count of -1 means the whole grid. Every key joins the attempt number on both sides of a hex
// base taken from the clock plus m_fileId. A failed CreateImage retries the same slot under the
// next attempt number, and kKeyAttempts bounds the tries for all tiles together.
bool KTiledPicture::AllocateTiles(int count) {
    FreeTiles();
    if (count == -1) count = m_rows * m_columns;
    KShellServices* shell = ShellServices();
    if (!shell || count <= 0) return false;
    m_tiles.assign(size_t(count), KPictureTile{});
    char base[16];
    std::snprintf(base, sizeof base, "%x", unsigned(PlaceClock() + m_fileId));
    int made = 0;
    for (int attempt = 0; made < count && attempt < kKeyAttempts; ++attempt) {
        KPictureTile& tile = m_tiles[size_t(made)];
        std::snprintf(tile.key, sizeof tile.key, "%4d#%s#%4d", attempt, base, attempt);
        tile.image = shell->CreateImage(tile.key, kTileSide, kTileSide, int(m_imageFormat), 1);
        if (tile.image) ++made;
    }
    // Set before a possible FreeTiles so that exactly the images already made are removed.
    m_tileCount = made;
    if (made == count) return true;
    FreeTiles();
    return false;
}

// Only the first m_tileCount keys are removed; without a shell the images stay, but the tile state
// is still cleared.
void KTiledPicture::FreeTiles() {
    if (KShellServices* shell = ShellServices())
        for (int i = 0; i < m_tileCount; ++i) shell->RemoveImage(m_tiles[size_t(i)].key);
    m_tileCount = 0;
    m_tiles.clear();
    m_loaded = 0;
    DropGathered();
}

bool KTiledPicture::LoadJpgPicture(const char* name) {
    KShellServices* shell = ShellServices();
    if (!shell || !name || !*name) return false;
    int decodeMask = -1;
    // When the probe tile cannot be made, the decode mask stays -1.
    if (AllocateTiles(1)) decodeMask = DecodeMaskForPixelKind(PixelKindOf(*shell, m_tiles[0].key));
    QivImageContent* picture = get_jpg_image(name, decodeMask);
    if (!picture) return false;
    // Drops the probe tile before the real grid is made.
    FreeTiles();
    // Set before AllocateTiles(-1) because the tile keys' base uses m_fileId.
    m_fileId = LowerFileNameToId(name, 0);
    SetSize(picture->nWidth, picture->nHeight);
    const bool loaded = AllocateTiles(-1) && CopyTiles(*picture, decodeMask);
    if (loaded)
        m_loaded = 1;
    else
        FreeTiles();
    // The decoded picture is released whether or not the copy succeeded.
    release_image(picture);
    return loaded;
}

// Tiles are stored row by row (index = column + row * m_columns), and each tile's picture origin
// is its column and row shifted up by kTileShift. The copy stops at the first failing tile.
bool KTiledPicture::CopyTiles(const QivImageContent& picture, int decodeMask) {
    for (int row = 0; row < m_rows; ++row)
        for (int column = 0; column < m_columns; ++column)
            if (!CopyTile(m_tiles[size_t(column + row * m_columns)], picture, decodeMask, column << kTileShift,
                          row << kTileShift))
                return false;
    return true;
}

bool KTiledPicture::CopyTile(KPictureTile& tile, const QivImageContent& picture, int decodeMask, int x0, int y0) {
    KShellServices& shell = *ShellServices();
    // Edge tiles record only the part the picture fills; DrawPart clips to these sizes later.
    tile.width = std::min(kTileSide, m_width - x0);
    tile.height = std::min(kTileSide, m_height - y0);
    int32_t info[5] = {};
    auto* bits = static_cast<uint8_t*>(shell.LockImage(tile.key, info));
    if (!bits) return true;  // an image the shell cannot lock stays blank
    // The destination is limited to the tile side even if the lock reports a larger image.
    const PictureCopyResult result =
        CopyPicturePixels(shell, m_colours, shell.GetPictureTextureFormat(), picture, decodeMask,
                          PictureCopyRect{x0, y0, tile.width, tile.height, 0, 0},
                          LockedImage{bits, info[2], std::min(info[0], kTileSide), std::min(info[1], kTileSide)});
    // Unlocked before the result is checked, so a failed copy does not leave the image locked.
    shell.UnlockImage(tile.key, 0);
    if (result == PictureCopyResult::Copied) return true;
    EndForUnsupportedPictureFormat(false);
    return false;
}

// Draws only when the origin is inside the picture and every tile exists, and it clips the size to
// the picture. Example: with picX = kTileSide - 10 and w = 30, the first fragment is 10 wide from
// startX kTileSide - 10 in column 0, and the second is 20 wide from startX 0 in column 1. The
// drawn width and height are 0 when nothing is drawn.
void KTiledPicture::DrawPart(int screenX, int screenY, int picX, int picY, int w, int h, int* drawnW, int* drawnH) {
    int totalW = 0, totalH = 0;
    if (picX >= 0 && picY >= 0 && picX < m_width && picY < m_height && m_tileCount == m_rows * m_columns) {
        w = std::min(w, m_width - picX);
        h = std::min(h, m_height - picY);
        for (int y = 0; y < h;) {
            const int tileRow = (picY + y) >> kTileShift;
            const int startY = (picY + y) & kTileMask;
            int rowH = std::min(kTileSide - startY, h - y);
            int rowW = 0;
            for (int x = 0; x < w;) {
                const int tileColumn = (picX + x) >> kTileShift;
                const int startX = (picX + x) & kTileMask;
                const int fragmentW = std::min(kTileSide - startX, w - x);
                const int tileIndex = tileColumn + tileRow * m_columns;
                const KPictureTile& tile = m_tiles[size_t(tileIndex)];
                // Past an edge tile's filled part nothing is drawn, but x still moves on by the
                // full fragment width.
                const int visibleW = std::min(fragmentW, tile.width - startX);
                const int visibleH = std::min(rowH, tile.height - startY);
                if (visibleW > 0 && visibleH > 0)
                    DrawFragment(tileIndex, screenX + x, screenY + y, startX, startY, visibleW, visibleH);
                x += fragmentW;
                rowW = x;
            }
            y += rowH;
            totalW = rowW;
            totalH = y;
        }
    }
    // Outside a batch, the gathered fragments are drawn before returning; inside one, they wait
    // for EndBatch.
    if (!m_batchOpen) DrawGathered();
    if (drawnW) *drawnW = totalW;
    if (drawnH) *drawnH = totalH;
}

void KTiledPicture::DrawFragment(int tileIndex, int screenX, int screenY, int startX, int startY, int w, int h) {
    KShellServices* shell = ShellServices();
    if (m_drawingSuppressed || !shell) return;
    // The right and bottom are stored as exclusive ends (start + size).
    const GatheredFragment fragment{tileIndex, screenX, screenY, startX, startY, startX + w, startY + h};
    if (!m_oneByOne) {
        m_gathered.push_back(fragment);
        return;
    }
    // In one-by-one mode, m_record itself is reused for each draw, so its cache hints carry over
    // until KeepCacheHints replaces them.
    PutInRecord(fragment, m_record);
    shell->DrawPrimitives(1, &m_record, PRIM_RECT_PICTURES, 1, 0, -1, -1.0f);
    KeepCacheHints(m_tiles[size_t(tileIndex)], m_record);
}

// Sets only the position, source rectangle, key, image id and hint; every other field keeps what
// the record already held.
void KTiledPicture::PutInRecord(const GatheredFragment& fragment, KPrimPictureEx& record) const {
    const KPictureTile& tile = m_tiles[size_t(fragment.tile)];
    record.ax = fragment.screenX;
    record.ay = fragment.screenY;
    record.r0 = fragment.left;
    record.r1 = fragment.top;
    record.r2 = fragment.right;
    record.r3 = fragment.bottom;
    std::memcpy(record.fileName, tile.key, sizeof tile.key);
    record.fileId = tile.image;
    record.indexHint = int16_t(tile.indexHint);
}

void KTiledPicture::EndBatch() {
    m_batchOpen = false;
    DrawGathered();
}

void KTiledPicture::DrawGathered() {
    KShellServices* shell = ShellServices();
    // With no shell, the gathered fragments are thrown away undrawn.
    if (m_gathered.empty() || !shell) return DropGathered();
    // A stable counting sort by tile: each tile's fragments become one run.
    m_runStarts.assign(size_t(m_tileCount) + 1, 0);
    // Example: with fragments on tiles 2, 0, 2 and three tiles, the counts give [0,1,0,2], and the
    // prefix sums give [0,1,1,3]. Tile 0 then fills slot 0 and tile 2 fills slots 1 and 2.
    for (const GatheredFragment& fragment : m_gathered) ++m_runStarts[size_t(fragment.tile) + 1];
    for (size_t t = 1; t < m_runStarts.size(); ++t) m_runStarts[t] += m_runStarts[t - 1];
    // Records added here start as the template; the fields a fragment does
    // not set stay the template's in every record.
    m_grouped.resize(m_gathered.size(), m_record);
    for (const GatheredFragment& fragment : m_gathered)
        PutInRecord(fragment, m_grouped[size_t(m_runStarts[size_t(fragment.tile)]++)]);
    shell->DrawPrimitives(int(m_grouped.size()), m_grouped.data(), PRIM_RECT_PICTURES, 1, 0, -1, -1.0f);
    // The cursors now mark each run's end; the run's last record holds the
    // image cache's latest answers.
    for (int t = 0, start = 0; t < m_tileCount; start = m_runStarts[size_t(t)], ++t)
        if (m_runStarts[size_t(t)] > start)
            KeepCacheHints(m_tiles[size_t(t)], m_grouped[size_t(m_runStarts[size_t(t)] - 1)]);
    // Emptied after every draw so no fragment is drawn twice.
    DropGathered();
}

void KTiledPicture::DropGathered() { m_gathered.clear(); }
