/*
 * Keeps a set of sprite pictures and a list of moving items drawn from them, either straight on
 * the screen or placed in the scene around a focus point. AddPicture registers pictures from the
 * shell's image info. SetupDrift or SetupFall then scatter items with random pictures and jittered
 * angles and speeds. UpdateDrift moves items by fixed per-item steps and wraps them around the
 * focus. UpdateFall moves them by elapsed time and respawns those that leave the screen. Both
 * paint methods draw through each picture's shared primitive record and step animation frames.
 * Items need pictures: AddItem does nothing while none are registered.
 */
#include "place/TreeGeometry.h"
#include "place/ScrollLayer.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <numbers>

#include "DataRoot.h"
#include "DebugLog.h"
#include "HostRandom.h"
#include "shellcore/D3DShell.h"
#include "shellcore/ShellGlobals.h"
#include "shellcore/ShellServices.h"

namespace {

constexpr uint8_t kPictureFlagsNoFrameOffset = 2;
constexpr int16_t kScrollSpriteImage = 1;
constexpr int kImageInfoValues = 7;
// Drift angles count 64 steps per turn; a quarter turn is 16.
constexpr int kTurn = 64;
constexpr int kQuarter = 16;

// A coordinate in whole pixels; items far off any screen saturate.
int Pixel(float value) {
    // NaN fails both tests and gives the low bound.
    if (!(value > -1.0e9f)) return -1000000000;
    if (!(value < 1.0e9f)) return 1000000000;
    return int(value);
}

int RandomSign() { return g_Random(2) == 0 ? -1 : 1; }

// Step and signs of a drifting item: the angle counts 64ths of a turn from
// straight up, clockwise.
void SetDirection(KScrollItem& item) {
    // Brings any angle into 0..63, so -1 becomes 63.
    const int angle = ((item.angle % kTurn) + kTurn) % kTurn;
    // Angle 0: a = pi/2, stepX = 0, stepY = speed, signY -1, so the item moves straight up. Angle
    // 8: a = pi/4, equal steps, up and right. Angle 16: the swap gives stepX = speed, stepY = 0,
    // so the item moves right.
    const double a = (kQuarter - angle % kQuarter) * std::numbers::pi / 32.0;
    float stepY = float(std::sin(a) * item.speed), stepX = float(std::cos(a) * item.speed);
    switch (angle / kQuarter) {
        case 0: item.signX = 1, item.signY = -1; break;
        case 1: std::swap(stepX, stepY), item.signX = 1, item.signY = 1; break;
        case 2: item.signX = -1, item.signY = 1; break;
        default: std::swap(stepX, stepY), item.signX = -1, item.signY = -1; break;
    }
    item.stepX = stepX;
    item.stepY = stepY;
}

// Keeps a coordinate within range of the centre by whole field widths.
float WrapAround(float value, float centre, int range) {
    // Jumps by one full width of 2 * range per call.
    if (value < centre - range) return value + 2.0f * range;
    if (value > centre + range) return value - 2.0f * range;
    return value;
}

// The current file path is moved to the root while pictures are looked up
// and put back afterwards.
class RootFolderScope {
public:
    // Saves the current path and switches to the root. The destructor restores it, including on
    // the early return in AddPicture.
    RootFolderScope() {
        g_GetFilePath(m_saved, sizeof m_saved);
        g_SetFilePath("\\");
    }
    ~RootFolderScope() { g_SetFilePath(m_saved); }
    RootFolderScope(const RootFolderScope&) = delete;
    RootFolderScope& operator=(const RootFolderScope&) = delete;

private:
    char m_saved[260] = {};
};

}  // namespace

KScrollLayer::KScrollLayer() {
    m_screenRight = g_ScreenWidth;
    m_screenBottom = g_ScreenHeight;
    ClearLayer();
}

// Half-widths of the drift field around the focus, used by both SetupDrift and UpdateDrift.
void KScrollLayer::DriftRange(int* rx, int* ry) {
    const bool large = IsLargeScreen();
    *rx = large ? 2048 : 1600;
    *ry = large ? 3072 : 2400;
}

void KScrollLayer::ClearLayer() {
    m_pictureCount = 0;
    // Zeroes every slot, including each picture's draw record.
    for (KScrollPicture& picture : m_pictures) std::memset(static_cast<void*>(&picture), 0, sizeof picture);
    m_items.Clear();
    m_itemCount = 0;
    m_liveCount = 0;
}

