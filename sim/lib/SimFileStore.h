// SPDX-License-Identifier: MIT
// Writes the files a simulated reader receives into a folder while they arrive, so that no
// file is ever held in memory whole. A name sent by the host is used only when it is a plain
// file name (no folder parts, not "." or ".."); nameless files are stored as
// "end-<command>.bin". Links in the folder are never followed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/lib/SimReader.h"
#include "sim/lib/SimRecords.h"

// The name the file gets in the folder, or empty when its name is not a plain file name.
std::string SimStoredFileName(const SimFileRecord& file);

// A transfer goes into a hidden file of the folder and takes its name when it ends; a transfer
// that breaks off leaves nothing behind.
class CSimFileStore final : public ISimFileSink {
public:
    explicit CSimFileStore(std::string strFolder);
    ~CSimFileStore() override;
    CSimFileStore(const CSimFileStore&) = delete;
    CSimFileStore& operator=(const CSimFileStore&) = delete;

    // The reason the last file could not be stored, empty when it was; cleared by TakeError.
    std::string TakeError();

    // ISimFileSink.
    void Begin() override;
    void Append(const std::uint8_t* pData, std::size_t nCount) override;
    void End(const SimFileRecord& file) override;
    void Abort() override;

private:
    void Fail(const std::string& strWhat);

    std::string m_strFolder;
    std::string m_strIncoming;
    int m_nFolder = -1;
    int m_nFile = -1;
    std::string m_strError;
};
