// The named texture pool: textures keyed by the name as spelt, in the pool
// the caller names, in the file's own format.
#include "DdsWriter.h"
#include "TextureManagerFixture.h"
#include "textures/NamedTexturePool.h"

namespace texmgr_test {
namespace {

// Two loads of one name return one shared texture. Every load after the first raises extraUsers,
// and the first load's entry keeps its name exactly as spelt.
TEST_F(TextureManagerTest, PoolSharesATexturePerNameAndCountsLaterRequests) {
    CreateDevice();
    WriteDataFile("\\ui\\mask.dds", FlatDds(0xFFFFFFFF, 8, 8));
    KNamedTexturePool& pool = NamedTexturePool();
    EXPECT_EQ(pool.Find("\\ui\\mask.dds"), nullptr) << "empty pool";

    IDirect3DTexture9* first = pool.Load("\\ui\\mask.dds", D3DPOOL_SYSTEMMEM);
    ASSERT_NE(first, nullptr);
    KNamedTextureEntry* entry = pool.Find("\\ui\\mask.dds");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->extraUsers, 0);
    EXPECT_EQ(entry->name, "\\ui\\mask.dds");

    // The pool named by a later request is ignored: the level below stays in the system-memory
    // pool of the first load.
    EXPECT_EQ(pool.Load("\\ui\\mask.dds", D3DPOOL_MANAGED), first);
    EXPECT_EQ(entry->extraUsers, 1);

    D3DSURFACE_DESC desc = LevelDesc(first);
    EXPECT_EQ(desc.Pool, D3DPOOL_SYSTEMMEM);
    // The texture keeps the file's DXT5 format, and it has a single level.
    EXPECT_EQ(desc.Format, D3DFMT_DXT5) << "the file's own format";
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(first->GetLevelCount(), 1u);
    EXPECT_EQ(FirstTexel(first), 0xFFFFFFFFu);
    // A null name finds no entry.
    EXPECT_EQ(pool.Find(nullptr), nullptr);
}

// Entries are keyed by the name as spelt, so two spellings of the same file load two textures.
// Each entry is then a first load with no extra users.
TEST_F(TextureManagerTest, PoolNamesDifferingInCaseAreDifferentEntries) {
    CreateDevice();
    WriteDataFile("\\ui\\mask.dds", FlatDds(0xFFFFFFFF, 8, 8));
    KNamedTexturePool& pool = NamedTexturePool();
    IDirect3DTexture9* lower = pool.Load("\\ui\\mask.dds", D3DPOOL_SYSTEMMEM);
    IDirect3DTexture9* upper = pool.Load("\\UI\\Mask.DDS", D3DPOOL_SYSTEMMEM);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(lower, upper);
    EXPECT_EQ(pool.Find("\\ui\\mask.dds")->extraUsers, 0);
    EXPECT_EQ(pool.Find("\\UI\\Mask.DDS")->extraUsers, 0);
}

// Missing, malformed and empty files, and an empty name, all return no texture and add no entry.
TEST_F(TextureManagerTest, PoolAddsNoEntryForFilesThatDoNotLoad) {
    CreateDevice();
    WriteDataFile("\\ui\\bad.dds", {'b', 'a', 'd'});
    WriteDataFile("\\ui\\empty.dds", {});
    KNamedTexturePool& pool = NamedTexturePool();
    for (const char* name : {"\\ui\\missing.dds", "\\ui\\bad.dds", "\\ui\\empty.dds", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pool.Load(name, D3DPOOL_SYSTEMMEM), nullptr);
        EXPECT_EQ(pool.Find(name), nullptr);
    }
    // A null name loads nothing as well.
    EXPECT_EQ(pool.Load(nullptr, D3DPOOL_SYSTEMMEM), nullptr);
}

// Without CreateDevice there is no module device, so Load returns nothing and no entry is added.
TEST_F(TextureManagerTest, PoolNeedsTheModuleDevice) {
    WriteDataFile("\\ui\\mask.dds", FlatDds(0xFFFFFFFF, 8, 8));
    EXPECT_EQ(NamedTexturePool().Load("\\ui\\mask.dds", D3DPOOL_SYSTEMMEM), nullptr);
    EXPECT_EQ(NamedTexturePool().Find("\\ui\\mask.dds"), nullptr);
}

// The premultiplied DXT2 and DXT4 load like the other DXT formats: the pool
// keeps them as stored, the manager's A8R8G8B8 records get straight alpha
// and name their kind and bytes by that format.
TEST_F(TextureManagerTest, PremultipliedDxtFilesLoadInThePoolAndTheManager) {
    CreateDevice();
    struct Case {
        const char* code;
        const char* name;
        D3DFORMAT format;
        std::vector<uint8_t> block;  // red 0x42 premultiplied by alpha 0x88
    };
    const Case cases[] = {
        {"DXT2", "\\effects\\dxt2.dds", D3DFMT_DXT2,
         {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0}},
        {"DXT4", "\\effects\\dxt4.dds", D3DFMT_DXT4,
         {0x88, 0x88, 0, 0, 0, 0, 0, 0, 0x00, 0x40, 0x00, 0x40, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        dds::File file;
        // An 8 x 4 picture is two 4 x 4 blocks, so the one block is written twice. The flag makes
        // the size field a linear size.
        file.flags |= dds::kLinearSize;
        file.width = 8, file.height = 4;
        file.format = dds::FourCC(c.code);
        for (int block = 0; block < 2; ++block) file.data.insert(file.data.end(), c.block.begin(), c.block.end());
        WriteDataFile(c.name, dds::Write(file));
        IDirect3DTexture9* pooled = NamedTexturePool().Load(c.name, D3DPOOL_SYSTEMMEM);
        ASSERT_NE(pooled, nullptr);
        // The pool keeps the premultiplied format exactly as stored.
        EXPECT_EQ(LevelDesc(pooled).Format, c.format);

        KTextureRecord* record = Manager().LoadTexture(c.name, nullptr, 0, 1, 0);  // a full path
        ASSERT_NE(record, nullptr);
        // The record is checked as loaded only after SetTexture binds it to stage 0.
        ASSERT_TRUE(Manager().SetTexture(0, record, 0));
        ASSERT_TRUE(record->loaded);
        EXPECT_EQ(record->kind, kTextureKindA8R8G8B8);
        // The record holds one A8R8G8B8 level of 8 x 4 texels at 4 bytes each, which is 128 bytes.
        EXPECT_EQ(record->bytes, 8u * 4 * 4);
        // Alpha stays at 0x88 and red becomes straight: 66 * 255 / 136 = 123.75, which gives 124
        // (0x7C). Green and blue stay zero.
        EXPECT_EQ(FirstTexel(record->texture), 0x887C0000u);  // 0x42 * 255 / 0x88
    }
}

}  // namespace
}  // namespace texmgr_test
