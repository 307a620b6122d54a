// The start-up and shutdown sequences.
//
// Start-up ends either in an event context whose first event is the main
// routine, or in an orderly stop: while no event context exists, stopping
// means stopping the run loop, so ExeIoRun returns and shutdown runs.
#include "App/MainApi.h"

#include "Base/exe/ExeApi.h"

namespace {

// Until the event system exists, every path of the start-up ends here.
void MainStop() {
    ExeIoStop();
}

}  // namespace

void MainRun() {
    MainStop();
}

void MainStartup() {
    MainRun();
}

void MainShutdown() {
}

int WinMainRun() {
    COsTimerPeriod period(1);
    MainStartup();
    ExeIoRun();
    MainShutdown();
    return 0;
}
