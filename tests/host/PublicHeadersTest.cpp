// The headers a host builds against (include/lumiva, installed with the
// platform headers they are written in): each must compile when a host
// includes it first and alone, and every header they send the reader to
// must be one the package installs.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The source tree, from this file's own place in it (tests/host/).
fs::path SourceRoot() { return fs::path(__FILE__).parent_path().parent_path().parent_path(); }

// The public headers, as a host names them ("lumiva/IKDrawShell.h").
std::vector<std::string> PublicHeaders() {
    const fs::path include = SourceRoot() / "include";
    std::vector<std::string> headers;
    for (const auto& entry : fs::recursive_directory_iterator(include / "lumiva"))
        if (entry.is_regular_file() && entry.path().extension() == ".h")
            headers.push_back(fs::relative(entry.path(), include).generic_string());
    std::sort(headers.begin(), headers.end());
    return headers;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The folders the package installs headers from, searched as a host's
// compiler searches the installed ones (include/, include/lumiva/platform).
std::vector<fs::path> InstalledIncludeFolders() {
    return {SourceRoot() / "include", SourceRoot() / "platform" / "include"};
}

TEST(PublicHeaders, EachCompilesIncludedAlone) {
    const std::vector<std::string> headers = PublicHeaders();
    ASSERT_GE(headers.size(), 8u);
    const char* compiler = std::getenv("CXX");
    std::string flags = "-std=c++20 -fsyntax-only -Wall -Wextra -Werror";
    for (const fs::path& folder : InstalledIncludeFolders()) flags += " -I'" + folder.string() + "'";
    for (const std::string& header : headers) {
        const std::string command = "printf '#include <" + header + ">\\n' | '" +
                                    std::string(compiler && *compiler ? compiler : "c++") + "' " + flags +
                                    " -x c++ - >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << header << " does not compile alone";
    }
}

// A header path named in a public header ("lumiva/PrimitiveRecords.h",
// "IK3DSceneNode.h") is found where a host finds headers: among the
// installed folders, or beside the naming header.
bool Installed(const std::string& named, const fs::path& namingHeader) {
    if (fs::exists(namingHeader.parent_path() / named)) return true;
    for (const fs::path& folder : InstalledIncludeFolders())
        if (fs::exists(folder / named) || fs::exists(folder / "lumiva" / named)) return true;
    return false;
}

TEST(PublicHeaders, NameOnlyHeadersThePackageInstalls) {
    const std::regex headerName(R"([A-Za-z0-9_./]+\.h\b)");
    for (const std::string& header : PublicHeaders()) {
        const fs::path path = SourceRoot() / "include" / header;
        const std::string text = ReadText(path);
        std::set<std::string> named;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), headerName); it != std::sregex_iterator(); ++it)
            named.insert(it->str());
        for (const std::string& name : named) EXPECT_TRUE(Installed(name, path)) << header << " names " << name;
    }
}

}  // namespace
