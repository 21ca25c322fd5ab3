/*
 * Shared scaffolding for the scene-node tests: a reset run before and after each test, a pair of
 * host hooks that log registrations, and test doubles that each append one space-joined line per
 * call to a caller-owned Journal, so a test can compare the journal with an expected call
 * sequence. The reset puts the clock on a manual clock at 0 and g_FrameTime at 0, clears node
 * registration and the registration log, and removes the model seam double, so globals set by one
 * test never reach the next. FakeEffectNode hands SetPosition on to KModelNodeBase after noting
 * it, so its position still changes.
 */
#include "SceneNodeFixture.h"

#include <sstream>

#include "scene/NodeRegistration.h"
#include "shell/ModuleExports.h"
#include "shellcore/ShellGlobals.h"
#include "win32/Control.h"

namespace scene_test {
namespace {

// Puts single spaces between words, with no leading or trailing space: {"a", "b"} gives "a b", and
// an empty list gives "".
std::string Words(std::initializer_list<std::string> words) {
    std::ostringstream out;
    const char* gap = "";
    for (const std::string& w : words) {
        out << gap << w;
        gap = " ";
    }
    return out.str();
}

// Uses the default stream format, so a whole float prints without a point: 10.0f becomes "10". The
// expected lines such as "effect SetPosition 10 20 30 0" depend on this.
std::string Number(float v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Gives "null" for no node, a TestNode's own name, and "node" for any other node type.
std::string NameOf(IK3DSceneNode* node) {
    if (!node) return "null";
    if (auto* test = dynamic_cast<TestNode*>(node)) return test->Name();
    return "node";
}

// The hooks that InstallCountingHost installs: each logs '+' or '-' with the node and reports
// success.
bool NoteRegister(IK3DSceneNode* node) {
    Registrations().push_back({'+', node});
    return true;
}

bool NoteUnregister(IK3DSceneNode* node) {
    Registrations().push_back({'-', node});
    return true;
}

// Runs from both SetUp and TearDown, so every test starts from the same clock, frame time,
// registration state and seam.
void ResetAll() {
    lumiva::win32::ResetForTests();
    lumiva::win32::InstallManualClock(0);
    g_FrameTime = 0;
    ResetNodeRegistrationForTests();
    attached_model::SetDoubleForTests(nullptr);
    Registrations().clear();
}

}  // namespace

// A function-local static keeps the log across tests; only ResetAll empties it.
std::vector<Registration>& Registrations() {
    static std::vector<Registration> calls;
    return calls;
}

void SceneNodeTest::SetUp() { ResetAll(); }

void SceneNodeTest::TearDown() {
    ResetAll();
    lumiva::win32::ResetForTests();
}

void SceneNodeTest::InstallCountingHost() {
    g_SetRegisterNodeFn(NoteRegister);
    g_SetUnregisterNodeFn(NoteUnregister);
}

// Passes zeros for the base's first three arguments and the given x, y and z as the start
// position.
TestNode::TestNode(Journal* journal, std::string name, float x, float y, float z)
    : KModelNodeBase(0, 0, 0, x, y, z), m_journal(journal), m_name(std::move(name)) {}

TestNode::~TestNode() = default;

bool TestNode::BindTo(IK3DSceneNode* parent, const char* bone, const char* secondBone) {
    m_journal->push_back(
        Words({m_name, "BindTo", NameOf(parent), bone ? bone : "null", secondBone ? secondBone : "null"}));
    return true;
}

bool TestNode::Unbind(IK3DSceneNode* parent) {
    m_journal->push_back(Words({m_name, "Unbind", NameOf(parent)}));
    return true;
}

// Returns updateResult, which a test sets to false to make this node's Update fail.
bool TestNode::Update() {
    m_journal->push_back(Words({m_name, "Update"}));
    return updateResult;
}

FakeEffectNode::FakeEffectNode(Journal* journal, DWORD duration)
    : KModelNodeBase(0, 0, 0, 0, 0, 0), m_journal(journal), m_duration(duration) {}

int FakeEffectNode::SetStartOffset(int ms) {
    m_journal->push_back("effect SetStartOffset " + std::to_string(ms));
    return 1;
}

void FakeEffectNode::SetPosition(float x, float y, float z, DWORD duration) {
    m_journal->push_back(Words({"effect SetPosition", Number(x), Number(y), Number(z), std::to_string(duration)}));
    KModelNodeBase::SetPosition(x, y, z, duration);
}

// Both writes and returns the configured length, so a length of 0 stands for an effect with no
// length.
DWORD FakeEffectNode::GetDuration(DWORD* duration) {
    m_journal->push_back("effect GetDuration");
    *duration = m_duration;
    return m_duration;
}

bool FakeEffectNode::Update() {
    m_journal->push_back("effect Update");
    return true;
}

// Each seam method stores the handle it was given in model, so a test can check which handle the
// node passed.
void FakeModelSeam::SetShapeFlag(KModelProxy* handle, DWORD value) {
    model = handle;
    m_journal->push_back("model SetShapeFlag " + std::to_string(value));
}

void FakeModelSeam::SetPosition(KModelProxy* handle, float x, float y, float z, DWORD duration) {
    model = handle;
    m_journal->push_back(Words({"model SetPosition", Number(x), Number(y), Number(z), std::to_string(duration)}));
}

void FakeModelSeam::SetScale(KModelProxy* handle, float x, float y, float z) {
    model = handle;
    m_journal->push_back(Words({"model SetScale", Number(x), Number(y), Number(z)}));
}

// Keeps the heading arguments for the test to read, because the journal line carries none of the
// values.
void FakeModelSeam::SetHeading(KModelProxy* handle, float a, float b, float c, DWORD duration, BYTE shortest) {
    model = handle;
    heading[0] = a;
    heading[1] = b;
    heading[2] = c;
    headingDuration = duration;
    headingShortest = shortest;
    m_journal->push_back("model SetHeading");
}

void FakeModelSeam::UpdateTree(KModelProxy* handle, DWORD argument) {
    model = handle;
    m_journal->push_back("model UpdateTree " + std::to_string(argument));
}

}  // namespace scene_test
