// The program entry. The Linux entry does the one-time set-up that static
// initialisers did in the original design, in a fixed order, and then runs
// the program's life in WinMainRun.
#include "App/EvtApi.h"
#include "App/Main/MainApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Platform/PlatApi.h"

namespace {

// Ctrl-C and SIGTERM are the operating system's quit: every event context
// receives the quit event at its next frame and the run loop stops after the
// last one; before any context exists the run loop stops at once.
void OnQuitSignal() {
    EvtStop();
}

}  // namespace

// The design's entry point; the arguments are unused (the command line is
// read through OsCmdLineGet).
int WinMain(void *, void *, char *, int) {
    return WinMainRun();
}

int main(int argc, char **argv) {
    EdInstallExceptionFilter();  // fatal signals write the crash report from here on
    PlatSignalsBlock();  // before any thread exists, so every thread inherits it
    ExeIoInit();
    OsCmdLineInit(argc, argv);
    atexit(OsCmdLineRelease);
    PlatSignalsStart(OnQuitSignal);
    return WinMain(nullptr, nullptr, nullptr, 0);
}
