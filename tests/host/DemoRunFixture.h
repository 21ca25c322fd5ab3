// Runs lumiva-demo as a user would, from a scratch folder of the test's own
// that goes when the test ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Reads the whole file; a file that cannot be opened yields an empty vector.
inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from parsing as a function declaration.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class DemoRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("LUMIVA_TEST_TMP");
        std::filesystem::path root = base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "demo-XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then names the new folder.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::filesystem::remove_all(m_dir, error);
    }
    // Exit status of the demo; its output lands in m_log.
    int Run(const std::string& arguments, const std::string& prefix = "") {
        const std::filesystem::path log = m_dir / "run.log";
        // Only the demo and log paths are quoted, so callers quote their own paths in arguments;
        // prefix can set environment variables or name a wrapper such as xvfb-run.
        const std::string command =
            prefix + "'" + LUMIVA_DEMO_FILE + "' " + arguments + " >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        const std::vector<uint8_t> bytes = ReadBytes(log);
        m_log.assign(bytes.begin(), bytes.end());
        // A run ended by a signal reports -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path Out() const { return m_dir / "out"; }

    std::filesystem::path m_dir;
    std::string m_log;
};
