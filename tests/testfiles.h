#ifndef CHROMASIFT_TESTS_TESTFILES_H
#define CHROMASIFT_TESTS_TESTFILES_H

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

namespace fs = std::filesystem;

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// One of the real tools' outputs in tests/fixtures.
inline std::string fixture(const std::string& name) {
    return readFile(fs::path(CHROMASIFT_FIXTURES) / name);
}

// A fresh folder for one test, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "chromasift-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() { fs::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    fs::path operator/(const std::string& name) const { return path / name; }

    // Writes a file in the folder and gives its path.
    std::string write(const std::string& name, const std::string& content) const {
        writeFile(path / name, content);
        return (path / name).string();
    }

private:
    fs::path path;
};

}  // namespace testfiles

#endif
