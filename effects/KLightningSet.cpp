/*
 * Holds the lightning definitions listed in a [LightningSet] file, fetched from the shared cache,
 * and passes start, end, reset and draw on to each one. Definitions are shared by file name, so
 * sets holding the same file move and restart the same object. Every access goes through Held,
 * which drops pointers fetched before the cache's last DestroyAllLightning without touching them.
 */
#include "effects/KLightningSet.h"

#include <cstdio>

#include "lumiva/basrel/KIniFile.h"
#include "effects/KLightning.h"
#include "effects/KLightningCache.h"

namespace {

constexpr const char* kLightningSetSection = "LightningSet";
constexpr int kFileNameSize = 256;

}  // namespace

KLightningSet::~KLightningSet() {
    // Release also uncaches each name while it still points to this definition.
    for (KLightning* lightning : Held()) LightningCache().ReleaseLightning(lightning);
}

// The definitions went with the shell they were loaded for.
const std::vector<KLightning*>& KLightningSet::Held() {
    // The pointers are only forgotten here, never released, because the cache already deleted what
    // they pointed to.
    if (m_generation != LightningCache().Generation()) m_definitions.clear();
    return m_definitions;
}

void KLightningSet::DropAll() {
    for (KLightning* lightning : Held()) LightningCache().DropLightningUser(lightning);
    m_definitions.clear();
}

bool KLightningSet::Load(const char* path) {
    // The stale-pointer check runs before the current generation is adopted; after that line, old
    // pointers would look current.
    Held();
    m_generation = LightningCache().Generation();
    KIniFile ini;
    if (!path || !ini.Load(path)) return false;
    if (!ini.GetInteger(kLightningSetSection, "LightningNum", 0, &count)) return false;
    for (int i = 0; i < count; ++i) {
        char key[32];
        // Keys run Lightning_0 to Lightning_{count-1}.
        std::snprintf(key, sizeof key, "%s_%d", "Lightning", i);
        char fileName[kFileNameSize] = {};
        KLightning* lightning = nullptr;
        if (ini.GetString(kLightningSetSection, key, "", fileName, sizeof fileName))
            lightning = LightningCache().GetOrLoadLightning(fileName);
        // A missing key or a definition that fails to load undoes the whole set. DropAll keeps the
        // names cached.
        if (!lightning) {
            DropAll();
            return false;
        }
        m_definitions.push_back(lightning);
    }
    return true;
}

void KLightningSet::SetStart(float x, float y, float z) {
    start[0] = x, start[1] = y, start[2] = z;
    for (KLightning* lightning : Held()) lightning->SetStart(x, y, z);
}

void KLightningSet::SetEnd(float x, float y, float z) {
    end[0] = x, end[1] = y, end[2] = z;
    for (KLightning* lightning : Held()) lightning->SetEnd(x, y, z);
}

void KLightningSet::Reset() {
    // Because definitions are shared, this restarts the life of that lightning for every set that
    // holds the same file.
    for (KLightning* lightning : Held()) lightning->startTime = 0;
}

void KLightningSet::Draw() {
    for (KLightning* lightning : Held()) lightning->Render();
}
