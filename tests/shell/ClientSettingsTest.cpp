// The client settings files: colour texts, spark cycles, picture scale,
// scene brightness and the trail settings.
#include <gtest/gtest.h>

#include "DrawShellFixture.h"
#include "shellcore/ClientSettings.h"
#include "shell/LoggedPartCalls.h"
#include "textures/TextureRecord.h"
#include "win32/Control.h"

namespace shell_test {
namespace {

TEST(ParseColorString, FieldsAndEarlyEnds) {
    const struct {
        const char* text;
        DWORD expected;
    } cases[] = {
        {"255,128,0", 0xFFFF8000},
        {"12", 0xFF000000},     // no comma: nothing but alpha
        {"12,34", 0xFF0C0000},  // G never ends with a comma
        {"1,2,3", 0xFF010203},
        {"256,257,511", 0xFF0001FF},  // low 8 bits only
        {" 10, 20, 30", 0xFF0A141E},  // atoi skips leading blanks
        {"", 0xFF000000},
        {"000000000000001,2,3", 0xFF010203},   // 15 characters fit
        {"0000000000000001,2,3", 0xFF000000},  // a 16th does not
        {"1,2,0000000000000003", 0xFF010200},  // B too long: without B
        {"-1,0,0", 0xFFFF0000},
    };
    // Alpha is always 0xFF. R and G count only when a comma follows them, so "12" and "12,34" stop
    // early, and each field keeps its low 8 bits (256 gives 0, -1 gives 0xFF). Sixteen characters
    // drop a field: in R the whole colour falls back to alpha alone, in B only B goes.
    for (const auto& c : cases) EXPECT_EQ(ParseColorString(c.text), c.expected) << '"' << c.text << '"';
    // A null text gives 0, with no alpha either.
    EXPECT_EQ(ParseColorString(nullptr), 0u);
}

class ClientSettings : public DrawShellTest {};

TEST_F(ClientSettings, SparkSectionsUntilTheFirstGap) {
    std::string text =
        "[sparkIntrval]\nValue=100\n[spark0]\ncolor0=255,0,0\ncolor1=0,255,0\ncolor2=0,0,255\n"
        "[spark2]\ncolor0=1,1,1\n";
    WriteDataFile("ui/setting.ini", text);
    lumiva::win32::InstallManualClock(0);
    KDrawShell* shell = MakeShell();
    // spark1 is absent, so loading stops there and spark2 is never read, leaving one record; index
    // 2 and any unknown index give opaque white.
    EXPECT_EQ(shell->sparks.Size(), 1u);
    EXPECT_EQ(shell->sparks.Interval(), 100);
    EXPECT_EQ(shell->GetSparkColor(2), 0xFFFFFFFFu);
    EXPECT_EQ(shell->GetSparkColor(7), 0xFFFFFFFFu);
    const struct {
        uint64_t at;
        DWORD colour;
    } steps[] = {{0, 0xFFFF0000},   {99, 0xFFFF0000},  {100, 0xFF00FF00}, {250, 0xFF0000FF},
                 {300, 0xFFFF0000}, {399, 0xFFFF0000}, {400, 0xFF00FF00}};
    // At 300 the cycle has run out: colour 0 again, timer restarted.
    for (const auto& s : steps) {
        lumiva::win32::SetClock(s.at);
        // Each colour lasts the 100 interval, so 99 is still red and 250 is colour 2; counted from
        // the restart at 300, 399 is red and 400 green.
        EXPECT_EQ(shell->GetSparkColor(0), s.colour) << s.at;
    }
    shell->ReleaseSparks();
    // Once released, the table holds no records and index 0 also falls back to white.
    EXPECT_EQ(shell->GetSparkColor(0), 0xFFFFFFFFu);
}

TEST_F(ClientSettings, EmptySparkSectionIsSkippedAndLongOnesCut) {
    std::string text = "[spark0]\nother=1\n[spark1]\n";
    for (int j = 0; j < 130; ++j) text += "color" + std::to_string(j) + "=" + std::to_string(j) + ",0,0\n";
    WriteDataFile("ui/setting.ini", text);
    KDrawShell* shell = MakeShell();
    // A section with no color keys gives no record but does not end the scan; its 130 keys are cut
    // to 128, so the last kept is colour 127, 0xFF7F0000.
    EXPECT_EQ(shell->sparks.Find(0), nullptr);
    const KSparkRecord* record = shell->sparks.Find(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 128);
    EXPECT_EQ(record->colours.size(), 128u);
    EXPECT_EQ(record->colours[127], 0xFF7F0000u);
}

TEST_F(ClientSettings, NonPositiveSparkIntervalsTakeTheDefault) {
    for (const char* value : {"0", "-5"}) {
        WriteDataFile("ui/setting.ini", std::string("[sparkIntrval]\nValue=") + value + "\n[spark0]\ncolor0=1,2,3\n");
        lumiva::win32::InstallManualClock(0);
        KSparkTable table;
        table.Load();
        // Zero and negative intervals both become 200; with a single colour, clock 1000 still
        // gives colour 0.
        EXPECT_EQ(table.Interval(), 200) << value;
        lumiva::win32::SetClock(1000);
        EXPECT_EQ(table.GetColor(0), 0xFF010203u) << value;
    }
}

TEST_F(ClientSettings, UiScaleFromPT) {
    const struct {
        const char* pt;
        float scale;
    } cases[] = {{"1", 1.0f}, {"2", 0.5f}, {"3", 0.25f}, {"0", 0.25f}, {"-1", 0.25f}};
    // PT 1 gives full scale, 2 half, and 3 or anything below 1 a quarter.
    for (const auto& c : cases) {
        WriteDataFile("Config.ini", std::string("[Client]\nPT=") + c.pt + "\n");
        EXPECT_EQ(ReadUiScale(), c.scale) << c.pt;
    }
    WriteDataFile("Config.ini", "[Client]\n");
    // A missing PT key, like the missing file in the next test, gives 1.0, and the shell reports
    // the same.
    EXPECT_EQ(ReadUiScale(), 1.0f);
    KDrawShell* shell = MakeShell();
    EXPECT_EQ(shell->GetUiScale(), 1.0f);
}

TEST_F(ClientSettings, UiScaleWithoutTheFile) { EXPECT_EQ(ReadUiScale(), 1.0f); }

TEST_F(ClientSettings, SceneBrightnessFromTheFile) {
    const struct {
        const char* text;
        float value;
    } cases[] = {{"0", 1.0f},   {"1.5", 1.0f}, {"0.3", 0.3f}, {"-2", 1.0f},
                 {"nan", 1.0f}, {"inf", 1.0f}, {"1", 1.0f},   {"abc", 1.0f}};
    for (const auto& c : cases) {
        WriteDataFile("settings/game.ini", std::string("[scale]\nscenebright=") + c.text + "\n");
        // Brightness is set to 0.7 before each load, so a rejected value reads back 1.0, not 0.7:
        // the load resets the value rather than keeping it. Of the rows, only 0.3 survives; 0,
        // 1.5, -2, NaN, infinity and text fall to 1.0.
        SetSceneBrightness(0.7f);
        LoadDebugAndBrightness();
        EXPECT_FLOAT_EQ(GetSceneBrightness(), c.value) << c.text;
    }
}

TEST_F(ClientSettings, SceneBrightnessSlots) {
    KDrawShell* shell = MakeShell();
    EXPECT_EQ(shell->GetSceneBright(), 1.0f);
    shell->SetSceneBright(0.25f);
    EXPECT_EQ(shell->GetSceneBright(), 0.25f);
    // NaN and infinity are not stored; the slot goes back to 1.0.
    shell->SetSceneBright(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(shell->GetSceneBright(), 1.0f);
    shell->SetSceneBright(std::numeric_limits<float>::infinity());
    EXPECT_EQ(shell->GetSceneBright(), 1.0f);
}

TEST_F(ClientSettings, CoolSettingsWithAndWithoutTheFile) {
    KDrawShell* shell = MakeShell();
    shell->LoadCoolSettings();
    // With no gamesetting.ini, the loader leaves interval 0 and no texture.
    EXPECT_EQ(g_CoolSettings.interval, 0);
    EXPECT_EQ(g_CoolSettings.texture, nullptr);
    WriteDataFile("settings/gamesetting.ini", "[Cool]\nInterval=40\nLimitNum=12\nWidth=8\nHeight=90\nTexture=a.dds\n");
    shell->LoadCoolSettings();
    EXPECT_EQ(g_CoolSettings.interval, 40);
    EXPECT_EQ(g_CoolSettings.limitNum, 12);
    EXPECT_EQ(g_CoolSettings.width, 8);
    EXPECT_EQ(g_CoolSettings.height, 90);
}

TEST_F(ClientSettings, CoolTrailTextureIsTheNamedFileWithoutAFolder) {
    // A 4x4 grey RGB picture at 3 bytes a pixel, written once under a folder and once at the root.
    const std::vector<uint8_t> grey(4 * 4 * 3, 128);
    WriteDataFile("fx/Trail.jpg", EncodeJpeg(grey, 4, 4));
    WriteDataFile("Bare.jpg", EncodeJpeg(grey, 4, 4));
    const struct {
        const char* setting;
        const char* record;
    } cases[] = {{"fx\\Trail.jpg", "fx\\trail.jpg"}, {"Bare.jpg", "bare.jpg"}};
    KDrawShell* shell = MakeCreatedShell();
    for (const auto& c : cases) {
        WriteDataFile("settings/gamesetting.ini", std::string("[Cool]\nTexture=") + c.setting + "\n");
        shell->LoadCoolSettings();
        const auto* record = static_cast<const KTextureRecord*>(g_CoolSettings.texture);
        ASSERT_NE(record, nullptr) << c.setting;
        // The record's name is lower-cased and keeps the folder the setting gave; the texture is
        // loaded at once and not marked to keep.
        EXPECT_STREQ(record->name, c.record);
        EXPECT_EQ(record->keep, 0);
        EXPECT_EQ(record->loaded, 1) << c.setting;
    }
    // The shell gives the texture back when it goes.
    ReleaseShell();
    // Both loads leave no live Direct3D resource once the shell goes.
    EXPECT_EQ(g_CoolSettings.texture, nullptr);
    EXPECT_EQ(lumiva::d3d9::LiveResourceCount(), 0u);
}

}  // namespace
}  // namespace shell_test
