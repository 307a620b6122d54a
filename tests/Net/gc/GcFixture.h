// The server client layer's test fixture: a scratch archive as the default
// archive, a hosts table that maps every auth name to 127.0.0.x (no DNS is
// ever asked), and the game's event context run frame by frame on the test
// thread against a clock the test can move forwards. Socket and look-up
// threads are the executive's own; their notifications reach the context as
// in the program.
#pragma once

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "App/EvtContext.h"
#include "AuthPeer.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Url.h"
#include "Net/Msg/MsgApi.h"
#include "Net/gc/GcPriv.h"
#include "TestSupport/TestSupport.h"

namespace gctest {

#include "GcVectors.inc"

inline uint32_t Ip(uint8_t last) {
    return 0x0000007Fu | uint32_t(last) << 24;  // 127.0.0.last in network order
}

inline ExeNetAddr Addr(uint8_t last, uint16_t port) {
    ExeNetAddr a{};
    a.family = kExeAddrFamilyInet;
    a.ip = Ip(last);
    ExeAddrSetPort(port, &a);
    return a;
}

// The generator of make_gc_vectors.py.
inline std::vector<uint8_t> Content(size_t size, uint32_t seed) {
    std::vector<uint8_t> out;
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = (x * 1103515245u + 12345u) & 0x7FFFFFFFu;
        out.push_back(static_cast<uint8_t>(x >> 16));
    }
    return out;
}

inline uint32_t Word(const std::vector<uint8_t> &bytes, size_t at) {
    uint32_t v = 0;
    if (at + 4 <= bytes.size())
        memcpy(&v, bytes.data() + at, 4);
    return v;
}

struct Notice {
    uint32_t code;
    uint32_t selector;
    std::vector<uint8_t> data;
    uint32_t frame;
};

