// Reading a material file into records, and freeing them.
#include <cstring>

#include "scene/KMaterial.h"
#include "scene/ModelFileBytes.h"
#include "textures/TextureManager.h"

// Shared by every model: each KModel constructor clears it and SetGlobalFlag stores into it.
std::atomic<DWORD> g_AdditiveBlend{0};

namespace {

// The first 32-bit word of the file must equal this.
constexpr uint32_t kMaterialTag = 0x4D41544C;
// Four colours, power, flags, option count, stage count.
constexpr uint64_t kRecordMinBytes = 80;
// Skipped value, second name, texture name, option count.
constexpr uint64_t kStageMinBytes = 284;
// The smallest option is its type word.
constexpr uint64_t kOptionMinBytes = 4;
// Width of the stage's second name, which is read and then dropped.
constexpr size_t kSecondNameSize = 20;

template <class Block>
bool ReadBlock(KFileCursor& file, KMaterialOption* option) {
    // Reads the block as sizeof(Block)/4 words through the cursor, so a short file fails before
    // anything is copied into the option.
    DWORD words[sizeof(Block) / 4];
    for (DWORD& w : words)
        if (!file.U32(&w)) return false;
    Block block;
    std::memcpy(&block, words, sizeof block);
    option->data = block;
    return true;
}

// What a stage without options of its own gets.
KMaterialOption DefaultStageOption(int stage) {
    // Stage 0 takes its second argument from the texture factor; each later stage takes the
    // previous stage's result.
    const DWORD second = stage == 0 ? D3DTA_TFACTOR : D3DTA_CURRENT;
    KStageStatesOption states{};
    states.colorOp = D3DTOP_MODULATE2X;
    states.colorArg1 = D3DTA_TEXTURE;
    states.colorArg2 = second;
    states.alphaOp = D3DTOP_MODULATE;
    states.alphaArg1 = D3DTA_TEXTURE;
    states.alphaArg2 = second;
    states.textureFactor = kDefaultTextureFactor;
    return KMaterialOption{kOptionStageStates, states};
}

// Every record ends its own options with clockwise culling.
KMaterialOption AppendedCullOption() { return KMaterialOption{kOptionCull, KCullOption{D3DCULL_CW, D3DCULL_CW}}; }

// The drive and folder of the material file, with their trailing separator.
std::string MaterialFolder(const char* fileName) {
    char drive[3], dir[256], name[256], ext[256];
    // Example: "C:\data\a.mtl" gives "C:\data\", the folder the stage textures load from.
    _splitpath(fileName, drive, dir, name, ext);
    return std::string(drive) + dir;
}

bool ReadColour(KFileCursor& file, D3DCOLORVALUE* colour) {
    return file.F32(&colour->r) && file.F32(&colour->g) && file.F32(&colour->b) && file.F32(&colour->a);
}

// Null when read, else why not.
const char* ReadOptions(KFileCursor& file, std::vector<KMaterialOption>* options) {
    uint32_t count = 0;
    if (!file.U32(&count)) return "cut short";
    // Refuses a count whose smallest possible size runs past the end, before resize allocates for
    // it.
    if (!file.Fits(count, kOptionMinBytes)) return "option count past the end";
    options->resize(count);
    for (KMaterialOption& option : *options)
        if (!KMaterial::ReadOption(file, &option)) return "bad option";
    return nullptr;
}

void ReleaseStageTextures(KMaterialRecord& record) {
    for (KTextureRecord*& texture : record.stageTextures) {
        // Each slot is nulled, so a later FreeRecords gives no texture back twice.
        if (texture && g_pTextureManager) g_pTextureManager->ReleaseTexture(texture);
        texture = nullptr;
    }
}

const char* ReadStage(KFileCursor& file, int stage, const std::string& folder, KMaterialRecord* record) {
    char secondName[kSecondNameSize];
    char textureName[kMaterialTextureNameSize];
    // The leading 4 bytes are skipped, and the second name is read only to move the cursor past
    // it.
    if (!file.Skip(4) || !file.Name(kSecondNameSize, secondName, sizeof secondName) ||
        !file.Name(kMaterialTextureNameSize, textureName, sizeof textureName))
        return "cut short";
    std::vector<KMaterialOption>& options = record->stageOptions[stage];
    if (const char* why = ReadOptions(file, &options)) return why;
    // A stage without options gets one default option, so every stage read has at least one.
    if (options.empty()) options.push_back(DefaultStageOption(stage));
    record->stageOptionCounts[stage] = DWORD(options.size());
    record->stageTextureNames[stage] = textureName;
    // Only stage 0 loads its texture; later stages keep just the name.
    if (stage == 0 && textureName[0] && g_pTextureManager)
        record->stageTextures[0] = g_pTextureManager->LoadTexture(textureName, folder.c_str(), 0, 0, 1);
    return nullptr;
}

const char* ReadRecord(KFileCursor& file, const std::string& folder, KMaterialRecord* record) {
    D3DMATERIAL9& m = record->material;
    if (!ReadColour(file, &m.Ambient) || !ReadColour(file, &m.Diffuse) || !ReadColour(file, &m.Specular) ||
        !ReadColour(file, &m.Emissive) || !file.F32(&m.Power) || !file.U32(&record->flags))
        return "cut short";
    if (const char* why = ReadOptions(file, &record->options)) return why;
    // The cull option follows the file's own options and counts among them: 3 read gives
    // optionCount 4.
    record->options.push_back(AppendedCullOption());
    record->optionCount = DWORD(record->options.size());
    uint32_t stages = 0;
    if (!file.U32(&stages)) return "cut short";
    // The stage arrays hold kMaterialStages entries, so the count is refused before any stage is
    // read.
    if (stages > kMaterialStages) return "more than 8 stages";
    if (!file.Fits(stages, kStageMinBytes)) return "stage count past the end";
    for (int s = 0; s < int(stages); ++s)
        if (const char* why = ReadStage(file, s, folder, record)) return why;
    return nullptr;
}

// Null when the whole file was read into `records`, else why not.
const char* ReadRecords(KFileCursor& file, const char* fileName, std::vector<KMaterialRecord>* records) {
    uint32_t tag = 0, count = 0;
    if (!file.U32(&tag) || tag != kMaterialTag) return "not a material file";
    if (!file.Skip(4) || !file.U32(&count)) return "cut short";
    if (!file.Fits(count, kRecordMinBytes)) return "record count past the end";
    const std::string folder = MaterialFolder(fileName);
    // Records are default-built before reading; a failed read leaves the rest as they were built.
    records->resize(count);
    for (KMaterialRecord& record : *records)
        if (const char* why = ReadRecord(file, folder, &record)) return why;
    // The word after the last record must still be present.
    if (!file.Skip(4)) return "cut short";
    return nullptr;
}

}  // namespace

