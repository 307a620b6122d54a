// The item file table in its least form: its notify switch.
#include "Client/It/ItCliApi.h"

namespace {

uint32_t g_itCliFileNotify = 0;  // the game's event context's thread only

}  // namespace

void ItCliEnableFileNotify() {
    g_itCliFileNotify = 1;
}

uint32_t ItCliFileNotifyEnabled() {
    return g_itCliFileNotify;
}
