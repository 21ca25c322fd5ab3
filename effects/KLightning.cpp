/*
 * Loads a lightning definition from a [Lightning] ini file and its texture through the pak layer,
 * then checks that the values can drive generation. Load runs ReadKeys, then LoadTexture, then
 * ValuesUsable. On failure it leaves refusedFile and refusal naming the file at fault and the
 * reason. Render measures a life from its first call, regenerates the vertices through
 * GenerateBolt or GenerateCircles whenever liveTime has elapsed, and draws them. Draw draws one
 * strip for a bolt, or for version 1 a band strip followed by a ring strip.
 */
#include "effects/KLightning.h"

#include <d3dx9tex.h>

#include <cstdlib>
#include <vector>

#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/KIniFile.h"
#include "lumiva/basrel/KPakFile.h"
#include "shellcore/ComRelease.h"
#include "shellcore/DamagedFileNames.h"
#include "shellcore/D3DDevice.h"

namespace {

constexpr const char* kLightningSection = "Lightning";
constexpr int kLightningTextureNameSize = 256;

// Each read fails the load when its key is missing or malformed.
class KeyReader {
public:
    explicit KeyReader(const KIniFile& ini) : m_ini(ini) {}
    // Once a read fails, m_ok stays false and later reads are skipped. So a true result from the
    // last read means every earlier read succeeded.
    bool Int(const char* key, int& value) { return m_ok = m_ok && m_ini.GetInteger(kLightningSection, key, 0, &value); }
    bool Float(const char* key, float& value) { return m_ok = m_ok && m_ini.GetFloat(kLightningSection, key, 0.0f, &value); }
    bool Text(const char* key, char* buffer, int size) {
        return m_ok = m_ok && m_ini.GetString(kLightningSection, key, "", buffer, size);
    }
    bool Ok() const { return m_ok; }

private:
    const KIniFile& m_ini;
    bool m_ok = true;
};

// The generation takes a remainder by a + b, worked in 64 bits; a negative
// sum is a range like any other, only 0 cannot divide.
bool RangeHoldsValues(int a, int b) { return int64_t(a) + int64_t(b) != 0; }

}  // namespace

KLightning::KLightning() {
    // The address may be a dead handle's that was refused before.
    RefusedHandles().Forget(this);
    // rand() is shared across the process, so seeding it here also reseeds every other rand user,
    // including the channel magic jitter.
    srand(unsigned(timeGetTime()));
}

KLightning::~KLightning() {
    // The address is forgotten here as well, so a later object placed at the same address is not
    // taken for this one.
    RefusedHandles().Forget(this);
    ReleaseAndNull(texture);
}

void KLightning::SetStart(float x, float y, float z) { start[0] = x, start[1] = y, start[2] = z; }
void KLightning::SetEnd(float x, float y, float z) { end[0] = x, end[1] = y, end[2] = z; }

bool KLightning::ReadKeys(const char* path) {
    KIniFile ini;
    if (!path) return false;
    if (!ini.Load(path)) {
        // The reader's own line says where it stopped; a missing file is
        // left to the pak layer's line.
        if (g_FileExists(path)) {
            // The file exists but cannot be read as settings, so it is the one recorded.
            refusedFile = path;
            refusal = "not a settings file the reader takes";
        }
        return false;
    }
    KeyReader keys(ini);
    keys.Int("Version", version);
    keys.Float("Width", width);
    keys.Float("Height", height);
    keys.Float("SegLength", segLength);
    keys.Int("LiveTime", liveTime);
    keys.Int("RandomA", randomA);
    keys.Int("RandomB", randomB);
    keys.Int("RandomC", randomC);
    keys.Float("DistanceLimit", distanceLimit);
    keys.Float("Radius", radius);
    keys.Int("SegementNumber", segementNumber);
    keys.Float("CircleWidth", circleWidth);
    keys.Int("CircleOffset", circleOffset);
    keys.Int("LineLiveTime", lineLiveTime);
    keys.Int("CircleLiveTime", circleLiveTime);
    keys.Int("X1", x1);
    keys.Int("X2", x2);
    keys.Int("Y1", y1);
    keys.Int("Y2", y2);
    keys.Int("Z1", z1);
    keys.Int("Z2", z2);
    keys.Int("OverLimitDistance", overLimitDistance);
    keys.Float("Reduce", reduce);
    char textureName[kLightningTextureNameSize] = {};
    // Because the reads are chained, keysRead is false when any key is missing, not only
    // TextureName.
    const bool keysRead = keys.Text("TextureName", textureName, sizeof textureName);
    if (!keysRead || textureName[0] == '\0' || textureName[0] == ' ') {
        refusedFile = path;
        refusal = keysRead ? "TextureName names no file" : "a key missing or malformed";
        return false;
    }
    return LoadTexture(textureName);
}

