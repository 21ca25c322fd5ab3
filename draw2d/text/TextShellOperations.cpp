/*
 * Entry points for drawing, laying out, measuring and hit testing text with fonts taken from a
 * font table. Each drawing path gets a reference-counted hold on the font for its id from
 * FontForText. Unless z is kScreenZ, it projects a scene point to the screen, then sets the font's
 * gradient colour and size and draws or lays out. The box forms copy the host's KTextRect in, fill
 * in its screen point, and write it back before layout. Measuring needs no font and works on a
 * KTextCursor alone.
 */
#include "draw2d/text/TextShellOperations.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "basrel/HostIntegers.h"
#include "draw2d/text/TextBoxLayout.h"

namespace {

bool IsEmpty(const char* text) { return !text || text[0] == '\0'; }

// Columns a line of `width` pixels holds at this size.
int32_t ColumnLimit(int32_t width, int32_t id) {
    // The product is taken in 64 bits and clamped to int32. For example, width 300 and id 12 give
    // 50 columns. Every caller checks IsUsableFontId before calling this.
    const int64_t limit = int64_t(width) * 2 / id;
    return int32_t(std::clamp<int64_t>(limit, INT32_MIN, INT32_MAX));
}

void DrawAt(KFont& font, int32_t id, const char* text, int32_t length, float x, float y, int32_t xKeep,
            int32_t yKeep, uint32_t colour, int32_t wrapWidth, uint32_t gradient) {
    // The RGB part comes from gradient and the alpha from colour, so gradient 0x12345678 with
    // colour 0x80FFFFFF gives 0x80345678.
    font.SetGradientColor((gradient & 0x00FFFFFFu) | (colour & 0xFF000000u));
    font.SetFontSize(id, id + 1);
    font.DrawString(text, x, y, length, xKeep, yKeep, colour, wrapWidth);
}

struct FontRelease {
    void operator()(KFont* font) const { font->Release(); }
};
// The host's picture handler, called while a text is laid out, may release
// or replace the font of its id: the text holds a reference of its own.
using KFontHold = std::unique_ptr<KFont, FontRelease>;

KFontHold FontForText(KFontTable& fonts, ITextShellServices& shell, int32_t id, const char* text) {
    // Empty text, a lost device, an unusable id, or an id missing from the table each give an
    // empty hold. Otherwise the AddRef taken here is the one that FontRelease undoes.
    if (IsEmpty(text) || shell.IsDeviceLost() || !IsUsableFontId(id)) return nullptr;
    KFont* font = fonts.FindFont(id);
    return KFontHold(font ? font->AddRef() : nullptr);
}

// Puts the screen point of a text box into both forms of its record.
void PlaceRecord(ITextShellServices& shell, KTextRect& record, bool floatPoint) {
    // A screen-z record keeps its integer point and mirrors it into the float fields.
    if (record.z == kScreenZ) {
        record.fx = float(record.x);
        record.fy = float(record.y);
        record.fz = float(record.z);
        return;
    }
    // The projection starts from the float fields in float form and from the integer fields
    // otherwise. Only the float form also replaces the integer z with the truncated screen z.
    const float x = floatPoint ? record.fx : float(record.x);
    const float y = floatPoint ? record.fy : float(record.y);
    const float z = floatPoint ? record.fz : float(record.z);
    float sx = 0, sy = 0, sz = 0;
    shell.ProjectScenePoint(x, y, z, &sx, &sy, &sz, true);
    record.x = host_int::Truncate(sx);
    record.y = host_int::Truncate(sy);
    if (floatPoint) record.z = host_int::Truncate(sz);
    record.fx = sx;
    record.fy = sy;
    record.fz = sz;
}

// The host's record is read and written back by copy: it may sit at any address.
KTextRect CopyIn(const KTextRect* hostRecord) {
    KTextRect record;
    std::memcpy(&record, hostRecord, sizeof(record));
    return record;
}

void CopyOut(KTextRect* hostRecord, const KTextRect& record) { std::memcpy(hostRecord, &record, sizeof(record)); }

int32_t OutputTextInBox(KFontTable& fonts, ITextShellServices& shell, int32_t id, KTextRect* hostRecord,
                        const char* text, int32_t length, int32_t width, bool floatForm) {
    // An unusable id or a null record returns 0 before any font is looked up.
    if (!hostRecord || !IsUsableFontId(id)) return 0;
    const KFontHold font = FontForText(fonts, shell, id, text);
    if (!font) return 0;
    KTextCursor cursor;
    cursor.shell = &shell;
    cursor.Init(text, length, ColumnLimit(width, id));
    KTextRect record = CopyIn(hostRecord);
    // The placed record is written back before layout, so the host's copy holds the screen point
    // whatever layout returns.
    PlaceRecord(shell, record, floatForm);
    CopyOut(hostRecord, record);
    // As in DrawAt, the RGB part comes from the record's gradient and the alpha from its colour.
    font->SetGradientColor((record.gradient & 0x00FFFFFFu) | (record.colour & 0xFF000000u));
    font->SetFontSize(id, id + 1);
    return floatForm ? LayoutTextInRectEx(*font, id, record, cursor) : LayoutTextInRect(*font, id, record, cursor);
}

}  // namespace

