// The main routine: the handler of the game context's start event, which
// brings the game up in order, and the quit handler, which takes it down.
//
// Only the steps whose modules exist are here: the quit handler, the frame
// rate and the random seed. The activation, focus, blur and tick handlers,
// the text tables, the region, the downloader's start-up check, the server
// client, the UI, the sound device and the root frame join as their modules
// arrive, in that order.
#include "App/EvtApi.h"
#include "App/MainApi.h"
#include "Base/rtl/RtlApi.h"

namespace {

constexpr uint32_t kMainFrameRate = 60;

uint32_t HashWord(uint32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));  // little-endian, whatever the host
    return HashBytes(bytes, sizeof bytes);
}

// The context's generator, seeded from the calendar time of the context's
// event time (started from the real time by the start event).
void MainSeedRandom() {
    const uint64_t f = TimeGetFileTime();
    const uint32_t low = static_cast<uint32_t>(f);
    const uint32_t high = static_cast<uint32_t>(f >> 32);
    const uint32_t a = static_cast<uint32_t>(f >> 10) ^ ~low;
    const uint32_t b = ~high ^ low;
    RandomSetSeeds(HashWord(a), HashWord(b));
}

}  // namespace

void MainShutdownHandler(EvtInfo *, const void *) {
    // Takes the game down in reverse order of MainEntry: preferences, UI,
    // agents, server client, composites and models, sound. None of them
    // exists yet, so nothing is left to undo; the context ends after this
    // event in any case.
}

void MainEntry(EvtInfo *, const void *) {
    EvtRegister(kEvtQuit, MainShutdownHandler, 0);
    EvtSetFrameRate(kMainFrameRate);
    MainSeedRandom();
}
