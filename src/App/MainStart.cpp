// The start-up and shutdown sequences.
//
// Start-up ends either in an event context whose first event is the main
// routine, or in an orderly stop: while no event context exists, stopping
// means stopping the run loop, so ExeIoRun returns and shutdown runs.
#include "App/MainApi.h"

#include "Base/exe/ExeApi.h"
#include "Base/rtl/RtlApi.h"
#include "Const/ConstApi.h"

namespace {

// The reader that keeps every line logged between start-up and shutdown in
// memory, where the crash report finds them. Main thread only.
LogReader *g_logReader = nullptr;

// Until the event system exists, every path of the start-up ends here.
void MainStop() {
    ExeIoStop();
}

}  // namespace

void MainInitCrashTexts() {
    // The crash dialog's texts in the user's language, before any data file.
    for (uint32_t i = 0; i < kEdTextSlots; ++i)
        EdSetText(i, ConstTxtEmbGet(42 + i));
}

void MainLogOpen() {
    g_logReader = LogReaderCreate(0);
}

void MainLogClose() {
    if (g_logReader) {
        LogReaderDestroy(g_logReader);
        g_logReader = nullptr;
    }
}

void MainRun() {
    // Relative paths in the rest of the program resolve in its own folder.
    OsSetCurrentDirToProgram();
    MainInitCrashTexts();
    MainLogOpen();
    OsLogFolders();
    // The watchdog, with its report on request enabled.
    ExeWatchdogStart(1, 0);
    MainStop();
}

void MainStartup() {
    MainRun();
}

void MainShutdown() {
    MainLogClose();
}

int WinMainRun() {
    COsTimerPeriod period(1);
    MainStartup();
    ExeIoRun();
    MainShutdown();
    return 0;
}
