// Platform file operations on POSIX: open/pread/pwrite/fdatasync, share modes
// as open-file-description locks, and requests run as work items of the
// executive's queue.
//
// Invariants:
//   - a file's reference count is 1 for its opener plus 1 per queued request;
//   - `queued` counts requests queued whose operation has not finished;
//   - requests of one file take consecutive tickets under the file's lock, in
//     queue order; a callback runs only when every earlier ticket's callback
//     has returned, so completions of one file arrive in issue order even
//     though two workers may finish them;
//   - `writeError` holds the first failed write since the last flush or
//     barrier, which reports it and clears it.
#include "Base/exe/ExeApi.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Base/rtl/RtlApi.h"
#include "Platform/PlatApi.h"

struct ExeIoFile {
    ExeWorkObject work;  // first: the work queue sees only this
    OsCritSect lock;     // one operation of the file at a time
    int fd;
    ExeIoFileCallback callback;
    uintptr_t ownerData;
    std::atomic<uint32_t> writeError;
    std::atomic<uint32_t> queued;
    uint32_t nextTicket;  // under lock
    std::atomic<uint32_t> servingTicket;
};

namespace {

struct Request {
    uint32_t kind;
    uint32_t notify;
    ExeIoCompletion record;
};

std::atomic<ExeIoFaultHook> g_faultHook{nullptr};

// errno to inject at a site, or 0.
int Fault(uint32_t site) {
    ExeIoFaultHook hook = g_faultHook.load();
    return hook ? hook(site) : 0;
}

uint32_t CodeFromErrno(int err) {
    PlatSetLastErrorFromErrno(err);
    return ExeIoMapWin32Error();
}

// The program's path form to the system's: UTF-16 to UTF-8, "\" to "/".
bool ToNative(const char16_t *path, std::string *out) {
    out->clear();
    for (const char16_t *p = path; *p; ++p) {
        uint32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (p[1] < 0xDC00 || p[1] > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c == '\\')
            c = '/';
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out->push_back(static_cast<char>(0xC0 | (c >> 6)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out->push_back(static_cast<char>(0xE0 | (c >> 12)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out->push_back(static_cast<char>(0xF0 | (c >> 18)));
            out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return !out->empty();
}

// A full path is its own absolute, normalised form: rooted, at most 259
// characters, no empty, "." or ".." component. Compared exactly: paths are
// case-sensitive here.
bool IsFullPath(const char16_t *path) {
    auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
    size_t n = 0;
    while (path[n])
        ++n;
    if (n == 0 || n >= 260 || !sep(path[0]))
        return false;
    size_t start = 1;
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && !sep(path[i]))
            continue;
        const size_t len = i - start;
        const bool dot = len == 1 && path[start] == u'.';
        const bool dotdot = len == 2 && path[start] == u'.' && path[start + 1] == u'.';
        if ((len == 0 && i < n) || dot || dotdot)
            return false;
        start = i + 1;
    }
    return true;
}

uint64_t FileTimeOf(const struct stat &st) {
    // 100-ns intervals since 1601-01-01 UTC.
    return (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
           static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

// Takes the share lock on the whole file: exclusive for a read-write open,
// shared for a read-only one. A refusal is a sharing violation.
bool TakeShareLock(int fd, bool exclusive) {
    struct flock fl{};
    fl.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    if (errno == EACCES || errno == EAGAIN)
        errno = EWOULDBLOCK;
    return false;
}

// Makes a new directory entry durable: without this a crash could lose the
// file although its data was flushed.
void SyncParent(const std::string &native) {
    const size_t slash = native.rfind('/');
    const std::string dir = slash == 0 ? "/" : native.substr(0, slash);
    int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

// Opens native for reading and writing (creating it when asked) or for
// reading; returns the descriptor or -1 with errno set.
int OpenNative(const std::string &native, bool readWrite, bool create) {
    const int err = Fault(readWrite ? kExeIoFaultOpenReadWrite : kExeIoFaultOpenRead);
    if (err) {
        errno = err;
        return -1;
    }
    const int base = (readWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    bool created = false;
    if (readWrite && create) {
        fd = open(native.c_str(), base | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        fd = open(native.c_str(), base);
    if (fd < 0) {
        if (errno == EISDIR)
            errno = ENOENT;  // a folder is not a disk file either
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = ENOENT;  // not a disk file: refused as not found
        return -1;
    }
    if (!TakeShareLock(fd, readWrite)) {
        const int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (created)
        SyncParent(native);
    return fd;
}

// ---------------------------------------------------------------------------
// The operations, on whichever thread runs them.
// ---------------------------------------------------------------------------
uint32_t DoRead(ExeIoFile *f, void *buffer, uint64_t offset, uint32_t size) {
    auto *p = static_cast<uint8_t *>(buffer);
    uint32_t done = 0;
    uint32_t result = 0;
    while (done < size) {
        ssize_t n;
        const int err = Fault(kExeIoFaultRead);
        if (err) {
            errno = err;
            n = -1;
        } else {
            n = pread(f->fd, p + done, size - done, static_cast<off_t>(offset + done));
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = CodeFromErrno(errno);
            LogPrintf(2, "File read of %u bytes at %llu failed (errno %d)", size,
                      static_cast<unsigned long long>(offset), errno);
            break;
        }
        if (n == 0)
            break;  // the file is shorter: the rest reads as zeros
        done += static_cast<uint32_t>(n);
    }
    if (done < size)
        memset(p + done, 0, size - done);
    return result;
}

[[noreturn]] void DiskFull() {
    static const char text[] = "Error: Disk full!\n";
    LogPrintf(2, "Disk full!");
    (void)!write(2, text, sizeof text - 1);
    MemDisableLeakReport();
    // Exit at once: the exit handlers would wait for the workers, and this
    // may be one of them. Nothing more may be written to a full disk.
    _exit(1);
}

void RecordWriteError(ExeIoFile *f, uint32_t code) {
    uint32_t none = 0;
    f->writeError.compare_exchange_strong(none, code);
}

uint32_t DoWrite(ExeIoFile *f, const void *data, uint64_t offset, uint32_t size) {
    auto *p = static_cast<const uint8_t *>(data);
    uint32_t done = 0;
    while (done < size) {
        uint32_t want = size - done;
        if (want > 1 && Fault(kExeIoFaultShortWrite))
            want /= 2;
        ssize_t n;
        const int err = Fault(kExeIoFaultWrite);
        if (err) {
            errno = err;
            n = -1;
        } else {
            n = pwrite(f->fd, p + done, want, static_cast<off_t>(offset + done));
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT))
            DiskFull();
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            const uint32_t code = CodeFromErrno(e);
            LogPrintf(2, "File write of %u bytes at %llu failed (errno %d)", size,
                      static_cast<unsigned long long>(offset), e);
            RecordWriteError(f, code);
            return code;
        }
        done += static_cast<uint32_t>(n);  // a short write goes on with the rest
    }
    return 0;
}

uint32_t SetSize(ExeIoFile *f, uint64_t size) {
    while (ftruncate(f->fd, static_cast<off_t>(size)) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == ENOSPC || errno == EDQUOT)
            DiskFull();
        LogPrintf(2, "Setting a file's size to %llu failed (errno %d)", static_cast<unsigned long long>(size), errno);
        return CodeFromErrno(errno);
    }
    return 0;
}

uint32_t DoFlush(ExeIoFile *f, uint64_t newSize) {
    uint32_t result = newSize != kExeIoKeepSize ? SetSize(f, newSize) : 0;
    if (result == 0) {
        int err = Fault(kExeIoFaultFlush);
        if (!err && fdatasync(f->fd) != 0)
            err = errno;
        if (err == ENOSPC || err == EDQUOT)
            DiskFull();
        if (err) {
            LogPrintf(2, "File flush failed (errno %d)", err);
            result = CodeFromErrno(err);
        }
    }
    const uint32_t earlier = f->writeError.exchange(0);
    return earlier ? earlier : result;
}

// ---------------------------------------------------------------------------
// Work object operations
// ---------------------------------------------------------------------------
void FileDestroy(ExeWorkObject *object, uint32_t) {
    auto *f = reinterpret_cast<ExeIoFile *>(object);
    ASSERTMSG(f->work.refCount.load() == 0, "Handle");
    close(f->fd);
    f->fd = -1;
    OsCritDestroy(&f->lock);
    f->~ExeIoFile();
    MemFree(f);
}

void FileExecute(ExeWorkObject *object, void *request, OsCritSect *queueLock, uint32_t sequenceId) {
    auto *f = reinterpret_cast<ExeIoFile *>(object);
    auto *r = static_cast<Request *>(request);
    OsCritEnter(&f->lock);
    OsCritLeave(queueLock);
    const uint32_t ticket = f->nextTicket++;
    ExeIoCompletion &rec = r->record;
    switch (r->kind) {
    case kExeIoRead:
        rec.result = DoRead(f, rec.buffer, rec.offset, rec.size);
        break;
    case kExeIoWrite:
        rec.result = DoWrite(f, rec.buffer, rec.offset, rec.size);
        break;
    case kExeIoFlush:
        rec.result = DoFlush(f, rec.offset);
        break;
    case kExeIoBarrier:
        rec.result = f->writeError.exchange(0);
        break;
    }
    f->queued.fetch_sub(1);
    OsCritLeave(&f->lock);

    for (uint32_t serving = f->servingTicket.load(); serving != ticket; serving = f->servingTicket.load())
        f->servingTicket.wait(serving);
    if (r->notify) {
        rec.sequenceId = sequenceId;
        f->callback(f, r->kind, &rec, &f->ownerData);
    }
    f->servingTicket.fetch_add(1);
    f->servingTicket.notify_all();
}

void FileFreeRequest(ExeWorkObject *, void *request) {
    MemFree(request);
}

const ExeWorkOps kFileOps = {FileDestroy, FileExecute, FileFreeRequest};

ExeIoFile *NewFile(int fd, ExeIoFileCallback callback, uintptr_t ownerData) {
    void *block = MemAlloc(sizeof(ExeIoFile), kMemZero, "W9xFile", __LINE__);
    auto *f = new (block) ExeIoFile;
    f->work.ops = &kFileOps;
    f->work.refCount = 1;
    OsCritInit(&f->lock);
    f->fd = fd;
    f->callback = callback;
    f->ownerData = ownerData;
    f->writeError = 0;
    f->queued = 0;
    f->nextTicket = 0;
    f->servingTicket = 0;
    return f;
}

uint32_t Queue(ExeIoFile *f, uint32_t kind, uint32_t notify, uintptr_t callerData, uint64_t offset, void *buffer,
               uint32_t size) {
    auto *r = static_cast<Request *>(MemAlloc(sizeof(Request), kMemZero, "W9xFile", __LINE__));
    r->kind = kind;
    r->notify = notify;
    r->record.callerData = callerData;
    r->record.offset = offset;
    r->record.buffer = buffer;
    r->record.size = size;
    f->queued.fetch_add(1);
    return ExeWorkQueue(&f->work, r);
}

// Fills size and time from the descriptor; false with the code on failure.
bool Describe(int fd, uint32_t *code, uint64_t *size, uint64_t *time) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *code = CodeFromErrno(errno);
        return false;
    }
    if (size)
        *size = static_cast<uint64_t>(st.st_size);
    if (time)
        *time = FileTimeOf(st);
    return true;
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------
void *SvcAllocBuffer(size_t size) {
    return MemAlloc(size, 0, "W9xFile", __LINE__);
}

void SvcFreeBuffer(void *block) {
    MemFree(block);
}

ExeIoFile *SvcOpen(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t flags,
                   uintptr_t ownerData, uint64_t *size, uint64_t *lastWriteTime) {
    ASSERTMSG(!((flags & kExeIoOpenWrite) && (flags & kExeIoOpenSharedRead)), "W9xFile");
    std::string native;
    if (!ToNative(path, &native)) {
        *code = kExeBadPath;
        return nullptr;
    }
    const bool create = (flags & kExeIoOpenWrite) && !(flags & kExeIoOpenNoCreate);
    int fd = -1;
    if (!(flags & kExeIoOpenSharedRead)) {
        fd = OpenNative(native, true, create);
        *code = fd >= 0 ? kExeOk : CodeFromErrno(errno);
    } else {
        *code = kExeSharing;
    }
    if (fd < 0) {
        if (flags & kExeIoOpenWrite)
            return nullptr;
        fd = OpenNative(native, false, false);
        if (fd < 0) {
            *code = CodeFromErrno(errno);
            return nullptr;
        }
        // The code keeps why the file is open read-only.
    }
    uint32_t describeCode = 0;
    if (!Describe(fd, &describeCode, size, lastWriteTime)) {
        close(fd);
        *code = describeCode;
        return nullptr;
    }
    return NewFile(fd, callback, ownerData);
}

ExeIoFile *SvcOpenExplicit(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t access,
                           uint32_t disposition, uint32_t share, uint32_t, uintptr_t ownerData, uint64_t *size,
                           uint64_t *lastWriteTime) {
    std::string native;
    if (!ToNative(path, &native) || disposition < 1 || disposition > 5) {
        *code = kExeBadPath;
        return nullptr;
    }
    const bool write = (access & 0x40000000u) != 0;
    static const int kDisposition[6] = {0, O_CREAT | O_EXCL, O_CREAT | O_TRUNC, 0, O_CREAT, O_TRUNC};
    const int fd = open(native.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NOCTTY | kDisposition[disposition],
                        0666);
    if (fd < 0) {
        *code = CodeFromErrno(errno);
        return nullptr;
    }
    struct stat st;
    const bool exclusive = write || !(share & 1);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *code = kExeNotFound;
        return nullptr;
    }
    if (!TakeShareLock(fd, exclusive)) {
        *code = CodeFromErrno(errno);
        close(fd);
        return nullptr;
    }
    *code = kExeOk;
    if (!Describe(fd, code, size, lastWriteTime)) {
        close(fd);
        return nullptr;
    }
    return NewFile(fd, callback, ownerData);
}

void SvcClose(ExeIoFile *file, uint64_t newSize) {
    if (newSize != kExeIoKeepSize) {
        // Queued writes could extend the file again after the cut.
        ASSERTMSG(file->queued.load() == 0, "W9xFile");
        SetSize(file, newSize);
    }
    ExeWorkRelease(&file->work);
}

uint32_t SvcRead(ExeIoFile *file, void *buffer, uint64_t offset, uint32_t size, uint32_t mode, uintptr_t callerData) {
    if (mode & kExeIoSync)
        return DoRead(file, buffer, offset, size);
    return Queue(file, kExeIoRead, mode & kExeIoNotify, callerData, offset, buffer, size);
}

uint32_t SvcWrite(ExeIoFile *file, const void *data, uint64_t offset, uint32_t size, uint32_t mode,
                  uintptr_t callerData) {
    if (mode & kExeIoSync)
        return DoWrite(file, data, offset, size);
    return Queue(file, kExeIoWrite, mode & kExeIoNotify, callerData, offset, const_cast<void *>(data), size);
}

uint32_t SvcFlush(ExeIoFile *file, uint32_t notify, uint64_t newSize, uintptr_t callerData) {
    return Queue(file, kExeIoFlush, notify, callerData, newSize, nullptr, 0);
}

uint32_t SvcReturnsOne() {
    return 1;
}

uint32_t SvcBarrier(ExeIoFile *file, uint32_t notify, uintptr_t callerData) {
    return Queue(file, kExeIoBarrier, notify, callerData, 0, nullptr, 0);
}

uint32_t SvcSetLastWriteTime(ExeIoFile *file, uint64_t fileTime) {
    const uint64_t unix100ns = fileTime - 116444736000000000ull;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix100ns / 10000000ull);
    times[1].tv_nsec = static_cast<long>(unix100ns % 10000000ull) * 100;
    return futimens(file->fd, times) == 0 ? 1 : 0;
}

const ExeFileServices kServices = {SvcAllocBuffer, SvcFreeBuffer, SvcOpen,  SvcOpenExplicit, SvcClose,
                                   SvcRead,        SvcWrite,      SvcFlush, SvcReturnsOne};
const ExeFileLateServices kLateServices = {SvcBarrier, SvcSetLastWriteTime};

const ExeIoServices &Services() {
    return ExeIoGetServices();
}

}  // namespace

const ExeFileServices &ExeIoFileGetServices() {
    return kServices;
}

const ExeFileLateServices &ExeIoFileGetLateServices() {
    return kLateServices;
}

void ExeIoFileSetFaultHookForTest(ExeIoFaultHook hook) {
    g_faultHook.store(hook);
}

// ---------------------------------------------------------------------------
// Guarded entry points
// ---------------------------------------------------------------------------
ExeIoFile *ExeIoFileOpen(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t flags,
                         uintptr_t ownerData, uint64_t *size, uint64_t *lastWriteTime) {
    ASSERTMSG(path, "ExeIo");
    ASSERTMSG(callback, "ExeIo");
    ASSERTMSG(code, "ExeIo");
    ASSERTMSG(IsFullPath(path), "ExeIo: not a full path");
    ExeIoStart();
    return Services().files.open(path, callback, code, flags, ownerData, size, lastWriteTime);
}

void ExeIoFileClose(ExeIoFile *file, uint64_t newSize) {
    ASSERTMSG(file, "ExeIo");
    Services().files.close(file, newSize);
}

uint32_t ExeIoFileRead(ExeIoFile *file, void *buffer, uint64_t offset, uint32_t size, uint32_t mode,
                       uintptr_t callerData) {
    ASSERTMSG(file && buffer && size != 0, "ExeIo");
    return Services().files.read(file, buffer, offset, size, mode, callerData);
}

uint32_t ExeIoFileWrite(ExeIoFile *file, const void *data, uint64_t offset, uint32_t size, uint32_t mode,
                        uintptr_t callerData) {
    ASSERTMSG(file && data && size != 0, "ExeIo");
    return Services().files.write(file, data, offset, size, mode, callerData);
}

uint32_t ExeIoFileFlush(ExeIoFile *file, uint32_t notify, uint64_t newSize, uintptr_t callerData) {
    ASSERTMSG(file, "ExeIo");
    return Services().files.flush(file, notify, newSize, callerData);
}

uint32_t ExeIoFileBarrier(ExeIoFile *file, uint32_t notify, uintptr_t callerData) {
    ASSERTMSG(file, "ExeIo");
    return Services().fileLate.barrier(file, notify, callerData);
}

uint32_t ExeIoFileWait(ExeIoFile *file, uint32_t sequenceId, uint32_t waitMs) {
    return Services().workWait(&file->work, sequenceId, waitMs);
}

uint32_t ExeIoFileDelete(const char16_t *path) {
    std::string native;
    if (!path || !ToNative(path, &native)) {
        PlatSetLastError(123);  // ERROR_INVALID_NAME
        return 0;
    }
    if (unlink(native.c_str()) != 0) {
        PlatSetLastErrorFromErrno(errno);
        return 0;
    }
    return 1;
}
