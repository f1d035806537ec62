// SPDX-License-Identifier: MIT
// A gzip-compressed tar archive (POSIX ustar) of regular files given as bytes, written through
// zlib in one pass: no staging folder and no child process.
#pragma once

#include <zlib.h>

#include <string>
#include <string_view>

class CTarGzWriter {
public:
    CTarGzWriter() = default;
    ~CTarGzWriter();
    CTarGzWriter(const CTarGzWriter&) = delete;
    CTarGzWriter& operator=(const CTarGzWriter&) = delete;

    // Takes over fd (open for writing). False when zlib cannot use it; fd is closed then.
    bool Open(int fd);
    // One member, mode 0600, owned by nobody in particular. strName is relative and at most
    // 100 bytes (the archive's own names are); false otherwise or when the write fails.
    bool Add(const std::string& strName, std::string_view contents, long long nModifiedTime);
    // The end marks and the gzip trailer; false when anything written failed.
    bool Close();

private:
    gzFile m_file = nullptr;
    bool m_bOk = true;
};
