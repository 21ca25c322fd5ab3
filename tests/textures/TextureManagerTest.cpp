// Sharing by name, reference counts, release, the getters, SetTexture and
// locking, and the order of the manager's table of operations.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TextureManagerFixture.h"
#include "d3d9/Control.h"
#include "lumiva/basrel/DebugLog.h"
#include "support/VirtualSlot.h"
#include "win32/Control.h"

namespace texmgr_test {
namespace {

using test_support::SlotOf;

// The base's destructor takes two entries with this compiler; the named
// operations follow it in order.
TEST(TextureManagerSlots, OperationsInTableOrder) {
    // Each SlotOf gives the table entry a member occupies, and the i-th operation listed is
    // expected at entry i + 2, so LoadTexture must sit at 2 and ReleaseAll at 16; moving a
    // declaration in the class shifts every later entry and fails here.
    const long slots[] = {
        SlotOf(&KTextureManager::LoadTexture),   SlotOf(&KTextureManager::CreateEmptyTexture),
        SlotOf(&KTextureManager::FindTexture),   SlotOf(&KTextureManager::ReleaseTexture),
        SlotOf(&KTextureManager::GetTextureFormat), SlotOf(&KTextureManager::GetTextureSize),
        SlotOf(&KTextureManager::GetCycleTime),  SlotOf(&KTextureManager::GetFrameCount),
        SlotOf(&KTextureManager::SetTexture),    SlotOf(&KTextureManager::LockTexture),
        SlotOf(&KTextureManager::UnlockTexture), SlotOf(&KTextureManager::GetLoadedCount),
        SlotOf(&KTextureManager::GetTotalBytes), SlotOf(&KTextureManager::Init),
        SlotOf(&KTextureManager::ReleaseAll),
    };
    // The message counts from one, so a failure at "operation 3" points at FindTexture.
    for (size_t i = 0; i < std::size(slots); ++i) EXPECT_EQ(slots[i], long(i) + 2) << "operation " << i + 1;
}

TEST_F(TextureManagerTest, SamePathSharesOneRecordUntilTheLastRelease) {
    CreateDevice();
    // The file sits under one full path, yet both loads below use other folders, separators and
    // letter case; the test expects them to reach this one record, which FindTexture then matches
    // by the full path.
    WriteDataFile("\\portrait\\common\\face.dds", FlatDds(0xFF00FF00, 8, 8));
    // The device memory in use before loading is the baseline the last release must return to.
    uint64_t usedBefore = lumiva::d3d9::UsedTextureMemory();

    // The third argument is the keep flag for a new record: 0 here, 1 on the second call, and the
    // hit on that call leaves it at 0.
    KTextureRecord* first = Manager().LoadTexture("a\\Face.dds", nullptr, 0, 0, 0);
    KTextureRecord* second = Manager().LoadTexture("b/FACE.DDS", nullptr, 1, 0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    // Two loads give a count of 2; a successful FindTexture also takes a reference, which is why
    // the count reads 3 after it.
    EXPECT_EQ(first->refCount, 2);
    EXPECT_EQ(first->keep, 0) << "a hit keeps the record's own keep flag";
    EXPECT_EQ(Manager().GetLoadedCount(), 1u);

    KTextureRecord* found = Manager().FindTexture("\\portrait\\common\\face.dds");
    EXPECT_EQ(found, first);
    EXPECT_EQ(first->refCount, 3);
    // One capital letter is enough to miss: FindTexture does not fold case the way LoadTexture's
    // lookup does.
    EXPECT_EQ(Manager().FindTexture("\\Portrait\\common\\face.dds"), nullptr) << "lookups are by exact name";

    // Three references need three releases; after two the count is 1 and the record is still
    // loaded.
    EXPECT_TRUE(Manager().ReleaseTexture(first));
    EXPECT_TRUE(Manager().ReleaseTexture(first));
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(Manager().GetLoadedCount(), 1u);
    // The third release takes the count to zero, which removes the record from lookup, from the
    // loaded count and from the byte total, and gives its device memory back.
    EXPECT_TRUE(Manager().ReleaseTexture(first));

    EXPECT_EQ(Manager().FindTexture("\\portrait\\common\\face.dds"), nullptr);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(Manager().GetTotalBytes(), 0u);
    EXPECT_EQ(lumiva::d3d9::UsedTextureMemory(), usedBefore);
    EXPECT_FALSE(Manager().ReleaseTexture(nullptr));
}

TEST_F(TextureManagerTest, ReferenceCountStopsAtItsLimitInsteadOfWrapping) {
    CreateDevice();
    WriteDataFile("\\portrait\\common\\face.dds", FlatDds(0xFF00FF00, 8, 8));
    KTextureRecord* record = Manager().LoadTexture("a\\face.dds", nullptr, 0, 0, 0);
    ASSERT_NE(record, nullptr);
    // Set directly to 65534 so the limit is reached without thousands of loads.
    record->refCount = UINT16_MAX - 1;
    EXPECT_EQ(Manager().LoadTexture("a\\face.dds", nullptr, 0, 0, 0), record);
    EXPECT_EQ(record->refCount, UINT16_MAX);
    // At 65535 a further LoadTexture and each FindTexture return null, and the count stays at
    // 65535 instead of wrapping to 0.
    EXPECT_EQ(Manager().LoadTexture("a\\face.dds", nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(Manager().FindTexture(record->name), nullptr);
    EXPECT_EQ(record->refCount, UINT16_MAX);
    EXPECT_EQ(Manager().FindTexture(record->name), nullptr);
    // One release brings the count back to 65534, leaving room for a FindTexture hit again.
    EXPECT_TRUE(Manager().ReleaseTexture(record));
    EXPECT_EQ(Manager().FindTexture(record->name), record);
}

TEST_F(TextureManagerTest, MissingFileLeavesAnUnloadedRecordThatRetriesOnSetTexture) {
    CreateDevice();
    // No file exists yet, but LoadTexture still returns a record; it is just not loaded and has no
    // texture.
    KTextureRecord* record = Manager().LoadTexture("\\effects\\late.dds", nullptr, 0, 1, 0);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->loaded);
    EXPECT_EQ(record->texture, nullptr);
    EXPECT_FALSE(Manager().SetTexture(0, record, 0));

    // Writing the file only after the failed SetTexture shows that SetTexture tries the load again
    // on each call instead of remembering the failure.
    WriteDataFile("\\effects\\late.dds", FlatDds(0xFFFF0000, 8, 8));
    EXPECT_TRUE(Manager().SetTexture(0, record, 0));
    ASSERT_TRUE(record->loaded);
    // FirstTexel must read back the colour written into this file, so the texture came from it.
    EXPECT_EQ(FirstTexel(record->texture), 0xFFFF0000u);
}

TEST_F(TextureManagerTest, UnreadableImageLeavesTheRecordWithoutTexture) {
    CreateDevice();
    // Twelve bytes of text and a zero-length file are the two unreadable inputs; SCOPED_TRACE
    // names whichever one fails.
    WriteDataFile("\\effects\\bad.dds", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    WriteDataFile("\\effects\\empty.dds", {});
    for (const char* name : {"\\effects\\bad.dds", "\\effects\\empty.dds"}) {
        SCOPED_TRACE(name);
        KTextureRecord* record = Manager().LoadTexture(name, nullptr, 0, 1, 0);
        ASSERT_NE(record, nullptr);
        EXPECT_FALSE(record->loaded);
        EXPECT_EQ(record->texture, nullptr);
        // After a failed decode the record keeps none of the bytes it read.
        EXPECT_TRUE(record->fileData.empty());
        EXPECT_FALSE(Manager().SetTexture(0, record, 0));
    }
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
}

// A texture that does not load is asked for again every time it is put on
// a stage, each frame: the log names it once, with why.
TEST_F(TextureManagerTest, ADamagedFileIsNamedOnceHoweverOftenItIsSet) {
    CreateDevice();
    // Halving a 16 x 16 image keeps the start of the file and loses part of its pixel data.
    std::vector<uint8_t> cut = FlatDds(0xFFFF0000, 16, 16);
    cut.resize(cut.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* why;
    };
    // Each case pairs a file with the reason its log line must give; the empty file has a reason
    // of its own.
    const Case cases[] = {
        {"\\effects\\text.dds", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, "not a picture D3DX can read"},
        {"\\effects\\cut.dds", cut, "not a picture D3DX can read"},
        {"\\effects\\empty.dds", {}, "empty file"},
    };
    for (const Case& c : cases) WriteDataFile(c.name, c.bytes);
    // This TakeLog throws away earlier lines, so the one taken after the frames holds only what
    // these loads and binds wrote.
    TakeLog();
    std::vector<KTextureRecord*> records;
    for (const Case& c : cases) records.push_back(Manager().LoadTexture(c.name, nullptr, 0, 1, 0));
    // Five frames of three binds are fifteen failed SetTexture calls, yet each file may appear in
    // exactly one line.
    for (int frame = 0; frame < 5; ++frame)
        for (KTextureRecord* record : records) EXPECT_FALSE(Manager().SetTexture(0, record, 0));
    const std::vector<std::string> log = TakeLog();
    for (const Case& c : cases) {
        const std::string line = std::string("[Texture]") + c.name + " refused: " + c.why;
        EXPECT_EQ(std::count(log.begin(), log.end(), line), 1) << line;
    }
    // The line count equals the case count, so nothing else was logged on any frame.
    EXPECT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(Manager().DamagedFiles().NamedCount(), std::size(cases));
    // A good file is not named.
    WriteDataFile("\\effects\\good.dds", FlatDds(0xFF00FF00, 8, 8));
    EXPECT_TRUE(Manager().SetTexture(0, Manager().LoadTexture("\\effects\\good.dds", nullptr, 0, 1, 0), 0));
    EXPECT_TRUE(TakeLog().empty());
}

// The names kept to write each line once are bounded: past the bound one
// line says further files go unnamed, and only a count grows.
TEST(DamagedFileNames, KeepAtMostTheirBoundAndCountTheRest) {
    // Capture starts first, and the first TakeCapturedLog discards any lines captured before this
    // test.
    basrel::StartDebugLogCapture();
    basrel::TakeCapturedLog();
    KDamagedFileNames names;
    const size_t past = 3;
    // Two rounds over the same kMaxNames + 3 names: in the second round the kept names log
    // nothing, and the three past the bound were never kept.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < KDamagedFileNames::kMaxNames + past; ++i)
            LogDamagedFileOnce(names, "[Test]", ("\\f" + std::to_string(i) + ".dds").c_str(), "bad");
    const std::vector<std::string> log = basrel::TakeCapturedLog();
    basrel::StopDebugLogCapture();
    // One line for each kept name plus the single notice that the bound was reached; the second
    // round adds no lines.
    ASSERT_EQ(log.size(), KDamagedFileNames::kMaxNames + 1);
    EXPECT_EQ(log.front(), "[Test]\\f0.dds refused: bad");
    EXPECT_EQ(log.back(), "[Test]512 files named as not loading; further ones are not named");
    EXPECT_EQ(names.NamedCount(), KDamagedFileNames::kMaxNames);
    // The three unkept names are counted again in each round, giving 2 * 3 = 6, so only the count
    // grows past the bound.
    EXPECT_EQ(names.UnnamedCount(), 2 * past);
    // Clear forgets the kept names, so a name seen before is new again.
    names.Clear();
    EXPECT_EQ(names.NamedCount(), 0u);
    EXPECT_EQ(names.Note("\\f0.dds"), KDamagedFileNames::Seen::kFirstTime);
}

TEST_F(TextureManagerTest, SetTextureBindsTheRecordsTextureOrClearsTheStage) {
    CreateDevice();
    WriteDataFile("\\effects\\beam.dds", FlatDds(0xFF0000FF, 8, 8));
    KTextureRecord* record = Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    ASSERT_NE(record, nullptr);
    lumiva::d3d9::EnableRecording(true);
    EXPECT_TRUE(Manager().SetTexture(2, record, 12345));
    // A null record clears stage 1 and still counts as success.
    EXPECT_TRUE(Manager().SetTexture(1, nullptr, 0));
    auto calls = lumiva::d3d9::RecordedCallsNamed("SetTexture");
    ASSERT_EQ(calls.size(), 2u);
    // Each recorded call holds the stage and then the texture pointer; clearing records a pointer
    // of 0.
    EXPECT_EQ(calls[0].args, (std::vector<uint64_t>{2, reinterpret_cast<uintptr_t>(record->texture)}));
    EXPECT_EQ(calls[1].args, (std::vector<uint64_t>{1, 0}));

    IDirect3DBaseTexture9* bound = nullptr;
    // GetTexture hands back a texture with a reference added, which is why it is released below.
    ASSERT_EQ(m_device->GetTexture(2, &bound), D3D_OK);
    EXPECT_EQ(bound, record->texture);
    if (bound) bound->Release();
}

TEST_F(TextureManagerTest, LoadRequestsAndSetTextureStampTheLastUse) {
    CreateDevice();
    WriteDataFile("\\effects\\beam.dds", FlatDds(0xFF0000FF, 8, 8));
    KTextureRecord* record = Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    // The fixture clock starts at kClockStartMs, and a new record is stamped with that time.
    EXPECT_EQ(record->lastUse, kClockStartMs);
    lumiva::win32::AdvanceClock(250);
    Manager().SetTexture(0, record, 0);
    EXPECT_EQ(record->lastUse, kClockStartMs + 250);
    lumiva::win32::AdvanceClock(250);
    // 500 ms after the start, a second LoadTexture of the same name is a hit and still stamps
    // lastUse, so requests refresh it as binds do.
    Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    EXPECT_EQ(record->lastUse, kClockStartMs + 500);
}

TEST_F(TextureManagerTest, GettersReportOneFrameOfTheLoadedSize) {
    CreateDevice();
    // Width and height differ, so the check fails if the two are swapped.
    WriteDataFile("\\effects\\wide.dds", FlatDds(0xFF0000FF, 16, 4));
    KTextureRecord* record = Manager().LoadTexture("\\effects\\wide.dds", nullptr, 0, 1, 0);
    int32_t kind = -1, width = 0, height = 0, frames = 0;
    DWORD cycle = 99;
    EXPECT_TRUE(Manager().GetTextureFormat(record, &kind));
    EXPECT_EQ(kind, kTextureKindA8R8G8B8);
    EXPECT_TRUE(Manager().GetTextureSize(record, &width, &height));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 4);
    EXPECT_TRUE(Manager().GetFrameCount(record, &frames));
    EXPECT_EQ(frames, 1);
    // A one-frame texture has no cycle time: the call returns false but still writes 0 over the
    // 99.
    EXPECT_FALSE(Manager().GetCycleTime(record, &cycle));
    EXPECT_EQ(cycle, 0u);

    EXPECT_FALSE(Manager().GetTextureFormat(nullptr, &kind));
    EXPECT_FALSE(Manager().GetTextureSize(nullptr, &width, &height));
    EXPECT_FALSE(Manager().GetFrameCount(nullptr, &frames));
    // For a null record, GetFrameCount returns false and still resets frames to 0, overwriting the
    // earlier 1.
    EXPECT_EQ(frames, 0);
}

TEST_F(TextureManagerTest, OnlyKeptRecordsLock) {
    CreateDevice();
    WriteDataFile("\\effects\\beam.dds", FlatDds(0xFF0000FF, 8, 8));
    WriteDataFile("\\effects\\kept.dds", FlatDds(0xFFFF0000, 8, 8));
    KTextureRecord* plain = Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    // The third argument set to 1 creates the record as kept; only such records lock.
    KTextureRecord* kept = Manager().LoadTexture("\\effects\\kept.dds", nullptr, 1, 1, 0);
    void* bits = nullptr;
    int32_t pitch = 0;
    EXPECT_FALSE(Manager().LockTexture(plain, 1, &bits, &pitch, 0));
    EXPECT_FALSE(Manager().UnlockTexture(plain, 0));

    lumiva::d3d9::EnableRecording(true);
    ASSERT_TRUE(Manager().LockTexture(kept, 1, &bits, &pitch, 0));
    // A row of 8 texels of 4 bytes each gives a pitch of 32.
    EXPECT_EQ(pitch, 8 * 4);
    uint32_t texel = 0;
    std::memcpy(&texel, bits, 4);
    EXPECT_EQ(texel, 0xFFFF0000u);
    EXPECT_TRUE(Manager().UnlockTexture(kept, 0));
    auto locks = lumiva::d3d9::RecordedCallsNamed("Texture::LockRect");
    ASSERT_EQ(locks.size(), 1u);
    // The last argument of the recorded LockRect is its flags, which must ask for read-only
    // access.
    EXPECT_EQ(locks[0].args.back(), uint64_t(D3DLOCK_READONLY));

    EXPECT_FALSE(Manager().LockTexture(kept, 0, &bits, &pitch, 5)) << "no such level";
    // The lock above failed, so there is nothing to unlock and the call returns false.
    EXPECT_FALSE(Manager().UnlockTexture(kept, 0)) << "nothing locked";
}

TEST_F(TextureManagerTest, ReleaseAllDeletesEveryRecordAndForgetsTheDevice) {
    CreateDevice();
    WriteDataFile("\\effects\\beam.dds", FlatDds(0xFF0000FF, 8, 8));
    uint64_t usedBefore = lumiva::d3d9::UsedTextureMemory();
    Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    // A missing file still leaves a record, and an empty texture adds a third, so ReleaseAll must
    // free unloaded and created records as well as loaded ones.
    Manager().LoadTexture("\\effects\\missing.dds", nullptr, 0, 1, 0);
    ASSERT_NE(Manager().CreateEmptyTexture(0, 8, 8), nullptr);
    Manager().ReleaseAll();
    EXPECT_EQ(Manager().GetDevice(), nullptr);
    EXPECT_EQ(Manager().GetLoadedCount(), 0u);
    EXPECT_EQ(Manager().GetTotalBytes(), 0u);
    EXPECT_EQ(lumiva::d3d9::UsedTextureMemory(), usedBefore);
    // No texture may have been released more than once while everything was freed.
    EXPECT_TRUE(lumiva::d3d9::OverReleases().empty());
    // With the device forgotten, loads fail until Init is called again.
    EXPECT_EQ(Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0), nullptr);

    // A fresh Init starts from an empty table, so the old name is not found.
    ASSERT_TRUE(Manager().Init(m_device, 1, 0));
    EXPECT_EQ(Manager().FindTexture("\\effects\\beam.dds"), nullptr);
}

// A user that still holds a record across ReleaseAll (or a reset) gives back
// a record the manager no longer has: that is refused, not freed again.
TEST_F(TextureManagerTest, ARecordThatWentWithReleaseAllIsNotReleasedAgain) {
    CreateDevice();
    WriteDataFile("\\effects\\beam.dds", FlatDds(0xFF0000FF, 8, 8));
    KTextureRecord* stale = Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    ASSERT_NE(stale, nullptr);
    Manager().ReleaseAll();
    EXPECT_FALSE(Manager().ReleaseTexture(stale));

    ASSERT_TRUE(Manager().Init(m_device, 1, 0));
    KTextureRecord* held = Manager().LoadTexture("\\effects\\beam.dds", nullptr, 0, 1, 0);
    ASSERT_NE(held, nullptr);
    // DetachDevice, unlike ReleaseAll, leaves the record in the table, so its last release still
    // finds and deletes it.
    Manager().DetachDevice();
    EXPECT_TRUE(Manager().ReleaseTexture(held)) << "between devices a record still goes with its last user";
    EXPECT_EQ(Manager().FindTexture("\\effects\\beam.dds"), nullptr);
}

TEST_F(TextureManagerTest, InitTakesTheFormatAndIgnoresANullDevice) {
    // In these calls both format arguments at 0 give DXT5, while a 1 in either gives A8R8G8B8; a
    // null device is accepted and leaves none set.
    EXPECT_TRUE(Manager().Init(nullptr, 0, 1));
    EXPECT_EQ(Manager().GetDevice(), nullptr);
    EXPECT_EQ(Manager().GetFormat(), D3DFMT_A8R8G8B8);
    CreateDevice();
    EXPECT_TRUE(Manager().Init(m_device, 0, 0));
    EXPECT_EQ(Manager().GetFormat(), D3DFMT_DXT5);
    EXPECT_TRUE(Manager().Init(m_device, 1, 0));
    EXPECT_EQ(Manager().GetFormat(), D3DFMT_A8R8G8B8);
}

}  // namespace
}  // namespace texmgr_test
