// The program entry. It does the one-time set-up in a fixed order (the crash
// report's signal handler first, so that nothing after it can crash
// unreported), and then runs the program's life in WinMainRun.
#include <cstring>
#include <string>

#include "App/EvtApi.h"
#include "Main/Diag.h"
#include "Main/MainApi.h"
#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/os/OsIme.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Dx/DxApi.h"
#include "Platform/Host/PlatHost.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatProcess.h"
#include "Ui/UiApi.h"

namespace {

// Ctrl-C and SIGTERM are the operating system's quit: every event context
// receives the quit event at its next frame and the run loop stops after the
// last one; before any context exists the run loop stops at once. A running
// network diagnostic is cancelled: it writes its report and returns.
void OnQuitSignal() {
    DiagCancel();
    EvtStop();
}

void OnHostLine(uint32_t level, const char *line) {
    LogPrintf(level, "%s", line);
}

// A reason the program ends that the user must read: the log and standard
// error.
void SayWhyItEnds(const char *line) {
    LogPrintf(2, "%s", line);
    PlatWriteStderr(line, strlen(line));
    PlatWriteStderr("\n", 1);
}

// The game window's input method is the one IME layer of the program; the
// back end holds a token for it.
void *ImeCreate() {
    static char token;
    OsImeCreate();
    return &token;
}
void ImeSetWindow(void *, PlatWindow *hwnd) {
    OsImeSetWindow(hwnd);
}
void ImeDestroy(void *, PlatWindow *hwnd) {
    OsImeDestroy(hwnd);
}
void ImeSetFullScreen(uint32_t fullScreen) {
    OsImeSetFullScreen(fullScreen != 0);
}
void ImeCommand(PlatWindow *, uint32_t operation, uint32_t a, uint32_t b) {
    OsImeCommand(operation, a, b);
}
constexpr DxImeHooks kImeHooks = {ImeCreate, ImeSetWindow, ImeDestroy, ImeSetFullScreen, ImeCommand};

// An input script's event into the host, as the desktop's events come.
bool FeedInput(const UiInputEvent &event) {
    using Ui = UiInputEvent::Kind;
    using Host = PlatHostInput::Kind;
    static constexpr struct {
        Ui from;
        Host to;
    } kKinds[] = {{Ui::kKeyDown, Host::kKeyDown}, {Ui::kKeyUp, Host::kKeyUp},
                  {Ui::kText, Host::kText},       {Ui::kMove, Host::kMove},
                  {Ui::kButtonDown, Host::kButtonDown}, {Ui::kButtonUp, Host::kButtonUp},
                  {Ui::kWheel, Host::kWheel}};
    for (const auto &k : kKinds) {
        if (k.from == event.kind) {
            PlatHostInput input;
            input.kind = k.to;
            input.x = event.x;
            input.y = event.y;
            input.text = event.text.c_str();
            return PlatHostFeedInput(input);
        }
    }
    return false;
}

}  // namespace

// The program's life behind main; the arguments are unused (the command line
// is read through OsCmdLineGet).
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
    // The desktop's windows, input, display modes and clipboard (or SDL's
    // offscreen driver without a display).
    PlatHostSetLogHook(OnHostLine);
    PlatHostStart();
    // A named display that does not open is a mistake to report, not a
    // headless run (those name none).
    std::string display;
    if (!PlatHostDisplayOpens(&display)) {
        char line[512];
        StrPrintfA(line, sizeof line, "Vd: the display \"%s\" cannot be opened (check DISPLAY and XAUTHORITY)",
                   display.c_str());
        SayWhyItEnds(line);
        return 1;
    }
    // The graphics back ends by type: Direct3D 8 is type 2, Direct3D 9 type 3
    // (the core's choice wherever the adapter allows it).
    DxDdiRegister();
    Dx9DdiRegister();
    DxSetImeHooks(&kImeHooks);
    // The start-up screen's captures are PNG files.
    UiSetCaptureWriter(PlatPngWrite);
    // The input script's events take the desktop's way in.
    UiSetInputFeeder(FeedInput);
    const int code = WinMain(nullptr, nullptr, nullptr, 0);
    if (PlatHostDisplayLost()) {
        // Everything of ours has ended and the archive is flushed; the X and
        // GL libraries' exit hooks would wait on the dead connection for ever.
        SayWhyItEnds("Vd: the display connection was lost; the program ends");
        PlatExitNow(code ? code : 1);
    }
    return code;
}
