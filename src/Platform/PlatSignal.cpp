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

namespace {
void (*g_onReportRequest)();
void OnReportSignal(int) {
    if (g_onReportRequest)
        g_onReportRequest();
}
}  // namespace

void PlatReportSignalInstall(void (*onRequest)()) {
    g_onReportRequest = onRequest;
    struct sigaction action = {};
    action.sa_handler = OnReportSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}
