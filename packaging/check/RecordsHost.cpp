// A host that makes every record type the installed headers define, built
// against the installed package only. Each must compile and link as a host
// writes it (`KPrimPicture picture;` needs the constructor at link time).
// The records that draw on screen without data files are drawn in one
// frame, each in its own place, and found there in the shell's screenshot;
// the handle records go through DrawPrimitives with an empty model, an
// empty static mesh and null handles, and draw nothing. It exits non-zero
// when anything on the way fails.
#include <lumiva/IKDrawShell.h>
#include <lumiva/IScenePlace.h>
#include <lumiva/IScenePlaceHost.h>
#include <lumiva/PrimitiveRecords.h>
#include <lumiva/TextHostRecords.h>

#include "HostSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using host_support::Box;
using host_support::Picture;

constexpr const char* kProgram = "records-host";
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr uint32_t kBackground = 0x000000u;
constexpr const char* kPicture = "records-host-picture";
constexpr int kPictureSize = 16;
constexpr DWORD kPictureColour = 0xFFFFFF00u;
constexpr int kFontId = 16;
constexpr const char* kScreenshot = "records-host.bmp";

bool Expect(bool condition, const char* what) { return host_support::Expect(condition, kProgram, what); }

// One drawn record: where it lands, how many of its pixels are drawn (-1:
// some), and a pixel inside it with that pixel's colour (0xRRGGBB); a text
// box is only looked at for drawn pixels.
struct Placed {
    const char* what;
    Box box;
    int pixels;
    int probeX, probeY;
    uint32_t colour;
    bool probed;
};

// The records are filled field by field, as a host fills them; what a
// record leaves out is zero.
template <typename Record>
Record Zeroed() {
    Record record;
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    return record;
}

KPrimPoint Point(int x, int y) {
    KPrimPoint point = Zeroed<KPrimPoint>();
    point.x = x, point.y = y;
    point.red = 0xFF;
    return point;
}

KPrimLine Line(int x1, int y1, int x2, int y2) {
    KPrimLine line = Zeroed<KPrimLine>();
    line.x1 = x1, line.y1 = y1, line.x2 = x2, line.y2 = y2;
    line.green = 0xFF, line.alpha = 0xFF;
    return line;
}

KPrimBar Bar(int ax, int ay, int bx, int by) {
    KPrimBar bar = Zeroed<KPrimBar>();
    bar.ax = ax, bar.ay = ay, bar.bx = bx, bar.by = by;
    bar.red = 0xFF, bar.blue = 0xFF;  // level 0: opaque
    return bar;
}

// The constructor sets alpha 0xFF and clears the rotation and load fields.
void NamePicture(KPrimPicture& picture, int x, int y) {
    picture.ax = x, picture.ay = y, picture.az = 0;
    picture.fax = float(x), picture.fay = float(y), picture.faz = 0.0f;
    picture.bx = x + kPictureSize, picture.by = y + kPictureSize, picture.bz = 0;
    picture.fbx = float(picture.bx), picture.fby = float(picture.by), picture.fbz = 0.0f;
    picture.red = picture.green = picture.blue = 0xFF;
    picture.blendMode = 0;
    picture.flags = 0;
    picture.imageType = 0;  // a picture of the cache, not a sprite
    std::snprintf(picture.fileName, sizeof picture.fileName, "%s", kPicture);
    picture.fileId = 0;
    picture.indexHint = 0;
    picture.frame = 0;
}

// A blank picture of the shell's image cache, painted one colour in the
// texture format the video policy chose for pictures (16 or 32 bits).
bool MakePicture(IKDrawShell* shell) {
    const D3DFORMAT format = shell->GetPictureTextureFormat();
    if (!Expect(format == D3DFMT_R5G6B5 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8,
                "pictures are in a format this host does not paint"))
        return false;
    if (!Expect(shell->CreateImage(kPicture, kPictureSize, kPictureSize, 0, 1) != 0, "CreateImage failed"))
        return false;
    int32_t info[5] = {};
    auto* pixels = static_cast<uint8_t*>(shell->LockImage(kPicture, info));
    if (!Expect(pixels != nullptr && info[0] == kPictureSize && info[1] == kPictureSize, "LockImage failed"))
        return false;
    // Yellow is exact in R5G6B5 too.
    const uint16_t colour16 = 0xFFE0;
    const bool wide = format != D3DFMT_R5G6B5;
    for (int y = 0; y < kPictureSize; ++y) {
        uint8_t* row = pixels + size_t(y) * size_t(info[2]);
        for (int x = 0; x < kPictureSize; ++x) {
            if (wide)
                std::memcpy(row + size_t(x) * 4, &kPictureColour, 4);
            else
                std::memcpy(row + size_t(x) * 2, &colour16, 2);
        }
    }
    shell->UnlockImage(kPicture, 0);
    return true;
}

