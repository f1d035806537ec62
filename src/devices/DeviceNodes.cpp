// SPDX-License-Identifier: MIT
#include "devices/DeviceNodes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <optional>

namespace {

// The device number of a character or block device; nothing for other files, and for a node
// without one (0:0, as emulated device nodes have), which only its inode can tell apart.
std::optional<dev_t> DeviceNumber(const struct stat& st) {
    if ((S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) && st.st_rdev != 0) {
        return st.st_rdev;
    }
    return std::nullopt;
}

// The real terminal behind /dev/tty; nothing without a controlling terminal. TIOCGDEV answers
// in the kernel's own encoding of device numbers.
std::optional<dev_t> ControllingTerminal() {
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    unsigned int nEncoded = 0;
    const bool bKnown = ::ioctl(fd, TIOCGDEV, &nEncoded) == 0;
    ::close(fd);
    if (!bKnown) {
        return std::nullopt;
    }
    return makedev((nEncoded & 0xfff00U) >> 8, (nEncoded & 0xffU) | ((nEncoded >> 12) & 0xfff00U));
}

}  // namespace

bool SameDeviceNode(const std::string& strA, const std::string& strB) {
    if (strA == strB) {
        return true;
    }
    struct stat a {};
    struct stat b {};
    if (::stat(strA.c_str(), &a) != 0 || ::stat(strB.c_str(), &b) != 0) {
        return false;
    }
    const std::optional<dev_t> deviceA = DeviceNumber(a);
    const std::optional<dev_t> deviceB = DeviceNumber(b);
    if (deviceA && deviceB) {
        return *deviceA == *deviceB && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
    }
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool IsOwnTerminal(const std::string& strName) {
    struct stat st {};
    if (::stat(strName.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || !DeviceNumber(st)) {
        return false;
    }
    // /dev/tty is whatever terminal controls the process that opens it.
    if (st.st_rdev == makedev(5, 0) || st.st_rdev == ControllingTerminal()) {
        return true;
    }
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat own {};
        if (::isatty(fd) == 1 && ::fstat(fd, &own) == 0 && S_ISCHR(own.st_mode) &&
            own.st_rdev == st.st_rdev) {
            return true;
        }
    }
    return false;
}
