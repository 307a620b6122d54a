// The replaceable host services under the Plat* functions: the clocks, the
// entropy source, the descriptor calls of files, the socket calls and the
// resolver, program starts, pipes and temporary files. Every
// Plat* function that reaches one of these goes through the current table, so
// a test can put a table of its own in place (a fake clock, failing or short
// file writes, refused sockets, chosen resolver answers) and reach every
// layer above through the program's real code.
//
// Internal to the platform layer and the test support: the program itself
// never swaps the table.
//
// Results follow the kernel's convention: a count or 0 on success, the
// negated errno on failure. The Plat* functions above turn them into the
// Win32 last-error numbers.
#pragma once

#include <cstddef>
#include <cstdint>

// Open flags of PlatServices::open.
enum : uint32_t {
    kPlatOpenWrite = 1,       // read and write; else read only
    kPlatOpenCreate = 2,      // create when missing
    kPlatOpenExclusive = 4,   // with kPlatOpenCreate: fail when it exists
    kPlatOpenDirectory = 8,   // a folder (for syncing its entries)
    kPlatOpenWriteThrough = 16,
    kPlatOpenNonBlocking = 32,
    kPlatOpenNoFollow = 64,   // never through a symbolic link (lock files)
};

// How PlatServices::lockFile treats the lock.
enum : uint32_t {
    kPlatLockRelease = 0,
    kPlatLockWait = 1,  // take it, waiting while another holds it
    kPlatLockTry = 2,   // take it only when free (-EWOULDBLOCK otherwise)
};

struct PlatIoSlice;

struct PlatServices {
    // CLOCK_MONOTONIC and CLOCK_REALTIME in nanoseconds.
    uint64_t (*monotonicNs)();
    uint64_t (*realtimeNs)();
    // Fills out with system entropy: 0, or -errno.
    int (*entropy)(void *out, size_t size);
    // The multimedia timer's period range: 0, or -errno when refused.
    int (*timerCaps)(uint32_t *minPeriod, uint32_t *maxPeriod);

    // Files. open returns the descriptor; mode is the creation mode.
    int (*open)(const char *path, uint32_t flags, uint32_t mode);
    int (*close)(int fd);
    int64_t (*readAt)(int fd, void *buffer, size_t size, uint64_t offset);
    int64_t (*writeAt)(int fd, const void *data, size_t size, uint64_t offset);
    int (*setSize)(int fd, uint64_t size);
    int (*syncData)(int fd);
    int (*sync)(int fd);

    // Sockets (PlatSocket.h). socketOpen returns the descriptor of a
    // non-blocking TCP socket; address and peer are the 16 address bytes;
    // sends never block and raise no signal; receives never block.
    int (*socketOpen)(uint32_t sendBufferSize, uint32_t receiveBufferSize);
    int (*socketConnect)(int fd, const void *address);
    int (*socketConnectResult)(int fd, void *peer);
    int64_t (*socketSend)(int fd, const PlatIoSlice *slices, int count);
    int64_t (*socketReceive)(int fd, void *buffer, size_t size);
    int (*socketShutdown)(int fd);
    // The system resolver: the count of IPv4 addresses written (network
    // order), 0 when none.
    uint32_t (*resolve)(const char *host, uint32_t *ips, uint32_t maxCount);

    // Locks between processes: the whole-file lock of a lock file's
    // descriptor (flock), freed when its holder ends.
    int (*lockFile)(int fd, uint32_t how);
    // Starts a program with an argument vector and the program's environment,
    // never through a shell: the child's id, or -errno. path is searched on
    // PATH only with searchPath.
    int (*spawn)(const char *path, char *const argv[], bool searchPath);
    // The permission bits of an open file.
    int (*setMode)(int fd, uint32_t mode);
    // The effective user, and whether it may write into path (0, or -errno).
    uint32_t (*effectiveUid)();
    int (*canWrite)(const char *path);

    // Helper programs whose output is read (the network diagnostic):
    // spawnRedirected starts argv[0] (searched on PATH) with standard input
    // from /dev/null and standard output and error on the given descriptors;
    // the child's id, or -errno. pipe makes a pipe whose ends are closed on
    // exec; read is a blocking read of a pipe (bytes, 0 at its end, -errno).
    int (*spawnRedirected)(char *const argv[], int stdoutFd, int stderrFd);
    int (*pipe)(int fds[2]);
    int64_t (*read)(int fd, void *buffer, size_t size);
    // Collects a child's end without waiting: 1 with its exit code (128 +
    // signal when a signal ended it), 0 while it runs, -errno.
    int (*reapChild)(int pid, int *exitCode);
    // SIGTERM, or SIGKILL when hard.
    int (*signalChild)(int pid, bool hard);
    // Creates a unique empty file "<temp folder>/<prefix>XXXXXX" (TMPDIR,
    // else /tmp), path filled: its descriptor, or -errno.
    int (*tempFile)(const char *prefix, char *path, size_t pathSize);
    int (*unlink)(const char *path);
    // Waits until a socket is readable (forWrite false) or writable, or has
    // an error or a hang-up; timeoutMs < 0 waits without limit: 1 ready,
    // 0 on time-out, -errno.
    int (*socketWait)(int fd, bool forWrite, int32_t timeoutMs);
};

// The host's entries for helper programs (PlatExec.cpp).
int PlatHostSpawnRedirected(char *const argv[], int stdoutFd, int stderrFd);
int PlatHostPipe(int fds[2]);
int64_t PlatHostRead(int fd, void *buffer, size_t size);
int PlatHostReapChild(int pid, int *exitCode);
int PlatHostSignalChild(int pid, bool hard);
int PlatHostTempFile(const char *prefix, char *path, size_t pathSize);
int PlatHostUnlink(const char *path);
int PlatHostSocketWait(int fd, bool forWrite, int32_t timeoutMs);

// The host's socket entries (PlatSocket.cpp).
int PlatHostSocketOpen(uint32_t sendBufferSize, uint32_t receiveBufferSize);
int PlatHostSocketConnect(int fd, const void *address);
int PlatHostSocketConnectResult(int fd, void *peer);
int64_t PlatHostSocketSend(int fd, const PlatIoSlice *slices, int count);
int64_t PlatHostSocketReceive(int fd, void *buffer, size_t size);
int PlatHostSocketShutdown(int fd);
uint32_t PlatHostResolve(const char *host, uint32_t *ips, uint32_t maxCount);

// The table in use (never null) and the host's own.
const PlatServices &PlatGetServices();
const PlatServices &PlatHostServices();
// Puts a table in place (null: the host's) and returns the one before.
// Swap it only while no other thread is inside a Plat* call that uses it.
const PlatServices *PlatSetServices(const PlatServices *services);
