// A host that acts from inside the place's questions about its objects:
// while the place adds or moves an object or merges the regions, the host
// answers a position, the player, a light or a linked model, or hears of a
// move, and from there removes objects, moves the same object, releases
// its model or the place, paints, or changes the map or the focus. Every
// question at every count is tried with every action; the place must come
// out whole each time: no object in the tree twice or linked to itself, no
// light left to an object that went, the object where the host put it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "PlacePaintFixture.h"
#include "lumiva/IK3DSceneNode.h"
#include "place/HostObjectHooks.h"
#include "place/SceneLight.h"
#include "place/ScenePlaceHost.h"
#include "scene/KModelProxy.h"
#include "support/QuietPlaceHost.h"

namespace place_test {
namespace host_callback_test {
namespace {

enum class Asked { Model, Player, Light, Linked, Move };

const char* NameOf(Asked asked) {
    switch (asked) {
        case Asked::Model: return "FindObjectModel";
        case Asked::Player: return "IsPlayerObject";
        case Asked::Light: return "GetObjectLight";
        case Asked::Linked: return "GetLinkedModel";
        default: return "NotifyModelMove";
    }
}

constexpr int32_t kPlayerId = 1;  // kind 6: the player
constexpr int32_t kOtherId = 2;   // kind 3
constexpr int32_t kPainted = 2 | 8;

// Answers from the models and objects it keeps; at the nth question of one
// kind about one object it runs its action once.
class CallbackHost final : public test_support::QuietPlaceHost {
public:
    struct Trigger {
        Asked asked;
        int32_t id;
        int nth;
    };

    KModelProxy* FindObjectModel(int32_t, int32_t id, int32_t) override {
        Ask(Asked::Model, id);
        const auto found = models.find(id);
        return found == models.end() ? nullptr : found->second;
    }
    bool IsPlayerObject(int32_t kind, int32_t id) override {
        Ask(Asked::Player, id);
        return kind == 6 && id == kPlayerId;
    }
    KModelProxy* GetLinkedModel(int32_t, int32_t id) override {
        Ask(Asked::Linked, id);
        return nullptr;  // the object's own model is the one told of moves
    }
    void NotifyModelMove(KModelProxy*) override { Ask(Asked::Move, kPlayerId); }
    void GetObjectLight(int32_t, int32_t id, KHostObjectLight* out) override {
        Ask(Asked::Light, id);
        *out = KHostObjectLight{0, 0, 0, 0xFFFFFFFF, 64};
    }

    void Arm(Trigger t, std::function<void()> a) {
        trigger = t;
        action = std::move(a);
        seen = 0;
        fired = false;
    }

    std::map<int32_t, KModelProxy*> models;
    std::map<int32_t, KSceneObject*> objects;
    std::optional<Trigger> trigger;
    std::function<void()> action;
    int seen = 0;
    bool fired = false;

private:
    void Ask(Asked asked, int32_t id) {
        if (!trigger || fired || asked != trigger->asked || id != trigger->id || ++seen < trigger->nth) return;
        fired = true;
        action();
    }
};

enum class Where { Add, Update, Merge, Paint };

const char* NameOf(Where where) {
    switch (where) {
        case Where::Add: return "AddObject";
        case Where::Update: return "UpdateObject";
        case Where::Merge: return "the merge";
        default: return "painting";
    }
}

class HostCallbackTest : public PlacePaintTest {
protected:
    void SetUp() override {
        PlacePaintTest::SetUp();
        WriteRegion(kCentreRegionX, kCentreRegionY,
                    ObjectRegion({WallFields("\\spr\\cover.spr", kCentreX + 100, kCentreY + 500, 300, 40),
                                  WallFields("\\spr\\line.spr", kCentreX + 50, kCentreY + 200, 400, 40)},
                                 1, 1));
    }
    void TearDown() override {
        Cleanup();
        PlacePaintTest::TearDown();
    }

