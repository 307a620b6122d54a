// Whole small files read by path (settings and tables read at start-up), and
// lines for the user on standard error.
#include "Platform/PlatApi.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/PlatServices.h"

uint32_t PlatReadSmallFile(const char *path, size_t limit, std::string *out) {
    out->clear();
    // O_NONBLOCK: opening a FIFO that nobody writes would otherwise wait
    // forever, and with it the start-up and the quit.
    const PlatServices &svc = PlatGetServices();
    const int fd = svc.open(path, kPlatOpenNonBlocking, 0);
    if (fd < 0) {
        const int err = -fd;
        PlatSetLastErrorFromErrno(err);
        return err == ENOENT ? kPlatReadMissing : kPlatReadFailed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        svc.close(fd);
        return kPlatReadNotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        svc.close(fd);
        return kPlatReadTooLarge;
    }
    // One byte past the size, so a file that grew since fstat is read on
    // (up to one byte past the limit, which refuses it).
    out->resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    uint32_t result = kPlatReadOk;
    for (;;) {
        if (got == out->size()) {
            if (got > limit)
                break;
            out->resize(got * 2 < limit + 1 ? got * 2 : limit + 1);
        }
        const int64_t n = svc.readAt(fd, out->data() + got, out->size() - got, got);
        if (n == -EINTR)
            continue;
        if (n < 0) {
            PlatSetLastErrorFromErrno(static_cast<int>(-n));
            result = kPlatReadFailed;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    svc.close(fd);
    if (result == kPlatReadOk && got > limit)
        result = kPlatReadTooLarge;
    out->resize(result == kPlatReadOk ? got : 0);
    return result;
}

bool PlatHasDisplay() {
    const char *x = getenv("DISPLAY");
    const char *wayland = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

void PlatWriteStderr(const char *text, size_t bytes) {
    while (bytes > 0) {
        const ssize_t n = write(2, text, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        bytes -= static_cast<size_t>(n);
    }
}

bool PlatReplaceSmallFile(const char *path, const void *data, size_t size) {
    const std::string temp = std::string(path) + ".tmp" + std::to_string(getpid());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path) == 0)
        return true;
    unlink(temp.c_str());
    return false;
}

bool PlatMakePrivateFolders(const char *folder) {
    const std::string whole(folder);
    for (size_t i = 0; i <= whole.size(); ++i) {
        if (i == whole.size() || (whole[i] == '/' && i > 0)) {
            if (mkdir(whole.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return true;
}
