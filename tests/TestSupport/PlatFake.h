// A fault-injecting stand-in for the platform services, for one scope: while
// it lives every Plat* call that reaches a host service goes through it. By
// default it passes each call to the host; a test then freezes or shifts the
// clocks, fails or shortens file calls, fails socket calls, chooses the
// resolver's answers or fails the entropy source, and the program's real
// layers above meet those results.
//
// One at a time; swap only while no other thread is inside a file call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The calls a fault hook is asked about.
enum class PlatSite : uint32_t {
    kOpenWrite,   // opening a file for writing (or creating it)
    kOpenRead,    // opening a file read-only
    kRead,        // one read call
    kWrite,       // one write call
    kShortWrite,  // whether this write call moves only half its bytes
    kSetSize,
    kFlush,       // fdatasync and fsync
    kEntropy,
    kTimerCaps,
    kSocketOpen,     // opening a socket
    kConnect,        // the outcome of a connect (the connect itself goes on)
    kSend,           // one send call on a socket
    kReceive,        // one receive call on a socket
    kLock,           // taking a lock file's lock (EWOULDBLOCK: another holds it)
    kSpawn,          // starting a program
    kSetMode,        // setting a file's permission bits
    kCanWrite,       // whether the effective user may write into a path
    kExecStart,      // starting a helper program whose output is read
    kPipe,           // making a pipe
    kTempFile,       // creating a temporary file
};

// Returns the errno to fail the call with, or 0 to let it through (for
// kShortWrite: nonzero halves the write).
using PlatFaultHook = int (*)(PlatSite site);

class PlatFake {
public:
    PlatFake();
    ~PlatFake();
    PlatFake(const PlatFake &) = delete;
    PlatFake &operator=(const PlatFake &) = delete;

    // Asked before each file, entropy and timer call; null: none fails.
    void SetHook(PlatFaultHook hook);
    // File faults apply only to files opened from now on whose system path
    // starts with prefix ("" is every file).
    void WatchPaths(const std::string &prefix);
    // From the first answer on, the system resolver answers from these
    // answers alone (addresses in network order; a host without one gets
    // none) and never reaches DNS.
    void AnswerResolver(const std::string &host, const std::vector<uint32_t> &ips);

    // The effective user id the program sees (the host's again with -1).
    void SetEffectiveUid(int64_t uid);

    // The clocks: frozen at the host's reading now, then moved by hand; or
    // running with the host from a chosen executive tick on; or the host's
    // again.
    void FreezeClock();
    void AdvanceMs(uint64_t ms);
    void RunFromExeMs(uint32_t ms);
    void UseHostClock();
    // Reads the monotonic clock from clock (nanoseconds) instead.
    void UseClock(uint64_t (*clock)());
    // Freezes the clock (if it runs) and moves it on until PlatTickMs() reads
    // tick; SetExeMs until the executive tick (ExeTimeGetMs) reads ms. The
    // clock only moves forwards, across the 32-bit wrap if need be.
    void SetTickMs(uint32_t tick);
    void SetExeMs(uint32_t ms);
};
