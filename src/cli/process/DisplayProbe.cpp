// SPDX-License-Identifier: MIT
#include "cli/process/DisplayProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds the wait on each address, not the whole probe: a host name with three silent addresses
// can hold ConnectTcp for about 3 s, with the name lookup on top.
constexpr int kConnectTimeoutMs = 1000;

// An unset variable and an empty one both give "", so callers only test for empty.
std::string Env(const char* pszName) {
    const char* psz = std::getenv(pszName);
    return psz != nullptr ? psz : "";
}

bool ConnectUnix(const std::string& strPath, bool bAbstract) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::size_t nOffset = bAbstract ? 1 : 0;  // abstract names start with a zero byte
    // The strict bound leaves a zero byte after the longest path. With the 108 bytes of Linux, 107
    // characters fit as a path and 106 as an abstract name.
    if (strPath.empty() || strPath.size() + nOffset >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path + nOffset, strPath.data(), strPath.size());
    // The length stops at the last character, because every counted byte belongs to an abstract
    // name and padding zeros would name another socket. Abstract "/tmp/.X11-unix/X0" gives 2 + 1 +
    // 17 = 20.
    const socklen_t nLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + nOffset + strPath.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool bOk = connect(fd, reinterpret_cast<const sockaddr*>(&addr), nLength) == 0;
    close(fd);
    return bOk;
}

bool ConnectTcp(const std::string& strHost, int nPort) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* pList = nullptr;
    if (getaddrinfo(strHost.c_str(), std::to_string(nPort).c_str(), &hints, &pList) != 0) {
        return false;
    }
    bool bOk = false;
    for (addrinfo* p = pList; p != nullptr && !bOk; p = p->ai_next) {
        // Non-blocking, so that connect returns at once with EINPROGRESS and poll sets the time
        // limit instead of the kernel.
        const int fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            continue;
        }
        if (connect(fd, p->ai_addr, p->ai_addrlen) == 0) {
            bOk = true;
        } else if (errno == EINPROGRESS) {
            pollfd pfd{fd, POLLOUT, 0};
            int nError = 0;
            socklen_t nLen = sizeof nError;
            // A refused connection also wakes poll, so SO_ERROR has to tell success from failure.
            // A timeout (0) or an interrupted poll (-1) counts as unreachable.
            bOk = poll(&pfd, 1, kConnectTimeoutMs) == 1 &&
                  getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nLen) == 0 && nError == 0;
        }
        close(fd);
    }
    freeaddrinfo(pList);
    return bOk;
}

// DISPLAY is [host]:number[.screen]; an empty host or "unix" is the local socket.
bool X11Reachable(const std::string& strDisplay) {
    // The last colon splits the name, since an IPv6 host has colons of its own. "localhost:10.0"
    // gives host "localhost" and number 10, as atoi stops at the dot, hence port 6010.
    const std::size_t nColon = strDisplay.rfind(':');
    if (nColon == std::string::npos) {
        return false;
    }
    const std::string strHost = strDisplay.substr(0, nColon);
    const int nNumber = std::atoi(strDisplay.c_str() + nColon + 1);
    if (strHost.empty() || strHost == "unix") {
        const std::string strSocket = "/tmp/.X11-unix/X" + std::to_string(nNumber);
        return ConnectUnix(strSocket, false) || ConnectUnix(strSocket, true);
    }
    return ConnectTcp(strHost, 6000 + nNumber);
}

}  // namespace

std::string WaylandSocketPath(const std::string& strDisplay, const std::string& strRuntimeDir) {
    if (strDisplay.empty() || strDisplay[0] == '/') {
        return strDisplay;
    }
    return strRuntimeDir.empty() ? std::string() : strRuntimeDir + "/" + strDisplay;
}

bool DisplayReachable() {
    const std::string strPlatform = Env("QT_QPA_PLATFORM");
    // rfind with position 0 matches only at the start, so a platform name followed by options is
    // accepted too.
    if (strPlatform.rfind("offscreen", 0) == 0 || strPlatform.rfind("minimal", 0) == 0 ||
        strPlatform.rfind("vnc", 0) == 0) {
        return true;
    }
    const std::string strWayland = Env("WAYLAND_DISPLAY");
    // A Wayland socket that does not answer is not final: DISPLAY still gets its turn below.
    if (!strWayland.empty() &&
        ConnectUnix(WaylandSocketPath(strWayland, Env("XDG_RUNTIME_DIR")), false)) {
        return true;
    }
    const std::string strX = Env("DISPLAY");
    return !strX.empty() && X11Reachable(strX);
}