    // A fresh map with the two objects' models; the other object in, and
    // the player too unless it is the one being added.
    void Start(Where where) {
        Cleanup();
        Open();
        SetScenePlaceHost(&callbacks);
        for (int32_t id : {kPlayerId, kOtherId}) callbacks.models[id] = m_shell->CreateModel(nullptr);
        callbacks.objects[kOtherId] = Place().AddObject(3, kOtherId, kCentreX + 260, kCentreY + 650, 0, kPainted);
        ASSERT_NE(callbacks.objects[kOtherId], nullptr);
        if (where != Where::Add) AddPlayer();
        // A player without a light of its own: the player's light follows
        // it, and painting asks where it stands.
        if (where != Where::Paint) return;
        Place().UpdateObject(6, kPlayerId, kCentreX + 200, kCentreY + 600, 0, &callbacks.objects[kPlayerId], 2, 0);
        Place().EnableLightGrid(true);
    }
    void AddPlayer() {
        KSceneObject* added = Place().AddObject(6, kPlayerId, kCentreX + 200, kCentreY + 600, 0, kPainted);
        // An UpdateObject from inside made one of its own: the host keeps both.
        callbacks.objects[callbacks.objects[kPlayerId] ? 4 : kPlayerId] = added;
    }
    void Run(Where where) {
        switch (where) {
            case Where::Add: AddPlayer(); break;
            case Where::Update:
                Place().UpdateObject(6, kPlayerId, kTargetX, kTargetY, 0, &callbacks.objects[kPlayerId], kPainted, 0);
                break;
            case Where::Merge: Place().MergeRegionObjects(); break;
            default: PaintFrames(); break;
        }
    }
    void Cleanup() {
        for (auto& [id, object] : callbacks.objects) Place().RemoveObject(0, 0, &object);
        for (auto& [id, model] : callbacks.models) m_shell->ReleaseModel(model);
        callbacks.objects.clear();
        callbacks.models.clear();
        callbacks.trigger.reset();
    }
public:
    void ReleasePlayerModel() {
        m_shell->ReleaseModel(callbacks.models[kPlayerId]);
        callbacks.models.erase(kPlayerId);
    }

protected:
    std::set<const KSceneObject*> LiveObjects() const {
        std::set<const KSceneObject*> live;
        for (const auto& [id, object] : callbacks.objects)
            if (object) live.insert(object);
        return live;
    }

    // No list runs back into itself, every item is in the tree once, every
    // host object in it is one the host holds, and so is every light's
    // owner.
    void ExpectWholeTree() {
        const std::set<const KSceneObject*> live = LiveObjects();
        for (const KSceneObject* object : live) {
            int steps = 0;
            for (const KScenePoint* item = object->next; item && steps < 64; item = item->next, ++steps)
                ASSERT_NE(item, object) << "a list runs back into the object";
            ASSERT_LT(steps, 64) << "a list runs in a circle";
        }
        std::map<const KScenePoint*, int> seen;
        Place().ObjectTree().WalkItems(&seen, [](void* c, KScenePoint* item) {
            ++(*static_cast<std::map<const KScenePoint*, int>*>(c))[item];
        });
        for (const auto& [item, times] : seen) {
            EXPECT_EQ(times, 1) << "an item is in the tree more than once";
            if (item->IsHostObject()) {
                EXPECT_TRUE(live.count(static_cast<const KSceneObject*>(item)));
            }
        }
        for (const KSceneLight* light : Place().ObjectTree().Lights()) {
            if (light->owner) {
                EXPECT_TRUE(live.count(light->owner)) << "a light kept for an object that went";
            }
        }
    }

    static constexpr int32_t kTargetX = kCentreX + 230;
    static constexpr int32_t kTargetY = kCentreY + 700;
    CallbackHost callbacks;
};

struct Action {
    const char* name;
    std::function<void(HostCallbackTest&, KScenePlace&, CallbackHost&)> run;
};

// Every question the place asks about the two objects, each at its first
// few counts (a count the place never reaches asks nothing).
std::vector<CallbackHost::Trigger> Triggers() {
    std::vector<CallbackHost::Trigger> triggers;
    for (int nth = 1; nth <= 4; ++nth) triggers.push_back({Asked::Model, kPlayerId, nth});
    for (int nth = 1; nth <= 2; ++nth) triggers.push_back({Asked::Model, kOtherId, nth});
    for (int nth = 1; nth <= 2; ++nth) triggers.push_back({Asked::Player, kPlayerId, nth});
    triggers.push_back({Asked::Light, kPlayerId, 1});
    triggers.push_back({Asked::Light, kOtherId, 1});
    triggers.push_back({Asked::Linked, kPlayerId, 1});
    triggers.push_back({Asked::Move, kPlayerId, 1});
    return triggers;
}

class HostCallbackActions : public HostCallbackTest {
protected:
    void SetUp() override {
        HostCallbackTest::SetUp();
        actions = {
            {"RemoveObject of the object asked about",
             [](HostCallbackTest&, KScenePlace& place, CallbackHost& host) {
                 place.RemoveObject(0, 0, &host.objects[kPlayerId]);
             }},
            {"RemoveObject of the other object",
             [](HostCallbackTest&, KScenePlace& place, CallbackHost& host) {
                 place.RemoveObject(0, 0, &host.objects[kOtherId]);
             }},
            {"UpdateObject of the same object elsewhere",
             [](HostCallbackTest&, KScenePlace& place, CallbackHost& host) {
                 place.UpdateObject(6, kPlayerId, kCentreX + 300, kCentreY + 400, 0, &host.objects[kPlayerId], kPainted,
                                    0);
             }},
            {"UnloadMap", [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.UnloadMap(); }},
            {"LoadMap", [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.LoadMap(7, 0, 0); }},
            {"SetFocus eight regions on",
             [](HostCallbackTest&, KScenePlace& place, CallbackHost&) {
                 place.SetFocus(kCentreX + 256 + 8 * 512, kCentreY + 512, 0);
             }},
            {"ResetObjects", [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.ResetObjects(); }},
            {"Release", [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.Release(); }},
            {"ReleaseModel of the object asked about",
             [](HostCallbackTest& test, KScenePlace&, CallbackHost&) { test.ReleasePlayerModel(); }},
            {"Paint", [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.Paint(); }},
            {"MergeRegionObjects",
             [](HostCallbackTest&, KScenePlace& place, CallbackHost&) { place.MergeRegionObjects(); }},
        };
    }

