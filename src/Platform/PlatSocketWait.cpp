#include "Platform/PlatSocketWait.h"

#include <cerrno>
#include <poll.h>

bool PlatSocketWaitReady(int fd, bool forWrite, int32_t timeoutMs) {
    pollfd p{};
    p.fd = fd;
    p.events = static_cast<short>(forWrite ? POLLOUT : POLLIN);
    for (;;) {
        int n = poll(&p, 1, timeoutMs);
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}
