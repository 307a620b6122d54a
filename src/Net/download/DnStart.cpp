// The downloader's start-up check and splash.
#include "Net/download/DnApi.h"

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Prop.h"

uint32_t DnStart(uint32_t, uint32_t, uint32_t, uint32_t) {
    ASSERTMSG(PropGetContext() && PropIsInteractive(), "DnApi: not on an interactive context");
    // Without the file cache client there is no version to check and no
    // data to fetch: the start goes on.
    return 1;
}

void DnSplashClose() {
    // No splash window opens before the downloader's windows exist.
}
