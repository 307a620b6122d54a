// The content downloader: the life-cycle steps the main routine calls. The
// request lists, the file cache client, the splash window and the
// self-update come with the downloader; until then there is no splash and
// no start-up check to run.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

// The start-up check on the game's context: 1 to go on, 0 to stop the
// program. REQUIRES: a current interactive context.
uint32_t DnStart(uint32_t installMode, uint32_t imageMode, uint32_t rebuild, uint32_t fqdn);
// Closes the start-up splash window when one is still open.
void DnSplashClose();
