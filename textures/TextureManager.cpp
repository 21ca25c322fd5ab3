/*
 * Keeps one KTextureRecord per lower-cased, possibly remapped path in m_records, and m_held holds
 * the same pointers by address. LoadTexture builds and normalizes the path, then either takes
 * another reference on a known record through FindTexture or creates and inserts a new one; in
 * both cases it asks LoadRecordData for the texture. ReleaseTexture drops references and deletes a
 * record with its last one. ReleaseAll, DeleteAllRecords and the destructor delete every record,
 * while DetachDevice only unloads textures. Init must supply a device before anything loads.
 */
#include "textures/TextureManager.h"

#include <cctype>

#include "lumiva/basrel/DebugLog.h"

namespace {

constexpr size_t kNameMapBuckets = 900;
constexpr size_t kRemapBuckets = 100;

void LowerCase(std::string* text) {
    for (char& c : *text) c = char(std::tolower(static_cast<unsigned char>(c)));
}

// A mapped name replaces the path only when it fits in a record's name.
bool ApplyNameRemap(std::string* path) {
    auto hit = g_TextureNameRemap.find(*path);
    if (hit == g_TextureNameRemap.end()) return true;
    // The mapped name must leave room for the terminator in a kTextureNameSize buffer. It is
    // neither lower-cased nor remapped again.
    if (hit->second.size() >= kTextureNameSize) return false;
    *path = hit->second;
    return true;
}

}  // namespace

std::unordered_map<std::string, std::string> g_TextureNameRemap(kRemapBuckets);
// The function-local static is constructed on first call; the initializer of g_pTextureManager
// below makes that call.
KTextureManager& ModuleTextureManager() {
    static KTextureManager manager;
    return manager;
}

KTextureManager* g_pTextureManager = &ModuleTextureManager();

KTextureManagerBase::~KTextureManagerBase() = default;

KTextureManager::KTextureManager()
    : m_device(nullptr),
      m_useA8R8G8B8(1),
      m_mip(0),
      m_format(D3DFMT_A8R8G8B8),
      m_records(kNameMapBuckets),
      m_loadedCount(0),
      m_totalBytes(0),
      m_emptyTextureCount(0) {}

// Textures still held at unload belong to a device that is going away with
// the module; giving them back is all that is left to do.
KTextureManager::~KTextureManager() { DeleteAllRecords(true); }

// Records are owned through raw pointers and deleted either way. With releaseTextures false their
// textures are not given back.
void KTextureManager::DeleteAllRecords(bool releaseTextures) {
    for (auto& [name, record] : m_records) {
        if (releaseTextures && record->texture) record->texture->Release();
        delete record;
    }
    m_records.clear();
    m_held.clear();
}

bool KTextureManager::Init(IDirect3DDevice9* device, BYTE useA8R8G8B8, BYTE mip) {
    // A null device still reports success and leaves the earlier settings as they were.
    if (!device) return true;
    m_device = device;
    m_useA8R8G8B8 = useA8R8G8B8;
    m_mip = mip;
    m_format = useA8R8G8B8 ? D3DFMT_A8R8G8B8 : D3DFMT_DXT5;
    return true;
}

void KTextureManager::ReleaseAll() {
    // Without a device the records are kept; only m_device is cleared.
    if (m_device) {
        for (auto& [name, record] : m_records) {
            UnloadRecord(record);
            delete record;
        }
        m_records.clear();
        m_held.clear();
    }
    m_device = nullptr;
}

void KTextureManager::DetachDevice() {
    // Records and their reference counts stay for their users.
    for (auto& [name, record] : m_records) UnloadRecord(record);
    m_device = nullptr;
}

KTextureRecord* KTextureManager::LoadTexture(const char* fileName, const char* folder, BYTE keep, BYTE fullPath,
                                             BYTE /*load*/) {
    if (!m_device || !fileName) return nullptr;
    std::string path;
    if (!BuildTexturePath(fileName, folder, fullPath != 0, &path)) {
        // Only a path that is too long is logged; other rule failures return quietly.
        if (path.size() >= kTextureNameSize) g_DebugLog("[Texture]Path for %s too long", fileName);
        return nullptr;
    }
    LowerCase(&path);
    if (!ApplyNameRemap(&path)) {
        g_DebugLog("[Texture]Remapped name of %s too long", path.c_str());
        return nullptr;
    }

    KTextureRecord* record = FindTexture(path.c_str());
    if (!record) {
        // A name that is already known but cannot take one more user.
        if (m_records.count(path)) return nullptr;
        // A path without any '.' gets no record.
        if (path.find('.') == std::string::npos) return nullptr;
        record = new KTextureRecord;
        record->SetName(path.c_str());
        record->keep = keep;
        // InsertRecord deletes the record when the name is already taken.
        if (!InsertRecord(record)) return nullptr;
    }
    // The load result is ignored: the record is returned even without a texture.
    LoadRecordData(record);
    return record;
}

