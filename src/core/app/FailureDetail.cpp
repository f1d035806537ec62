// SPDX-License-Identifier: MIT
#include "core/app/FailureDetail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/app/LoaderSettings.h"
#include "core/app/PermissionHint.h"
#include "core/base/ConnectMode.h"
#include "core/base/StatusCodes.h"
#include "core/transport/PortPaths.h"

namespace {

// Finds the reason behind a failed run and puts it into one line of text. The status decides the
// source: a detail it already carries comes first, then the link's last open error, the
// transport's failure text or a fresh look at the file. FailureDetail makes this choice, and
// FailureLines sets the result between the status message and the permission hint. Throughout, an
// empty string means that there is nothing to add.
constexpr char kPrefix[] = "pellorin: ";

// The HID node that refused to open and the system's reason; for a busy node also that another
// process holds it, with its process ID where the system tells it.
std::string HidOpenProblem(const CReaderLink& link) {
    const int nErrno = link.LastOpenErrno();
    std::string strText = link.LastOpenPath() + ": " + std::strerror(nErrno);
    if (nErrno == EBUSY) {
        const int nHolder = link.LastOpenHolderPid();
        strText += nHolder > 0 ? " (another process holds it: pid " + std::to_string(nHolder) + ")"
                               : " (another process holds it)";
    }
    return strText;
}

std::string OpenDetail(const LoaderSettings& settings) {
    const CReaderLink& link = settings.m_link;
    const std::string strPath = link.LastOpenPath();
    const int nErrno = link.LastOpenErrno();
    if (settings.m_nConnectMode == CONNECT_USB) {
        if (nErrno != 0 && !strPath.empty()) {
            return kPrefix + HidOpenProblem(link);
        }
        char szIds[64];
        std::snprintf(szIds, sizeof szIds, "no USB HID device %04x:%04x is attached",
                      link.UsbVendorId(), link.UsbProductId());
        // The conversion to std::string is needed because + cannot join two plain character
        // arrays.
        return kPrefix + std::string(szIds);
    }
    std::string strDetail = kPrefix + strPath;
    strDetail += ": ";
    // An errno of 0 means that no system call gave a reason, and strerror(0) would print a success
    // text here.
    strDetail += nErrno != 0 ? std::strerror(nErrno) : "not a serial port";
    // Without -p the run opened the default path of no port at all; a reader named by its
    // device (--device) has a path of its own, and -p is no help there.
    if (settings.m_nSerialPortNum <= 0 &&
        strPath == DefaultPortPath(settings.m_nConnectMode, settings.m_nSerialPortNum)) {
        strDetail +=
            " (-p gives the port: -p 1 is " + DefaultPortPath(settings.m_nConnectMode, 1) + ")";
    }
    return strDetail;
}

}  // namespace

std::string BusyReaderText(int nConnectMode, const CReaderLink& link) {
    if (nConnectMode != CONNECT_USB || link.LastOpenErrno() != EBUSY ||
        link.LastOpenPath().empty()) {
        return {};
    }
    return HidOpenProblem(link);
}

std::string FileProblem(const std::string& strPath) {
    // O_NONBLOCK keeps the open from hanging when the path is a FIFO that has no writer.
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return std::strerror(errno);
    }
    struct stat st {};
    // A folder opens for reading without an error, so only its type shows that it cannot be read
    // as a file. If fstat fails, the path counts as readable.
    const bool bFolder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return bFolder ? std::strerror(EISDIR) : std::string();
}

std::string FailureDetail(const LoaderSettings& settings, const ReaderStatus& status) {
    if (!status.m_strDetail.empty()) {
        return kPrefix + status.m_strDetail;
    }
    switch (status.m_nCode) {
        case RS_USB_OPEN_FAILED:
        case RS_SERIAL_OPEN_FAILED:
            return OpenDetail(settings);
        case RS_NOT_CONNECTED: {
            const std::string& strFailure = settings.m_link.TransportFailure();
            return strFailure.empty() ? std::string() : kPrefix + strFailure;
        }
        // These codes share one check, which opens the path again now. A file that opens normally
        // but has a bad size or is a broken package gives no detail, and the status message stands
        // alone.
        case RS_FILE_OPEN_FAILED:
        case RS_FILE_READ_FAILED:
        case RS_BAD_FILE_SIZE:
        case RS_UNZIP_FAILED: {
            const std::string strProblem = FileProblem(settings.m_strFilePath);
            return strProblem.empty() ? std::string()
                                      : kPrefix + settings.m_strFilePath + ": " + strProblem;
        }
        default:
            return {};
    }
}

std::string WithoutProgramName(const std::string& strDetail) {
    const std::string_view prefix = kPrefix;
    // Text without the prefix comes back unchanged, so an empty detail stays empty and a second
    // call on the same text does no harm.
    return strDetail.starts_with(prefix) ? strDetail.substr(prefix.size()) : strDetail;
}

std::string FailureLines(const LoaderSettings& settings, const ReaderStatus& status,
                         const std::string& strMessage) {
    std::string strLines;
    // The list order is the print order. With a message and a detail but no hint, the result is
    // two lines, with no blank line for the missing third.
    for (const std::string& strLine :
         {strMessage, FailureDetail(settings, status),
          PermissionHint(settings.m_nConnectMode, settings.m_link.LastOpenErrno())}) {
        if (!strLine.empty()) {
            strLines += strLine + "\n";
        }
    }
    return strLines;
}
