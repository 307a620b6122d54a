// Recursive mutexes as pthread mutexes in the caller's storage.
#include <new>
#include <pthread.h>

#include "Platform/PlatApi.h"

// Constructs, locks and ends a mutex object living in raw bytes, so PlatMutexInit must succeed
// before the other calls, PlatMutexDestroy comes last, and a thread that locks several times must
// unlock as often.
static_assert(sizeof(pthread_mutex_t) <= sizeof(PlatMutex::storage), "room for the system's mutex");
static_assert(alignof(pthread_mutex_t) <= alignof(PlatMutex), "aligned as the system's mutex");

namespace {
pthread_mutex_t *Native(PlatMutex *mutex) {
    // The bytes were declared as plain storage; launder gives a valid pointer to the object that
    // placement new put there.
    return std::launder(reinterpret_cast<pthread_mutex_t *>(mutex->storage));
}
}  // namespace

bool PlatMutexInit(PlatMutex *mutex) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    auto *m = new (mutex->storage) pthread_mutex_t;
    const int err = pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    return err == 0;
}

void PlatMutexDestroy(PlatMutex *mutex) {
    pthread_mutex_destroy(Native(mutex));
}

bool PlatMutexLock(PlatMutex *mutex) {
    return pthread_mutex_lock(Native(mutex)) == 0;
}

void PlatMutexUnlock(PlatMutex *mutex) {
    pthread_mutex_unlock(Native(mutex));
}

bool PlatMutexTryLock(PlatMutex *mutex) {
    return pthread_mutex_trylock(Native(mutex)) == 0;
}
