// SPDX-License-Identifier: MIT
// Helpers of the engine tests: a private temporary folder, files with given bytes, firmware
// files with a given header, zip archives built with libzip, a view that records what a
// download job showed, and the reply text of a hostile reader.
#pragma once

#include <stdlib.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/engine/job/DownloadView.h"

namespace enginetest {

class TempFolder {
public:
    TempFolder() {
        std::string strTemplate = (std::filesystem::temp_directory_path() / "plr-test-XXXXXX");
        if (::mkdtemp(strTemplate.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        m_path = strTemplate;
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder path with a trailing '/'.
    std::string Path() const { return m_path.string() + "/"; }
    std::string operator/(const std::string& strName) const { return Path() + strName; }

private:
    std::filesystem::path m_path;
};

// A reply text that sets the terminal's title, clears the screen, returns the carriage, starts
// a forged row with a tab-separated column, and holds a C1 control and bytes that are no UTF-8;
// kHostileReplyShown is how the program shows it.
inline const std::string kHostileReplyText =
    "\x1b]0;owned\x07\x1b[2J\rforged\n\tcol\xc2\x9b\xff\xc3(";
inline const std::string kHostileReplyShown =
    "\\x1B]0;owned\\x07\\x1B[2J\\rforged\\n\\tcol\\u009B\\xFF\\xC3(";

inline std::vector<std::uint8_t> Bytes(const std::string& strText) {
    return {strText.begin(), strText.end()};
}

// nCount bytes of a repeating pattern that differs from file to file by nSeed.
inline std::vector<std::uint8_t> Pattern(std::size_t nCount, unsigned nSeed = 1) {
    std::vector<std::uint8_t> data(nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        data[i] = static_cast<std::uint8_t>((i * 31 + nSeed * 7) & 0xFF);
    }
    return data;
}

inline void WriteFile(const std::string& strPath, const std::vector<std::uint8_t>& data) {
    std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

inline void WriteFile(const std::string& strPath, const std::string& strText) {
    WriteFile(strPath, Bytes(strText));
}

// A firmware file of nSize bytes whose 14 header characters sit where the file rules look for
// them: bytes 20 to 33 for ".dl" and ".bdl", the last 14 bytes for ".adl" and ".mdl".
inline std::vector<std::uint8_t> Firmware(const std::string& strExtension,
                                          const std::string& strHeader, std::size_t nSize = 600) {
    std::vector<std::uint8_t> data = Pattern(nSize, 3);
    const bool bFront = strExtension == ".dl" || strExtension == ".bdl";
    const std::size_t nAt = bFront ? 20 : nSize - 14;
    for (std::size_t i = 0; i < 14 && i < strHeader.size(); ++i) {
        data[nAt + i] = static_cast<std::uint8_t>(strHeader[i]);
    }
    return data;
}

// Builds a zip archive member by member; Write() closes it.
class ZipBuilder {
public:
    explicit ZipBuilder(const std::string& strPath) : m_strPath(strPath) {
        int nError = 0;
        m_pArchive = zip_open(strPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &nError);
        if (m_pArchive == nullptr) {
            throw std::runtime_error("zip_open failed");
        }
    }
    ~ZipBuilder() {
        if (m_pArchive != nullptr) {
            zip_discard(m_pArchive);
        }
    }
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    zip_int64_t Add(const std::string& strName, const std::vector<std::uint8_t>& data) {
        m_buffers.push_back(data);
        const auto& stored = m_buffers.back();
        zip_source_t* pSource = zip_source_buffer(m_pArchive, stored.data(), stored.size(), 0);
        const zip_int64_t nIndex =
            zip_file_add(m_pArchive, strName.c_str(), pSource, ZIP_FL_OVERWRITE | ZIP_FL_ENC_RAW);
        if (nIndex < 0) {
            zip_source_free(pSource);
            throw std::runtime_error("zip_file_add failed: " + strName);
        }
        return nIndex;
    }
    zip_int64_t Add(const std::string& strName, const std::string& strText) {
        return Add(strName, Bytes(strText));
    }
    void AddFolder(const std::string& strName) { zip_dir_add(m_pArchive, strName.c_str(), 0); }
    // A member whose Unix mode marks it a symbolic link to strTarget.
    void AddSymlink(const std::string& strName, const std::string& strTarget) {
        const zip_int64_t nIndex = Add(strName, strTarget);
        zip_file_set_external_attributes(m_pArchive, static_cast<zip_uint64_t>(nIndex), 0,
                                         ZIP_OPSYS_UNIX, (0120777u << 16));
    }
    void AddEncrypted(const std::string& strName, const std::string& strText) {
        const zip_int64_t nIndex = Add(strName, strText);
        zip_file_set_encryption(m_pArchive, static_cast<zip_uint64_t>(nIndex), ZIP_EM_TRAD_PKWARE,
                                "secret");
    }
    void Write() {
        if (zip_close(m_pArchive) != 0) {
            throw std::runtime_error("zip_close failed");
        }
        m_pArchive = nullptr;
        m_buffers.clear();
    }

private:
    std::string m_strPath;
    zip_t* m_pArchive = nullptr;
    std::vector<std::vector<std::uint8_t>> m_buffers;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Records what a download job showed, in order.
struct RecordingView : IDownloadView {
    std::vector<std::string> stepTexts;  // every SetStepText, empty ones included
    std::vector<int> current;
    std::vector<int> overall;
    std::vector<std::string> downloaded;
    std::vector<std::string> statusLines;
    std::string strResult;
    bool bSuccess = false;
    std::vector<std::string> failureMessages;
    int nBegins = 0;
    int nPumps = 0;
    int nEnds = 0;
    int nExitCode = -1;
    int nEnables = 0;
    // Called at every pump, e.g. to press Cancel at some point.
    std::function<void()> onPump;

    void BeginRun() override { ++nBegins; }
    void SetStatusLine(const std::string& strLine) override { statusLines.push_back(strLine); }
    void SetStepText(const std::string& strText) override { stepTexts.push_back(strText); }
    void SetCurrentProgress(int nPercent) override { current.push_back(nPercent); }
    void SetOverallProgress(int nPercent) override { overall.push_back(nPercent); }
    void PumpEvents() override {
        ++nPumps;
        if (onPump) {
            onPump();
        }
    }
    void AddDownloadedFile(const std::string& strName) override { downloaded.push_back(strName); }
    void ShowResult(const std::string& strText, bool bOk) override {
        strResult = strText;
        bSuccess = bOk;
    }
    void ShowFailureMessage(const std::string& strMessage) override {
        failureMessages.push_back(strMessage);
    }
    void EndCommandLineRun(int nCode) override {
        ++nEnds;
        nExitCode = nCode;
    }
    void EnableBackAndFinish() override { ++nEnables; }
    std::vector<std::string> skipped;  // files already installed, in order
    void SkipFile(const std::string&, const std::string& strName, int) override {
        skipped.push_back(strName);
    }
    std::vector<ReaderInfo> reconnects;  // the identity of every reconnect, in order
    void ReaderReconnected(const ReaderInfo& info) override { reconnects.push_back(info); }
};

}  // namespace enginetest
