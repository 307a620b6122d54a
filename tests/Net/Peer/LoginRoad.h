// The login road on loopback, shared by the session tests and the
// whole-program road: the auth server's script of an account that logs in
// and picks its character, the game server's script of the entry that
// follows, and the client's half on a GcHarness, which checks what the
// client makes of the replies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "AuthPeer.h"
#include "Base/exe/ExeApi.h"

class GcHarness;

// The server's hello {challenge, hello value, 0, 0}.
MsgPeerBytes AuthPeerHello(uint32_t challenge, uint32_t value);

// The steps every session starts with: codes 1 and 2, the hello, the first
// keep-alive and the CRC message.
std::vector<MsgPeerStep> AuthPeerOpening(uint32_t challenge = 0x1234, uint32_t value = 77);

// The road's account and its password (the login dialog takes only e-mail
// addresses), and the login request (56) the client sends for them.
extern const char16_t kLoginRoadAccount[];
extern const char16_t kLoginRoadPassword[];
MsgPeerBytes LoginRoadLoginRequest();

// The auth server's whole script for the road's account whose one
// character "Hero" plays on the game server at game.
// idleClientsWelcome: a client that never logs in and closes after the
// opening (the program waiting at its front end) ends the script without a
// failure; else the login must follow the opening at once.
// travel: after the play, the client may ask to travel (41); the answer
// sends it to that game server (WorldGameTravelReply). Without it the
// client must log out (13).
std::vector<MsgPeerStep> LoginRoadAuthScript(const ExeNetAddr &game, bool idleClientsWelcome,
                                             const ExeNetAddr *travel = nullptr);

// What the server's login replies say of an account: its state (the
// account status of notification 15), login region, the agreement version
// it accepted and whether it needs the second login factor (the info words).
struct LoginRoadAccount {
    uint32_t state;
    int32_t region;
    uint8_t agreement;
    bool secondFactor;
};
// The replies to the login of serial: account record, state, preferences,
// the character "Hero", the info words when asked, and the address of game.
std::vector<MsgPeerStep> LoginRoadLoginReplies(uint32_t serial, const ExeNetAddr &game, const LoginRoadAccount &account);

// The account's login key and instance, and the instance of the play.
extern const uint8_t kLoginRoadKey[16];
extern const uint8_t kLoginRoadInstance[16];
extern const uint8_t kLoginRoadPlayInstance[16];

// The opening record a game connection must start with, written out field
// by field.
MsgPeerBytes LoginRoadOpening64(uint32_t a, uint32_t b, uint32_t c, const uint8_t key[16], const uint8_t instance[16],
                                uint32_t d, uint32_t e);
// The game server's role: protocol 0 after the opening record of the road's
// entry.
MsgPeerBytes LoginRoadGameOpening();
// The game server's script: a ping, then the client's leave and close.
std::vector<MsgPeerStep> LoginRoadGameScript();

// Runs the client's half on a started harness (GcHarness::Start): log in,
// the account's lists and preferences, play the character, enter the game
// server (game: its address as the auth script gives it), leave it and log
// out. check gets every check; peerErrors (may be
// empty) tells what the servers saw when a wait failed. False when a step
// the rest needs did not happen.
// expect: what the login's replies say (the session tests' account by
// default; the world's, WorldAccount.h, on the road).
struct LoginRoadExpect {
    int32_t region = 2;
    uint32_t state = 3;
    bool secondFactor = true;
    uint32_t heroValue = 44;        // the character's status word
    uint32_t list = 3, listCount = 7;  // one of the account's lists
    int32_t playRegion = 4;
    uint32_t flag = 1;              // the account record's flag (the agreement version accepted)
    const uint8_t *instance = nullptr;  // the login record's instance (null: kLoginRoadInstance)
};
using LoginRoadCheck = std::function<void(bool ok, const std::string &what)>;
bool LoginRoadRun(GcHarness &client, const ExeNetAddr &game, const LoginRoadCheck &check,
                  const std::function<std::string()> &peerErrors, const LoginRoadExpect &expect = {});
