// The file cache client's port.
#include "Net/filecache/FcApi.h"

#include <atomic>

namespace {

// Nothing sets it yet: the client, which reads it from the profile's
// "File"/"ClientPort" when it starts, does not exist, so it reads 0.
std::atomic<uint32_t> g_clientPort{0};

}  // namespace

uint32_t FcGetClientPort() {
    return g_clientPort.load(std::memory_order_relaxed);
}
