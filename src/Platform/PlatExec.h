// Running helper programs and reading their output, for the network
// diagnostic: argument vectors (never a shell), standard input from
// /dev/null, standard output and error through pipes (or standard output
// into a file), temporary files and the kernel's name. The calls go through
// the services table (PlatServices.h), so tests can stand in for them.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatChild {
    int pid;
    int outFd;  // the read end of standard output's pipe, -1 when redirected
    int errFd;  // the read end of standard error's pipe
};

// Starts argv[0] (searched on PATH). stdoutFd >= 0 becomes the child's
// standard output instead of a pipe. 0, or the errno (ENOENT: no such
// program).
int PlatExecStart(char *const argv[], int stdoutFd, PlatChild *child);
// Blocking read of a pipe: bytes read, 0 at its end, -1 on an error.
int64_t PlatPipeRead(int fd, void *buffer, size_t size);
void PlatFdClose(int fd);
// Waits at most ms for the child: true with its exit code (128 + signal
// when a signal ended it) once it has ended and been collected.
bool PlatExecWait(int pid, uint32_t ms, int *exitCode);
// SIGTERM, or SIGKILL when hard.
void PlatExecSignal(int pid, bool hard);

// Creates a unique empty file "<temp folder>/<prefix>XXXXXX" (TMPDIR, else
// /tmp): its descriptor (path filled), or -errno.
int PlatTempFileCreate(const char *prefix, char *path, size_t pathSize);
void PlatFileRemove(const char *path);
// The kernel's release and version texts ("" when unknown).
void PlatKernelName(char *release, size_t releaseSize, char *version, size_t versionSize);
// The system's message for an errno.
const char *PlatErrorText(int err);
