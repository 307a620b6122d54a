// Alert windows: what the front end shows when the game cannot start or keep
// its 3D output, without needing the game's own UI. Built from the dialog
// kit with the alert twins of its button and link.
#include <atomic>

#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Dlg/DnDlg.h"

namespace {

// Runs small modal alert windows. Each entry call builds an AlertDlg, adds its controls and hands
// it to RunModal, which pumps window messages until a button sets done or the pump returns zero.
// OnControl turns button ids into an answer, and RunModal reads it before deleting the dialog. The
// minimize callback is the one state shared between alerts; it may be null, and its release store
// pairs with the acquire load so that it can be set from another thread.
std::atomic<DnMinimizeProc> g_minimizeGameWindow{nullptr};

constexpr uint32_t kAlertWidth = 600;
constexpr uint32_t kAlertHeight = 200;
constexpr uint32_t kBackground = 0xFFECE9D8;
constexpr uint32_t kTextColour = 0xFF000000;
constexpr uint32_t kLinkColour = 0xFF003399;
constexpr uint32_t kLinkHovered = 0xFFFF3300;
constexpr uint32_t kTextTitle = 52;
constexpr uint32_t kTextYes = 53;
constexpr uint32_t kTextNo = 54;
constexpr uint32_t kAlertTextOk = 55;
constexpr uint32_t kLinkControl = 1;
constexpr uint32_t kUrlChars = 260;

class AlertDlg : public DnDlg {
public:
    AlertDlg(uint32_t linkId, bool question, const char *title = nullptr)
        : DnDlg(title ? title : ConstTxtEmbGet(kTextTitle), kAlertWidth, kAlertHeight, kDnDlgStyleCaption),
          m_linkId(linkId), m_question(question) {}

    void OnControl(uint32_t id) override {
        if (id == kLinkControl) {
            // The browser must not open behind a full-screen game window.
            if (DnMinimizeProc minimize = g_minimizeGameWindow.load(std::memory_order_acquire))
                minimize();
            UrlOpen(m_linkId);
            return;
        }
        // Button 2 is OK or Yes and answers 1; button 3 counts only in a question and answers 0.
        if (id == 2 || (m_question && id == 3)) {
            answer = id == 2 ? 1 : 0;
            done = true;
            OsWindowClose(this);
        }
    }

    bool done = false;
    uint32_t answer = 0;

private:
    uint32_t m_linkId;
    bool m_question;
};

DnCtl *AlertButton(uint32_t id, PlatRect rect, const char *text, bool candidate) {
    DnCtl *c = DnCtlButton(id, rect, kBackground, kTextColour, 0, text);
    c->flags |= kDnCtlHoverable | (candidate ? kDnCtlDefaultCandidate : 0);
    return c;
}

DnCtl *AlertLink(PlatRect rect, const char *text) {
    DnCtl *c = DnCtlLink(kLinkControl, rect, kLinkColour, kLinkHovered, kDnFontUnderline, text);
    // Makes DrawLink choose the colour by hover instead of focus, and mark the focus with dots
    // around the text.
    c->alertStyle = true;
    return c;
}

uint32_t RunModal(AlertDlg *dialog) {
    while (!dialog->done && OsWindowPump(1)) {
    }
    // When the pump ended first no button was pressed, and the answer is 0, the same as No. It is
    // copied out because the delete destroys the dialog with its controls and window.
    const uint32_t answer = dialog->done ? dialog->answer : 0;
    delete dialog;
    return answer;
}

}  // namespace

void AlertShow(const char *text, uint32_t linkId) {
    // A stack buffer is enough, as the link control keeps its own copy of the text.
    char url[kUrlChars];
    UrlBuild(linkId, kUrlChars, url);
    auto *dialog = new AlertDlg(linkId, false);
    // The button stands before the link, so DnDlgAdd gives it the first focus and Enter presses it
    // at once.
    DnDlgAdd(dialog, {DnCtlFill({0, 0, 600, 200}, kBackground),
                      DnCtlLabel(0, {16, 16, 584, 128}, kTextColour, kDnFontWrap, text),
                      AlertButton(2, {262, 167, 338, 190}, ConstTxtEmbGet(kAlertTextOk), true),
                      AlertLink({16, 128, 584, 144}, url)});
    RunModal(dialog);
}

uint32_t AlertAsk(const char *text, const char *question, uint32_t linkId) {
    char url[kUrlChars];
    UrlBuild(linkId, kUrlChars, url);
    auto *dialog = new AlertDlg(linkId, true);
    DnDlgAdd(dialog, {DnCtlFill({0, 0, 600, 200}, kBackground),
                      DnCtlLabel(0, {16, 16, 584, 96}, kTextColour, kDnFontWrap, text),
                      DnCtlLabel(0, {16, 128, 584, 144}, kTextColour, kDnFontWrap, question),
                      AlertButton(2, {220, 167, 296, 190}, ConstTxtEmbGet(kTextYes), true),
                      AlertButton(3, {304, 167, 380, 190}, ConstTxtEmbGet(kTextNo), false),
                      AlertLink({16, 96, 584, 128}, url)});
    return RunModal(dialog);
}

// The third argument is ignored. A null caption falls back to the built-in title, and link id 0 is
// never opened because no link control is added.
uint32_t AlertMessageBox(const char *text, const char *caption, uint32_t) {
    // The message window without its link, captioned as asked.
    auto *dialog = new AlertDlg(0, false, caption);
    DnDlgAdd(dialog, {DnCtlFill({0, 0, 600, 200}, kBackground),
                      DnCtlLabel(0, {16, 16, 584, 128}, kTextColour, kDnFontWrap, text),
                      AlertButton(2, {262, 167, 338, 190}, ConstTxtEmbGet(kAlertTextOk), true)});
    RunModal(dialog);
    // The result is 1 however the window ended, even if the pump stopped before OK was pressed.
    return 1;
}

void DnSetMinimizeGameWindow(DnMinimizeProc proc) {
    g_minimizeGameWindow.store(proc, std::memory_order_release);
}
