#include "Platform/PlatExec.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Platform/PlatApi.h"
#include "Platform/PlatServices.h"
#include "Platform/PlatSpawn.h"

extern char **environ;

// ----- the host's entries ------------------------------------------------------

int PlatHostSpawnRedirected(char *const argv[], int stdoutFd, int stderrFd) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -ENOMEM;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    pid_t pid = 0;
    const PlatSpawnAttr attr;
    const int e = posix_spawnp(&pid, argv[0], &actions, attr.Get(), argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return e == 0 ? static_cast<int>(pid) : -e;
}

int PlatHostPipe(int fds[2]) {
    return pipe2(fds, O_CLOEXEC) == 0 ? 0 : -errno;
}

int64_t PlatHostRead(int fd, void *buffer, size_t size) {
    for (;;) {
        const ssize_t n = read(fd, buffer, size);
        if (n >= 0)
            return n;
        if (errno != EINTR)
            return -errno;
    }
}

int PlatHostReapChild(int pid, int *exitCode) {
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return 1;
        }
        if (r == 0)
            return 0;
        if (errno != EINTR)
            return -errno;
    }
}

int PlatHostSignalChild(int pid, bool hard) {
    if (pid <= 0)
        return -EINVAL;
    return kill(pid, hard ? SIGKILL : SIGTERM) == 0 ? 0 : -errno;
}

int PlatHostTempFile(const char *prefix, char *path, size_t pathSize) {
    const char *dir = getenv("TMPDIR");
    if (!dir || !dir[0])
        dir = "/tmp";
    const int n = snprintf(path, pathSize, "%s/%sXXXXXX", dir, prefix);
    if (n < 0 || static_cast<size_t>(n) >= pathSize)
        return -ENAMETOOLONG;
    const int fd = mkostemp(path, O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int PlatHostUnlink(const char *path) {
    return unlink(path) == 0 ? 0 : -errno;
}

// ----- over the table ------------------------------------------------------------

int PlatExecStart(char *const argv[], int stdoutFd, PlatChild *child) {
    const PlatServices &sv = PlatGetServices();
    child->pid = 0;
    child->outFd = -1;
    child->errFd = -1;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    int e = stdoutFd < 0 ? sv.pipe(out) : 0;
    if (e == 0)
        e = sv.pipe(err);
    if (e != 0) {
        for (int fd : {out[0], out[1]})
            if (fd >= 0)
                sv.close(fd);
        return -e;
    }
    const int pid = sv.spawnRedirected(argv, stdoutFd >= 0 ? stdoutFd : out[1], err[1]);
    // The child has its own copies of the write ends: ours would keep the
    // readers from ever seeing the pipes end.
    if (out[1] >= 0)
        sv.close(out[1]);
    sv.close(err[1]);
    if (pid < 0) {
        if (out[0] >= 0)
            sv.close(out[0]);
        sv.close(err[0]);
        return -pid;
    }
    child->pid = pid;
    child->outFd = out[0];
    child->errFd = err[0];
    return 0;
}

int64_t PlatPipeRead(int fd, void *buffer, size_t size) {
    const int64_t n = PlatGetServices().read(fd, buffer, size);
    return n >= 0 ? n : -1;
}

void PlatFdClose(int fd) {
    if (fd >= 0)
        PlatGetServices().close(fd);
}

bool PlatExecWait(int pid, uint32_t ms, int *exitCode) {
    const uint32_t start = PlatTickMs();
    for (;;) {
        const int r = PlatGetServices().reapChild(pid, exitCode);
        if (r > 0)
            return true;
        if (r < 0) {
            // Not (or no longer) a child of ours: nothing left to wait for.
            *exitCode = -1;
            return true;
        }
        if (PlatTickMs() - start >= ms)
            return false;
        PlatSleepMs(10);
    }
}

void PlatExecSignal(int pid, bool hard) {
    if (pid > 0)
        PlatGetServices().signalChild(pid, hard);
}

int PlatTempFileCreate(const char *prefix, char *path, size_t pathSize) {
    return PlatGetServices().tempFile(prefix, path, pathSize);
}

void PlatFileRemove(const char *path) {
    PlatGetServices().unlink(path);
}

void PlatKernelName(char *release, size_t releaseSize, char *version, size_t versionSize) {
    utsname u{};
    if (uname(&u) != 0) {
        u.release[0] = 0;
        u.version[0] = 0;
    }
    snprintf(release, releaseSize, "%s", u.release);
    snprintf(version, versionSize, "%s", u.version);
}

const char *PlatErrorText(int err) {
    thread_local char text[128];
    return strerror_r(err, text, sizeof text);
}
