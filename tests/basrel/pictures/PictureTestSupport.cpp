/*
 * A gtest fixture for picture tests. SetUp resets global state, makes a fresh scratch folder, sets
 * it as the data root and captures the debug log in memory instead of a file. TearDown resets
 * again and deletes the folder. The file helpers and TakeLog depend on SetUp having run first,
 * because every path is built from m_root. Free helpers read and write little-endian 16- and
 * 32-bit values in byte vectors, and Cut trims a vector to a given size.
 */
#include "PictureTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/ScratchFolder.h"
#include "BasrelReset.h"
#include "ByteWriter.h"
#include "DataRoot.h"
#include "DebugLog.h"

namespace basrel_pictures_test {

void PictureTest::SetUp() {
    BasrelResetForTests();
    m_root = MakeScratchFolder("basrel-pictures");
    // An ASSERT in SetUp only returns from SetUp. gtest then skips the test body, so no test runs
    // against an empty root.
    ASSERT_FALSE(m_root.empty());
    g_SetRootPath(m_root.c_str());
    basrel::SetDebugLogToFile(false);
    basrel::StartDebugLogCapture();
}

void PictureTest::TearDown() {
    BasrelResetForTests();
    std::error_code ec;
    // The error_code overload reports a failed removal through ec instead of throwing during
    // teardown.
    std::filesystem::remove_all(m_root, ec);
}

void PictureTest::WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(WriteFileBytes(m_root + "/" + relative, bytes)) << relative;
}

std::vector<uint8_t> PictureTest::ReadHostFile(const std::string& relative) const {
    std::ifstream in(m_root + "/" + relative, std::ios::binary);
    // If the file is missing, the stream fails at once and the two iterators are equal, so the
    // result is an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool PictureTest::HostFileExists(const std::string& relative) const {
    return std::filesystem::exists(m_root + "/" + relative);
}

std::vector<std::string> PictureTest::TakeLog() { return basrel::TakeCapturedLog(); }

// The low byte comes first: {0x34, 0x12} gives 0x1234. at() throws out_of_range when at + 1 is
// past the end.
uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at) { return uint16_t(bytes.at(at) | bytes.at(at + 1) << 8); }

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
    return U16At(bytes, at) | uint32_t(U16At(bytes, at + 2)) << 16;
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes.at(at) = uint8_t(value);
    bytes.at(at + 1) = uint8_t(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    PutU16(bytes, at, uint16_t(value));
    PutU16(bytes, at + 2, uint16_t(value >> 16));
}

// The vector is taken by value, so the caller's copy is untouched. A smaller size truncates and a
// larger one pads with zero bytes.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
    bytes.resize(size);
    return bytes;
}

}  // namespace basrel_pictures_test
