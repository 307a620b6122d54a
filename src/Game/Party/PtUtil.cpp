// What every party window shares: the map tests, the party sums, the team
// caption, the invite test, the list keys and the party search's
// categories. Nothing here keeps state: each call reads the party, mission
// and character clients as they stand.
#include "Game/Party/PtApi.h"

#include <string>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Net/gc/GcApi.h"

namespace {

constexpr uint32_t kRowStyleBold = 0x1000, kRowStyleBright = 0x2000, kRowStyleDim = 0x4000;
constexpr uint32_t kTextStyle = 0x468000, kTextStyleBold = 0x469000;
constexpr uint32_t kTextStyleBright = 0x100000, kTextStyleDim = 0x200000;
constexpr uint32_t kMapFlagNoParty = 0x80000, kMapFlagNoStartButton = 0x1000000;
// Map types 0, 1, 4, 5, 6, 7, 8, 9, 11, 12 and 15.
constexpr uint32_t kMapTypesWithStartButton = 0x9BF3;
constexpr uint32_t kMapTypeGuildHall = 4, kMapTypeOutpostMission = 15;
constexpr uint32_t kTextTeamNumbered = 2655, kTextNone = 3;
// Maps a display position to a category, while kSearchText below is indexed by the category
// itself. Position 0 is category 1, whose text is 57784.
constexpr uint32_t kSearchOrder[] = {1, 2, 0, 4, 3};
constexpr uint32_t kSearchText[] = {57782, 57784, 57785, 57786, 57833};
constexpr uint32_t kSearchTextNone = 100298;

}  // namespace

// The added values share no bits with either base or with each other, so the sums act as flags. A
// bold and dim row gives 0x469000 + 0x200000 = 0x669000.
uint32_t PtRowTextStyle(HFrame row) {
    uint32_t style = FrTestStyle(row, kRowStyleBold) ? kTextStyleBold : kTextStyle;
    if (FrTestStyle(row, kRowStyleBright))
        style += kTextStyleBright;
    if (FrTestStyle(row, kRowStyleDim))
        style += kTextStyleDim;
    return style;
}

uint32_t PtMapAllowsParty() {
    return MsCliGetMapFlags() & kMapFlagNoParty ? 0 : 1;
}

uint32_t PtRegionIs2() {
    return GcGetRegion() == 2 ? 1 : 0;
}

uint32_t PtCanInviteAgent(uint32_t agentId, uint32_t *playerNumber) {
    const uint32_t player = ChCliAgentGetPlayerNumber(agentId);
    // Written for agents that are not players too, as 0, so the caller can tell the two kinds
    // apart even when the answer is no.
    if (playerNumber)
        *playerNumber = player;
    // A player can be invited unless already in the own party or already holding an open
    // invitation from it.
    if (player)
        return !PyCliPartyFindPlayer(0, player) && !PyCliIsPlayerInOutgoingRequest(player) ? 1 : 0;
    // The windows' henchmen are the party client's 52-byte list.
    return ChCliAgentIsHenchman(agentId) && !PyCliPartyFindHero(0, agentId) ? 1 : 0;
}

uint32_t PtMapShowsStartButton() {
    const uint32_t type = MsCliGetMapType();
    // The bound comes first because shifting a 32-bit value by 32 or more is undefined. For type
    // 10, 0x9BF3 >> 10 is 0x26, whose lowest bit is clear, so the button stays hidden.
    return type < 32 && (kMapTypesWithStartButton >> type & 1) && !(MsCliGetMapFlags() & kMapFlagNoStartButton) ? 1
                                                                                                                : 0;
}

TextString PtTeamCaption(uint32_t teamEntry) {
    const TextString name = MsCliTeamEntryGetName(teamEntry);
    // The number is the first word of the player or guild record the entry
    // names.
    const int32_t number = MsCliTeamEntryGetValue1(teamEntry);
    return number ? TextEncodeIdParams(kTextTeamNumbered, {{1, number}, {10, name}}) : name;
}

TextString PtPartyLeaderName(uint32_t partyIndex) {
    const PartyPlayer *first = PyCliPartyGetPlayer(partyIndex, 0);
    ASSERTMSG(first, "PtPartyLeaderName: a party without players");
    const TextString name = ChCliPlayerGetDisplayName(first->playerNumber);
    // A missing name, or one that is not encoded text, is replaced by text 3, so callers get
    // something they can pass on as a text parameter.
    return name && TextIsEncoded(name) ? name : TextEncodeId(kTextNone);
}

