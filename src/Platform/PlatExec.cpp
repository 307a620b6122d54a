#include "Platform/PlatExec.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <poll.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

int PlatExecStart(char *const argv[], int stdoutFd, PlatChild *child) {
    child->pid = 0;
    child->outFd = -1;
    child->errFd = -1;
    int out[2] = {-1, -1}, err[2] = {-1, -1};
    if ((stdoutFd < 0 && pipe2(out, O_CLOEXEC) != 0) || pipe2(err, O_CLOEXEC) != 0) {
        int e = errno;
        for (int fd : {out[0], out[1]})
            if (fd >= 0)
                close(fd);
        return e;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd >= 0 ? stdoutFd : out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out[1] >= 0)
        close(out[1]);
    close(err[1]);
    if (result != 0) {
        if (out[0] >= 0)
            close(out[0]);
        close(err[0]);
        return result;
    }
    child->pid = pid;
    child->outFd = out[0];
    child->errFd = err[0];
    return 0;
}

int64_t PlatPipeRead(int fd, void *buffer, size_t size) {
    for (;;) {
        ssize_t n = read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

void PlatFdClose(int fd) {
    if (fd >= 0)
        close(fd);
}

bool PlatExecWait(int pid, uint32_t ms, int *exitCode) {
    for (uint32_t waited = 0;; waited += 10) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0 && errno != EINTR) {
            *exitCode = -1;
            return true;
        }
        if (waited >= ms)
            return false;
        poll(nullptr, 0, 10);
    }
}

void PlatExecSignal(int pid, bool hard) {
    if (pid > 0)
        kill(pid, hard ? SIGKILL : SIGTERM);
}

int PlatTempFileCreate(const char *prefix, char *path, size_t pathSize) {
    const char *dir = getenv("TMPDIR");
    if (!dir || !dir[0])
        dir = "/tmp";
    int n = snprintf(path, pathSize, "%s/%sXXXXXX", dir, prefix);
    if (n < 0 || static_cast<size_t>(n) >= pathSize)
        return -ENAMETOOLONG;
    int fd = mkostemp(path, O_CLOEXEC);
    return fd >= 0 ? fd : -errno;
}

int64_t PlatFileReadAllSmall(const char *path, char *buffer, size_t maxBytes) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    size_t got = 0;
    while (got < maxBytes) {
        ssize_t n = read(fd, buffer + got, maxBytes - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<int64_t>(got);
}

void PlatFileRemove(const char *path) {
    unlink(path);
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
