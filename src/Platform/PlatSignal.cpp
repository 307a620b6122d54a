// Ctrl-C and SIGTERM become the program's quit request, delivered on a thread
// of their own instead of interrupting whatever code was running.
#include "Platform/PlatApi.h"

#include <csignal>
#include <pthread.h>

namespace {

void (*g_onQuit)() = nullptr;

sigset_t QuitSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

uint32_t SignalThread(void *) {
    sigset_t set = QuitSignals();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0 && g_onQuit)
            g_onQuit();
    }
}

}  // namespace

void PlatSignalsBlock() {
    sigset_t set = QuitSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void PlatSignalsStart(void (*onQuit)()) {
    g_onQuit = onQuit;
    PlatThreadClose(PlatThreadCreate(SignalThread, nullptr, "VdSignal"));
}
