// The server client layer's test fixture: the loopback harness (GcHarness:
// a scratch archive as the default archive, the game's event context run
// frame by frame on the test thread against a clock the test can move
// forwards) and a hosts table that maps every auth name to 127.0.0.x (no DNS
// is ever asked).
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
#include "GcHarness.h"
#include "LoginRoad.h"
#include "Base/files/File.h"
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

using Notice = GcNotice;

class GcFixture : public testing::Test, public GcHarness {
protected:
    void SetUp() override {
        m_env = std::make_unique<EnvScope>(std::initializer_list<std::pair<const char *, const char *>>{
            {"VD_HOSTS", (m_dir.Path() + "/hosts").c_str()}, {"VD_RESOLVE_STRICT", "1"}});
        Hosts({"127.0.0.1"});
        ASSERT_TRUE(Open(m_dir.Path()));
    }

    void TearDown() override { Close(); }

    // Every auth name, plain and fully qualified, resolves to these.
    void Hosts(const std::vector<std::string> &ips) {
        char16_t plain[64], fqdn[64];
        DnsNameBuild(0, u"Auth", 1, 1, 64, plain, 0);
        DnsNameBuild(0, u"Auth", 1, 1, 64, fqdn, kDnsNameFullyQualified);
        std::ofstream f(m_dir.Path() + "/hosts");
        for (const std::string &ip : ips)
            f << ip << " " << Narrow(plain) << " " << Narrow(fqdn) << "\n";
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

private:
    static std::string Narrow(const char16_t *text) {
        std::string out;
        for (; *text; ++text)
            out.push_back(static_cast<char>(*text));
        return out;
    }

    TempDir m_dir;
    std::unique_ptr<EnvScope> m_env;
};

inline MsgPeerBytes Hello(uint32_t challenge, uint32_t value) {
    return AuthPeerHello(challenge, value);
}

inline std::vector<MsgPeerStep> Opening(uint32_t challenge = 0x1234, uint32_t value = 77) {
    return AuthPeerOpening(challenge, value);
}

inline std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace gctest
