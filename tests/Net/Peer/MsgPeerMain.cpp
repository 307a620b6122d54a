// The loopback test server as a program: listens on 127.0.0.1, prints its
// port on the first line, serves and exits.
//
//   vd_test_peer [--fault none|split|keylength=N|error=N|silence|garbage=N]
//   vd_test_peer --auth N
//   vd_test_peer --world DIR [PROGRAM]
//
// After keying it echoes every deciphered byte back enciphered until the
// client closes, then prints "echoed N" (or "failed: why"). With --auth it
// is an auth server for N connections: each must open with the auth
// preamble and codes 1 and 2, gets the server's hello and is then read
// until the client closes; it prints "served N" (or the failures).
//
// With --world it is the loopback world (WorldPeer: files on 127.N.0.2,
// auth on 127.N.0.3, game on 127.N.0.4, all on port 6112) serving PROGRAM
// (default: the Vd built beside it) until stopped, and writes DIR/hosts, the
// VD_HOSTS table of its names. It prints "ready" once it listens, answers a
// line "counts" on standard input with "counts name=value ...", to a line
// "hostile PLAN" (WorldHostile.h) by playing the hostile game to the game's
// later clients ("hostile ready", or "hostile refused" for a bad PLAN), to
// "shopper on" and "shopper off" by listing the character Shopper to the
// later logins or not (echoed), to "shoplog" with "shoplog " and the
// merchant's records read so far (MsgPeerRecordLog::Text), to "gamelog"
// with "gamelog " and the world's game's kept client records (the
// compass's drawings, kWorldGameKeptCodes), to "storelog" with
// "storelog " and the store's orders and logins decoded so far, to "store
// unlinked" and "store linked" by answering the store's later opens with
// 176 (no store account, until a store login) or 0 (echoed), to
// "cinematic" by playing the world's game's cinematic to the client in the
// game now (echoed; WorldGameCues), to "windows on" and "windows off" by
// playing the windows stage's game (WorldWindows.h) to the game's later
// clients or the world's game again (echoed), to "windows page" by sending
// that game's NPC page (echoed), to "windowslog" with "windowslog " and
// the windows game's client records, to "party on" and "party off" by
// playing the party stage's game (WorldParty.h) to the game's later
// clients or the world's game again (echoed), to "partylog" with
// "partylog " and the party game's client records, and
// stops at "stop", at the end of its input or at SIGINT/SIGTERM, printing
// "stopped name=value ..." and then "failed: why" when a server saw a fault
// (exit 1).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <unistd.h>

#include "AuthPeer.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/CharMsgUnit.h"
#include "Client/Cinematic/CiCliApi.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Gadget/GdCliApi.h"
#include "Client/Guild/GuCliApi.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Client/Trade/TrdCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "MsgPeer.h"
#include "Net/gc/GcPriv.h"
#include "WorldHostile.h"
#include "WorldPeer.h"

namespace {

volatile sig_atomic_t g_stop = 0;

void OnStop(int) {
    g_stop = 1;
}

std::string CountLine(WorldPeer &world) {
    std::string out;
    for (const auto &[name, value] : world.Counts())
        out += " " + name + "=" + std::to_string(value);
    return out;
}

int ServeWorld(const std::string &dir, const std::string &programPath) {
    std::ifstream in(programPath, std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (program.empty()) {
        fprintf(stderr, "cannot read the program %s\n", programPath.c_str());
        return 2;
    }
    // The world's game server sends by the client's receive layouts of the
    // game protocol: the agents' and every client unit's (a hostile game
    // sends any of them).
    AgMsgRegister();
    CharMsgRegisterChannel();
    AcctMsgRegisterChannel();
    MsnMsgRegisterChannel();
    ItCliMsgRegisterChannel();
    PyCliMsgRegisterChannel();
    CommCliMsgRegisterChannel();
    TrdCliMsgRegisterChannel();
    GdCliMsgRegisterChannel();
    CiCliMsgRegisterChannel();
    GuCliMsgRegisterChannel();
    WorldPeer world(WorldDataBuild(program));
    if (!world.Ok()) {
        fprintf(stderr, "cannot listen on %s-7:6112\n", WorldIpText(2).c_str());
        return 3;
    }
    std::ofstream(dir + "/hosts") << WorldHosts();
    struct sigaction action = {};
    action.sa_handler = OnStop;  // no SA_RESTART: the poll below returns
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    printf("ready\n");
    fflush(stdout);
    std::string line;
    while (!g_stop) {
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, 500) != 1)
            continue;
        char c = 0;
        const ssize_t n = read(0, &c, 1);
        if (n <= 0)
            break;  // the controller ended (or the terminal's Ctrl-D)
        if (c != '\n') {
            line += c;
            continue;
        }
        if (line == "stop")
            break;
        if (line == "counts") {
            printf("counts%s\n", CountLine(world).c_str());
            fflush(stdout);
        }
        if (line == "shopper on" || line == "shopper off") {
            world.ListShopper(line == "shopper on");
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
        if (line == "shoplog") {
            printf("shoplog %s\n", world.ShopLog().c_str());
            fflush(stdout);
        }
        if (line == "gamelog") {
            printf("gamelog %s\n", world.GameLog().c_str());
            fflush(stdout);
        }
        if (line == "cinematic") {
            world.AskCinematic();
            printf("cinematic\n");
            fflush(stdout);
        }
        if (line == "windows on" || line == "windows off") {
            world.PlayWindows(line == "windows on");
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
        if (line == "windows page") {
            world.AskWindowsPage();
            printf("windows page\n");
            fflush(stdout);
        }
        if (line == "party on" || line == "party off") {
            world.PlayParty(line == "party on");
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
        if (line == "partylog") {
            printf("partylog %s\n", world.PartyLog().c_str());
            fflush(stdout);
        }
        if (line == "windowslog") {
            printf("windowslog %s\n", world.WindowsLog().c_str());
            fflush(stdout);
        }
        if (line == "storelog") {
            printf("storelog %s\n", world.StoreLog().c_str());
            fflush(stdout);
        }
        if (line == "store unlinked" || line == "store linked") {
            world.UnlinkStore(line == "store unlinked");
            printf("%s\n", line.c_str());
            fflush(stdout);
        }
        if (line.rfind("hostile ", 0) == 0) {
            WorldHostile hostile;
            const bool ok = WorldHostileParse(line.substr(8), &hostile);
            if (ok)
                world.PlayHostile(WorldHostileScript(hostile));
            printf("hostile %s\n", ok ? "ready" : "refused");
            fflush(stdout);
        }
        line.clear();
    }
    const std::string errors = world.Errors();
    printf("stopped%s\n", CountLine(world).c_str());
    if (!errors.empty())
        printf("failed: %s\n", errors.c_str());
    fflush(stdout);
    return errors.empty() ? 0 : 1;
}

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
    if ((argc == 3 || argc == 4) && strcmp(argv[1], "--world") == 0)
        return ServeWorld(argv[2], argc == 4 ? argv[3] : VD_PROGRAM_PATH);
    for (int n = 1; n < argc; ++n) {
        if (strcmp(argv[n], "--fault") != 0 || n + 1 == argc) {
            fprintf(stderr, "usage: %s [--fault none|split|keylength=N|error=N|silence|garbage=N]\n       %s --auth N\n"
                    "       %s --world DIR [PROGRAM]\n",
                    argv[0], argv[0], argv[0]);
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
