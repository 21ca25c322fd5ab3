// The weapon trail: a fading ribbon between the weapon mesh's dummies "BL1"
// and "BL2", one pair of vertices a frame, set up by a trail ini file.
#include <mmsystem.h>

#include <cstdint>
#include <string>

#include "lumiva/basrel/DebugLog.h"
#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/KIniFile.h"
#include "scene/KMesh.h"
#include "scene/KModel.h"
#include "scene/ModelFileBytes.h"
#include "textures/TextureManager.h"

namespace {

// Size of the buffer that TextureName is read into; it is passed to GetString as its limit.
constexpr size_t kTrailTextureNameSize = 256;
// Position, one diffuse colour and one texture coordinate pair. DrawTrail passes
// sizeof(KTrailVertex) as the stride, so the vertex's leading fields must follow this order.
constexpr DWORD kTrailFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Fewer vertices than this draw nothing: the oldest pair is never drawn.
constexpr size_t kFewestDrawnVertices = 6;
// Marks a lookup that was tried and failed. It differs from -1, which means not yet looked up, so
// FindTrailDummies does not search the bones again each frame.
constexpr int kAbsentDummies = -2;
// ReadColour stores Alpha at index 3, and AgeTrail fades that byte.
constexpr int kAlphaByte = 3;

// Reads the keys in order; the first missing one stops the read.
class TrailKeys {
public:
    // Holds a reference to the ini and the section pointer, so both must outlive this object.
    TrailKeys(const KIniFile& ini, const char* section) : m_ini(ini), m_section(section) {}
    bool Integer(const char* key, int* value) { return Found(key, m_ini.GetInteger(m_section, key, 0, value)); }
    bool Byte(const char* key, BYTE* value) {
        int read = 0;
        if (!Integer(key, &read)) return false;
        *value = BYTE(read & 0xFF);
        return true;
    }
    bool Float(const char* key, float* value) { return Found(key, m_ini.GetFloat(m_section, key, 0.0f, value)); }
    bool String(const char* key, char* value, int size) {
        return Found(key, m_ini.GetString(m_section, key, "", value, size));
    }
    // The first key that was missing, or null.
    const char* Missing() const { return m_missing.empty() ? nullptr : m_missing.c_str(); }

private:
    // Only the first missing key is recorded; later misses leave m_missing as it is.
    bool Found(const char* key, int found) {
        if (!found && m_missing.empty()) m_missing = key;
        return found != 0;
    }
    const KIniFile& m_ini;
    const char* m_section;
    std::string m_missing;
};

// Blue, green, red, alpha: the order the vertex colour keeps.
bool ReadColour(TrailKeys& keys, const char* prefix, BYTE* colour) {
    const std::string p = prefix;
    // The && chain stops at the first missing key, leaving the remaining bytes of `colour`
    // unchanged. Alpha goes to byte 3 and Blue to byte 0.
    return keys.Byte((p + "Alpha").c_str(), &colour[3]) && keys.Byte((p + "Red").c_str(), &colour[2]) &&
           keys.Byte((p + "Green").c_str(), &colour[1]) && keys.Byte((p + "Blue").c_str(), &colour[0]);
}

// Takes the matrix's translation row as the position. startAlpha keeps the read alpha so AgeTrail
// can fade from it. u and v stay zero until SpreadTrail sets them.
KTrailVertex TrailVertex(const D3DXMATRIX& m, const BYTE* colour, DWORD now) {
    KTrailVertex v{};
    v.x = m._41;
    v.y = m._42;
    v.z = m._43;
    for (int i = 0; i < 4; ++i) v.colour[i] = colour[i];
    v.creationTime = now;
    v.startAlpha = colour[kAlphaByte];
    return v;
}

// Saves each state, sets it, and puts all back when it goes.
class SavedStates {
public:
    explicit SavedStates(IDirect3DDevice9* device) : m_device(device) {}
    // Restores in the reverse order of saving, so if one state was saved twice, the earliest saved
    // value is the one left in place.
    ~SavedStates() {
        for (int i = m_renderCount - 1; i >= 0; --i) m_device->SetRenderState(m_render[i].first, m_render[i].second);
        for (int i = m_stageCount - 1; i >= 0; --i)
            m_device->SetTextureStageState(0, m_stage[i].first, m_stage[i].second);
        for (int i = m_samplerCount - 1; i >= 0; --i)
            m_device->SetSamplerState(0, m_sampler[i].first, m_sampler[i].second);
    }
    // A copy would restore every state a second time when it goes.
    SavedStates(const SavedStates&) = delete;
    SavedStates& operator=(const SavedStates&) = delete;
    void Render(D3DRENDERSTATETYPE state, DWORD value) {
        DWORD old = 0;
        m_device->GetRenderState(state, &old);
        m_render[m_renderCount++] = {state, old};
        m_device->SetRenderState(state, value);
    }
    // Saves the current value without changing it, so that value is put back on destruction.
    void Keep(D3DRENDERSTATETYPE state) {
        DWORD old = 0;
        m_device->GetRenderState(state, &old);
        m_render[m_renderCount++] = {state, old};
    }
    void Stage(D3DTEXTURESTAGESTATETYPE state, DWORD value) {
        DWORD old = 0;
        m_device->GetTextureStageState(0, state, &old);
        m_stage[m_stageCount++] = {state, old};
        m_device->SetTextureStageState(0, state, value);
    }
    void Sampler(D3DSAMPLERSTATETYPE state, DWORD value) {
        DWORD old = 0;
        m_device->GetSamplerState(0, state, &old);
        m_sampler[m_samplerCount++] = {state, old};
        m_device->SetSamplerState(0, state, value);
    }

private:
    // Each kind holds at most kMost entries. DrawTrail uses six render, six stage and two sampler
    // entries.
    static constexpr int kMost = 8;
    IDirect3DDevice9* m_device;
    std::pair<D3DRENDERSTATETYPE, DWORD> m_render[kMost];
    std::pair<D3DTEXTURESTAGESTATETYPE, DWORD> m_stage[kMost];
    std::pair<D3DSAMPLERSTATETYPE, DWORD> m_sampler[kMost];
    int m_renderCount = 0, m_stageCount = 0, m_samplerCount = 0;
};

// Returns 1 only when every key is read and the texture loads. Fields read before a missing key
// stay written to the model.
int ReadTrailSettings(KModel& m, TrailKeys& keys) {
    int liveTime = 0, maxVertices = 0;
    if (!keys.Integer("LiveTime", &liveTime)) return 0;
    // A negative value wraps: -1 becomes 4294967295.
    m.trailLiveTime = DWORD(liveTime);
    if (!keys.Integer("MaxQueueElemNum", &maxVertices)) return 0;
    m.trailMaxVertices = DWORD(maxVertices);
    if (!ReadColour(keys, "DiffuseColor1", m.trailColour1) || !ReadColour(keys, "DiffuseColor2", m.trailColour2) ||
        !keys.Float("SpreadFactor", &m.trailSpread))
        return 0;
    char texture[kTrailTextureNameSize] = {};
    if (!keys.String("TextureName", texture, int(sizeof texture))) return 0;
    // An empty name, or one starting with a space, returns before the release below, so the model
    // keeps its previous texture.
    if (texture[0] == '\0' || texture[0] == ' ') return 0;
    // The old texture is released first; if the new load fails, trailTexture is left null.
    if (m.trailTexture && g_pTextureManager) g_pTextureManager->ReleaseTexture(m.trailTexture);
    m.trailTexture = g_pTextureManager ? g_pTextureManager->LoadTexture(texture, nullptr, 0, 0, 0) : nullptr;
    if (!m.trailTexture) return 0;
    m.trailLoaded = 1;
    return 1;
}

}  // namespace

