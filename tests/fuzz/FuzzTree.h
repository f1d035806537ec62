// SPDX-License-Identifier: MIT
// A scratch folder for the fuzz targets that work on real files, and a record of a folder tree
// (every entry's kind, a file's bytes, a link's target) to compare before and after a run. The
// scratch folder is on /dev/shm when there is one, so that the many small writes stay in memory.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

#include "fuzz/FuzzInput.h"

namespace fs = std::filesystem;

class FuzzScratch {
public:
    FuzzScratch() {
        std::error_code error;
        const fs::path base =
            fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string strTemplate = (base / "pellorin-fuzz-XXXXXX").string();
        Require(::mkdtemp(strTemplate.data()) != nullptr);
        m_root = strTemplate;
    }
    ~FuzzScratch() {
        std::error_code error;
        fs::remove_all(m_root, error);
    }
    FuzzScratch(const FuzzScratch&) = delete;
    FuzzScratch& operator=(const FuzzScratch&) = delete;

    const fs::path& Root() const { return m_root; }

    // An empty folder of that name in the scratch folder, whatever the last run left there.
    fs::path Fresh(const std::string& strName) const {
        const fs::path path = m_root / strName;
        std::error_code error;
        fs::remove_all(path, error);
        Require(fs::create_directory(path, error));
        return path;
    }

private:
    fs::path m_root;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    Require(static_cast<bool>(out));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each entry below the folder by its relative path: "d" for a folder, "f" and the bytes for a
// file, "l" and the target for a link (never followed), "?" for anything else.
using TreeRecord = std::map<std::string, std::string>;

inline TreeRecord RecordTree(const fs::path& folder) {
    TreeRecord record;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        const fs::file_status status = fs::symlink_status(path, error);
        std::string& entry = record[path.lexically_relative(folder).string()];
        if (fs::is_symlink(status)) {
            entry = "l" + fs::read_symlink(path, error).string();
        } else if (fs::is_directory(status)) {
            entry = "d";
        } else if (fs::is_regular_file(status)) {
            entry = "f" + ReadFile(path);
        } else {
            entry = "?";
        }
    }
    Require(!error);
    return record;
}
