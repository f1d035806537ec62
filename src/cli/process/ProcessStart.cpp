// SPDX-License-Identifier: MIT
#include "cli/process/ProcessStart.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr unsigned long kTimerSlackNs = 1000;

// open() takes the lowest free descriptor, so filling 0, 1 and 2 in order puts /dev/null
// exactly on the closed ones. Without O_CLOEXEC: a child must find them open too.
void OpenStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int nNull = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (nNull >= 0 && nNull != fd) {
            ::dup2(nNull, fd);
            ::close(nNull);
        }
    }
}

}  // namespace

void PrepareProcess() {
    OpenStandardDescriptors();
    ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
}
