// Network addresses, host look-up and sockets of the executive. Included
// through ExeApi.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "Platform/PlatSocket.h"

// ---------------------------------------------------------------------------
// The network address record: 24 bytes, the form in which look-ups, sockets
// and the server layers pass addresses and in which the archive stores the
// last auth-server address (docs/formats/netaddr.md). An all-zero record
// stands for no address.
// ---------------------------------------------------------------------------
inline constexpr uint16_t kExeAddrFamilyInet = 2;

struct ExeNetAddr {
    uint16_t family;    // 2 in every filled record
    uint16_t port;      // network byte order
    uint32_t ip;        // network byte order
    uint8_t zero[16];
};
static_assert(std::endian::native == std::endian::little, "the address record is stored as laid out");
static_assert(sizeof(ExeNetAddr) == 24, "the network address record is 24 bytes");
static_assert(offsetof(ExeNetAddr, port) == 2 && offsetof(ExeNetAddr, ip) == 4 && offsetof(ExeNetAddr, zero) == 8);

// 1 when text is a dotted IPv4 address with a port (its own after ':', else
// defaultPort) of 1..65535, else 0 with an all-zero record. Leading white
// space is skipped; white space or ':' ends the address; missing octets are
// 0 ("10" is 10.0.0.0); 0.0.0.0 is refused. Never asserts on bad text.
uint32_t ExeAddrParse(ExeNetAddr *out, const char16_t *text, uint32_t defaultPort);
// Style 0: "a.b.c.d"; style 1: "a.b.c.d:port". Returns what the bounded
// formatter returns.
uint32_t ExeAddrFormat(const ExeNetAddr *addr, char16_t *out, uint32_t outChars, uint32_t style);
// A fixed total order (not numeric address order): -1 or 1 by the address
// fields as stored, then the difference of the port fields as stored.
int32_t ExeAddrCompare(const ExeNetAddr *a, const ExeNetAddr *b);
// 1 when the address fields are equal; ports are not compared.
uint32_t ExeAddrEqual(const ExeNetAddr *a, const ExeNetAddr *b);
uint32_t ExeAddrGetIp(const ExeNetAddr *addr);  // network byte order
uint16_t ExeAddrGetPort(const ExeNetAddr *addr);  // host byte order
void ExeAddrSetPort(uint16_t port, ExeNetAddr *addr);

// ---------------------------------------------------------------------------
// Host look-up. Each look-up runs on the "ExeLookup" thread and calls its
// callback exactly once there, without any look-up lock held: with the
// resolved addresses (each carrying the look-up's port), or with count 0 when
// it failed, was cancelled or the thread ended. name is the caller's text as
// passed; addresses live only during the call.
// ---------------------------------------------------------------------------
using ExeLookupProc = void (*)(void *user, const char16_t *name, uint32_t count, const ExeNetAddr *addresses);

// Starts a look-up of "host" or "host:port" (a port of 0 keeps defaultPort;
// above 65535 the look-up fails) and writes its id (3, 5, 7, ...) to *outId
// before it can complete. Callable from any thread.
// REQUIRES: callback and host are not null.
void ExeLookupStart(uint32_t *outId, ExeLookupProc callback, const char16_t *host, uint32_t defaultPort,
                    void *user);
// Fails the pending look-ups of callback (all of them when requestId is 0):
// each still calls back later, on the look-up thread, with count 0.
void ExeLookupCancel(ExeLookupProc callback, uint32_t requestId);
// Ends the look-up thread (every pending look-up fails first), waiting at
// most waitMs. Part of the executive's exit clean-up.
void ExeLookupShutdown(uint32_t waitMs);

// The resolver behind the look-up thread. Answers in this order:
//   1. the hosts-format table named by the environment variable VD_HOSTS
//      ("address name alias..." lines, '#' comments; IPv4 lines only);
//   2. a dotted IPv4 address;
//   3. getaddrinfo for IPv4 - unless VD_RESOLVE_STRICT is set to a value
//      other than "0", in which case no DNS is asked at all.
// Fills at most maxCount addresses (port 0) and returns how many, 0 when the
// name is unknown.
inline constexpr uint32_t kExeResolveMax = 32;
using ExeResolveProc = uint32_t (*)(const char *host, uint32_t *ipsNetworkOrder, uint32_t maxCount);
uint32_t ExeResolveDefault(const char *host, uint32_t *ipsNetworkOrder, uint32_t maxCount);
// Test seam: replaces the resolver (null restores the default). Returns the
// previous one. The resolver runs on the look-up thread.
ExeResolveProc ExeResolveSetProc(ExeResolveProc proc);
// The hosts-format table alone (for tests and the diagnostic).
uint32_t ExeResolveFromTable(const char *tablePath, const char *host, uint32_t *ipsNetworkOrder, uint32_t maxCount);