bool KScrollLayer::AddPicture(const char* name) {
    KShellServices* shell = ShellServices();
    // Fails without changing the count when the table is full, there is no shell, the name is null
    // or empty, or the image info lookup fails.
    if (m_pictureCount >= kMaxPictures || !shell || !name || !*name) return false;
    int16_t info[kImageInfoValues] = {};
    {
        RootFolderScope folder;
        if (!shell->GetImageInfo(name, info, kScrollSpriteImage)) return false;
    }
    KScrollPicture& entry = m_pictures[m_pictureCount];
    std::memset(static_cast<void*>(&entry), 0, sizeof entry);
    entry.frameCount = uint16_t(info[0]);
    entry.frameInterval = uint16_t(info[1]);
    entry.width = uint16_t(info[2]);
    entry.height = uint16_t(info[3]);
    for (int i = 0; i < 3; ++i) entry.more[i] = uint16_t(info[4 + i]);
    // Copies at most one byte less than the field; the memset above supplies the terminator.
    std::memcpy(entry.record.fileName, name, std::min(std::strlen(name), sizeof entry.record.fileName - 1));
    entry.record.imageType = kScrollSpriteImage;
    entry.record.flags = kPictureFlagsNoFrameOffset;
    entry.record.blendMode = 0;
    entry.record.alpha = 255;
    ++m_pictureCount;
    return true;
}

void KScrollLayer::SetBounds(int left, int top, int right, int bottom) {
    m_boundsLeft = left;
    m_boundsTop = top;
    m_boundsRight = right;
    m_boundsBottom = bottom;
}

int KScrollLayer::CappedCount(int count) const {
    if (count <= kMaxItems) return count;
    g_DebugLog("[Scene]scroll layer: %d items asked, %d made", count, kMaxItems);
    return kMaxItems;
}

// Position is doubled when m_doubleScale is set, and picture is clamped into the registered range.
// m_liveCount counts only items PushBack accepted.
void KScrollLayer::AddItem(float x, float y, int picture, int angle, float speed, bool withDirection) {
    if (m_pictureCount <= 0) return;
    auto* item = new KScrollItem{};
    const float scale = m_doubleScale ? 2.0f : 1.0f;
    item->x = x * scale;
    item->y = y * scale;
    item->angle = angle;
    item->speed = speed;
    if (withDirection) SetDirection(*item);
    item->picture = std::clamp(picture, 0, m_pictureCount - 1);
    item->width = m_pictures[item->picture].width;
    item->height = m_pictures[item->picture].height;
    if (m_items.PushBack(item)) ++m_liveCount;
}

void KScrollLayer::SetupDrift(int angle, float speed, int count, int focusX, int focusY) {
    if (count < 1) return;
    count = CappedCount(count);
    m_baseAngle = angle;
    m_baseSpeed = speed;
    m_itemCount = count;
    int rx = 0, ry = 0;
    DriftRange(&rx, &ry);
    for (int i = 0; i < count; ++i) {
        int64_t j = g_Random(5);
        if (g_Random(2) == 0) j = -j;
        // Keeps angle + j within 0..64. Angle 62 with j = 4 gives j = 2, so the angle is 64, which
        // SetDirection reduces to 0.
        if (angle + j >= kTurn) j = kTurn - int64_t(angle);
        if (angle + j < 0) j = -int64_t(angle);
        // j / 10 is integer division, so a j of size below 10 adds nothing to the speed.
        if (float(j / 10) + speed < 0) j = -int64_t(speed + 0.1f) * 10;
        const int picture = g_Random(m_pictureCount);
        // The offset g_Random(rx) - rx is negative for any value below rx, so items start on the
        // lower side of the focus.
        const float x = float(int64_t(focusX) + g_Random(rx) - rx);
        const float y = float(int64_t(focusY) + g_Random(ry) - ry);
        AddItem(x, y, picture, SaturateToInt32(angle + j), speed + float(j / 10), true);
    }
}

// Positions and centre use the same scale, so the wrap compares like with like. Always returns 1.
int KScrollLayer::UpdateDrift(int focusX, int focusY) {
    int rx = 0, ry = 0;
    DriftRange(&rx, &ry);
    const float scale = m_doubleScale ? 2.0f : 1.0f;
    const float centreX = float(focusX) * scale, centreY = float(focusY) * scale;
    for (KScrollItem* item = m_items.First(); item; item = m_items.Next()) {
        item->x = WrapAround(item->x + item->stepX * float(item->signX), centreX, rx);
        item->y = WrapAround(item->y + item->stepY * float(item->signY), centreY, ry);
    }
    return 1;
}