KMaterial::~KMaterial() { FreeRecords(); }

HRESULT KMaterial::SetDevice(IDirect3DDevice9* newDevice) {
    if (!newDevice) return 1;
    device = newDevice;
    return 0;
}

bool KMaterial::ReadOption(KFileCursor& file, KMaterialOption* option) {
    if (!file.U32(&option->type)) return false;
    switch (option->type) {
        case kOptionCull: return ReadBlock<KCullOption>(file, option);
        case kOptionBlend: return ReadBlock<KBlendOption>(file, option);
        case kOptionStageStates: return ReadBlock<KStageStatesOption>(file, option);
        case kOptionTexCoord: return ReadBlock<KTexCoordOption>(file, option);
        case kOptionTexTransform: return ReadBlock<KTexTransformOption>(file, option);
        default: return false;  // the rest of the file could not be found
    }
}

HRESULT KMaterial::Load(const char* name) {
    // The old records go first, so a failed load leaves the material empty, not holding the
    // previous file.
    FreeRecords();
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(name, &bytes)) return E_FAIL;
    KFileCursor file(bytes.data(), bytes.size());
    std::vector<KMaterialRecord> read;
    if (const char* why = ReadRecords(file, name, &read)) {
        // Gives back the stage 0 textures the records read before the failure had loaded.
        for (KMaterialRecord& record : read) ReleaseStageTextures(record);
        LogRefusedModelFile(name, why);
        return E_FAIL;
    }
    // Only a full read replaces the records and the file name.
    records = std::move(read);
    recordCount = DWORD(records.size());
    fileName = name;
    return 0;
}

HRESULT KMaterial::PrepareTextures() {
    // Runs once per material; later calls return 0 at once.
    if (texturesPrepared) return 0;
    for (KMaterialRecord& record : records)
        if (!record.stageTextureNames[0].empty() && record.stageTextures[0] && g_pTextureManager)
            g_pTextureManager->CreateTextureFromMemory(record.stageTextures[0]);
    texturesPrepared = 1;
    return 0;
}

// Leaves fileName and texturesPrepared as they are.
void KMaterial::FreeRecords() {
    for (KMaterialRecord& record : records) ReleaseStageTextures(record);
    records.clear();
    recordCount = 0;
}