class GcFixture : public testing::Test {
protected:
    void SetUp() override {
        self = this;
        m_env = std::make_unique<EnvScope>(std::initializer_list<std::pair<const char *, const char *>>{
            {"VD_HOSTS", (m_dir.Path() + "/hosts").c_str()}, {"VD_RESOLVE_STRICT", "1"}});
        Hosts({"127.0.0.1"});
        uint32_t error = 0;
        m_archive = ArchiveOpen(ProgramPath(m_dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(m_archive, nullptr);
        FileSetDefaultArchive(m_archive);
        GcAuthResetForTest();
        GcConnResetForTest();
        GcRequestResetForTest(0);
        GcSessionResetForTest();
        EvtResetForTest();
        EvtSetPlatformForTest(&kPlatform);
        EvtRunContext(Entry, 0, nullptr);
        Frame();
        ASSERT_NE(m_context, nullptr);
    }

    void TearDown() override {
        if (m_started) {
            InContext([] {
                GcConnShutdown();
                GcSrvShutdown();
                GcConnWaitAll();
                GcRequestDestroyAll();
                GcAuthShutdown();
                GcConnListDestroy();
                GcSrvSetGameCallback(nullptr);
                GcSetGameHooks(nullptr, nullptr);
                GcShutdown();
            });
        }
        EvtStop();
        Frame();
        EvtSetPlatformForTest(nullptr);
        EvtResetForTest();
        GcConnResetForTest();
        GcAuthResetForTest();
        GcSessionResetForTest();
        FileSetDefaultArchive(nullptr);
        HandleClose(HandleOf(m_archive));
        self = nullptr;
    }

    // Every auth name, plain and fully qualified, resolves to these.
    void Hosts(const std::vector<std::string> &ips) {
        char16_t plain[64], fqdn[64];
        DnsNameBuild(0, u"Auth", 1, 1, 64, plain, 0);
        DnsNameBuild(0, u"Auth", 1, 1, 64, fqdn, kDnsNameFullyQualified);
        std::ofstream f(m_dir.Path() + "/hosts");
        for (const std::string &ip : ips)
            f << ip << " " << Narrow(plain) << " " << Narrow(fqdn) << "\n";
    }

    // Starts the layer as the session start will: the channel, the
    // connection set with the port, the dispatcher, the flush list.
    void Start(uint16_t port) {
        InContext([port] {
            GcInit(port);
            GcConnListCreate();
            GcAuthInit();
            GcConnInit(port);
            GcSrvInit();
        });
        m_started = true;
    }

    void Write(uint32_t id, uint8_t stream, const void *data, size_t size) {
        char16_t name[4];
        FileIdToNameStream(id, stream, name);
        uint32_t error = 0;
        HFile f = FileOpen(name, kFileWrite, &error);
        ASSERT_NE(f, nullptr);
        FileWrite(f, data, static_cast<uint32_t>(size));
        HandleClose(HandleOf(f));
    }
    std::vector<uint8_t> Read(uint32_t id, uint8_t stream) {
        char16_t name[4];
        FileIdToNameStream(id, stream, name);
        uint32_t error = 0;
        HFile f = FileOpen(name, kFileRead, &error);
        if (!f)
            return {};
        uint32_t size = 0;
        auto *data = static_cast<uint8_t *>(FileReadAll(f, &size));
        std::vector<uint8_t> out(data, data + size);
        FileFreeData(f, data);
        HandleClose(HandleOf(f));
        return out;
    }

    // One frame of the context.
    void Frame() {
        ++m_frame;
        EvtSchedulerPump(TickMs(), 1);
    }
    // Runs frames until pred holds (false after waitMs).
    bool WaitFor(const std::function<bool()> &pred, uint32_t waitMs = 10000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        for (;;) {
            Frame();
            if (pred())
                return true;
            if (std::chrono::steady_clock::now() >= until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Runs frames for ms of real time.
    void Settle(uint32_t ms) {
        WaitFor([] { return false; }, ms);
    }
    void InContext(const std::function<void()> &code) {
        PropSetContext(m_context->prop);
        code();
        PropSetContext(nullptr);
    }
    // Moves the event clock on (timers are due by it).
    void Advance(uint32_t ms) { s_shiftMs += ms; }

    bool Has(uint32_t code) const {
        for (const Notice &n : notices) {
            if (n.code == code)
                return true;
        }
        return false;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> out;
        for (const Notice &n : notices)
            out.push_back(n.code);
        return out;
    }
    const Notice *Find(uint32_t code) const {
        for (const Notice &n : notices) {
            if (n.code == code)
                return &n;
        }
        return nullptr;
    }
    int32_t AuthStatus() {
        int32_t status = 0;
        InContext([&] {
            uint32_t id;
            status = GcServerStatus(kGcServerAuth, &id);
        });
        return status;
    }

    std::vector<Notice> notices;

public:
    uint32_t FrameNumber() const { return m_frame; }
    static inline GcFixture *self = nullptr;

private:
    static std::string Narrow(const char16_t *text) {
        std::string out;
        for (; *text; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }
    static uint64_t Perf() {
        const uint64_t ns = static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
        return ns / 100 + s_shiftMs * 10000;
    }
    static uint32_t TickMs() { return static_cast<uint32_t>(Perf() / 10000); }
    // The calendar's own time: the session compares remembered times with it.
    static uint64_t FileTime() {
        const auto since1970 = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        return (static_cast<uint64_t>(since1970.count()) + 11644473600ull * 1000000) * 10;
    }
    static void Sleep(uint32_t) {}
    static void SleepUs(uint32_t) {}
    static void Pump(ExePumpProc) {}
    static void RunStop() {}
    static inline const EvtPlatform kPlatform = {Perf, TickMs, FileTime, Sleep, SleepUs, Pump, Pump, RunStop};
    static inline uint64_t s_shiftMs = 0;

    static void Record(EvtInfo *, const void *payload) {
        EvtNotifyHead head;
        memcpy(&head, payload, sizeof head);
        const auto *data = static_cast<const uint8_t *>(payload) + sizeof head;
        self->notices.push_back({head.code, head.selector, std::vector<uint8_t>(data, data + head.size), self->m_frame});
    }
    static void Service(EvtInfo *, const void *) { GcConnListService(); }
    static void Entry(EvtInfo *, const void *) {
        self->m_context = EvtGetContext();
        EvtRegister(kEvtNotify, Record, 0);
        EvtRegister(kEvtTick, Service, 0);
    }

    TempDir m_dir;
    std::unique_ptr<EnvScope> m_env;
    HArchive m_archive = nullptr;
    EvtContext *m_context = nullptr;
    uint32_t m_frame = 0;
    bool m_started = false;
};

// The server's hello {challenge, hello value, 0, 0}.
inline MsgPeerBytes Hello(uint32_t challenge, uint32_t value) {
    return AuthRecord(1).Int(challenge).Int(value).Int(0).Int(0);
}

// The steps every session starts with: codes 1 and 2, the hello, the first
// keep-alive and the CRC message.
inline std::vector<MsgPeerStep> Opening(uint32_t challenge = 0x1234, uint32_t value = 77) {
    return {MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerSend(Hello(challenge, value)), MsgPeerExpect(0),
            MsgPeerExpect(35)};
}

inline std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace gctest