// Each model with a trail loads the file again: a damaged one is named
// once, with the settings reader's lines.
int KModel::LoadTrailSettings(const char* file, const char* section) {
    // A null file or section returns 0 without logging.
    if (!file || !section) return 0;
    KHeldFileLines lines;
    KIniFile ini;
    if (!ini.Load(file)) {
        // A file that does not exist fails silently; only an existing but unreadable one is
        // logged.
        if (g_FileExists(file)) lines.Refused(RefusedModelFiles(), "[Model]", file, "not a settings file the reader takes");
        return 0;
    }
    TrailKeys keys(ini, section);
    const int result = ReadTrailSettings(*this, keys);
    // Texture failures set no missing key, so they return 0 without a log line.
    if (keys.Missing()) {
        g_DebugLog("[Model]%s: trail key %s missing", file, keys.Missing());
        lines.PartlyRead(RefusedModelFiles(), file);
    }
    return result;
}

bool KModel::FindTrailDummies() {
    // Both -1 means not yet looked up. If either bone is absent, both become kAbsentDummies and
    // the search is never repeated.
    if (trailDummies[0] == -1 && trailDummies[1] == -1) {
        trailDummies[0] = FindBone("BL1");
        trailDummies[1] = FindBone("BL2");
        if (trailDummies[0] < 0 || trailDummies[1] < 0) trailDummies[0] = trailDummies[1] = kAbsentDummies;
    }
    return trailDummies[0] >= 0 && trailDummies[1] >= 0;
}

