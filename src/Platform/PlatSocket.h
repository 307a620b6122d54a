// TCP sockets, the poller that waits on them and the resolver, for the
// executive's socket thread and look-up thread. The calls a test may fault
// (open, connect and its outcome, send, receive, shutdown, the resolver's
// answers) go through the platform services (PlatServices.h).
//
// Errors are the Winsock numbers (kWsa*) that the socket layer's callers
// were written against.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kWsaEintr = 10004;
inline constexpr uint32_t kWsaEbadf = 10009;
inline constexpr uint32_t kWsaEacces = 10013;
inline constexpr uint32_t kWsaEfault = 10014;
inline constexpr uint32_t kWsaEinval = 10022;
inline constexpr uint32_t kWsaEmfile = 10024;
inline constexpr uint32_t kWsaEwouldblock = 10035;
inline constexpr uint32_t kWsaEinprogress = 10036;
inline constexpr uint32_t kWsaEalready = 10037;
inline constexpr uint32_t kWsaEnotsock = 10038;
inline constexpr uint32_t kWsaEmsgsize = 10040;
inline constexpr uint32_t kWsaEprotonosupport = 10043;
inline constexpr uint32_t kWsaEafnosupport = 10047;
inline constexpr uint32_t kWsaEaddrinuse = 10048;
inline constexpr uint32_t kWsaEaddrnotavail = 10049;
inline constexpr uint32_t kWsaEnetdown = 10050;
inline constexpr uint32_t kWsaEnetunreach = 10051;
inline constexpr uint32_t kWsaEnetreset = 10052;
inline constexpr uint32_t kWsaEconnaborted = 10053;
inline constexpr uint32_t kWsaEconnreset = 10054;
inline constexpr uint32_t kWsaEnobufs = 10055;
inline constexpr uint32_t kWsaEisconn = 10056;
inline constexpr uint32_t kWsaEnotconn = 10057;
inline constexpr uint32_t kWsaEshutdown = 10058;
inline constexpr uint32_t kWsaEtimedout = 10060;
inline constexpr uint32_t kWsaEconnrefused = 10061;
inline constexpr uint32_t kWsaEhostdown = 10064;
inline constexpr uint32_t kWsaEhostunreach = 10065;
// An errno as the Winsock error a Windows build would have reported; errors
// without a Winsock twin keep the errno with bit 29 set.
uint32_t PlatSocketErrorFromErrno(int err);

// One piece of a gathered send.
struct PlatIoSlice {
    const void *data;
    size_t size;
};

// Opens a non-blocking TCP socket; the buffer sizes are set when not 0.
// Returns the descriptor, or -1 with *error set.
int PlatSocketOpen(uint32_t sendBufferSize, uint32_t receiveBufferSize, uint32_t *error);
// Starts connecting to address (the first 16 bytes of an address record: a
// port and an IPv4 address in network order after the family). 0 when
// connected at once, else the error (kWsaEwouldblock: under way).
uint32_t PlatSocketConnect(int fd, const void *address);
// The outcome of a connect: 0 and the peer's 16 address bytes, or the error.
uint32_t PlatSocketConnectResult(int fd, void *peer);
// Sends as much of the slices as the system takes now, never blocking and
// raising no signal. Returns the bytes sent, or -1 with *error set
// (kWsaEwouldblock: nothing taken).
int64_t PlatSocketSend(int fd, const PlatIoSlice *slices, int count, uint32_t *error);
// Receives without blocking: the bytes read (0: the peer closed), or -1 with
// *error set.
int64_t PlatSocketReceive(int fd, void *buffer, size_t size, uint32_t *error);
void PlatSocketShutdown(int fd);
void PlatSocketSetNoDelay(int fd, bool noDelay);
void PlatSocketClose(int fd);

// The poller: an edge-triggered set of descriptors and a wake-up of its own.
enum : uint32_t {
    kPlatPollIn = 0x001,
    kPlatPollOut = 0x004,
    kPlatPollError = 0x008,
    kPlatPollHangUp = 0x010,
    kPlatPollPeerHangUp = 0x2000,  // the peer shut its sending side
};
struct PlatPollEvent {
    uint32_t events;
    uint64_t data;
};
struct PlatPoller;
// Null on failure (last error set).
PlatPoller *PlatPollerCreate();
void PlatPollerDestroy(PlatPoller *poller);
// Watches fd for input, output and hang-ups, edge-triggered; each event
// carries data. data 0 is the wake-up's own.
void PlatPollerAdd(PlatPoller *poller, int fd, uint64_t data);
void PlatPollerRemove(PlatPoller *poller, int fd);
// Waits for events up to timeoutMs (< 0: without limit; interruptions are
// waited through): their count (0 on time-out), or -1 with the last error
// set. With timeoutMs 0 it only looks, for a caller that polls in a loop:
// finding nothing, it lets another thread ready on this processor run
// first.
int PlatPollerWait(PlatPoller *poller, PlatPollEvent *events, int max, int32_t timeoutMs);
// Wakes the poller: a wait reports an event with data 0 until it is drained.
// Any thread.
void PlatPollerWake(PlatPoller *poller);
void PlatPollerDrainWake(PlatPoller *poller);

// The system's resolver (DNS and the host's own tables), IPv4 only: the
// count of addresses (network order) written to ips, 0 when none.
uint32_t PlatResolveHost(const char *host, uint32_t *ips, uint32_t maxCount);
// A dotted IPv4 address in network order; false when text is not one.
bool PlatParseIpv4(const char *text, uint32_t *ip);
