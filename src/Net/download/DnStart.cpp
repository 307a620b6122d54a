// The downloader's start-up check and splash.
#include "Net/download/DnApi.h"

#include "Base/exe/ExeBase.h"
#include "Base/rtl/Prop.h"

namespace {

// The splash window opens only while the start-up check runs its steps.
uint32_t g_splashOpen = 0;

}  // namespace

uint32_t DnStart(uint32_t, uint32_t, uint32_t, uint32_t) {
    ASSERTMSG(PropGetContext() && PropIsInteractive(), "DnApi: not on an interactive context");
    // Without the file cache client there is no version to check and no
    // data to fetch: the start goes on.
    return 1;
}

void DnSplashClose() {
    g_splashOpen = 0;
}

uint32_t DnSplashIsOpen() {
    return g_splashOpen;
}
