// The file cache client's port.
#include "Net/filecache/FcApi.h"

#include <atomic>

namespace {

// Set when the client starts (from the profile's "File"/"ClientPort");
// read by the server client layer's start.
std::atomic<uint32_t> g_clientPort{0};

}  // namespace

uint32_t FcGetClientPort() {
    return g_clientPort.load(std::memory_order_relaxed);
}
