// Critical sections over the platform's recursive mutexes.
#include "Base/os/OsApi.h"

#include "Base/rtl/ExeBase.h"
#include "Platform/PlatApi.h"

OsCritSect *OsCritInit(OsCritSect *section) {
    const bool ok = PlatMutexInit(&section->mutex);
    ASSERT(ok);
    return section;
}

void OsCritDestroy(OsCritSect *section) {
    PlatMutexDestroy(&section->mutex);
}

void OsCritEnter(OsCritSect *section) {
    const bool ok = PlatMutexLock(&section->mutex);
    ASSERT(ok);
}

void OsCritLeave(OsCritSect *section) {
    PlatMutexUnlock(&section->mutex);
}

bool OsCritTryEnterFor(OsCritSect *section, uint32_t waitMs) {
    for (uint32_t waited = 0;; ++waited) {
        if (PlatMutexTryLock(&section->mutex))
            return true;
        if (waited >= waitMs)
            return false;
        PlatSleepMs(1);
    }
}
