// The host of the dialog windows' canvases.
#include "Platform/PlatCanvas.h"

#include <atomic>

namespace {
std::atomic<const PlatCanvasHost *> g_host{nullptr};
}

void PlatSetCanvasHost(const PlatCanvasHost *host) {
    g_host.store(host);
}

const PlatCanvasHost *PlatGetCanvasHost() {
    return g_host.load();
}
