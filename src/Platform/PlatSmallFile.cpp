// Whole small files read by path (settings and tables read at start-up), and
// lines for the user on standard error.
#include "Platform/PlatApi.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

uint32_t PlatReadSmallFile(const char *path, size_t limit, std::string *out) {
    out->clear();
    // O_NONBLOCK: opening a FIFO that nobody writes would otherwise wait
    // forever, and with it the start-up and the quit.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        PlatSetLastErrorFromErrno(err);
        return err == ENOENT ? kPlatReadMissing : kPlatReadFailed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return kPlatReadNotRegular;
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        close(fd);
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
        const ssize_t n = read(fd, out->data() + got, out->size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            PlatSetLastErrorFromErrno(errno);
            result = kPlatReadFailed;
            break;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (result == kPlatReadOk && got > limit)
        result = kPlatReadTooLarge;
    out->resize(result == kPlatReadOk ? got : 0);
    return result;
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
