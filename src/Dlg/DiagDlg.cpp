// The diagnostic's dialog window. Sizes are in dialog units at the base
// units of the dialog kit's text font (8 x 16 pixels a character: 2 pixels a
// unit both ways), so every text fits its control at the kit's one font.
#include "Dlg/DiagDlg.h"

#include "Base/rtl/ExeBase.h"

namespace {

constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kGreyText = 0xFF808080;
constexpr uint32_t kFace = 0xFFF0F0F0;

int32_t Across(int32_t units) {
    return units * 2;
}

int32_t Down(int32_t units) {
    return units * 2;
}

PlatRect Units(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {Across(x), Down(y), Across(x + w), Down(y + h)};
}

// The kit draws no mnemonic underline, so the texts go without the marker.
constexpr const char *kButtonTexts[] = {"Cancel", "Canceling", "View results"};

}  // namespace

const char *const kDiagTitles[kDiagSteps] = {
    "Gathering adapter settings",   "Detecting network connections", "Discovering external address",
    "Checking server connectivity", "Tracing network paths",         "Running DirectX diagnostic",
};

DiagDlg::DiagDlg(const char *title, DiagProgress *progress)
    : DnDlg(title, uint32_t(Across(190)), uint32_t(Down(100)), kDnDlgStyleClose), m_progress(progress) {
    for (uint32_t i = 0; i < kDiagSteps; ++i) {
        const int32_t y = 10 + 10 * int32_t(i);
        DnDlgAdd(this, {DnCtlLabel(kDiagStepLabelId + i, Units(10, y, 130, 8), kText, 0, kDiagTitles[i]),
                        DnCtlLabel(kDiagStatusLabelId + i, Units(140, y, 170, 8), kText, 0, "")});
    }
    DnDlgAdd(this, {DnCtlButton(kDiagButtonId, Units(70, 80, 50, 12), kFace, kText, 0, kButtonTexts[0])});
    SetState(kDiagRunning);
}

void DiagDlg::SetState(uint32_t next) {
    ASSERT(next <= kDiagFinished);
    state = next;
    DnCtl *button = DnDlgFind(this, kDiagButtonId);
    constexpr uint32_t kActive = kDnCtlPressable | kDnCtlTabStop | kDnCtlDefaultCandidate;
    button->flags &= ~(kActive | kDnCtlFocus | kDnCtlDefault | kDnCtlPressed);
    // While the tests run the button takes no keys: the dialog windows press
    // Enter for an absent user, which must not cancel the run.
    if (next == kDiagRunning)
        button->flags |= kDnCtlPressable;
    else if (next == kDiagFinished)
        button->flags |= kActive;
    button->values[1] = next == kDiagCancelling ? kGreyText : kText;
    DnDlgSetText(this, kDiagButtonId, kButtonTexts[next]);
    if (next == kDiagFinished)
        DnDlgMoveFocus(this, 0, 0);
}

void DiagDlg::OnControl(uint32_t id) {
    if (id != kDiagButtonId)
        return;
    if (state == kDiagRunning) {
        SetState(kDiagCancelling);
        if (m_progress->cancel)
            m_progress->cancel(m_progress->context);
    } else if (state == kDiagFinished) {
        result = 1;
        done = true;
    }
}

void DiagDlg::Closed() {
    if (done)
        return;
    if (state == kDiagRunning && m_progress->cancel)
        m_progress->cancel(m_progress->context);
    result = state == kDiagFinished ? 1 : 0;
    done = true;
}

void DiagDlg::OnIdle() {
    if (!OsWindowGetHandle(this)) {
        Closed();
        return;
    }
    uint32_t steps[kDiagSteps];
    bool finished, cancelledEnd;
    {
        OsCritLock hold(m_progress->lock.Get());
        for (uint32_t i = 0; i < kDiagSteps; ++i)
            steps[i] = m_progress->steps[i];
        finished = m_progress->finished;
        cancelledEnd = m_progress->cancelledEnd || m_progress->quit;
    }
    for (uint32_t i = 0; i < kDiagSteps; ++i) {
        if (steps[i] != m_shown[i]) {
            m_shown[i] = steps[i];
            DnDlgSetText(this, kDiagStatusLabelId + i, steps[i] == 2 ? "Complete" : steps[i] ? "Testing..." : "");
        }
    }
    if (cancelledEnd) {
        result = 0;
        done = true;
    } else if (finished && state != kDiagFinished) {
        SetState(kDiagFinished);
    }
    DnDlg::OnIdle();
}
