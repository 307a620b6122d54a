// The headless screen beside the network client on loopback: the names of
// the auth servers resolve to 127.0.0.1 through a hosts file of the test's
// own, the network client runs on its own event context (GcHarness) whose
// clock the screen reads too (a test moves it with net.Advance), and each
// frame passes the client's notifications on to the screen's loop as the
// program's event context does. The text system's string files never
// arrive: texts stay encoded.
#pragma once

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AuthPeer.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Url.h"
#include "GcHarness.h"
#include "Ui/Controls/UiSkinEntryFixture.h"

class UiLoopbackFixture : public UiSkinFixture {
protected:
    void SetUp() override {
        before = PropGetContext();
        env = std::make_unique<EnvScope>(std::initializer_list<std::pair<const char *, const char *>>{
            {"VD_HOSTS", (netDir.Path() + "/hosts").c_str()}, {"VD_RESOLVE_STRICT", "1"}, {"LC_ALL", "en_US.UTF-8"}});
        char16_t plain[64], fqdn[64];
        DnsNameBuild(0, u"Auth", 1, 1, 64, plain, 0);
        DnsNameBuild(0, u"Auth", 1, 1, 64, fqdn, kDnsNameFullyQualified);
        std::ofstream(netDir.Path() + "/hosts") << "127.0.0.1 " << Narrow(plain) << " " << Narrow(fqdn) << "\n";
        UiSkinFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(net.Open(netDir.Path()));
        FileSetDefaultArchive(archive);
        net.InContext([&] { prop = PropGetContext(); });
        PropSetContext(prop);
        UiSkinTextsNeverArrive(names);
        running = true;
    }
    // A test's frames go first (Close), while the text context of the
    // network client's event context still stands.
    void TearDown() override {
        Close();
        UiSkinFixture::TearDown();
    }
    // One last frame, then the network client closes.
    void Close() {
        if (!running)
            return;
        Frame();
        running = false;
        BeforeNetClose();
        TextSetFileIoForTest(nullptr);
        net.Close();
        // The screen's clock and texts are the test's own again.
        PropSetContext(before);
    }

    // One frame: the screen's (it takes the window's input first: the
    // network client's context would take it as the program's one context
    // does), then the network client's, whose notifications reach the frames.
    void Frame(uint32_t ms = 16) override {
        loop.Frame(ms);
        if (!running || holdAnswers)
            return;
        AfterScreenFrame();
        net.Frame();
        PropSetContext(prop);
        for (; forwarded < net.notices.size(); ++forwarded) {
            const std::vector<uint8_t> payload = GcNotifyPayload(net.notices[forwarded]);
            loop.Dispatch(kEvtNotify, uint32_t(payload.size()), payload.data());
        }
    }
    // Frames until the condition holds, for at most ten seconds of real time
    // (the auth server answers over real sockets).
    template <class F>
    bool Until(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static uint32_t Ip(uint8_t last) { return 0x0000007Fu | uint32_t(last) << 24; }
    static std::string Narrow(const char16_t *text) {
        std::string out;
        for (; *text; ++text)
            out.push_back(char(*text));
        return out;
    }

    // A test's own steps: after the screen's part of a running frame, and
    // after the last frame, while the network client's context still stands.
    virtual void AfterScreenFrame() {}
    virtual void BeforeNetClose() {}

    TempDir netDir;
    std::unique_ptr<EnvScope> env;
    GcHarness net;
    CPropContext *prop = nullptr, *before = nullptr;
    size_t forwarded = 0;
    bool running = false;
    bool holdAnswers = false;  // the screen runs, the network client waits
    char16_t names[3][3] = {};
};
