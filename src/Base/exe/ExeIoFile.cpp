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
#include <sys/stat.h>
#include <unistd.h>

#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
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

// The path must be its own full form (obtainable, at most 259 characters)
// and equal it exactly: paths compare case-sensitively here.
bool IsFullPath(const char16_t *path) {
    char16_t full[260];
    const uint32_t n = OsPathGetFullName(path, 260, full, nullptr);
    if (n == 0 || n >= 260)
        return false;
    size_t i = 0;
    for (; path[i] && path[i] == full[i]; ++i) {
    }
    return path[i] == 0 && full[i] == 0;
}

uint64_t FileTimeOf(const struct stat &st) {
    // 100-ns intervals since 1601-01-01 UTC.
    return (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
           static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
}

// Makes a new directory entry durable: without this a crash could lose the
// file although its data was flushed.
void SyncParent(const char16_t *path) {
    char native[4 * 260];
    if (!OsPathToNative(path, native, sizeof native))
        return;
    char *slash = strrchr(native, '/');
    if (!slash)
        return;
    if (slash == native)
        slash[1] = 0;
    else
        *slash = 0;
    int d = open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        fsync(d);
        close(d);
    }
}

// Opens a disk file through the OS layer, whose share modes are
// open-file-description locks between every opener, in any process. Returns
// the descriptor, or -1 with the executive result code in *code.
int OpenDisk(const char16_t *path, uint32_t site, uint32_t access, uint32_t share, uint32_t disposition,
             uint32_t *code) {
    if (const int err = Fault(site)) {
        *code = CodeFromErrno(err);
        return -1;
    }
    const int fd = OsFileCreate(path, access, share, nullptr, disposition, 0, nullptr);
    if (fd == kOsInvalidFile) {
        *code = ExeIoMapWin32Error();
        return -1;
    }
    const bool created = PlatGetLastError() == 0 && (disposition == kOsOpenAlways || disposition == kOsCreateNew);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        OsFileClose(fd);
        LogPrintf(2, "File %S is not a regular file: refused", path);
        *code = kExeNotFound;  // a device or pipe is no disk file
        return -1;
    }
    if (created)
        SyncParent(path);
    *code = kExeOk;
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
    if (f->fd >= 0)
        OsFileClose(f->fd);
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
    const uint32_t disposition =
        (flags & kExeIoOpenWrite) && !(flags & kExeIoOpenNoCreate) ? kOsOpenAlways : kOsOpenExisting;
    int fd = -1;
    if (!(flags & kExeIoOpenSharedRead))
        fd = OpenDisk(path, kExeIoFaultOpenReadWrite, kOsGenericRead | kOsGenericWrite, 0, disposition, code);
    else
        *code = kExeSharing;
    if (fd < 0 && (flags & kExeIoOpenWrite))
        return nullptr;
    if (fd < 0) {
        // Read-only, shared with other readers; the code keeps why.
        uint32_t readCode;
        fd = OpenDisk(path, kExeIoFaultOpenRead, kOsGenericRead, kOsShareRead, kOsOpenExisting, &readCode);
        if (fd < 0) {
            *code = readCode;
            return nullptr;
        }
    }
    uint32_t describeCode = 0;
    if (!Describe(fd, &describeCode, size, lastWriteTime)) {
        OsFileClose(fd);
        *code = describeCode;
        return nullptr;
    }
    return NewFile(fd, callback, ownerData);
}

ExeIoFile *SvcOpenExplicit(const char16_t *path, ExeIoFileCallback callback, uint32_t *code, uint32_t access,
                           uint32_t disposition, uint32_t share, uint32_t, uintptr_t ownerData, uint64_t *size,
                           uint64_t *lastWriteTime) {
    const int fd = OpenDisk(path, kExeIoFaultOpenReadWrite, access, share, disposition, code);
    if (fd < 0)
        return nullptr;
    if (!Describe(fd, code, size, lastWriteTime)) {
        OsFileClose(fd);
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
    // With no operation left to run, the descriptor (and its share lock) goes
    // now, not when the last completion has returned: the path may be opened
    // again at once, even from inside a completion of this file.
    OsCritEnter(&file->lock);
    if (file->queued.load() == 0) {
        OsFileClose(file->fd);
        file->fd = -1;
    }
    OsCritLeave(&file->lock);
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
    return OsFileDelete(path) ? 1 : 0;
}
