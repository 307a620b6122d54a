// Socket errors as the Winsock numbers that callers of the socket layer were
// written against.
#include "Platform/PlatSocket.h"

#include <cerrno>

namespace {

struct ErrnoRow {
    int err;
    uint32_t wsa;
};

constexpr ErrnoRow kErrnoToWsa[] = {
    {EINTR, kWsaEintr},
    {EBADF, kWsaEbadf},
    {EACCES, kWsaEacces},
    {EPERM, kWsaEacces},
    {EFAULT, kWsaEfault},
    {EINVAL, kWsaEinval},
    {EMFILE, kWsaEmfile},
    {ENFILE, kWsaEmfile},
    {EWOULDBLOCK, kWsaEwouldblock},
    {EAGAIN, kWsaEwouldblock},
    // A non-blocking connect that has begun: Winsock reports it as "would
    // block", and callers test for that number.
    {EINPROGRESS, kWsaEwouldblock},
    {EALREADY, kWsaEalready},
    {ENOTSOCK, kWsaEnotsock},
    {EMSGSIZE, kWsaEmsgsize},
    {EPROTONOSUPPORT, kWsaEprotonosupport},
    {EAFNOSUPPORT, kWsaEafnosupport},
    {EADDRINUSE, kWsaEaddrinuse},
    {EADDRNOTAVAIL, kWsaEaddrnotavail},
    {ENETDOWN, kWsaEnetdown},
    {ENETUNREACH, kWsaEnetunreach},
    {ENETRESET, kWsaEnetreset},
    {ECONNABORTED, kWsaEconnaborted},
    {ECONNRESET, kWsaEconnreset},
    {ENOBUFS, kWsaEnobufs},
    {ENOMEM, kWsaEnobufs},
    {EISCONN, kWsaEisconn},
    {ENOTCONN, kWsaEnotconn},
    {EPIPE, kWsaEshutdown},
    {ESHUTDOWN, kWsaEshutdown},
    {ETIMEDOUT, kWsaEtimedout},
    {ECONNREFUSED, kWsaEconnrefused},
    {EHOSTDOWN, kWsaEhostdown},
    {EHOSTUNREACH, kWsaEhostunreach},
};

}  // namespace

uint32_t PlatSocketErrorFromErrno(int err) {
    if (err == 0)
        return 0;
    for (const ErrnoRow &row : kErrnoToWsa) {
        if (row.err == err)
            return row.wsa;
    }
    return 0x20000000u | static_cast<uint32_t>(err);
}
