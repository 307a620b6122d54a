// The network diagnostic's window: a dialog-kit window with a label and a
// status label per step and one button that cancels the run, then (disabled)
// shows that a cancel is under way, and at the end offers the report. The
// tests' thread reports its progress through DiagProgress, which the window
// polls while idle; the window belongs to the thread that pumps it.
#pragma once

#include <cstdint>

#include "Base/os/OsApi.h"
#include "Dlg/DnDlg.h"

inline constexpr uint32_t kDiagSteps = 6;
inline constexpr uint32_t kDiagButtonId = 2;
inline constexpr uint32_t kDiagStepLabelId = 2000;
inline constexpr uint32_t kDiagStatusLabelId = 3000;

// Button states.
enum : uint32_t {
    kDiagRunning = 0,     // "Cancel", enabled
    kDiagCancelling = 1,  // "Canceling", disabled
    kDiagFinished = 2,    // "View results", enabled and focused
};

// What the tests' thread tells the window, under lock.
struct DiagProgress {
    COsCritSect lock;
    uint32_t steps[kDiagSteps] = {};  // 0 not reached, 1 testing, 2 complete
    bool finished = false;            // the report is written
    bool cancelledEnd = false;        // the run ended cancelled: close at once
    bool quit = false;                // the program is asked to end: close at once
    // Asks the run to stop (the window's thread, outside lock).
    void (*cancel)(void *context) = nullptr;
    void *context = nullptr;
};

class DiagDlg : public DnDlg {
public:
    DiagDlg(const char *title, DiagProgress *progress);
    void OnIdle() override;
    void OnControl(uint32_t id) override;
    void SetState(uint32_t state);
    // The window vanished (its close box): what the button would have done.
    void Closed();

    uint32_t state = kDiagRunning;
    bool done = false;
    uint32_t result = 0;  // 1: show the report

private:
    DiagProgress *m_progress;
    uint32_t m_shown[kDiagSteps] = {};
};

// The step titles, shared with the report's headings.
extern const char *const kDiagTitles[kDiagSteps];