// Draws every on-screen record type and returns where each landed.
std::vector<Placed> DrawScreenRecords(IKDrawShell* shell) {
    std::vector<Placed> placed;
    KPrimPoint point = Point(10, 10);
    shell->DrawPrimitives(1, &point, PRIM_POINTS, 1, 0, -1, -1.0f);
    placed.push_back({"point", {10, 10, 11, 11}, 1, 10, 10, 0xFF0000u, true});

    KPrimLine line = Line(20, 10, 60, 10);
    shell->DrawPrimitives(1, &line, PRIM_LINES, 1, 0, -1, -1.0f);
    placed.push_back({"line", {20, 10, 61, 11}, -1, 40, 10, 0x00FF00u, true});

    KPrimLine frame = Line(70, 4, 110, 24);
    shell->DrawPrimitives(1, &frame, PRIM_CORNER_FRAMES, 1, 0, -1, -1.0f);
    placed.push_back({"corner frame", {70, 4, 111, 25}, -1, 90, 4, 0x00FF00u, true});

    KPrimPicture picture;
    NamePicture(picture, 130, 4);
    shell->DrawPrimitives(1, &picture, PRIM_PICTURES, 1, 0, -1, -1.0f);
    placed.push_back({"picture", {130, 4, 146, 20}, 256, 138, 12, kPictureColour & 0xFFFFFFu, true});

    // On screen a quad list reads plain picture records.
    KPrimQuadPicture quad;
    NamePicture(quad, 160, 4);
    quad.r0 = quad.r1 = quad.r2 = quad.r3 = 0;
    quad.f0 = quad.f1 = quad.f2 = quad.f3 = 0.0f;
    quad.cx = quad.cy = quad.cz = quad.dx = quad.dy = quad.dz = 0;
    shell->DrawPrimitives(1, &quad, PRIM_QUAD_PICTURES, 1, 0, -1, -1.0f);
    placed.push_back({"quad picture", {160, 4, 176, 20}, 256, 168, 12, kPictureColour & 0xFFFFFFu, true});

    // A picture's source rectangle, drawn at point A.
    KPrimPictureEx cut;
    NamePicture(cut, 190, 4);
    cut.r0 = 0, cut.r1 = 0, cut.r2 = 8, cut.r3 = 8;
    cut.f0 = cut.f1 = cut.f2 = cut.f3 = 0.0f;
    shell->DrawPrimitives(1, &cut, PRIM_RECT_PICTURES, 1, 0, -1, -1.0f);
    placed.push_back({"rectangle picture", {190, 4, 206, 20}, 64, 193, 7, kPictureColour & 0xFFFFFFu, true});

    KPrimBar bar = Bar(10, 40, 60, 60);
    shell->DrawPrimitives(1, &bar, PRIM_BARS, 1, 0, -1, -1.0f);
    placed.push_back({"bar", {10, 36, 61, 61}, -1, 35, 50, 0xFF00FFu, true});

    std::vector<uint8_t> grey(8 * 8, 0x80);  // 0xFF is transparent
    KPrimSurface surface = Zeroed<KPrimSurface>();
    surface.x = 80, surface.y = 40, surface.width = 8, surface.height = 8;
    surface.pixels = grey.data();
    surface.dirty = 1;
    shell->DrawPrimitives(1, &surface, PRIM_SURFACE, 1, 0, -1, -1.0f);
    placed.push_back({"surface", {80, 40, 88, 48}, 64, 84, 44, 0x808080u, true});

    KColorRect rect = Zeroed<KColorRect>();
    rect.x = 100, rect.y = 40, rect.width = 16, rect.height = 16;
    rect.topLeft = rect.topRight = rect.bottomLeft = rect.bottomRight = 0xFF00FFFFu;
    shell->DrawColorRect(&rect, nullptr, 0, 0);
    placed.push_back({"colour rectangle", {100, 40, 116, 56}, 256, 108, 48, 0x00FFFFu, true});

    KTextRect text = Zeroed<KTextRect>();
    text.x = 10, text.y = 80, text.z = kScreenZ;
    text.maxLines = 1;
    text.colour = 0xFFFFFFFFu;
    const int lines = shell->OutputTextInRect(kFontId, &text, "Records", 7, 200);
    if (Expect(lines == 1, "OutputTextInRect drew no line")) placed.push_back({"text", {6, 76, 210, 104}, -1, 0, 0, 0, false});
    return placed;
}

// The handle records: an empty model and static mesh draw nothing, and a
// null handle is passed over.
bool DrawHandleRecords(IKDrawShell* shell) {
    KModelProxy* model = shell->CreateModel(nullptr);
    KStaticMesh* mesh = shell->CreateStaticMesh(4, 6);
    if (!Expect(model != nullptr, "CreateModel(null) gave no empty model") ||
        !Expect(mesh != nullptr, "CreateStaticMesh gave no mesh"))
        return false;
    KPrimModel models[2] = {Zeroed<KPrimModel>(), Zeroed<KPrimModel>()};
    models[0].model = model;
    models[0].computeTransform = 1;
    shell->DrawPrimitives(2, models, PRIM_MODELS, 0, 0, -1, -1.0f);
    shell->DrawPrimitives(2, models, PRIM_MODELS_NO_DEPTH_WRITE, 0, 0, -1, -1.0f);
    KPrimNode node = Zeroed<KPrimNode>();
    shell->DrawPrimitives(1, &node, PRIM_EFFECT_NODES, 0, 0, -1, -1.0f);
    KPrimEffect effect = Zeroed<KPrimEffect>();
    shell->DrawPrimitives(1, &effect, PRIM_LIGHTNING, 0, 0, -1, -1.0f);
    shell->DrawPrimitives(1, &effect, PRIM_LIGHTNING_SETS, 0, 0, -1, -1.0f);
    KPrimMesh turning = Zeroed<KPrimMesh>();
    turning.x = 300, turning.y = 300, turning.width = 64.0f, turning.height = 64.0f;
    turning.mesh = mesh;
    shell->DrawPrimitives(1, &turning, PRIM_TURNING_MESH, 1, 0, -1, -1.0f);
    return Expect(shell->ReleaseModel(model), "the empty model was not given back");
}

