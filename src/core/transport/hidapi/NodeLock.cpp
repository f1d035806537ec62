// SPDX-License-Identifier: MIT
#include "core/transport/hidapi/NodeLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

int LockNode(const std::string& strPath) {
    const int fd = ::open(strPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int nErrno = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = nErrno;
        return -1;
    }
    return fd;
}

// A line of /proc/locks reads "1: FLOCK  ADVISORY  WRITE 4242 00:05:123 0 EOF": the holder's
// process ID, then the file's device (major and minor in hexadecimal) and inode. Lines of
// waiting requests carry "->" after the number and hold nothing.
int NodeLockHolder(const std::string& strPath) {
    struct stat info {};
    if (::stat(strPath.c_str(), &info) != 0) {
        return 0;
    }
    std::ifstream locks("/proc/locks");
    for (std::string strLine; std::getline(locks, strLine);) {
        std::istringstream fields(strLine);
        std::string strNumber;
        std::string strClass;
        std::string strKind;
        std::string strMode;
        std::string strFile;
        long nPid = 0;
        if (!(fields >> strNumber >> strClass >> strKind >> strMode >> nPid >> strFile) ||
            strClass != "FLOCK" || nPid <= 0) {
            continue;
        }
        unsigned int nMajor = 0;
        unsigned int nMinor = 0;
        unsigned long long nInode = 0;
        char cEnd = 0;
        if (std::sscanf(strFile.c_str(), "%x:%x:%llu%c", &nMajor, &nMinor, &nInode, &cEnd) == 3 &&
            nMajor == major(info.st_dev) && nMinor == minor(info.st_dev) && nInode == info.st_ino) {
            return static_cast<int>(nPid);
        }
    }
    return 0;
}
