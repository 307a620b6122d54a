// Critical sections as recursive pthread mutexes.
#include "Base/os/OsApi.h"

#include <ctime>

#include "Base/exe/ExeBase.h"

OsCritSect *OsCritInit(OsCritSect *section) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    ASSERT(err == 0);
    return section;
}

void OsCritDestroy(OsCritSect *section) {
    pthread_mutex_destroy(&section->mutex);
}

void OsCritEnter(OsCritSect *section) {
    int err = pthread_mutex_lock(&section->mutex);
    ASSERT(err == 0);
}

void OsCritLeave(OsCritSect *section) {
    pthread_mutex_unlock(&section->mutex);
}

bool OsCritTryEnterFor(OsCritSect *section, uint32_t waitMs) {
    for (uint32_t waited = 0;; ++waited) {
        if (pthread_mutex_trylock(&section->mutex) == 0)
            return true;
        if (waited >= waitMs)
            return false;
        timespec ms{0, 1000000};
        nanosleep(&ms, nullptr);
    }
}