void OutputText(KFontTable& fonts, ITextShellServices& shell, int32_t id, const char* text, int32_t length,
                int32_t x, int32_t y, uint32_t colour, int32_t wrapWidth, int32_t z, uint32_t gradient) {
    const KFontHold font = FontForText(fonts, shell, id, text);
    if (!font) return;
    // fx and fy carry the float screen point for drawing, while x and y become its truncated
    // copies, which are passed as the integer keep values.
    float fx = float(x), fy = float(y);
    if (z != kScreenZ) {
        float sz = 0;
        shell.ProjectScenePoint(float(x), float(y), float(z), &fx, &fy, &sz, true);
        x = host_int::Truncate(fx);
        y = host_int::Truncate(fy);
    }
    DrawAt(*font, id, text, length, fx, fy, x, y, colour, wrapWidth, gradient);
}

void OutputTextEx(KFontTable& fonts, ITextShellServices& shell, int32_t id, const char* text, int32_t length,
                  float x, float y, uint32_t colour, int32_t wrapWidth, float z, uint32_t gradient) {
    const KFontHold font = FontForText(fonts, shell, id, text);
    if (!font) return;
    if (z != float(kScreenZ)) {
        float sz = 0;
        // Projection writes the screen point back into x and y directly.
        shell.ProjectScenePoint(x, y, z, &x, &y, &sz, true);
    }
    DrawAt(*font, id, text, length, x, y, host_int::Truncate(x), host_int::Truncate(y), colour, wrapWidth, gradient);
}

int32_t GetTextExtent(ITextShellServices& shell, int32_t id, const char* text, int32_t length, int32_t width) {
    // Measuring returns 0 for an unusable id and needs no font from the table.
    if (!IsUsableFontId(id)) return 0;
    KTextCursor cursor;
    cursor.shell = &shell;
    cursor.Init(text, length, ColumnLimit(width, id));
    return MeasureText(cursor, id);
}

int32_t OutputTextInRect(KFontTable& fonts, ITextShellServices& shell, int32_t id, KTextRect* record,
                         const char* text, int32_t length, int32_t width) {
    return OutputTextInBox(fonts, shell, id, record, text, length, width, false);
}

int32_t OutputTextInRectEx(KFontTable& fonts, ITextShellServices& shell, int32_t id, KTextRect* record,
                           const char* text, int32_t length, int32_t width) {
    return OutputTextInBox(fonts, shell, id, record, text, length, width, true);
}

int32_t HitTestText(KFontTable& fonts, ITextShellServices& shell, int32_t x, int32_t y, int32_t id,
                    KTextRect* hostRecord, const char* text, int32_t length, int32_t width) {
    // Hit testing returns -1 on bad input, where the box layouts return 0.
    if (!hostRecord || !IsUsableFontId(id)) return -1;
    const KFontHold font = FontForText(fonts, shell, id, text);
    if (!font) return -1;
    KTextRect record = CopyIn(hostRecord);
    if (record.z != kScreenZ) {
        float sx = 0, sy = 0, sz = 0;
        // This projection passes false as its last argument, where the drawing paths pass true.
        // The truncated point is then passed through WorldOffsetCorrection.
        shell.ProjectScenePoint(float(record.x), float(record.y), float(record.z), &sx, &sy, &sz, false);
        record.x = host_int::Truncate(sx);
        record.y = host_int::Truncate(sy);
        shell.WorldOffsetCorrection(&record.x, &record.y);
    }
    record.fx = float(record.x);
    record.fy = float(record.y);
    record.fz = float(record.z);
    CopyOut(hostRecord, record);
    // Here the alpha is always forced to opaque instead of taken from the record's colour.
    font->SetGradientColor(record.gradient | 0xFF000000u);
    font->SetFontSize(id, id + 1);
    KTextCursor cursor;
    cursor.shell = &shell;
    cursor.Init(text, length, ColumnLimit(width, id));
    return HitTestTextBox(x, y, id, record, cursor);
}