// The focus is ignored: items start on the top row (y = 0) at random x across the screen width.
void KScrollLayer::SetupFall(int angle, float speed, int count, int, int) {
    if (count < 1) return;
    count = CappedCount(count);
    m_baseAngle = angle;
    m_baseSpeed = speed;
    m_itemCount = count;
    for (int i = 0; i < count; ++i) {
        const int picture = g_Random(m_pictureCount);
        const float x = float(g_Random(m_screenRight - m_screenLeft));
        const int turn = g_Random(30) * RandomSign();
        const float itemSpeed = speed + float(g_Random(5) / 2);
        AddItem(x, 0.0f, picture, SaturateToInt32(int64_t(angle) + turn), itemSpeed, false);
    }
}

// Gives the item a new angle, speed, picture and frame 0; the caller sets its new position.
void KScrollLayer::RespawnFalling(KScrollItem& item) {
    item.angle = SaturateToInt32(int64_t(m_baseAngle) + g_Random(30) * RandomSign());
    item.speed = m_baseSpeed + float(g_Random(5) / 2);
    if (m_pictureCount > 0) {
        item.picture = std::clamp(g_Random(m_pictureCount), 0, m_pictureCount - 1);
        item.width = m_pictures[item.picture].width;
        item.height = m_pictures[item.picture].height;
        item.frame = 0;
    }
}

int KScrollLayer::UpdateFall() {
    const uint32_t now = timeGetTime();
    if (!m_fallClockStarted) {
        m_fallClockStarted = true;
        m_lastFallTime = now;
    }
    // Tenths of a second as a real number: whole tenths would stand still
    // at more than ten frames a second.
    const double t = double(now - m_lastFallTime) / 100.0;
    m_lastFallTime = now;
    for (KScrollItem* item = m_items.First(); item; item = m_items.Next()) {
        const double a = item->angle * std::numbers::pi / 180.0;
        const double v = std::trunc(double(item->speed)) * t;
        item->x = float(item->x - std::sin(a) * v);
        item->y = float(item->y + std::cos(a) * v);
        // Leaving one side re-enters from the other, and passing the bottom returns to the top
        // row.
        if (item->x < float(m_screenLeft - kFallMargin)) {
            RespawnFalling(*item);
            item->x = float(m_screenRight);
        } else if (item->x > float(m_screenRight + kFallMargin)) {
            RespawnFalling(*item);
            item->x = float(m_screenLeft);
        }
        if (item->y > float(m_screenBottom + kFallMargin)) {
            RespawnFalling(*item);
            item->y = float(m_screenTop);
        }
    }
    return 1;
}

// Writes into the picture's shared record, so the record keeps the last drawn item's place and
// frame. Source is the whole frame; destination is x, y plus the item's size.
void KScrollLayer::DrawItem(KScrollItem& item, int x, int y) {
    KScrollPicture& entry = m_pictures[item.picture];
    KPrimPictureEx& record = entry.record;
    record.frame = int16_t(item.frame);
    record.ax = x;
    record.ay = y;
    record.bx = x + item.width;
    record.by = y + item.height;
    record.r0 = 0;
    record.r1 = 0;
    record.r2 = item.width;
    record.r3 = item.height;
    ShellServices()->DrawPrimitives(1, &record, PRIM_PICTURES, 1, 0, -1, -1.0f);
}

// Item positions are used directly as screen pixels. Frames step on every paint and return to 0 at
// frameCount.
void KScrollLayer::PaintOnScreen() {
    if (!m_enabled || m_pictureCount <= 0 || !ShellServices()) return;
    for (KScrollItem* item = m_items.First(); item; item = m_items.Next()) {
        DrawItem(*item, Pixel(item->x), Pixel(item->y));
        const int frames = m_pictures[item->picture].frameCount;
        item->frame = item->frame + 1 >= frames ? 0 : item->frame + 1;
    }
}

// World x maps one to one and world y is halved. On an 800 x 600 screen with focus (1000, 2000),
// the view starts at (600, 1400), so an item at (700, 1600) draws at (100, 100). Frames step even
// for items outside the view.
void KScrollLayer::PaintInScene(int focusX, int focusY) {
    if (!m_enabled || m_pictureCount <= 0 || !ShellServices()) return;
    const int screenW = g_ScreenWidth, screenH = g_ScreenHeight;
    // A screen pixel covers two world units down.
    const float left = float(int64_t(focusX) - screenW / 2);
    const float top = float(int64_t(focusY) - 2 * (screenH / 2));
    for (KScrollItem* item = m_items.First(); item; item = m_items.Next()) {
        if (left - item->width < item->x && item->x < left + screenW && top - 2.0f * item->height < item->y &&
            item->y < top + 2.0f * screenH)
            DrawItem(*item, Pixel(item->x - left), Pixel((item->y - top) / 2));
        const int frames = m_pictures[item->picture].frameCount;
        item->frame = item->frame + 1 >= frames ? 0 : item->frame + 1;
    }
}
