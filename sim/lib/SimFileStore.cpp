// SPDX-License-Identifier: MIT
#include "sim/lib/SimFileStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr std::size_t kMaxNameLength = 255;
}

std::string SimStoredFileName(const SimFileRecord& file) {
    if (!file.m_bNamed) {
        return std::string("end-") + static_cast<char>(file.m_nEndCommand) + ".bin";
    }
    const std::string& strName = file.m_strName;
    if (strName.empty() || strName.size() > kMaxNameLength || strName == "." || strName == ".." ||
        strName.find('/') != std::string::npos) {
        return {};
    }
    return strName;
}

bool SimStoreFile(const std::string& strFolder, const SimFileRecord& file, std::string& strError) {
    const std::string strName = SimStoredFileName(file);
    if (strName.empty()) {
        strError = "not a plain file name";
        return false;
    }
    const int nFolder = open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFolder < 0) {
        strError = strFolder + ": " + std::strerror(errno);
        return false;
    }
    const int nFile = openat(nFolder, strName.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    close(nFolder);
    if (nFile < 0) {
        strError = strName + ": " + std::strerror(errno);
        return false;
    }
    std::size_t nDone = 0;
    while (nDone < file.m_data.size()) {
        const ssize_t n = write(nFile, file.m_data.data() + nDone, file.m_data.size() - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            strError = strName + ": " + std::strerror(errno);
            close(nFile);
            return false;
        }
        nDone += static_cast<std::size_t>(n);
    }
    if (close(nFile) != 0) {
        strError = strName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
