// Sockets, the epoll poller and the resolver on Linux.
#include "Platform/PlatSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"

static_assert(kPlatPollIn == uint32_t{EPOLLIN} && kPlatPollOut == uint32_t{EPOLLOUT} &&
                  kPlatPollError == uint32_t{EPOLLERR} && kPlatPollHangUp == uint32_t{EPOLLHUP} &&
                  kPlatPollPeerHangUp == uint32_t{EPOLLRDHUP},
              "poll events pass through as the system's bits");
static_assert(sizeof(PlatIoSlice) == sizeof(iovec) && offsetof(PlatIoSlice, data) == offsetof(iovec, iov_base) &&
                  offsetof(PlatIoSlice, size) == offsetof(iovec, iov_len),
              "slices are handed to the system as they stand");

struct PlatPoller {
    int epollFd;
    int wakeFd;
};

namespace {

constexpr int kSendFlags = MSG_NOSIGNAL | MSG_DONTWAIT;

uint32_t Error(int64_t negatedErrno) {
    return PlatSocketErrorFromErrno(static_cast<int>(-negatedErrno));
}

}  // namespace

// ---------------------------------------------------------------------------
// The host's socket services, for the table in PlatServices.cpp: the
// kernel's convention (-errno on failure).
// ---------------------------------------------------------------------------

int PlatHostSocketOpen(uint32_t sendBufferSize, uint32_t receiveBufferSize) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return -errno;
    if (sendBufferSize) {
        int v = static_cast<int>(sendBufferSize);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &v, sizeof v);
    }
    if (receiveBufferSize) {
        int v = static_cast<int>(receiveBufferSize);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &v, sizeof v);
    }
    return fd;
}

int PlatHostSocketConnect(int fd, const void *address) {
    sockaddr_in to{};
    memcpy(&to, address, sizeof to);
    to.sin_family = AF_INET;
    return connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to) == 0 ? 0 : -errno;
}

int PlatHostSocketConnectResult(int fd, void *peer) {
    int soError = 0;
    socklen_t length = sizeof soError;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) != 0)
        soError = errno;
    sockaddr_in address{};
    socklen_t addressLength = sizeof address;
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&address), &addressLength) == 0)
        memcpy(peer, &address, sizeof address);
    else if (errno == ENOTCONN)
        soError = ENOTCONN;
    return -soError;
}

int64_t PlatHostSocketSend(int fd, const PlatIoSlice *slices, int count) {
    for (;;) {
        ssize_t n;
        if (count == 1) {
            n = send(fd, slices[0].data, slices[0].size, kSendFlags);
        } else {
            msghdr message{};
            message.msg_iov = const_cast<iovec *>(reinterpret_cast<const iovec *>(slices));
            message.msg_iovlen = static_cast<size_t>(count);
            n = sendmsg(fd, &message, kSendFlags);
        }
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

int64_t PlatHostSocketReceive(int fd, void *buffer, size_t size) {
    for (;;) {
        const ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

int PlatHostSocketShutdown(int fd) {
    return shutdown(fd, SHUT_RDWR) == 0 ? 0 : -errno;
}

uint32_t PlatHostResolve(const char *host, uint32_t *ips, uint32_t maxCount) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0)
        return 0;
    uint32_t count = 0;
    for (const addrinfo *ai = list; ai && count < maxCount; ai = ai->ai_next) {
        if (ai->ai_family != AF_INET || ai->ai_addrlen < sizeof(sockaddr_in))
            continue;
        const auto *sin = reinterpret_cast<const sockaddr_in *>(ai->ai_addr);
        ips[count++] = sin->sin_addr.s_addr;
    }
    freeaddrinfo(list);
    return count;
}


int PlatSocketOpen(uint32_t sendBufferSize, uint32_t receiveBufferSize, uint32_t *error) {
    const int fd = PlatGetServices().socketOpen(sendBufferSize, receiveBufferSize);
    if (fd >= 0)
        return fd;
    *error = Error(fd);
    return -1;
}

uint32_t PlatSocketConnect(int fd, const void *address) {
    const int r = PlatGetServices().socketConnect(fd, address);
    return r == 0 ? 0 : Error(r);
}

uint32_t PlatSocketConnectResult(int fd, void *peer) {
    const int r = PlatGetServices().socketConnectResult(fd, peer);
    return r == 0 ? 0 : Error(r);
}

int64_t PlatSocketSend(int fd, const PlatIoSlice *slices, int count, uint32_t *error) {
    const int64_t n = PlatGetServices().socketSend(fd, slices, count);
    if (n >= 0)
        return n;
    *error = Error(n);
    return -1;
}

int64_t PlatSocketReceive(int fd, void *buffer, size_t size, uint32_t *error) {
    const int64_t n = PlatGetServices().socketReceive(fd, buffer, size);
    if (n >= 0)
        return n;
    *error = Error(n);
    return -1;
}

void PlatSocketShutdown(int fd) {
    PlatGetServices().socketShutdown(fd);
}

void PlatSocketSetNoDelay(int fd, bool noDelay) {
    int v = noDelay ? 1 : 0;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &v, sizeof v);
}

void PlatSocketClose(int fd) {
    PlatGetServices().close(fd);
}

PlatPoller *PlatPollerCreate() {
    const int epollFd = epoll_create1(EPOLL_CLOEXEC);
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epollFd < 0 || wakeFd < 0) {
        PlatSetLastErrorFromErrno(errno);
        if (epollFd >= 0)
            close(epollFd);
        if (wakeFd >= 0)
            close(wakeFd);
        return nullptr;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = 0;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &ev);
    return new PlatPoller{epollFd, wakeFd};
}

void PlatPollerDestroy(PlatPoller *poller) {
    close(poller->wakeFd);
    close(poller->epollFd);
    delete poller;
}

void PlatPollerAdd(PlatPoller *poller, int fd, uint64_t data) {
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.u64 = data;
    epoll_ctl(poller->epollFd, EPOLL_CTL_ADD, fd, &ev);
}

void PlatPollerRemove(PlatPoller *poller, int fd) {
    epoll_ctl(poller->epollFd, EPOLL_CTL_DEL, fd, nullptr);
}

int PlatPollerWait(PlatPoller *poller, PlatPollEvent *events, int max, int32_t timeoutMs) {
    constexpr int kBatch = 64;
    epoll_event got[kBatch];
    for (;;) {
        const int n = epoll_wait(poller->epollFd, got, max < kBatch ? max : kBatch, timeoutMs < 0 ? -1 : timeoutMs);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            PlatSetLastErrorFromErrno(errno);
            return -1;
        }
        if (n == 0 && timeoutMs == 0)
            sched_yield();
        for (int i = 0; i < n; ++i)
            events[i] = {got[i].events, got[i].data.u64};
        return n;
    }
}

void PlatPollerWake(PlatPoller *poller) {
    const uint64_t one = 1;
    (void)!write(poller->wakeFd, &one, sizeof one);
}

void PlatPollerDrainWake(PlatPoller *poller) {
    uint64_t count;
    (void)!read(poller->wakeFd, &count, sizeof count);
}

uint32_t PlatResolveHost(const char *host, uint32_t *ips, uint32_t maxCount) {
    return PlatGetServices().resolve(host, ips, maxCount);
}

bool PlatParseIpv4(const char *text, uint32_t *ip) {
    in_addr parsed;
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    *ip = parsed.s_addr;
    return true;
}