bool KTextureManager::InsertRecord(KTextureRecord* record) {
    // The pointer enters m_held only when the name was new. Otherwise it is deleted, so the caller
    // must not touch it afterwards.
    if (m_records.emplace(record->name, record).second) {
        m_held.insert(record);
        return true;
    }
    delete record;
    return false;
}

void KTextureManager::EraseRecord(KTextureRecord* record) {
    // The map entry is erased only when it points at this record, so a different record under the
    // same name stays.
    auto hit = m_records.find(record->name);
    if (hit != m_records.end() && hit->second == record) m_records.erase(hit);
    m_held.erase(record);
}

KTextureRecord* KTextureManager::FindTexture(const char* name) {
    if (!name) return nullptr;
    auto hit = m_records.find(name);
    if (hit == m_records.end()) return nullptr;
    KTextureRecord* record = hit->second;
    // The count is 16-bit: a user past the last one would wrap it to 0 and
    // the record would be deleted under everyone else.
    if (record->refCount == UINT16_MAX) {
        g_DebugLog("[Texture]%s has too many users", record->name);
        return nullptr;
    }
    ++record->refCount;
    return record;
}

// Between devices a record still goes with its last user: its texture went
// with the device.
bool KTextureManager::ReleaseTexture(KTextureRecord* record) {
    if (!record) return false;
    // A pointer not in m_held is refused before anything is read through it.
    if (!m_held.count(record)) {
        g_DebugLog("[Texture]ReleaseTexture: not a record of the manager");
        return false;
    }
    // A count already at 0 still leads to deletion.
    if (record->refCount > 0) --record->refCount;
    if (record->refCount > 0) return true;
    // The record leaves both containers before it is unloaded and freed, so no entry points at
    // freed memory.
    EraseRecord(record);
    UnloadRecord(record);
    delete record;
    return true;
}

bool KTextureManager::GetTextureFormat(KTextureRecord* record, int32_t* kind) {
    if (!record) return false;
    if (kind) *kind = record->kind;
    return true;
}

bool KTextureManager::GetTextureSize(KTextureRecord* record, int32_t* width, int32_t* height) {
    if (!record) return false;
    if (width) *width = record->width;
    if (height) *height = record->height;
    return true;
}

bool KTextureManager::GetCycleTime(KTextureRecord*, DWORD* ms) {
    if (ms) *ms = 0;
    return false;
}

bool KTextureManager::GetFrameCount(KTextureRecord* record, int32_t* count) {
    if (count) *count = record ? 1 : 0;
    return record != nullptr;
}

bool KTextureManager::SetTexture(DWORD stage, KTextureRecord* record, DWORD /*time*/) {
    if (!m_device) return false;
    if (!record) {
        m_device->SetTexture(stage, nullptr);
        return true;
    }
    // LoadRecordData refreshes lastUse and loads the texture on demand; when it fails the stage is
    // left unchanged.
    if (!LoadRecordData(record)) return false;
    m_device->SetTexture(stage, record->texture);
    return true;
}

bool KTextureManager::LockTexture(KTextureRecord* record, BYTE readOnly, void** bits, int32_t* pitch, UINT level) {
    // Only kept records with a live texture can be locked, always over the whole level.
    if (!record || !record->keep || !record->texture) return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(record->texture->LockRect(level, &locked, nullptr, readOnly ? D3DLOCK_READONLY : 0))) return false;
    if (bits) *bits = locked.pBits;
    if (pitch) *pitch = locked.Pitch;
    return true;
}

bool KTextureManager::UnlockTexture(KTextureRecord* record, UINT level) {
    if (!record || !record->keep || !record->texture) return false;
    return SUCCEEDED(record->texture->UnlockRect(level));
}

DWORD KTextureManager::GetLoadedCount() { return m_loadedCount; }
DWORD KTextureManager::GetTotalBytes() { return m_totalBytes; }

void ResetTextureManagerForTests() {
    KTextureManager& manager = ModuleTextureManager();
    manager.DeleteAllRecords(true);
    manager.m_device = nullptr;
    manager.m_useA8R8G8B8 = 1;
    manager.m_mip = 0;
    manager.m_format = D3DFMT_A8R8G8B8;
    manager.m_loadedCount = 0;
    manager.m_totalBytes = 0;
    manager.m_emptyTextureCount = 0;
    manager.m_damagedFiles.Clear();
    // Points the global back at the module's manager in case a test replaced it.
    g_pTextureManager = &manager;
    g_TextureNameRemap.clear();
}