    void RunAll(Where where) {
        for (const CallbackHost::Trigger& trigger : Triggers()) {
            for (const Action& action : actions) {
                SCOPED_TRACE(std::string(action.name) + " from " + NameOf(trigger.asked) + " #" +
                             std::to_string(trigger.nth) + " about object " + std::to_string(trigger.id) + " in " +
                             NameOf(where));
                Start(where);
                if (HasFatalFailure()) return;
                callbacks.Arm(trigger, [this, &action] { action.run(*this, Place(), callbacks); });
                Run(where);
                if (callbacks.fired) reached.insert({trigger.asked, trigger.id, trigger.nth});
                callbacks.trigger.reset();
                EXPECT_TRUE(Place().IsInited()) << "Release from a question of the place is not carried out";
                ExpectWholeTree();
                if (HasFatalFailure()) return;
                // The place goes on: a frame, another object, a merge.
                PaintFrames();
                KSceneObject* third = Place().AddObject(3, 3, kCentreX + 240, kCentreY + 640, 0, kPainted);
                callbacks.objects[3] = third;
                Place().MergeRegionObjects();
                ExpectWholeTree();
                if (HasFatalFailure()) return;
            }
        }
    }

    // Whatever else it asks, the place asks where the object it changes
    // stands, whether it is the player and for its light: the actions ran
    // there.
    void ExpectTheObjectWasAsked(std::vector<Asked> questions = {Asked::Model, Asked::Player, Asked::Light}) {
        for (Asked asked : questions) EXPECT_TRUE(reached.count({asked, kPlayerId, 1})) << NameOf(asked);
    }

