// The loopback test server as a program: listens on 127.0.0.1, prints its
// port on the first line, serves and exits.
//
//   vd_test_peer [--fault none|split|keylength=N|error=N|silence|garbage=N]
//   vd_test_peer --auth N
//
// After keying it echoes every deciphered byte back enciphered until the
// client closes, then prints "echoed N" (or "failed: why"). With --auth it
// is an auth server for N connections: each must open with the auth
// preamble and codes 1 and 2, gets the server's hello and is then read
// until the client closes; it prints "served N" (or the failures).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AuthPeer.h"
#include "MsgPeer.h"
#include "Net/gc/GcPriv.h"

namespace {

int ServeAuth(uint32_t connections) {
    GcAuthInit();  // protocol 3's tables, which the peer mirrors
    AuthPeer peer(0x0100007Fu);
    if (peer.Port() == 0 || connections == 0) {
        fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    const MsgPeerBytes hello = AuthRecord(1).Int(0x1234).Int(1).Int(0).Int(0);
    for (uint32_t n = 0; n < connections; ++n)
        peer.Add({MsgPeerExpect(1), MsgPeerExpect(2), MsgPeerSend(hello), MsgPeerDrain()});
    printf("%u\n", unsigned(peer.Port()));
    fflush(stdout);
    peer.Start();
    while (!peer.WaitDone(connections, 1000)) {
    }
    const std::string errors = peer.Errors();
    if (!errors.empty()) {
        printf("failed: %s\n", errors.c_str());
        return 1;
    }
    printf("served %u\n", connections);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    MsgPeerFault fault = MsgPeerFault::kNone;
    uint32_t value = 0;
    if (argc == 3 && strcmp(argv[1], "--auth") == 0)
        return ServeAuth(uint32_t(strtoul(argv[2], nullptr, 0)));
    for (int n = 1; n < argc; ++n) {
        if (strcmp(argv[n], "--fault") != 0 || n + 1 == argc) {
            fprintf(stderr, "usage: %s [--fault none|split|keylength=N|error=N|silence|garbage=N]\n       %s --auth N\n",
                    argv[0], argv[0]);
            return 2;
        }
        const std::string arg = argv[++n];
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        value = eq == std::string::npos ? 0 : uint32_t(strtoul(arg.c_str() + eq + 1, nullptr, 0));
        static const struct {
            const char *name;
            MsgPeerFault fault;
        } kFaults[] = {{"none", MsgPeerFault::kNone},
                       {"split", MsgPeerFault::kSplitBytes},
                       {"keylength", MsgPeerFault::kBadKeyLength},
                       {"error", MsgPeerFault::kErrorRecord},
                       {"silence", MsgPeerFault::kSilence},
                       {"garbage", MsgPeerFault::kGarbageAfterKey}};
        bool known = false;
        for (const auto &row : kFaults) {
            if (name == row.name) {
                fault = row.fault;
                known = true;
            }
        }
        if (!known) {
            fprintf(stderr, "unknown fault %s\n", name.c_str());
            return 2;
        }
    }
    MsgPeer peer(kMsgPeerNoProtocol, fault, value);
    if (peer.Port() == 0) {
        fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    printf("%u\n", unsigned(peer.Port()));
    fflush(stdout);
    peer.stepTimeoutMs = 600000;
    peer.Run({MsgPeerEcho()});
    while (!peer.Wait(1000)) {
    }
    if (!peer.Ok()) {
        printf("failed: %s\n", peer.Error().c_str());
        return 1;
    }
    printf("echoed %llu\n", static_cast<unsigned long long>(peer.EchoedBytes()));
    return 0;
}