bool KLightning::LoadTexture(const char* textureName) {
    KPakFile file;
    if (!file.Open(textureName)) return false;
    // The whole file is read into memory, and a short read counts as a failure.
    std::vector<uint8_t> bytes(file.Size());
    if (file.Read(bytes.data(), uint32_t(bytes.size())) != bytes.size()) return false;
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return false;
    // The old texture is released only after the file has been read and a device found, so an open
    // or read failure keeps it.
    ReleaseAndNull(texture);
    // The colour key makes opaque black pixels load as transparent.
    const HRESULT made = D3DXCreateTextureFromFileInMemoryEx(device, bytes.data(), UINT(bytes.size()), 0, 0, 1, 0,
                                                             D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                             D3DX_DEFAULT, 0xFF000000, nullptr, nullptr, &texture);
    if (FAILED(made)) {
        texture = nullptr;
        // A memory shortage records no refusal, so no file is named for it.
        if (!IsMemoryShortage(made)) {
            refusedFile = textureName;
            refusal = "not a picture D3DX can read";
        }
    }
    return texture != nullptr;
}

// What the generation divides by or takes a remainder by must not be 0
// (negative values are ranges like the others), and the ring's step must
// leave 360 / N above 0.
bool KLightning::ValuesUsable() const {
    // The three random values are divisors, and a zero among them would stop the generation.
    if (randomA == 0 || randomB == 0 || randomC == 0) return false;
    // Bolts, meaning any version other than 1, need only their three coordinate ranges checked.
    if (version != 1)
        return RangeHoldsValues(x1, x2) && RangeHoldsValues(y1, y2) && RangeHoldsValues(z1, z2);
    // Written as !(> 0) so that NaN is refused as well.
    if (!(segLength > 0.0f)) return false;
    // The ring values are checked only when distanceLimit is above 0.
    if (distanceLimit > 0.0f)
        return circleOffset != 0 && segementNumber >= 1 && segementNumber <= kLightningMaxRingSteps;
    return true;
}

bool KLightning::Load(const char* path) {
    // Cleared so that a reload reports only its own failure.
    refusedFile.clear();
    refusal = nullptr;
    const bool read = ReadKeys(path);
    m_loaded = read && ValuesUsable();
    if (m_loaded) {
        name = path;
    } else if (read) {
        refusedFile = path;
        refusal = "values a bolt cannot be made from";
    }
    return m_loaded;
}

void KLightning::Render() {
    if (!m_loaded) return;
    // startTime 0 means not started, so the first Render starts the life.
    if (startTime == 0) startTime = timeGetTime();
    const DWORD now = timeGetTime();
    // Once lineLiveTime has passed, nothing is drawn until something sets startTime back to 0.
    if (now - startTime > DWORD(lineLiveTime)) return;
    // With lastGeneration at 0, the first call generates whenever the clock reading exceeds
    // liveTime.
    if (now - lastGeneration > DWORD(liveTime)) {
        if (version == 1)
            GenerateCircles();
        else
            GenerateBolt();
        // The clock is read again, so the time spent generating counts toward the next interval.
        lastGeneration = timeGetTime();
    }
    Draw();
}

void KLightning::Draw() {
    IDirect3DDevice9* device = g_D3DDevice.device;
    if (!device) return;
    device->SetTexture(0, texture);
    device->SetFVF(kSceneVertexFvf);
    auto strip = [device](const KSceneVertex* first, int count) {
        if (count >= 3) device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(count - 2), first, sizeof(KSceneVertex));
    };
    if (version != 1) {
        strip(vertices, vertexCount);
        return;
    }
    // For version 1, the first firstStripCount vertices form the band, and the rest form the ring,
    // drawn only when ringFlag is set.
    strip(vertices, firstStripCount);
    if (ringFlag) strip(vertices + firstStripCount, vertexCount - firstStripCount);
}
