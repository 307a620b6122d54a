// The splash windows and the install prompt, for the step machine and its
// tests.
#pragma once

#include <cstdint>

#include "Dlg/DnDlg.h"

struct FcStats;

// A splash window: 512 x 360, titled with the product name, with a close
// box. Its life is one progress tracking.
class DnSplashWindow : public DnDlg {
public:
    DnSplashWindow();
    ~DnSplashWindow() override;
    // 0 ends the splash.
    virtual uint32_t Update(uint32_t status, const FcStats *progress) = 0;
    virtual uint32_t IsReady() = 0;
};

// The first installation: connecting, the folder, downloading, failures.
class DnSplashInstall : public DnSplashWindow {
public:
    enum State : uint32_t {
        kNew = 0,
        kConnecting = 1,
        kAsking = 2,
        kConfirmed = 3,
        kDownloading = 4,
        kFailed = 5,
        kClosed = 7,
    };
    enum ScreenId : uint32_t {
        kScreenConnecting,
        kScreenFolder,
        kScreenDownloading,
        kScreenConnectFailed,
        kScreenInstallFailed,
    };
    uint32_t Update(uint32_t status, const FcStats *progress) override;
    uint32_t IsReady() override { return state == kDownloading; }
    void OnControl(uint32_t id) override;
    void Screen(uint32_t screen);
    // The connecting animation: true once the connection has been shown.
    bool Animate(uint32_t connected);
    // The hand-off failed: the install failure screen.
    void ShowInstallFailure();

    uint32_t state = kNew;
    uint32_t shown = 0;  // the bar's value 0..4096
    uint32_t connectStart = 0;
    uint32_t highlightStart = 0;
    uint32_t highlight = 0;
};

// An installed program checking for updates.
class DnSplashUpdate : public DnSplashWindow {
public:
    enum State : uint32_t { kNew = 0, kShown = 1, kFailed = 2, kClosed = 3 };
    uint32_t Update(uint32_t status, const FcStats *progress) override;
    uint32_t IsReady() override { return state == kShown; }
    void OnControl(uint32_t id) override;
    // The texts, at most once every 200 ms unless at 100 %.
    void Refresh(uint32_t status, const FcStats *progress);
    // The failure box with a built-in message and its OK button.
    void ShowFailure(uint32_t text);

    uint32_t state = kNew;
    uint32_t lastSignature = 0;
    uint32_t lastChange = 0;
    bool changed = false;
};

class DnInstallPrompt : public DnDlg {
public:
    static constexpr uint32_t kNoChoice = 0xFFFFFFFFu;
    DnInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption);
    void OnControl(uint32_t id) override;
    uint32_t choice = kNoChoice;
};

// The connecting bar after elapsedMs of waiting: each step k costs b_k / 4096
// ms, b_0 = 4000, b_(k+1) = b_k + b_k / 1024; at most 4096.
uint32_t DnConnectingValue(uint32_t elapsedMs);
// The install folder of the running splash, and its window (null when none).
const char16_t *DnSplashFolder();
DnSplashWindow *DnSplashGetWindow();
