/*
 * Answers the object tree's questions about host objects through the host interface.
 * AskHostOfObject stores an object's position, light and player status in its answers, reading the
 * host again after each call. MakeHostObjectLight later builds a light from those answers alone,
 * without calling the host, and gives null until the object has been asked. A file-level flag
 * marks when the place itself is placing an object.
 */
#include "place/HostObjectHooks.h"

#include <cstring>
#include <new>

#include "place/SceneLight.h"
#include "place/SceneObjectTree.h"
#include "place/ScenePlaceHost.h"
#include "scene/KModel.h"
#include "scene/KModelProxy.h"

namespace {

constexpr int32_t kPlayerKind = 6;
constexpr int32_t kPlayerLightRadius = 320;
constexpr uint32_t kIndoorDarkAmbient = 0xFF404040;
// FindObjectModel's third argument: the object's own model.
constexpr int32_t kHookObjectModel = 3;

bool g_placingObject = false;

}  // namespace

bool PlaceIsPlacingObject() { return g_placingObject; }
void SetPlaceIsPlacingObject(bool placing) { g_placingObject = placing; }

IK3DSceneNode* ModelProxyNode(KModelProxy* model) { return model ? model->GetModel() : nullptr; }

bool HostModelPosition(KSceneObject& object, KIntPoint* position) {
    IScenePlaceHost* host = ScenePlaceHost();
    if (!host) return false;
    // The object's wordA is passed as its kind, together with the host id.
    IK3DSceneNode* node = ModelProxyNode(host->FindObjectModel(int32_t(object.wordA), object.host.id, kHookObjectModel));
    if (!node) return false;
    float x = 0, y = 0, z = 0;
    node->GetPosition(&x, &y, &z, 0, 1);
    *position = KIntPoint{TruncateToInt32(x), TruncateToInt32(y)};
    return true;
}

KIntPoint AskHostOfPosition(KSceneObject& object) {
    const KIntPoint at = object.Position();
    // Setting asked is what lets MakeHostObjectLight build a light for the object.
    object.answers.position = at;
    object.answers.asked = true;
    return at;
}

void AskHostOfObject(KSceneObject& object) {
    AskHostOfPosition(object);
    IScenePlaceHost* host = ScenePlaceHost();
    // With no host, the object is not the player and has radius 0, which makes no light.
    if (!host) {
        object.answers.player = false;
        object.answers.lightRadius = 0;
        return;
    }
    // The object's words and the host are read again after every question:
    // the host may change either meanwhile.
    KHostObjectLight told{};
    const bool lit = (object.host.flags & kHostObjectHasLight) != 0;
    // The host is asked for the light only under the light flag. Otherwise told stays zero-filled.
    if (lit) host->GetObjectLight(int32_t(object.wordA), object.host.id, &told);
    host = ScenePlaceHost();
    const bool player =
        host && int32_t(object.wordA) == kPlayerKind && host->IsPlayerObject(kPlayerKind, object.host.id);
    KSceneObject::Answers& answers = object.answers;
    answers.player = player;
    answers.lightX = told.x;
    answers.lightY = told.y;
    answers.lightZ = told.z;
    answers.lightColour = told.colour;
    // Without the light flag the radius is 0, whatever told holds.
    answers.lightRadius = lit ? told.radius : 0;
}

KSceneLight* MakeHostObjectLight(const KSceneObjectTree& tree, const KSceneObject& object) {
    // An object that was never asked gets no light.
    if (!object.answers.asked) return nullptr;
    const KSceneObject::Answers& told = object.answers;
    KSceneLight values;
    const bool lit = (object.host.flags & kHostObjectHasLight) != 0;
    if (lit) {
        values.x = told.lightX;
        values.y = told.lightY;
        values.z = told.lightZ;
        values.colour = told.lightColour;
        values.radius = told.lightRadius;
    }
    // The player's light replaces the host's colour and radius. Without the light flag it stands
    // at the object's answered position and its own z.
    if (int32_t(object.wordA) == kPlayerKind && told.player) {
        if (!lit) {
            values.x = told.position.x;
            values.y = told.position.y;
            values.z = TruncateToInt32(object.z);
        }
        values.colour = tree.PlayerLightColour();
        values.radius = tree.Indoor() && tree.AmbientColor() == kIndoorDarkAmbient ? 0 : kPlayerLightRadius;
    }
    if (values.radius == 0) return nullptr;
    // On allocation failure this gives null, the same as no light.
    return new (std::nothrow) KSceneLight(values);
}
