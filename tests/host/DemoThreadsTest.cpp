// lumiva-demo --threads: the software device's raster threads, which the
// demo states when it starts; frames come out the same on any count (on the
// fixed-step clock, since the screen shows the frame rate).
#include <gtest/gtest.h>
#include <sched.h>
#include <stdio.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace demo_threads_test {
namespace {

namespace fs = std::filesystem;

// Status -1 means the demo never ran or did not exit normally; output stays empty when popen
// fails.
struct Outcome {
    int status = -1;
    std::string output;
};

// The demo's exit status and everything it printed.
Outcome RunDemo(const std::string& arguments) {
    Outcome out;
    // The demo path is wrapped in single quotes, so a path with spaces stays one word to the
    // shell. The 2>&1 sends stderr into the same pipe, so refusals and the raster-thread line both
    // land in output.
    FILE* pipe = popen(("'" + std::string(LUMIVA_DEMO_FILE) + "' " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char chunk[4096];
    // Reads until fread returns 0, at end of stream or on error. Each chunk is appended by its
    // byte count, so a short last read is kept whole.
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.output.append(chunk, n);
    const int status = pclose(pipe);
    // A demo killed by a signal reads as -1, so it can never pass the checks for status 0 or 2.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Reads in binary so PNG bytes come back unchanged. A missing file yields an empty string, which
// the frame test checks for before comparing.
std::string FileBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class DemoThreads : public ::testing::Test {
protected:
    void SetUp() override {
        // LUMIVA_TEST_TMP picks the parent folder when it is set; otherwise the system temp folder
        // is used.
        const char* base = std::getenv("LUMIVA_TEST_TMP");
        const fs::path root = base ? fs::path(base) : fs::temp_directory_path();
        fs::create_directories(root);
        // mkdtemp rewrites the XXXXXX in place inside the string's buffer. Each test therefore
        // gets a folder of its own, and runs never share frames.
        std::string pattern = (root / "demo-threads-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code error;
        // The error_code overload keeps teardown from throwing if the folder is already gone.
        fs::remove_all(dir_, error);
    }
    // Two frames of the 2D screen into out-<name>, with extra options.
    Outcome Frames(const std::string& name, const std::string& options) {
        return RunDemo("--headless --scene 2d --frames 2 --out '" + (dir_ / ("out-" + name)).string() + "' " + options);
    }
    std::string LastFrame(const std::string& name) { return FileBytes(dir_ / ("out-" + name) / "frame-0001.png"); }

    fs::path dir_;
};

TEST_F(DemoThreads, TheCountAskedForIsStatedAndLeavesTheSameFrames) {
    // A fixed 16 ms step makes both runs draw the same instants, so their frames can be compared
    // byte for byte.
    const Outcome one = Frames("one", "--step-ms 16 --threads 1");
    ASSERT_EQ(one.status, 0) << one.output;
    EXPECT_NE(one.output.find("lumiva-demo: 1 raster threads\n"), std::string::npos) << one.output;
    const Outcome three = Frames("three", "--step-ms 16 --threads 3");
    ASSERT_EQ(three.status, 0) << three.output;
    EXPECT_NE(three.output.find("lumiva-demo: 3 raster threads\n"), std::string::npos) << three.output;
    const std::string frame = LastFrame("one");
    ASSERT_FALSE(frame.empty());
    // Compared with == rather than EXPECT_EQ so a mismatch does not print two PNG files as text.
    EXPECT_TRUE(frame == LastFrame("three"));
}

TEST_F(DemoThreads, WithoutTheOptionItRunsOnTheProcessorsItMayUse) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The count is read from this process's affinity, which the popen child inherits. The expected
    // count therefore still holds when the tests run restricted to fewer processors.
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const Outcome run = Frames("default", "");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string line = "lumiva-demo: " + std::to_string(CPU_COUNT(&set)) + " raster threads\n";
    EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
}

TEST_F(DemoThreads, CountsOutsideOneToSixtyFourAreRefused) {
    // The five values cover zero and 65 just outside the range, a negative number, a word, and a
    // number with trailing letters.
    for (const char* count : {"0", "65", "-2", "two", "3x"}) {
        SCOPED_TRACE(count);
        const Outcome run = Frames("bad", std::string("--threads ") + count);
        // Exit status 2 marks a refused option.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.output.find("--threads wants 1 to 64"), std::string::npos) << run.output;
    }
    EXPECT_EQ(Frames("bad", "--threads").status, 2);  // no count at all
}

}  // namespace
}  // namespace demo_threads_test