// A vertex older than the live time goes with the one after it; the others
// fade linearly (64-bit: a live time near 2^32 times 255 would wrap).
void KModel::AgeTrail(DWORD now) {
    size_t i = 0;
    while (i < trailVertices.size()) {
        KTrailVertex& v = trailVertices[i];
        // Unsigned subtraction survives timer wrap: created at 0xFFFFFFF0 and read at 0x10 gives
        // an age of 0x20.
        const DWORD age = now - v.creationTime;
        if (age > trailLiveTime) {
            trailVertices.erase(trailVertices.begin() + ptrdiff_t(i),
                                trailVertices.begin() + ptrdiff_t(std::min(i + 2, trailVertices.size())));
            // No ++i: the erase moves the next vertex into slot i.
            continue;
        }
        // With a live time of 500, an age of 100 and a startAlpha of 200, the alpha is 400*200/500
        // = 160.
        v.colour[kAlphaByte] = trailLiveTime < 1 ? v.startAlpha
                                                 : BYTE(uint64_t(trailLiveTime - age) * v.startAlpha / trailLiveTime);
        ++i;
    }
}

void KModel::AppendTrailPair(DWORD now) {
    D3DXMATRIX m1, m2;
    // The dummy's matrix times the model's world matrix gives the dummy's world position. The
    // caller checks the mesh and the dummy indices first.
    D3DXMatrixMultiply(&m1, &mesh->dummies[size_t(trailDummies[0])].worldMatrix, &worldMatrix);
    D3DXMatrixMultiply(&m2, &mesh->dummies[size_t(trailDummies[1])].worldMatrix, &worldMatrix);
    // BL1 is pushed first, so even indices hold the BL1 edge and odd indices the BL2 edge.
    trailVertices.push_back(TrailVertex(m1, trailColour1, now));
    trailVertices.push_back(TrailVertex(m2, trailColour2, now));
}

// Texture coordinates along the trail; the BL1 edge drifts outward by the
// spread factor every frame.
void KModel::SpreadTrail() {
    const size_t n = trailVertices.size();
    for (size_t i = 0; i + 1 < n; i += 2) {
        KTrailVertex& a = trailVertices[i];
        KTrailVertex& b = trailVertices[i + 1];
        // The caller guarantees n >= 6, so n-2 is never zero. With n = 8, the pairs get u = 0,
        // 1/3, 2/3, 1.
        a.u = b.u = float(i) / float(n - 2);
        a.v = 0.0f;
        b.v = 1.0f;
        // The unit direction from BL2 to BL1. Only the BL1 vertex moves, so a pair that survives k
        // frames has spread k*trailSpread wide.
        D3DXVECTOR3 d(a.x - b.x, a.y - b.y, a.z - b.z);
        D3DXVec3Normalize(&d, &d);
        a.x += d.x * trailSpread;
        a.y += d.y * trailSpread;
        a.z += d.z * trailSpread;
    }
}

void KModel::DrawTrail() {
    D3DXMATRIX identity;
    // Identity, because the vertices are already in world space. Lighting, FVF and texture are set
    // without saving, so they stay changed after the draw.
    device->SetTransform(D3DTS_WORLD, D3DXMatrixIdentity(&identity));
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(kTrailFvf);
    if (g_pTextureManager) g_pTextureManager->SetTexture(0, trailTexture, 0);
    SavedStates states(device);
    states.Render(D3DRS_ALPHABLENDENABLE, TRUE);
    states.Stage(D3DTSS_COLOROP, D3DTOP_MODULATE);
    states.Stage(D3DTSS_COLORARG1, D3DTA_TEXTURE);
    states.Stage(D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    states.Stage(D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    states.Stage(D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    states.Stage(D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    states.Render(D3DRS_ZENABLE, TRUE);
    // The trail is depth-tested but writes no depth, so it hides nothing drawn later.
    states.Render(D3DRS_ZWRITEENABLE, FALSE);
    states.Sampler(D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    states.Sampler(D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    states.Render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    // Additive blending, so a faded vertex adds less light.
    states.Render(D3DRS_DESTBLEND, D3DBLEND_ONE);
    states.Keep(D3DRS_TEXTUREFACTOR);
    const size_t n = trailVertices.size();
    // Skips the oldest pair. A strip of n-2 vertices makes n-4 triangles: with n = 6, vertices 2
    // to 5 draw 2 triangles.
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, UINT(n - 4), &trailVertices[2], sizeof(KTrailVertex));
}

void KModel::UpdateTrail() {
    if (!mesh || mesh->dummies.empty() || !FindTrailDummies()) return;
    // All vertices are aged against this one reading.
    const DWORD now = timeGetTime();
    AgeTrail(now);
    if (trailOn) AppendTrailPair(now);
    // Below six vertices there is also no trim, since the return comes first.
    if (trailVertices.size() < kFewestDrawnVertices) return;
    SpreadTrail();
    if (device) DrawTrail();
    // A full trail drops the pair just added.
    if (trailVertices.size() > trailMaxVertices) trailVertices.resize(trailVertices.size() - 2);
}
