/*
 * Tests of the host library's debug log, each on a fresh data root with capture on. They cover one
 * captured entry and one file line per call in Logs/Debug.log, the file sink switched off, whole
 * lines under four writing threads, and per-thread holds that write or drop their lines when they
 * end, nested holds included.
 */
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "DataRoot.h"
#include "DebugLog.h"

namespace basrel_core_test {
namespace {

using DebugLogTest = DataRootTest;

TEST_F(DebugLogTest, OneLinePerCallInTheLogFile) {
    ASSERT_TRUE(g_SetFilePath("\\maps\\east"));  // the log stays at the root
    // Drops whatever was captured earlier, so only the three calls below are counted.
    basrel::TakeCapturedLog();
    g_DebugLog("[D3DRender]Warning: Device create failed.");
    // The trailing newline in the format is not doubled: the capture drops it and the file gets a
    // single line end.
    g_DebugLog("value %d and %s\n", 42, "text");
    g_DebugLog("%s", std::string(2000, 'x').c_str());
    std::vector<std::string> lines = basrel::TakeCapturedLog();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[D3DRender]Warning: Device create failed.");
    EXPECT_EQ(lines[1], "value 42 and text");
    // A 2000-character line comes through whole.
    EXPECT_EQ(lines[2].size(), 2000u);
    EXPECT_EQ(ReadHostFile("Logs/Debug.log"),
              "[D3DRender]Warning: Device create failed.\nvalue 42 and text\n" + std::string(2000, 'x') + "\n");
}

TEST_F(DebugLogTest, FileSinkCanBeTurnedOff) {
    basrel::SetDebugLogToFile(false);
    g_DebugLog("not written");
    // With the file sink off, not even the Logs folder is made, while the capture still gets the
    // line.
    EXPECT_FALSE(HostFileExists("Logs"));
    EXPECT_EQ(basrel::TakeCapturedLog().size(), 1u);
    basrel::StopDebugLogCapture();
    g_DebugLog("not kept");
    EXPECT_TRUE(basrel::TakeCapturedLog().empty());
}

TEST_F(DebugLogTest, ThreadsNeverMixTheirLines) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            // 4 threads times 50 lines gives 200. Each line ends with 100 copies of its thread's
            // letter, a to d, and the file check below relies on that.
            for (int i = 0; i < 50; ++i) g_DebugLog("thread %d line %d %s", t, i, std::string(100, char('a' + t)).c_str());
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::vector<std::string> lines = basrel::TakeCapturedLog();
    ASSERT_EQ(lines.size(), 200u);
    std::string file = ReadHostFile("Logs/Debug.log");
    size_t count = 0;
    for (size_t start = 0; start < file.size();) {
        size_t end = file.find('\n', start);
        // Every line in the file, the last included, must end with a newline.
        ASSERT_NE(end, std::string::npos);
        std::string line = file.substr(start, end - start);
        char letter = line.back();
        // The line's last character is taken as its letter, and all of the last 100 must match it.
        // A line broken into by another thread fails here.
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, letter)) << line;
        ++count;
        start = end + 1;
    }
    EXPECT_EQ(count, 200u);
}

// Held lines are written in order when their hold ends with write, to the
// file as to the capture; dropped ones never reach either. An inner hold's
// written lines stay held by the outer one, which decides for them too.
TEST_F(DebugLogTest, HeldLinesAreWrittenOrDroppedWhenTheirHoldEnds) {
    basrel::TakeCapturedLog();
    struct Case {
        const char* what;
        bool innerWrites, outerWrites;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"both write", true, true, {"before", "outer", "inner", "after inner"}},
        {"inner dropped", false, true, {"before", "outer", "after inner"}},
        {"outer dropped", true, false, {"before"}},
        {"both dropped", false, false, {"before"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_DebugLog("before");
        basrel::HoldDebugLogLines();
        g_DebugLog("outer");
        basrel::HoldDebugLogLines();
        g_DebugLog("inner");
        basrel::EndHeldDebugLogLines(c.innerWrites);
        g_DebugLog("after inner");
        // The outer hold is still open, so only the unheld "before" has come through.
        EXPECT_EQ(basrel::TakeCapturedLog(), std::vector<std::string>{"before"}) << "nothing held is written yet";
        basrel::EndHeldDebugLogLines(c.outerWrites);
        std::vector<std::string> written = c.written;
        // "before" was already taken at the check above, so only the held lines remain expected.
        // For example, "inner dropped" leaves "outer" and "after inner".
        written.erase(written.begin());
        EXPECT_EQ(basrel::TakeCapturedLog(), written);
        g_DebugLog("after");
        EXPECT_EQ(basrel::TakeCapturedLog(), std::vector<std::string>{"after"}) << "no hold is left open";
    }
    // Each case's "after" line comes after its written ones.
    std::string expected;
    // The file keeps every case in order, because only the capture was taken between cases.
    for (const Case& c : cases) {
        for (const std::string& line : c.written) expected += line + "\n";
        expected += "after\n";
    }
    EXPECT_EQ(ReadHostFile("Logs/Debug.log"), expected);
    // An end without a hold changes nothing.
    basrel::EndHeldDebugLogLines(false);
    g_DebugLog("unheld");
    EXPECT_EQ(basrel::TakeCapturedLog(), std::vector<std::string>{"unheld"});
}

// A hold keeps back only its own thread's lines.
using DebugLogHoldThreadTest = DataRootTest;

TEST_F(DebugLogHoldThreadTest, OnlyTheHoldingThreadsLinesAreHeld) {
    basrel::TakeCapturedLog();
    basrel::HoldDebugLogLines();
    g_DebugLog("held");
    std::thread other([] { g_DebugLog("other thread"); });
    other.join();
    // The other thread's line comes through at once, while this thread's line waits for its hold
    // to end.
    EXPECT_EQ(basrel::TakeCapturedLog(), std::vector<std::string>{"other thread"});
    basrel::EndHeldDebugLogLines(true);
    EXPECT_EQ(basrel::TakeCapturedLog(), std::vector<std::string>{"held"});
}

}  // namespace
}  // namespace basrel_core_test