bool CheckFrame(const Picture& shot, const std::vector<Placed>& placed) {
    bool good = Expect(shot.width == kWidth && shot.height == kHeight, "the screenshot is not 800 x 600");
    if (!good) return false;
    for (const Placed& p : placed) {
        const int marked = host_support::CountMarked(shot, p.box, kBackground);
        std::printf("%s: %s: %d pixels drawn", kProgram, p.what, marked);
        if (p.probed) std::printf(", %06X at (%d, %d)", unsigned(shot.At(p.probeX, p.probeY)), p.probeX, p.probeY);
        std::printf("\n");
        const bool counted = p.pixels < 0 ? marked > 0 : marked == p.pixels;
        if (!counted || (p.probed && shot.At(p.probeX, p.probeY) != p.colour)) {
            std::fprintf(stderr, "%s: the %s is not drawn where and as it was asked\n", kProgram, p.what);
            good = false;
        }
    }
    // Nothing else was drawn: the handle records and the rest of the frame.
    int stray = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            bool inside = false;
            for (const Placed& p : placed) inside = inside || p.box.Holds(x, y);
            if (!inside && shot.At(x, y) != kBackground) ++stray;
        }
    }
    return Expect(stray == 0, "pixels were drawn outside the records' places") && good;
}

// The scene place's records, filled without a map.
bool CheckPlaceRecords(IKDrawShell* shell) {
    auto* place = static_cast<IScenePlace*>(CreateScenePlaceC());
    if (!Expect(place != nullptr && place->GetShell() == shell, "no scene place")) return false;
    KMapDesc desc = Zeroed<KMapDesc>();
    desc.mapId = 7;
    KMiniMapView view = Zeroed<KMiniMapView>();
    const bool good = Expect(place->GetMapDesc(&desc) && desc.mapId == -1 && desc.name[0] == 0,
                             "GetMapDesc does not describe no map") &&
                      Expect(!place->GetMiniMapView(&view), "GetMiniMapView has a picture without a map");
    place->Release();
    // Filled by the host in its GetObjectLight; made here so it links.
    KHostObjectLight light{};
    return good && Expect(light.radius == 0, "a value-initialised light is not empty");
}

// The records the shell fills about the machine, read as a host reads them.
bool CheckMachineRecords(IKDrawShell* shell) {
    KVideoPolicy policy = Zeroed<KVideoPolicy>();
    policy.VideoMemory = -1;
    shell->GetVideoPolicy(&policy);
    KSystemInfo info = Zeroed<KSystemInfo>();
    info.CpuVendor = '?';
    shell->GetSystemInfo(&info);
    // Filled by the place in its PaintMapIcons call; made here so it links.
    KMapIconRecord icons = Zeroed<KMapIconRecord>();
    return Expect(policy.VideoMemory > 0, "GetVideoPolicy gave no video memory") &&
           Expect(info.CpuVendor != '?', "GetSystemInfo filled nothing") &&
           Expect(icons.viewWindow == nullptr, "a zeroed icon record holds a view");
}

}  // namespace

int main(int argc, char** argv) {
    if (!Expect(argc == 2, "usage: records-host DATA_FOLDER")) return 2;
    const std::string dataFolder = argv[1];
    host_support::Started started = host_support::StartShell(kProgram, dataFolder, kWidth, kHeight);
    if (!started.shell) return 1;
    IKDrawShell* shell = started.shell;
    bool good = CheckPlaceRecords(shell) && CheckMachineRecords(shell) && MakePicture(shell) &&
                Expect(shell->CreateFont("@Sans,16,0,64,0", 0, kFontId), "CreateFont failed");
    if (good) {
        shell->BeginFrame(0, 0xFF000000u | kBackground, nullptr);
        const std::vector<Placed> placed = DrawScreenRecords(shell);
        good = DrawHandleRecords(shell);
        shell->EndFrame();
        Picture shot;
        good = Expect(shell->SaveScreenShot(kScreenshot, 0, 0), "SaveScreenShot failed") &&
               Expect(host_support::ReadBmp24(dataFolder + "/" + kScreenshot, &shot),
                      "the screenshot is not a 24-bit BMP") &&
               CheckFrame(shot, placed) && good;
    }
    shell->ReleaseFont(kFontId);
    host_support::StopShell(started);
    return good ? 0 : 1;
}
