// The game server's message stream through the program's own handlers: the
// game protocol's channel as the program registers it at start-up (agent,
// character, account, mission, item, party, communication, trade, gadget,
// cinematic and guild units, with the client modules' cross-floor queries
// and the avatars' interface), a fresh context with every client slot, a
// keyed message connection of the game protocol without a socket, and the
// avatars on a flat map of their own. Bytes go in as the server writes them
// (plain; the stream enciphers them as the connection expects) and reach
// the real receive stubs, the client state and the avatars; a frame steps
// the agents and the avatars as the game view does.
//
// What is not the game's (the screens, the map file, composite models, the
// rejoin record on disk and its timer) is a neutral stand-in here, so the
// stream runs in any process: the tests of the hostile server's findings
// and the game-message fuzz target share it.
//
// Thread rules: one thread; the stream's context is current for its life.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CPropContext;
struct MsgConn;

class GameStream {
public:
    GameStream();
    ~GameStream();
    GameStream(const GameStream &) = delete;
    GameStream &operator=(const GameStream &) = delete;

    // Plain message bytes in one delivery. False when the connection refused
    // them (a malformed message ends the receiving): the stream then does
    // what the program does when the game server's connection ends (the
    // game-closed notification with reason "lost", which runs the leave-game
    // reset) and opens a fresh connection for whatever comes next.
    bool Receive(const uint8_t *data, size_t size);
    bool Receive(const std::vector<uint8_t> &bytes) { return Receive(bytes.data(), bytes.size()); }
    // The same from hex digits (spaces allowed).
    bool ReceiveHex(const std::string &hex);
    // One frame of the game view: the avatars and their agents step.
    void Frame(float seconds = 1.0f / 30.0f);
    // The game connection ends (reason 7: lost) as the connection layer
    // reports it: the leave-game reset runs.
    void Close();
    // The connections the stream's server ended (refused bytes and Close).
    uint32_t Ends() const { return m_ends; }
    // The map loads the client went on with (its answer 151 to 0x197).
    uint32_t MapLoads() const;
    // The avatars leave the map and enter it again, as the game view makes
    // them when a map load comes.
    void EnterMapAgain();

    static std::vector<uint8_t> FromHex(const std::string &hex);

private:
    void Open();

    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
    MsgConn *m_conn = nullptr;
    uint32_t m_ends = 0;
    uint32_t m_mapRequestsBefore = 0;
};

// The opening of the loopback world's game as messages: map entry (0x19b,
// then 0x197 with the start point), the two players' names and records and
// the two creatures' definitions, both agent clocks, the four spawns; one
// message a vector, in order.
std::vector<std::vector<uint8_t>> GameStreamOpening();
