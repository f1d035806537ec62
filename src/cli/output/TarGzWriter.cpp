// SPDX-License-Identifier: MIT
#include "cli/output/TarGzWriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Streams a tar archive through zlib: Open binds a descriptor, each Add writes a header block, the
// contents and zero padding, and Close writes the end marks. m_bOk is shared by them and stays
// false after the first failure, so later writes are skipped and Close reports it.
constexpr std::size_t kBlock = 512;
constexpr std::size_t kNameField = 100;

// An octal number field of nWidth bytes: digits, then a NUL.
void PutOctal(char* pField, std::size_t nWidth, unsigned long long nValue) {
    // Width 8 leaves seven digits and the NUL: 0600 becomes 0000600.
    std::snprintf(pField, nWidth, "%0*llo", static_cast<int>(nWidth - 1), nValue);
}

}  // namespace

CTarGzWriter::~CTarGzWriter() {
    if (m_file != nullptr) {
        gzclose(m_file);
    }
}

bool CTarGzWriter::Open(int fd) {
    // On success the gzFile owns fd, and gzclose closes it.
    m_file = gzdopen(fd, "wb9");
    if (m_file == nullptr) {
        ::close(fd);
        return false;
    }
    return true;
}

bool CTarGzWriter::Add(const std::string& strName, std::string_view contents,
                       long long nModifiedTime) {
    if (m_file == nullptr || strName.empty() || strName.size() > kNameField ||
        strName.front() == '/') {
        // A refused name also spoils the whole archive: Close will return false.
        return m_bOk = false;
    }
    char header[kBlock] = {};
    std::memcpy(header, strName.data(), strName.size());
    PutOctal(header + 100, 8, 0600);                                             // mode
    PutOctal(header + 108, 8, 0);                                                // uid
    PutOctal(header + 116, 8, 0);                                                // gid
    PutOctal(header + 124, 12, contents.size());                                 // size
    PutOctal(header + 136, 12, static_cast<unsigned long long>(nModifiedTime));  // mtime
    header[156] = '0';                                                           // regular file
    // Six bytes take in the NUL that belongs to the magic; the version after it has none.
    std::memcpy(header + 257, "ustar", 6);
    std::memcpy(header + 263, "00", 2);
    // The checksum counts its own field as spaces.
    std::memset(header + 148, ' ', 8);
    unsigned int nSum = 0;
    for (const char c : header) {
        // The cast keeps bytes above 127 from being added as negative numbers where char is
        // signed.
        nSum += static_cast<unsigned char>(c);
    }
    // Six digits and a NUL fill seven bytes; the space set next is the eighth.
    std::snprintf(header + 148, 8, "%06o", nSum);
    header[155] = ' ';
    // Contents fill whole blocks: 1000 bytes need 24 more, while 1024 need none, which the outer
    // remainder turns from 512 into 0.
    const std::size_t nPadding = (kBlock - contents.size() % kBlock) % kBlock;
    const char zeros[kBlock] = {};
    m_bOk = m_bOk && gzwrite(m_file, header, kBlock) == static_cast<int>(kBlock) &&
            (contents.empty() ||
             gzwrite(m_file, contents.data(), static_cast<unsigned>(contents.size())) ==
                 static_cast<int>(contents.size())) &&
            (nPadding == 0 ||
             gzwrite(m_file, zeros, static_cast<unsigned>(nPadding)) == static_cast<int>(nPadding));
    return m_bOk;
}

bool CTarGzWriter::Close() {
    if (m_file == nullptr) {
        return false;
    }
    const char zeros[2 * kBlock] = {};
    m_bOk = m_bOk && gzwrite(m_file, zeros, sizeof zeros) == static_cast<int>(sizeof zeros);
    // Runs even after a failure, to release the file; its result counts because zlib may write its
    // last data only now.
    const bool bClosed = gzclose(m_file) == Z_OK;
    m_file = nullptr;
    return m_bOk && bClosed;
}