    std::vector<Action> actions;
    std::set<std::tuple<Asked, int32_t, int>> reached;
};

TEST_F(HostCallbackActions, EveryActionFromEveryQuestionWhileAnObjectIsAdded) {
    RunAll(Where::Add);
    ExpectTheObjectWasAsked();
}
TEST_F(HostCallbackActions, EveryActionFromEveryQuestionWhileAnObjectMoves) {
    RunAll(Where::Update);
    ExpectTheObjectWasAsked();
}
TEST_F(HostCallbackActions, EveryActionFromEveryQuestionDuringTheMerge) {
    RunAll(Where::Merge);
    ExpectTheObjectWasAsked();
}
TEST_F(HostCallbackActions, EveryActionFromEveryQuestionWhilePainting) {
    RunAll(Where::Paint);
    ExpectTheObjectWasAsked({Asked::Model});
    EXPECT_TRUE(reached.count({Asked::Model, kPlayerId, 2})) << "asked once for the light, once to paint";
}

// The model the host gave may go while the place still asks about the
// player: the move lands on what the host hands out after its answers,
// here no model, so the stored position.
TEST_F(HostCallbackTest, AModelReleasedFromAPlayerQuestionIsNotMovedAfter) {
    for (Asked asked : {Asked::Player, Asked::Linked, Asked::Move}) {
        SCOPED_TRACE(NameOf(asked));
        Start(Where::Update);
        ASSERT_NE(callbacks.objects[kPlayerId], nullptr);
        // The first IsPlayerObject is the move's (AddObject is done).
        callbacks.Arm({asked, kPlayerId, 1}, [this] { ReleasePlayerModel(); });
        Place().UpdateObject(6, kPlayerId, kTargetX, kTargetY, 0, &callbacks.objects[kPlayerId], kPainted, 0);
        ASSERT_TRUE(callbacks.fired);
        ASSERT_NE(callbacks.objects[kPlayerId], nullptr);
        EXPECT_EQ(callbacks.objects[kPlayerId]->Position(), (KIntPoint{kTargetX, kTargetY + 6}));
        ExpectWholeTree();
    }
}

// An object the host removes while the place asks for its light or
// whether it is the player gets no light.
TEST_F(HostCallbackTest, AnObjectRemovedFromItsLightQuestionLeavesNoLight) {
    for (Asked asked : {Asked::Light, Asked::Player}) {
        SCOPED_TRACE(NameOf(asked));
        Start(Where::Update);
        callbacks.Arm({asked, kPlayerId, asked == Asked::Player ? 2 : 1},
                      [this] { Place().RemoveObject(0, 0, &callbacks.objects[kPlayerId]); });
        KSceneObject* result = Place().UpdateObject(6, kPlayerId, kTargetX, kTargetY, 0,
                                                    &callbacks.objects[kPlayerId], kPainted, 0);
        ASSERT_TRUE(callbacks.fired);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(callbacks.objects[kPlayerId], nullptr);
        ASSERT_EQ(Place().ObjectTree().Lights().size(), 1u);  // the other object's
        EXPECT_EQ(Place().ObjectTree().Lights()[0]->owner, callbacks.objects[kOtherId]);
    }
}

// The same object moved again from inside its own move goes into the tree
// once, where the outer move put it.
TEST_F(HostCallbackTest, TheSameObjectMovedFromItsOwnPositionQuestionIsInTheTreeOnce) {
    for (int nth = 1; nth <= 4; ++nth) {
        SCOPED_TRACE(nth);
        Start(Where::Update);
        callbacks.Arm({Asked::Model, kPlayerId, nth}, [this] {
            Place().UpdateObject(6, kPlayerId, kCentreX + 300, kCentreY + 400, 0, &callbacks.objects[kPlayerId],
                                 kPainted, 0);
        });
        Place().UpdateObject(6, kPlayerId, kTargetX, kTargetY, 0, &callbacks.objects[kPlayerId], kPainted, 0);
        ExpectWholeTree();
        if (HasFatalFailure()) return;
        // Another object sorts through the same list.
        callbacks.objects[3] = Place().AddObject(3, 3, kCentreX + 240, kCentreY + 640, 0, kPainted);
        ExpectWholeTree();
    }
}

// A host that fills the slot from a question of the call that is filling
// it keeps the object it made there; the place's own goes, and no object is
// left in the tree that the host holds no handle of.
TEST_F(HostCallbackTest, ASlotFilledFromAQuestionOfItsOwnUpdateKeepsOneObject) {
    Start(Where::Add);
    KSceneObject** slot = &callbacks.objects[kPlayerId];
    callbacks.Arm({Asked::Model, kPlayerId, 1},
                  [this, slot] { Place().UpdateObject(6, kPlayerId, kCentreX + 300, kCentreY + 400, 0, slot, kPainted, 0); });
    KSceneObject* kept = Place().UpdateObject(6, kPlayerId, kTargetX, kTargetY, 0, slot, kPainted, 0);
    ASSERT_TRUE(callbacks.fired);
    ASSERT_NE(*slot, nullptr);
    EXPECT_EQ(kept, *slot);
    ExpectWholeTree();
}

// Release asked for from inside a question of the place is refused with a
// log line; the place stays usable and releases when asked from outside.
TEST_F(HostCallbackTest, ReleaseFromAQuestionIsRefusedAndLaterHonoured) {
    for (Where where : {Where::Add, Where::Update, Where::Merge}) {
        SCOPED_TRACE(NameOf(where));
        Start(where);
        callbacks.Arm({Asked::Light, kPlayerId, 1}, [this] { Place().Release(); });
        Run(where);
        ASSERT_TRUE(callbacks.fired);
        EXPECT_TRUE(Place().IsInited());
        EXPECT_NE(Place().LoaderThread(), nullptr);
        ExpectWholeTree();
    }
    Cleanup();
    Place().Release();
    EXPECT_FALSE(Place().IsInited());
}

}  // namespace
}  // namespace host_callback_test
}  // namespace place_test
