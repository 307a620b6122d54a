// The loopback world: every server the program meets on its road at once,
// on one port (the client port, which the client uses for auth and game
// servers too): the file server on 127.N.0.2 (WorldNet.h), the auth server on .3
// (the login road's account; idle clients welcome) and the game server on
// .4, serving clients until it is destroyed; the auth server answers
// a travel request after the play with a second game server on .5,
// which plays the world's game (WorldGame.h), or, for the character
// "Shopper" when the account lists it, with the merchant's server on .7
// (WorldShop.h).
//
// Its synthetic data set announces this build's client file id and serves
// the given program as (id, 4102), the dependency table as (id, 4097), and
// one file (1 B to 64 KiB of game-like content) for every id of manifest
// table 0 and of the table, which also names the composite data (13290).
// The synthetic world's files that tests/worldgen wrote into the build tree
// (ids 900000..900099, map 900001 among them) are served as written; the
// table lists what each of them needs (a map its models, a model its
// texture) as the generator's "dependencies" says.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "MsgPeer.h"
#include "WorldAccount.h"
#include "WorldGame.h"
#include "WorldParty.h"
#include "WorldWindows.h"
#include "WorldShop.h"

class AuthPeer;
class FcPeer;

struct WorldData {
    uint32_t announced = 0;
    std::string program;
    std::string table;
    std::vector<uint32_t> ids;                 // every file the table names
    std::map<uint32_t, std::string> contents;  // by id
};
WorldData WorldDataBuild(const std::string &program);

// The file names the program resolves (the twelve file servers and the
// auth server, plain and fully qualified) with the world's addresses, one
// "ip name" line each: a VD_HOSTS table.
std::string WorldHosts();

inline const uint32_t kWorldFileIp = WorldIp(2);
inline const uint32_t kWorldAuthIp = WorldIp(3);
inline const uint32_t kWorldGameIp = WorldIp(4);

class WorldPeer {
public:
    explicit WorldPeer(const WorldData &data, uint16_t port = 6112);
    ~WorldPeer();
    WorldPeer(const WorldPeer &) = delete;
    WorldPeer &operator=(const WorldPeer &) = delete;

    // False when one of the three addresses could not be bound.
    bool Ok() const { return m_ok; }
    // The game server's address as the auth server hands it out.
    ExeNetAddr GameAddress() const;
    // The travel's game server (127.N.0.5), which plays the world's game.
    ExeNetAddr MissionAddress() const;

    // What the servers counted so far: file-server connections, requests,
    // files of the table sent ("files"), sends of the program and the table
    // ("program"), payload bytes, connections accepted by the auth server,
    // those past the opening ("opened") and past the login ("loggedin"),
    // connections accepted by the game server, and the store's requests
    // answered ("storeopen", "storeprices", "storeclose").
    std::map<std::string, uint64_t> Counts();
    // Every failure the auth and game servers saw, "" when none.
    std::string Errors();
    // The travel's game server plays script to the clients that come from
    // now on (WorldHostile.h makes a hostile one).
    void PlayHostile(std::vector<MsgPeerStep> script);
    // The account lists "Shopper", whose play travels to the merchant's
    // server (127.N.0.7, WorldShop.h), to the logins from now on, or no
    // longer.
    void ListShopper(bool listed);
    // The merchant's server's records read so far (MsgPeerRecordLog::Text).
    std::string ShopLog() { return m_shopLog->Text(); }
    // The world's game's kept client records read so far (the compass's
    // drawings, kWorldGameKeptCodes), of every client it served.
    std::string GameLog() { return m_gameLog->Text(); }
    // The store's orders and logins decoded so far (WorldStoreCounts::Text).
    std::string StoreLog() { return m_store->Text(); }
    // The world's game plays its cinematic to the client playing now, at
    // its next clock step (WorldGameCues).
    void AskCinematic() { m_cues->AskCinematic(); }
    // The travel's game server plays the windows stage's game
    // (WorldWindows.h) to the clients that come from now on, or the world's
    // game again.
    void PlayWindows(bool windows);
    // The windows game's client records read so far (MsgPeerRecordLog::Text).
    std::string WindowsLog() { return m_windowsLog->Text(); }
    // The windows game sends its NPC page at its next clock step.
    void AskWindowsPage() { m_windowsCues->page = true; }
    // The travel's game server plays the party stage's game (WorldParty.h)
    // to the clients that come from now on, or the world's game again.
    void PlayParty(bool party);
    // The party game's client records read so far (MsgPeerRecordLog::Text).
    std::string PartyLog() { return m_partyLog->Text(); }
    // Whether the store's later opens find no store account (answered 176).
    void UnlinkStore(bool unlinked) { m_store->unlinked = unlinked; }

private:
    bool m_ok = false;
    uint16_t m_port;
    std::vector<uint32_t> m_ids;
    uint32_t m_announced;
    std::unique_ptr<FcPeer> m_files;
    std::unique_ptr<AuthPeer> m_auth;
    std::unique_ptr<AuthPeer> m_game;
    std::unique_ptr<AuthPeer> m_mission;
    std::unique_ptr<AuthPeer> m_create;  // the creation server (WorldCreate.h)
    std::unique_ptr<AuthPeer> m_shop;    // the merchant's server (WorldShop.h)
    std::shared_ptr<MsgPeerRecordLog> m_shopLog = std::make_shared<MsgPeerRecordLog>();
    std::shared_ptr<MsgPeerRecordLog> m_gameLog = std::make_shared<MsgPeerRecordLog>();
    std::shared_ptr<WorldGameCues> m_cues = std::make_shared<WorldGameCues>();
    std::shared_ptr<MsgPeerRecordLog> m_windowsLog = std::make_shared<MsgPeerRecordLog>();
    std::shared_ptr<WorldWindowsCues> m_windowsCues = std::make_shared<WorldWindowsCues>();
    std::shared_ptr<MsgPeerRecordLog> m_partyLog = std::make_shared<MsgPeerRecordLog>();
    std::shared_ptr<WorldStoreCounts> m_store = std::make_shared<WorldStoreCounts>();
};
