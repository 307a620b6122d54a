// The game flow against a recording world: the orderings of travel replies,
// connect results, redirects and map entries, the leave-game reset, hostile
// server fields, and the rejoin record against a python writer of its
// format.
#include <gtest/gtest.h>

#include <functional>

#include "Client/Mission/MsCliMsg.h"
#include "MsCliFlowScope.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"

using namespace msflow;

namespace {

using Lines = std::vector<std::string>;

// Stored little-endian, the first byte is 0x7F, so both servers are loopback addresses that differ
// in their last byte.
constexpr uint32_t kServerA = 0x0A00007F;
constexpr uint32_t kServerB = 0x0B00007F;

// A map entry as the server sends it: player 3, the map, instance type 0,
// district 2, language 1, not observing.
void Entry(uint32_t map) {
    MsCliOnMsg19b(3, map, 0, 2, 1, 0);
}

// Lays the blob out like a sockaddr_in: family 2 in the first two bytes, the port in bytes 2 and 3
// left at zero, the IP from byte 4 on.
MsnMsgBlob<24> Address(uint32_t ip) {
    MsnMsgBlob<24> a{};
    a.bytes[0] = 2;
    memcpy(a.bytes + 4, &ip, 4);
    return a;
}

// act runs first, then want is compared with all lines recorded since the previous step, in order.
// An empty want is a check too: the step must have caused nothing the world records.
struct Step {
    std::function<void()> act;
    Lines want;
};
struct Row {
    const char *what;
    std::vector<Step> steps;
};

TEST(MsCliFlow, OrderingsOfRepliesResultsAndEntries) {
    // The 9 comes back as the last word of the first row's connect line; the redirect after it
    // connects with 0 there, so the value is not carried over.
    const auto enter = [] { MsCliRequestEnter(9); };
    const auto connected = [] { ConnectResult(0, kServerA); };
    // Message 152 needs both the connect result and the map entry, whichever comes first. The
    // cancel row shows that the number sent depends on the stage: 15 while the travel reply is
    // outstanding, nothing on a second cancel, 16 once a reply has started the connect.
    const Row rows[] = {
        {"a redirect during a pending connect waits for its result",
         {{enter, {"enter"}},
          {[] { TravelReply(0, 5, 40, 0, kServerA, 77); },
           {"ui load-screen 40 0 1", "evt-map 40", Line("connect 5 40", kServerA, 77, 0, 9)}},
          {[] {
               // The blob lives on this lambda's stack, yet the connect to server B is expected
               // only in the next step, so the flow has to copy the address before the call
               // returns.
               const MsnMsgBlob<24> b = Address(kServerB);
               // 0xFD is taken as a signed byte, 253 - 256 = -3, and reported at once. Kind 6, map
               // 41 and 88 wait for the pending result.
               MsCliOnMsg1a7(&b, 6, 0xFD, 41, 1, 88);
           },
           {"region -3"}},
          {connected,
           {Line("ui reconnect 0", kServerA, 0), "ui load-screen 41 0 1", "evt-map 41",
            Line("connect 6 41", kServerB, 88, 0, 0)}},
          {[] { ConnectResult(0, kServerB); }, {Line("ui reconnect 0", kServerB, 0)}},
          {[] { Entry(41); }, {"send 152 0 0"}}}},
        {"a failed connect still ends the attempt: the ready step runs, sends once the entry is in",
         {{[] { Entry(40); }, {}},
          {[] { ConnectResult(5, kServerA); }, {Line("ui reconnect 5", kServerA, 0), "send 152 0 0"}}}},
        {"connect first, entry second",
         {{connected, {Line("ui reconnect 0", kServerA, 0)}}, {[] { Entry(40); }, {"send 152 0 0"}}}},
        {"0x18b first, connect second: 143, and again at every further 0x18b",
         {{[] { MsCliOnMsg18b(); }, {}},
          {connected, {Line("ui reconnect 0", kServerA, 0), "send 143"}},
          {[] { MsCliOnMsg18b(); }, {"send 143"}}}},
        {"result 20 to a kind-1 request with map 0 is shown",
         {{enter, {"enter"}},
          {[] { TravelReply(20, 0, 0, 66, kServerA, 0); }, {Line("ui reconnect 20", kServerA, 66)}}}},
        {"result 20 to a kind-2 request redirects",
         {{[] {
               // 0x5B is 91, the last word of the travel line; the redirect after result 20 has 0
               // there.
               const uint8_t block[16] = {0x5B};
               MsCliRequestTravel(4, block);
           },
           {"travel 4 0 0 -3 -1 0 91"}},
          {[] { TravelReply(20, 0, 0, 66, kServerA, 0); }, {"travel 1 0 0 -3 -1 0 0"}}}},
        {"result 1 ends the request quietly; others are shown",
         {{enter, {"enter"}},
          {[] { TravelReply(1, 0, 0, 0, kServerA, 0); }, {}},
          {[] { EXPECT_EQ(MsCliIsTravelBusy(), 0u); }, {}},
          {enter, {"enter"}},
          {[] { TravelReply(31, 0, 0, 5, kServerA, 0); }, {Line("ui reconnect 31", kServerA, 5)}}}},
        {"cancel and repeat",
         {{[] { MsCliRedirectMission(3, 12, 4, 0, 8); }, {"travel 3 12 0 4 8 0 0"}},
          {[] { MsCliCancelTravel(); }, {"cancel 15"}},
          {[] { MsCliCancelTravel(); }, {}},
          {[] { MsCliRepeatTravel(); }, {"travel 3 12 0 4 8 0 0"}},
          {[] { TravelReply(0, 3, 12, 0, kServerA, 1); },
           {"ui load-screen 12 0 1", "evt-map 12", Line("connect 3 12", kServerA, 1, 0, 0)}},
          {[] { MsCliCancelTravel(); }, {"cancel 16"}},
          {[] { EXPECT_EQ(MsCliLeaveGame(), 1); }, {"leave"}}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FlowScope scope;
        for (size_t i = 0; i < row.steps.size(); ++i) {
            row.steps[i].act();
            EXPECT_EQ(scope.Take(), row.steps[i].want) << "step " << i;
        }
    }
}

TEST(MsCliFlow, ReadyMessageCarriesOnlyLanguagesThePlayerCanHave) {
    struct Case {
        uint32_t language, second, wantLanguage, wantSecond;
    };
    // 7 has no texts, 6 no voices, 11 lies outside the languages.
    const Case cases[] = {{3, 2, 3, 2}, {7, 6, 0, 0}, {11, 12, 0, 0}, {10, 5, 10, 5}};
    for (const Case &c : cases) {
        FlowScope scope;
        // Both choices are set before the connect result and the entry, because the second of
        // these events already sends the message. A choice that cannot be used goes out as 0.
        g_prefs[10] = c.language;
        g_prefs[11] = c.second;
        ConnectResult(0, kServerA);
        Entry(40);
        EXPECT_EQ(scope.Take().back(), Line("send 152", c.wantLanguage, c.wantSecond)) << c.language;
    }
}

TEST(MsCliFlow, SameMapFlagNeedsTheLoadedMapItsDistrictAndAFlaggedType) {
    FlowScope scope;
    // Type 14 carries the flag, type 4 does not. The later replies each break one condition of the
    // first: the map is not loaded, then it is loaded but of type 4. Either turns the middle word
    // of the load-screen line from 1 to 0.
    g_mapTypes[40] = 14;
    Entry(40);
    g_mapLoaded = 1;
    TravelReply(0, 1, 40, 0, kServerA, 0);
    EXPECT_EQ(scope.Take().at(0), "ui load-screen 40 1 1");
    g_mapLoaded = 0;
    TravelReply(0, 1, 40, 0, kServerA, 0);
    EXPECT_EQ(scope.Take().at(0), "ui load-screen 40 0 1");
    g_mapLoaded = 1;
    g_mapTypes[40] = 4;
    TravelReply(0, 1, 40, 0, kServerA, 0);
    EXPECT_EQ(scope.Take().at(0), "ui load-screen 40 0 1");
}

TEST(MsCliFlow, MapLoadPostsTheBeginAndSendsTheMachineRecord) {
    FlowScope scope;
    Entry(40);
    scope.Take();
    const AgentPosition start{1.5f, -2.5f, 3, 0};
    const MsnMsgBlob<8> time{};
    MsCliOnMsg197(0x10203, &start, 255, 6, &time);
    // 255 steps of 4π/510 make the whole turn.
    EXPECT_EQ(scope.Take(), (Lines{"ui map-load 40 0 1.5 -2.5 6.28319 6 1", "send 151"}));
}

TEST(MsCliFlow, GameEndsWithTheRecordTheResetInOrderAndTheLeaveMessage) {
    FlowScope scope;
    g_mapTypes[40] = 2;
    uint8_t key[16] = {0xC4};
    // The key has to be in the context before the record is written, so that the same key finds
    // the record after the reset.
    memcpy(scope.context->characterKey, key, 16);
    MsCliRequestEnter(0);
    TravelReply(0, 1, 40, 0, kServerA, 77);
    ConnectResult(0, kServerA);
    EXPECT_EQ(scope.context->missionState & kMsCliStateInGame, kMsCliStateInGame);
    Entry(40);
    scope.Take();
    MsCliOnMsg190();
    EXPECT_EQ(scope.Take(), (Lines{"send 153 112", "rejoin write", "timer start"}));
    // The record carries the minute of its writing, so writing it anew at each firing keeps it
    // from ageing past the limit during a long game.
    g_minutes += 1;
    MsCliRejoinTimerFired();
    EXPECT_EQ(scope.Take(), (Lines{"rejoin write"}));

    // The record is written before the reset, which clears the map and state of the game it
    // describes. The window message goes out before the modules are reset.
    GameClosed(7);
    EXPECT_EQ(scope.Take(),
              (Lines{"rejoin write", "timer stop", "ui game-leave 7", "reset acct", "reset cine", "reset comm",
                     "reset party", "reset char", "reset item", "reset guild", "reset trade"}));
    EXPECT_EQ(scope.context->missionState, 0u);
    EXPECT_EQ(scope.context->mapId, kMsCliMapNone);
    EXPECT_EQ(scope.context->gameFlags, 0u);

    // The record leads back to the same server, with load-screen word 0.
    EXPECT_EQ(MsCliRejoinMatches(key), 1u);
    uint8_t address[24];
    EXPECT_EQ(MsCliGetRejoinAddress(address), 1u);
    EXPECT_EQ(AddrWord(address), kServerA);
    // No travel reply is needed: kind, map, server and the 77 of the earlier reply come out of the
    // record.
    EXPECT_EQ(MsCliRejoin(), 1u);
    EXPECT_EQ(scope.Take(), (Lines{"ui load-screen 40 0 0", "evt-map 40", Line("connect 1 40", kServerA, 77, 0, 0)}));

    // Ten minutes on it still counts; eleven not.
    g_minutes += 10;
    EXPECT_EQ(MsCliRejoin(), 1u);
    // Now 11 minutes past the write at closing. The rejoin at minute 10 did not renew the record,
    // or this one would still succeed.
    g_minutes += 1;
    EXPECT_EQ(MsCliRejoin(), 0u);
}

TEST(MsCliFlow, ClosingByTheClientOrOutsideAGameKeepsNoRecord) {
    FlowScope scope;
    g_mapTypes[40] = 2;
    TravelReply(0, 1, 40, 0, kServerA, 0);
    ConnectResult(0, kServerA);
    MsCliOnMsg190();
    scope.Take();
    GameClosed(1);
    const Lines closed = scope.Take();
    ASSERT_GE(closed.size(), 3u);
    EXPECT_EQ(closed[0], "rejoin delete");
    EXPECT_EQ(closed[2], "ui game-leave 1");
    // Record, timer and window give three lines, the module resets eight more.
    EXPECT_EQ(closed.size(), 11u) << "the reset ran";

    // A map of a type without rejoining, or after 0x18b: deleted, not written.
    g_mapTypes[41] = 4;
    TravelReply(0, 1, 41, 0, kServerA, 0);
    ConnectResult(0, kServerA);
    scope.Take();
    // Type 4 gets no record, but the timer starts all the same.
    MsCliOnMsg190();
    EXPECT_EQ(scope.Take(), (Lines{"rejoin delete", "timer start"}));
}

TEST(MsCliFlow, HostileRedirectsAreLoggedAndRefused) {
    // log is a piece of the expected log line, want the exact world lines. A map id out of range
    // is only logged; a redirect that finds no service also posts reconnect 17. Message 193's id
    // is widened with its sign, so 0xFFFF logs as -1 and 0x7FFF as 32767.
    struct Case {
        const char *what;
        std::function<void()> act;
        const char *log;
        Lines want;
    };
    const Case cases[] = {
        {"0x193 map 877", [] { MsCliOnMsg193(877); }, "map id 877", {}},
        {"0x193 map -1", [] { MsCliOnMsg193(0xFFFF); }, "map id -1", {}},
        {"0x193 map 0x7fff", [] { MsCliOnMsg193(0x7FFF); }, "map id 32767", {}},
        {"travel reply map 877", [] { TravelReply(0, 1, 877, 0, kServerA, 0); }, "map id 877", {}},
        {"travel reply map -1", [] { TravelReply(0, 1, 0xFFFFFFFF, 0, kServerA, 0); }, "map id -1", {}},
        {"redirect kind 31",
         [] { MsCliRedirectMission(31, 7, -3, 0, -1); },
         "RedirectMission: 7 0000001f",
         {"ui reconnect 17 0 0"}},
        {"0x193 to a map no service kind serves",
         [] { MsCliOnMsg193(50); },
         "OnErrorRedirect: ms50 mp0",
         {"ui reconnect 17 0 0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FlowScope scope;
        g_mapTypes[50] = 21;
        LogCapture log;
        c.act();
        EXPECT_NE(log.Take().find(c.log), std::string::npos);
        EXPECT_EQ(scope.Take(), c.want);
        // A refused redirect must leave no request behind, or the client would count as travelling
        // with no reply to come.
        EXPECT_EQ(MsCliIsTravelBusy(), 0u);
    }
    // A served map: 0x193 redirects by its type's service kind.
    FlowScope scope;
    g_mapTypes[60] = 2;
    MsCliOnMsg193(60);
    EXPECT_EQ(scope.Take(), (Lines{"travel 1 60 0 -3 -1 0 0"}));
}

TEST(MsCliFlow, CharacterCreationMessagesReachTheWindows) {
    FlowScope scope;
    MsCliOnMsg18c();
    MsCliOnMsg18d(0xFFFFFFFE);
    MsCliOnMsg196(2);
    // Values 2 and 1 end in the same window message; the lines compared hold the code alone, not
    // the payload.
    MsCliOnMsg196(1);
    EXPECT_EQ(scope.Take(),
              (Lines{"send 144", Line("ui", UI_MSG_CHAR_CREATE_OPEN), Line("ui", UI_MSG_CHAR_CREATE_RESULT),
                     Line("ui", UI_MSG_MISSION_OUTCOME), Line("ui", UI_MSG_MISSION_OUTCOME)}));
}

// ---------------------------------------------------------------------------
// The rejoin record
// ---------------------------------------------------------------------------
std::vector<uint8_t> PythonRecord(uint32_t build, uint32_t minutes) {
    // In hex 2 + 2 + 4 + 16 = 24 bytes: family, port, IP and zero padding.
    const std::string address =
        "0200"
        "1e61"
        "7f000005" +
        std::string(32, '0');
    const std::string key = "c0c1c2c3c4c5c6c7c8c9cacbcccdcecf";
    // The arguments run: build, kind 6, map 40, flag 1, address, two words, key, minute.
    // 4294967295 sets all 32 bits of the first word, so a lost bit would show.
    const CommandRun run = RunCommand(
        std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Client/Mission/rejoin_model.py") + " " +
        std::to_string(build) + " 6 40 1 " + address + " 4294967295 9 " + key + " " + std::to_string(minutes));
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < run.output.size() && run.output[i] != '\n'; i += 2)
        out.push_back(uint8_t(std::stoul(run.output.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(MsCliRejoinRecord, ReadsWhatAPythonWriterWritesAndWritesTheSame) {
    const uint32_t m = 13000000;
    const std::vector<uint8_t> bytes = PythonRecord(4711, m);
    ASSERT_EQ(bytes.size(), kMsCliRejoinBytes);

    MsCliRejoinRecord r{};
    ASSERT_EQ(MsCliRejoinDecode(bytes.data(), 73, 4711, m, &r), 1u);
    EXPECT_EQ(r.serviceKind, 6u);
    EXPECT_EQ(r.mapId, 40u);
    EXPECT_EQ(r.flag, 1u);
    EXPECT_EQ(r.address[0], 2u);
    EXPECT_EQ(r.address[7], 5u);
    EXPECT_EQ(r.wordA, 0xFFFFFFFFu);
    EXPECT_EQ(r.wordB, 9u);
    EXPECT_EQ(r.key[15], 0xCFu);
    EXPECT_EQ(r.minutes, m);
    uint8_t again[kMsCliRejoinBytes];
    MsCliRejoinEncode(r, again);
    // A layout error made alike in decoder and encoder would survive a mere round trip; comparing
    // with the python writer's bytes catches it.
    EXPECT_EQ(std::vector<uint8_t>(again, again + 73), bytes);

    // build and now are what the reader is told; the record itself was written with build 4711 and
    // minute m. It is valid from minute m up to and including m + 10.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        uint32_t build, now, valid;
    };
    std::vector<uint8_t> badCrc = bytes, badVersion = bytes;
    // Byte 72 is the record's last and part of the CRC, so the flipped bit leaves the fields
    // intact.
    badCrc[72] ^= 1;
    badVersion[0] = 2;
    const Case cases[] = {
        {"minute m - 1", bytes, 4711, m - 1, 0},
        {"minute m", bytes, 4711, m, 1},
        {"minute m + 10", bytes, 4711, m + 10, 1},
        {"minute m + 11", bytes, 4711, m + 11, 0},
        {"another build", bytes, 4712, m, 0},
        {"a bad CRC", badCrc, 4711, m, 0},
        {"another version", badVersion, 4711, m, 0},
        {"72 bytes", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), 4711, m, 0},
        {"74 bytes",
         [&] {
             auto b = bytes;
             b.push_back(0);
             return b;
         }(),
         4711, m, 0},
        {"an empty file", {}, 4711, m, 0},
    };
    for (const Case &c : cases) {
        MsCliRejoinRecord out{};
        // For the empty case data() may be null, so the length has to be judged before a byte is
        // read.
        EXPECT_EQ(MsCliRejoinDecode(c.bytes.data(), uint32_t(c.bytes.size()), c.build, c.now, &out), c.valid) << c.what;
    }
}

TEST(MsCliRejoinRecord, FileOfAnotherLengthIsNoRecord) {
    FlowScope scope;
    g_rejoinFile = PythonRecord(4711, g_minutes);
    g_rejoinExists = true;
    // The key takes bytes 49 to 64 of the 73. This match proves the file good before the extra
    // byte makes it 74 long.
    EXPECT_EQ(MsCliRejoinMatches(g_rejoinFile.data() + 49), 1u);
    g_rejoinFile.push_back(0);
    // Starts nonzero to show that a refused look-up clears the buffer.
    uint8_t address[24] = {1};
    EXPECT_EQ(MsCliGetRejoinAddress(address), 0u);
    EXPECT_EQ(address[0], 0u);
    EXPECT_EQ(MsCliRejoin(), 0u);
    // No line at all: the refused rejoin opened no load screen and did not delete the file.
    EXPECT_EQ(scope.Take(), Lines{});
}

}  // namespace
