// The demo run on a data folder with damaged files: it names what is
// damaged and exits non-zero, instead of drawing frames with holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/DemoRunFixture.h"

namespace {

namespace fs = std::filesystem;

// Files under `data` whose names (after the data folder) match.
std::vector<fs::path> FilesMatching(const fs::path& data, const std::string& folder, const std::string& start,
                                    const std::string& end) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(data / folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.starts_with(start) && name.ends_with(end)) files.push_back(entry.path());
    }
    return files;
}

// Cuts each file to `keep` bytes (0: half its size), or adds `tail` to its
// end when there is one, until destroyed, then puts the bytes back, so one
// data folder serves every case.
class Damaged {
public:
    Damaged(std::vector<fs::path> files, uintmax_t keep, const std::string& tail) : m_files(std::move(files)) {
        for (const fs::path& file : m_files) {
            m_bytes.push_back(ReadBytes(file));
            if (!tail.empty())
                std::ofstream(file, std::ios::binary | std::ios::app) << tail;
            else
                fs::resize_file(file, keep ? keep : m_bytes.back().size() / 2);
        }
    }
    ~Damaged() {
        for (size_t i = 0; i < m_files.size(); ++i) {
            std::ofstream out(m_files[i], std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(m_bytes[i].data()), std::streamsize(m_bytes[i].size()));
        }
    }
    size_t Count() const { return m_files.size(); }

private:
    std::vector<fs::path> m_files;
    std::vector<std::vector<uint8_t>> m_bytes;
};

// The lines of the data folder's log from the last run's marker on.
std::vector<std::string> LastRunsLog(const fs::path& data) {
    std::ifstream file(data / "Logs" / "Debug.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("[Demo]Run started ")) lines.clear();
        lines.push_back(line);
    }
    return lines;
}

TEST_F(DemoRun, DamagedDataIsNamedAndFailsTheRun) {
    // A first run writes the data folder the cases damage.
    ASSERT_EQ(Run("--headless --scene 2d --frames 1 --out '" + Out().string() + "'"), 0) << m_log;
    const fs::path data = Out() / "data";
    struct Case {
        const char* what;
        std::string folder, start, end;
        uintmax_t keep;
        std::string options;
        std::vector<std::string> messages;
        // The start of the one line the module's log gives the file in the run, if any.
        std::string logged = "";
        // Added to the files instead of cutting them.
        std::string tail = "";
    };
    const Case cases[] = {
        // Cut inside their section table: the place reads every region and
        // attaches none, on the real clock and under a fixed step.
        {"region files", "Maps/demo", "", "_Region_C.dat", 8, "",
         {"the place streamed no region", "region files of \\Maps\\demo are damaged"}},
        {"region files, fixed step", "Maps/demo", "", "_Region_C.dat", 8, "--step-ms 33",
         {"frame 0: the place read the regions around the focus", "region files of \\Maps\\demo are damaged"}},
        {"ground pictures", "Maps/demo", "region_", ".spr", 0, "",
         {"the picture \\Maps\\demo\\region_", "does not load: it is damaged or missing"}},
        {"lightning texture", "effect", "bolt", ".dds", 0, "",
         {"the lightning's texture \\effect\\bolt.dds does not load: it is damaged or missing"},
         "[Lightning]\\effect\\bolt.dds refused: not a picture D3DX can read"},
        {"lightning definition", "effect", "bolt", ".ini", 20, "",
         {"the lightning definition \\effect\\bolt.ini does not load"},
         "[Lightning]\\effect\\bolt.ini refused: a key missing or malformed"},
        // Refused by the settings reader as a whole.
        {"lightning definition with a NUL byte", "effect", "bolt", ".ini", 0, "",
         {"the lightning definition \\effect\\bolt.ini does not load: it is damaged or missing (the data folder's "
          "Logs/Debug.log says why)"},
         "[Lightning]\\effect\\bolt.ini refused: not a settings file the reader takes", std::string("Z=1\0\n", 5)},
        {"lightning definition with a stray line", "effect", "bolt", ".ini", 0, "",
         {"the lightning definition \\effect\\bolt.ini does not load: it is damaged or missing"},
         "[Lightning]\\effect\\bolt.ini refused: not a settings file the reader takes", "no equals sign here\n"},
        {"a 2D gem", "spr", "gem_blue", ".spr", 0, "--scene 2d", {"the picture \\spr\\gem_blue.spr does not load"}},
        // Files the module loads for the 3D scene: the module's log names
        // each once, and the demo stops on it.
        {"a model texture", "model/walker/texture", "body", ".dds", 0, "--step-ms 33",
         {"the texture \\model\\walker\\texture\\body.dds does not load: it is damaged or missing"},
         "[Texture]\\model\\walker\\texture\\body.dds refused: not a picture D3DX can read"},
        {"a shape's skin", "model/tree", "skin", ".dds", 0, "--step-ms 33",
         {"the texture \\model\\tree\\skin.dds does not load"},
         "[Shape]\\model\\tree\\skin.dds refused: not a picture D3DX can read"},
        {"the beam texture", "effect", "beam", ".dds", 0, "--step-ms 33",
         {"the texture \\effect\\beam.dds does not load"},
         "[Texture]\\effect\\beam.dds refused: not a picture D3DX can read"},
        {"the ribbon texture", "effect", "ribbon", ".dds", 0, "--step-ms 33",
         {"the texture \\effect\\ribbon.dds does not load"},
         "[Texture]\\effect\\ribbon.dds refused: not a picture D3DX can read"},
        {"an effect", "effect", "ring", ".a3e", 0, "--step-ms 33",
         {"the shell's CreateEffectNode gave nothing for \\effect\\ring.a3e"}, "[Effect]\\effect\\ring.a3e refused: "},
        {"the walk", "model/walker", "walk", ".anim", 0, "--step-ms 33",
         {"the animation \\model\\walker\\walk.anim does not play: it is damaged or missing"},
         "[Model]\\model\\walker\\walk.anim refused: "},
    };
    for (const Case& c : cases) {
        const Damaged damage(FilesMatching(data, c.folder, c.start, c.end), c.keep, c.tail);
        ASSERT_GT(damage.Count(), 0u) << c.what;
        EXPECT_EQ(Run("--headless --frames 2 --out '" + (m_dir / "damaged").string() + "' --data '" + data.string() +
                      "' " + c.options),
                  1)
            << c.what << ": " << m_log;
        for (const std::string& message : c.messages)
            EXPECT_NE(m_log.find(message), std::string::npos) << c.what << ": " << m_log;
        // Standard output and error share the log: the run's first line
        // comes before the reason it failed, as it was printed.
        const size_t firstLine = m_log.find("lumiva-demo: module loaded");
        EXPECT_NE(firstLine, std::string::npos) << c.what << ": " << m_log;
        EXPECT_LT(firstLine, m_log.find(c.messages.front())) << c.what << ": " << m_log;
        if (c.logged.empty()) continue;
        const std::vector<std::string> log = LastRunsLog(data);
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [&](const std::string& line) { return line.starts_with(c.logged); }),
                  1)
            << c.what;
    }
}

}  // namespace
