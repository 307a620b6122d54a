// The start-up splash windows and the install prompt: their screens, texts,
// the connecting animation and the download they show. The downloader drives
// the splash through a feed of plain values (DlgSplashFeed), so nothing here
// knows the file cache client.
//
// Thread rules: a window is created, fed and destroyed on one thread (the
// game's event context's).
#pragma once

#include <cstdint>

#include "Base/os/OsApi.h"
#include "Dlg/DnDlg.h"

// The display values of the download a splash window shows.
struct DlgSplashValues {
    uint32_t signature;  // changes with any of the others
    uint32_t percent;
    uint32_t fraction;  // 0..4096, never backwards within one window's life
    uint32_t phase;     // 0 connecting, 2 downloading, 3 expanding, 4 loading, 5 failed
    uint32_t bytes;     // received since the window opened
    uint32_t speed;     // bytes/s
    int32_t filesLeft;  // -1 unknown
};

// What a splash window reads of one step of the start-up.
class DlgSplashFeed {
public:
    // The millisecond clock.
    virtual uint32_t Now() const = 0;
    // A file server answers (or what was asked for is already there).
    virtual bool Connected() const = 0;
    virtual bool Failed() const = 0;
    // The failure came from the data, not from reaching the servers: a
    // corrupt dependency table or a file that failed every attempt. Its
    // screen says the download failed instead of asking the player to check
    // the Internet connection.
    virtual bool DataFailed() const { return false; }
    // Reading the values moves the estimate behind them on (its smoothing
    // and speed samples): a window reads them only while a screen shows them.
    virtual DlgSplashValues Values() const = 0;

protected:
    ~DlgSplashFeed() = default;
};

// A splash window: 512 x 360, titled with the product name, with a close
// box.
class DlgSplash : public DnDlg {
public:
    DlgSplash();
    // One step: 0 ends the splash.
    virtual uint32_t Update(const DlgSplashFeed &feed) = 0;
    virtual uint32_t IsReady() = 0;
    // The fetched program could not be handed over: the failure screen,
    // until the user closes it.
    virtual void ShowHandOffFailure() = 0;
};

// The first installation: connecting, the folder, downloading, failures.
class DlgSplashInstall : public DlgSplash {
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
    // folder (kOsMaxPath characters) is the install folder the screens show
    // and the user changes, kept by the caller, who installs there; without
    // one the window keeps its own.
    explicit DlgSplashInstall(char16_t *folder = nullptr);
    uint32_t Update(const DlgSplashFeed &feed) override;
    uint32_t IsReady() override { return state == kDownloading; }
    void ShowHandOffFailure() override { ShowInstallFailure(); }
    void OnControl(uint32_t id) override;
    void Screen(uint32_t screen);
    // The connecting animation: true once the connection has been shown.
    bool Animate(uint32_t now, bool connected);
    // The hand-off failed: the install failure screen.
    void ShowInstallFailure();

    uint32_t state = kNew;
    uint32_t shown = 0;  // the bar's value 0..4096
    uint32_t connectStart = 0;
    uint32_t highlightStart = 0;
    uint32_t highlight = 0;
    char16_t *folder;

private:
    char16_t m_ownFolder[kOsMaxPath] = {};
};

// An installed program checking for updates.
class DlgSplashUpdate : public DlgSplash {
public:
    enum State : uint32_t { kNew = 0, kShown = 1, kFailed = 2, kClosed = 3 };
    uint32_t Update(const DlgSplashFeed &feed) override;
    uint32_t IsReady() override { return state == kShown; }
    void ShowHandOffFailure() override;
    void OnControl(uint32_t id) override;
    // The texts, at most once every 200 ms unless at 100 %.
    void Refresh(const DlgSplashFeed &feed);
    // The failure box with a built-in message and its OK button.
    void ShowFailure(uint32_t text);

    uint32_t state = kNew;
    uint32_t lastSignature = 0;
    uint32_t lastChange = 0;
    bool changed = false;
};

class DlgInstallPrompt : public DnDlg {
public:
    static constexpr uint32_t kNoChoice = 0xFFFFFFFFu;
    DlgInstallPrompt(const char16_t *installedPath, uint32_t uninstallOption);
    void OnControl(uint32_t id) override;
    uint32_t choice = kNoChoice;
};

// The connecting bar after elapsedMs of waiting: each step k costs b_k / 4096
// ms, b_0 = 4000, b_(k+1) = b_k + b_k / 1024; at most 4096.
uint32_t DnConnectingValue(uint32_t elapsedMs);
