/*
 * Polls one descriptor and restarts the poll on EINTR; a time-out is 0 and a failure -errno, so
 * only a positive service result counts as ready.
 */
#include "Platform/PlatSocketWait.h"

#include <cerrno>
#include <poll.h>

#include "Platform/PlatServices.h"

int PlatHostSocketWait(int fd, bool forWrite, int32_t timeoutMs) {
    pollfd p{};
    p.fd = fd;
    p.events = static_cast<short>(forWrite ? POLLOUT : POLLIN);
    for (;;) {
        int n = poll(&p, 1, timeoutMs);
        if (n >= 0)
            return n > 0 ? 1 : 0;
        if (errno != EINTR)
            return -errno;
    }
}

bool PlatSocketWaitReady(int fd, bool forWrite, int32_t timeoutMs) {
    return PlatGetServices().socketWait(fd, forWrite, timeoutMs) > 0;
}
