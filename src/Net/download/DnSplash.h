// The splash windows as the downloader drives them, for the step machine and
// its tests: the windows themselves are the dialogs' (Dlg/DlgSplash.h).
#pragma once

#include <cstdint>

#include "Dlg/DlgSplash.h"
#include "Net/download/DnApi.h"

struct FcStats;

// The file cache client's status and counters as a splash window reads
// them: the display values of the tracking in force (DnTrackStatus), worked
// out only when the window asks.
class DnSplashFeed final : public DlgSplashFeed {
public:
    DnSplashFeed(uint32_t status, const FcStats *progress) : m_status(status), m_progress(progress) {}
    uint32_t Now() const override;
    bool Connected() const override;
    bool Failed() const override;
    bool DataFailed() const override;
    DlgSplashValues Values() const override;

private:
    uint32_t m_status;
    const FcStats *m_progress;
};

// A splash window whose life is one progress tracking, fed each step by the
// file cache client.
template <class Window>
class DnSplashTracked : public Window {
public:
    template <class... Args>
    explicit DnSplashTracked(Args... args) : Window(args...) {
        DnTrackReset(0, 0);
    }
    ~DnSplashTracked() override { DnTrackStop(); }
    using Window::Update;
    // One step: 0 ends the splash.
    uint32_t Update(uint32_t status, const FcStats *progress) { return Window::Update(DnSplashFeed(status, progress)); }
};

using DnSplashWindow = DlgSplash;
using DnSplashInstall = DnSplashTracked<DlgSplashInstall>;
using DnSplashUpdate = DnSplashTracked<DlgSplashUpdate>;

// The install folder of the running splash, and its window (null when none).
const char16_t *DnSplashFolder();
DnSplashWindow *DnSplashGetWindow();
