// Threads over pthreads. A handle owns the pthread until it is joined or
// closed; joining with a limit uses the timed join of glibc.
#include "Platform/PlatApi.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

struct PlatThread {
    pthread_t id;
    PlatThreadProc proc;
    void *argument;
    char name[16];
};

namespace {

// What the new thread needs, owned by it: the handle may be closed (and
// freed) before the thread first runs.
struct ThreadStartRecord {
    PlatThreadProc proc;
    void *argument;
};

void *ThreadStart(void *raw) {
    auto *start = static_cast<ThreadStartRecord *>(raw);
    const ThreadStartRecord copy = *start;
    delete start;
    PlatAltStackInstall();
    uint32_t result = copy.proc(copy.argument);
    PlatAltStackRelease();
    return reinterpret_cast<void *>(static_cast<uintptr_t>(result));
}

// Copies at most 15 bytes without splitting a UTF-8 sequence.
void CopyName(char (&out)[16], const char *utf8) {
    size_t n = utf8 ? strnlen(utf8, 15) : 0;
    if (n == 15 && utf8[15] != '\0') {
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
    }
    memcpy(out, utf8 ? utf8 : "", n);
    out[n] = '\0';
}

}  // namespace

PlatThread *PlatThreadCreate(PlatThreadProc proc, void *argument, const char *utf8Name) {
    auto *thread = new PlatThread{};
    thread->proc = proc;
    thread->argument = argument;
    CopyName(thread->name, utf8Name);
    auto *start = new ThreadStartRecord{proc, argument};
    int err = pthread_create(&thread->id, nullptr, ThreadStart, start);
    if (err != 0) {
        PlatSetLastErrorFromErrno(err);
        delete start;
        delete thread;
        return nullptr;
    }
    // Named by the creator, so the name is visible before this call returns.
    if (thread->name[0])
        pthread_setname_np(thread->id, thread->name);
    return thread;
}

bool PlatThreadJoin(PlatThread *thread, uint32_t ms) {
    int err;
    if (ms == kPlatInfinite) {
        err = pthread_join(thread->id, nullptr);
    } else {
        timespec deadline;
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += ms / 1000;
        deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        err = pthread_timedjoin_np(thread->id, nullptr, &deadline);
    }
    if (err != 0)
        return false;
    delete thread;
    return true;
}

void PlatThreadClose(PlatThread *thread) {
    if (!thread)
        return;
    pthread_detach(thread->id);
    delete thread;
}

bool PlatThreadIsCurrent(const PlatThread *thread) {
    return thread && pthread_equal(thread->id, pthread_self());
}

uint32_t PlatThreadCurrentId() {
    return static_cast<uint32_t>(syscall(SYS_gettid));
}

void PlatThreadYield() {
    sched_yield();
}

void PlatThreadSetName(const char *utf8Name) {
    char name[16];
    CopyName(name, utf8Name);
    pthread_setname_np(pthread_self(), name);
}

bool PlatThreadSignal(const PlatThread *thread, int signal, int value) {
    sigval v{};
    v.sival_int = value;
    return thread && pthread_sigqueue(thread->id, signal, v) == 0;
}
