// The windows of the downloader's archive: the repair window an archive
// shows while it repairs itself at opening, and the window of the copy of an
// install disc set with its prompt for the next disc. The downloader opens,
// feeds and closes them (src/Net/download/DnArchive.cpp).
//
// Thread rules: a window is created, fed and destroyed on one thread.
#pragma once

#include <cstdint>

#include "Dlg/DnDlg.h"

// The repair window: the logo and a progress bar.
class DlgRepair : public DnDlg {
public:
    DlgRepair();
    // Shows the share repaired, 0..4096.
    void Show(uint32_t value);
};

// The disc install window: the copy's percentage, or the prompt for a disc.
class DlgDisc : public DnDlg {
public:
    // The millisecond clock's now: see Layout.
    explicit DlgDisc(uint32_t now);

    // The normal layout; its bar starts empty, so the next progress shows the
    // copy at once.
    void Layout(uint32_t now);
    // The prompt for disc, waiting for a new answer (ok or discArrived).
    void ShowPrompt(uint32_t disc);
    // The copy of the current disc at done of total bytes, after the
    // earlier discs (earlierBytes of allBytes, this one discBytes), at most
    // once every 500 ms: true when shown, with percent the value shown.
    bool ShowCopy(uint32_t now, uint64_t done, uint64_t total);

    void OnDeviceChange(uint32_t arrived) override;
    void OnControl(uint32_t id) override;

    uint64_t earlierBytes = 0;
    uint64_t discBytes = 0;
    uint64_t allBytes = 0;
    uint32_t lastUpdate = 0;
    uint32_t percent = 0;
    bool ok = false;
    bool discArrived = false;
};