// ---------------------------------------------------------------------------
// Sockets. All events of all sockets are delivered on one thread, "W9xSock",
// which calls the owner's callback; owners hand results on to their event
// context themselves. Errors are Winsock numbers (kWsa*).
// ---------------------------------------------------------------------------
// An errno as the Winsock error (PlatSocketErrorFromErrno).
inline uint32_t ExeSocketErrorFromErrno(int err) {
    return PlatSocketErrorFromErrno(err);
}

// Events of the owner's callback.
enum : uint32_t {
    kExeSockConnectFailed = 0,  // info: ExeSocketConnectInfo; the socket is null and already gone
    kExeSockConnected = 1,      // info: ExeSocketConnectInfo
    kExeSockClosed = 2,         // info: null
    kExeSockData = 4,           // info: ExeSocketDataInfo; set consumed
    kExeSockNotify = 5,         // info: ExeSocketDataInfo of the notification request
};

struct ExeSocketConnectInfo {
    uintptr_t argument;     // the connect argument
    uint32_t reserved;      // 0
    ExeNetAddr local;       // all zero
    ExeNetAddr peer;        // the connected peer (all zero when the connect failed)
    uint32_t firstByte;     // first byte of the initial data, 0 without any
};

struct ExeSocketDataInfo {
    uintptr_t argument;     // notification argument; 0 for data
    uint32_t reserved;      // 0
    const void *data;       // received bytes, or the notification's data
    uint32_t bytes;
    uint32_t consumed;      // data: set by the callback (0 on entry)
};

struct ExeSocket;
// Returns nonzero to keep the socket. dataWord is the owner's word in the
// socket record (0 at creation). Runs on the socket thread.
using ExeSocketProc = uint32_t (*)(ExeSocket *socket, uint32_t event, void *info, uintptr_t *dataWord);

// Creates a socket and starts connecting; the initial data is sent first
// once connected. sendBufferSize and receiveBufferSize set the system's
// buffers when not 0. Returns 0 when connected at once, else the Winsock
// error (normally kWsaEwouldblock: the outcome arrives as an event).
// *socketId is set before any event can arrive.
uint32_t ExeSocketConnect(uint32_t *socketId, const ExeNetAddr *address, ExeSocketProc callback,
                          uintptr_t connectArgument, const void *initialData, uint32_t initialSize,
                          uint32_t sendBufferSize, uint32_t receiveBufferSize);
// Re-examines the connect state of one socket, or of every socket of
// callback when socketId is 0: a connect still pending is reported failed
// (kWsaEnotconn) and the socket destroyed.
void ExeSocketSignal(ExeSocketProc callback, uint32_t socketId);
// Sends or buffers; never blocks. 1, or 0 when the socket is closed. Any
// thread.
uint32_t ExeSocketSend(ExeSocket *socket, const void *data, uint32_t size);
// Sends or buffers, then queues a notification request that calls back with
// kExeSockNotify {argument, data, size} on the socket thread.
uint32_t ExeSocketSendNotify(ExeSocket *socket, const void *data, uint32_t size, uintptr_t argument);
// Shuts the socket down both ways; with notify a close event follows.
void ExeSocketShutdown(ExeSocket *socket, uint32_t notify);
// Destroys the socket record. REQUIRES: not connected, or its close event
// delivered; never from inside a callback of the same socket.
void ExeSocketClose(ExeSocket *socket);
// TCP_NODELAY = !delay.
void ExeSocketSetDelay(ExeSocket *socket, uint32_t delay);
// Ends the socket thread; part of stopping the workers. Sockets still open
// stay registered and a later connect starts the thread again.
void ExeSocketThreadEnd();

// The socket slots 18..26 of the executive's service table.
struct ExeSocketServices {
    uint32_t (*connect)(uint32_t *socketId, const ExeNetAddr *address, ExeSocketProc callback,
                        uintptr_t connectArgument, const void *initialData, uint32_t initialSize,
                        uint32_t sendBufferSize, uint32_t receiveBufferSize);
    void (*signal)(ExeSocketProc callback, uint32_t socketId);
    uint32_t (*send)(ExeSocket *socket, const void *data, uint32_t size);
    uint32_t (*sendNotify)(ExeSocket *socket, const void *data, uint32_t size, uintptr_t argument);
    void (*shutdown)(ExeSocket *socket, uint32_t notify);
    void (*close)(ExeSocket *socket);
    void (*setNotifyProc)();  // a failed assertion when called
    void (*nothing)();
    void (*setDelay)(ExeSocket *socket, uint32_t delay);
};
static_assert(sizeof(ExeSocketServices) == 9 * sizeof(void *), "slots 18..26");
// The platform implementation of those slots.
const ExeSocketServices &ExeSocketGetServices();
