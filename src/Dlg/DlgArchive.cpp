// The repair window and the disc install window with its prompt.
#include <algorithm>

#include "Base/rtl/Str.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgArchive.h"

namespace {

constexpr uint32_t kTextRepairing = 7;
constexpr uint32_t kTextInstalling = 24;
constexpr uint32_t kTextInsertDisc = 25;
constexpr uint32_t kTextVirusScanner = 26;
constexpr uint32_t kTextOk = 13;
constexpr uint32_t kProgressMs = 500;
constexpr uint32_t kDark = 0xFF464646;
constexpr uint32_t kLight = 0xFFE0E0E0;

}  // namespace

DlgRepair::DlgRepair() : DnDlg("Vendral", 512, 360, kDnDlgStyleCaption) {
    DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                    DnCtlLabel(0, {80, 298, 404, 326}, kDark, kDnFontLarge, ConstTxtEmbGet(kTextRepairing)),
                    DnCtlProgressBar(1, {80, 330, 404, 334}, kDark)});
}

// Value and repaint go together, since the window is repainted here and not by waiting for a pump.
void DlgRepair::Show(uint32_t value) {
    DnDlgSetValue(this, 1, value);
    OsWindowRepaint(this);
}

DlgDisc::DlgDisc(uint32_t now) : DnDlg("Vendral", 512, 360, kDnDlgStyleClose) {
    Layout(now);
}

void DlgDisc::Layout(uint32_t now) {
    // Backdated by one full interval, so the next ShowCopy finds 500 ms elapsed and draws at once.
    // The unsigned wrap for a now below 500 cancels out in that subtraction.
    lastUpdate = now - kProgressMs;
    DnDlgRemoveAll(this);
    DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                    DnCtlLabel(0, {28, 234, 484, 254}, kLight, kDnFontBold, ConstTxtEmbGet(kTextInstalling)),
                    DnCtlPercentBar(2, {28, 254, 484, 278}, kDark, kLight),
                    DnCtlLabel(0, {56, 310, 484, 350}, kLight, kDnFontWrap | kDnFontBold,
                               ConstTxtEmbGet(kTextVirusScanner))});
}

void DlgDisc::ShowPrompt(uint32_t disc) {
    char text[256];
    // The embedded text is itself the format and takes the disc number.
    StrPrintfA(text, sizeof text, StrRuntimeFormat(ConstTxtEmbGet(kTextInsertDisc)), disc);
    DnDlgRemoveAll(this);
    DnDlgAdd(this, {DnCtlStripes({0, 0, 512, 360}), DnCtlLogo(*this, {28, 50, 488, 186}),
                    DnCtlStripes({0, 230, 512, 360}),
                    DnCtlLabel(0, {28, 250, 484, 300}, kLight, kDnFontWrap | kDnFontMedium, text),
                    DnCtlButton(1, {350, 308, 484, 332}, kDark, kLight, kDnFontVCenter, ConstTxtEmbGet(kTextOk))});
    // Both answers are cleared, so an OK or a disc arrival from an earlier prompt cannot answer
    // this one.
    ok = false;
    discArrived = false;
}

bool DlgDisc::ShowCopy(uint32_t now, uint64_t done, uint64_t total) {
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps.
    if (now - lastUpdate < kProgressMs)
        return false;
    // The byte counts come from the disc: a zero total shows 0, and counts
    // that do not add up only clamp the display.
    double share = 0;
    // Both totals are divisors below.
    if (total && allBytes) {
        const double ofDisc = double(std::min(done, total)) / double(total);
        // With 1000 bytes in all, 600 on earlier discs and 400 on this one, a half-copied disc
        // gives 0.5 * 0.4 + 0.6, so 80 percent.
        share = (ofDisc * double(discBytes) / double(allBytes) + double(earlierBytes) / double(allBytes)) * 100.0;
    }
    // Clamped before the conversion, because casting an out-of-range double to an integer is
    // undefined; the fraction is cut off.
    percent = uint32_t(std::clamp(share, 0.0, 100.0));
    DnDlgSetValue(this, 2, percent);
    lastUpdate = now;
    OsWindowRepaint(this);
    return true;
}

// A removal leaves the flag as it is; ShowPrompt resets it.
void DlgDisc::OnDeviceChange(uint32_t arrived) {
    if (arrived)
        discArrived = true;
}

// Control 1 is the prompt's OK button; the copy layout has no control with that id.
void DlgDisc::OnControl(uint32_t id) {
    if (id == 1)
        ok = true;
}