uint32_t PtPartyCountMembers(uint32_t partyIndex) {
    // The party client's PartyHenchman list holds the windows' heroes.
    return PyCliPartyGetValue(partyIndex) + PyCliPartyGetPlayerCount(partyIndex) +
           PyCliPartyGetHenchmanCount(partyIndex);
}

uint32_t PtPartySize(uint32_t partyIndex) {
    return PtPartyCountMembers(partyIndex) + PyCliPartyGetHeroCount(partyIndex);
}

uint32_t PtMapPartySizeMax() {
    const uint32_t map = MsCliGetMapId();
    // Gives 0 for a map outside the table, so a caller comparing a party against the limit finds
    // no room.
    return map < kConstMissionCount ? ConstGetMission(map)->partySize : 0;
}

uint32_t PtSearchCategorySortOrder(uint32_t position) {
    // Past the last position the end value comes back, so a caller can count up from 0 until it
    // sees it.
    return position < std::size(kSearchOrder) ? kSearchOrder[position] : kPtSearchCategoryEnd;
}

uint32_t PtSearchCategoryText(uint32_t category) {
    return category < std::size(kSearchText) ? kSearchText[category] : kSearchTextNone;
}

uint32_t PtMapIsOutpostMission() {
    const uint32_t type = MsCliGetMapType();
    // Either map type counts only while the instance type is 0.
    return (type == kMapTypeGuildHall || type == kMapTypeOutpostMission) && MsCliGetInstanceType() == 0 ? 1 : 0;
}

uint32_t PtPartyIsCompositionMsg(uint32_t code) {
    for (const uint32_t c : kPtPartyCompositionMsgs)
        if (c == code)
            return 1;
    return 0;
}

void PtPartyRegisterMsgs(HFrame frame) {
    // Reads the same table as PtPartyIsCompositionMsg, so a window that registers here recognises
    // exactly these codes there.
    for (const uint32_t c : kPtPartyCompositionMsgs)
        FrRegisterMsg(frame, c);
}

uint32_t PtPartyKeyMake(uint32_t high, uint32_t low) {
    // Each half has to fit in 16 bits or the two would run together. Halves 3 and 5 make 0x30005,
    // and PtPartyKeySplit takes that back to 3 and 5.
    ASSERTMSG(high <= kPtPartyKeyHalfMax && low <= kPtPartyKeyHalfMax, "PtPartyKeyMake: a half above 0xfffe");
    return high << 16 | low;
}

void PtPartyKeySplit(uint32_t key, uint32_t *high, uint32_t *low) {
    // Either output may be null when the caller needs only one half.
    if (high)
        *high = key >> 16;
    if (low)
        *low = key & 0xFFFF;
}

namespace {

// Numbers as "1 2 3", or "none" for an empty list.
std::string NumberList(const CArray<uint32_t> &numbers) {
    std::string out;
    for (uint32_t i = 0; i < numbers.Count(); ++i)
        out += (out.empty() ? "" : " ") + std::to_string(numbers[i]);
    return out.empty() ? "none" : out;
}

}  // namespace

void PtCaptureNote() {
    const uint32_t party = PyCliGetOwnPartyId();
    // Without an own party nothing is logged.
    if (!party)
        return;
    CArray<uint32_t> players, requests, invitations;
    for (uint32_t i = 0; i < PyCliPartyGetPlayerCount(0); ++i)
        if (const PartyPlayer *p = PyCliPartyGetPlayer(0, i))
            ArrayPush(&players, p->playerNumber);
    PyCliGetIncomingRequests(&requests);
    PyCliGetOutgoingRequests(&invitations);
    // The strings made by NumberList are temporaries that live until the whole call ends, so their
    // c_str pointers stay valid while the line is formatted.
    LogPrintf(1, "Game: party %u players %s leader %u requests %s invitations %s", party,
              NumberList(players).c_str(), PyCliGetOwnPartyFlag() ? 1u : 0u, NumberList(requests).c_str(),
              NumberList(invitations).c_str());
}
