#include "shell/ModuleTeardown.h"

#include "effects/EffectDeviceObjects.h"
#include "effects/K3DEffectSetCache.h"
#include "effects/KStaticMesh.h"
#include "effects/KLightningCache.h"
#include "place/PakPreload.h"
#include "shellcore/DamagedFileNames.h"
#include "place/ScenePlace.h"
#include "scene/KModelManager.h"
#include "scene/LiveHandles.h"
#include "scene/KModelProxy.h"
#include "lumiva/IK3DEffectNode.h"
#include "lumiva/IK3DSceneNode.h"
#include "place/RegionPack.h"
#include "scene/ModelShellSlots.h"

namespace {

// A preload thread that never answers must not hang the host's exit.
constexpr DWORD kPreloadStopAtUnloadMs = 5000;

struct KModuleTeardown {
    ~KModuleTeardown() {
        // The threads read files through the managers emptied below.
        if (KScenePlace* place = ScenePlacePointer()) place->StopLoaderAtUnload();
        StopPakPreloadThread(kPreloadStopAtUnloadMs);
        LightningCache().DestroyAllLightning();
        DestroyAllStaticMeshes();
        if (g_pModelManager) g_pModelManager->ReleaseAll();
        EffectSetCache().ForgetAllAtUnload();
        // Last: the handles destroyed above forget themselves in it.
        RefusedHandles().Clear();
    }
};

}  // namespace

void ArmModuleTeardown() {
    // Everything the teardown reaches is made before it, so it is gone after it.
    ScenePlacePointer();
    LightningCache();
    StaticMeshCount();
    LiveObjects<KStaticMesh>();
    EffectSetCache();
    PakPreloadRunFlag();
    RegionPackMutex();
    LiveObjects<KModelProxy>();
    LiveObjects<IK3DSceneNode>();
    LiveObjects<IK3DEffectNode>();
    ModelLock();
    static KModuleTeardown teardown;
}
