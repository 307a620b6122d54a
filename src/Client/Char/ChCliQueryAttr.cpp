// The windows' entry points over attributes, professions, heroes, pets,
// effects, morale, damage, scores and observed groups; their commands go
// out through the skill seam's send, which tests record.
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliQueryAttr.h"
#include "Engine/Mdl/CpsApi.h"

namespace {

// Packs the windows' commands into small field arrays and sends them by message code through the
// context's skillWorld, while the remaining functions read state straight from the context or the
// pet and morale tables. Hero add and kick share one helper that checks the instance type before
// sending. Mercenary release and hire are built from a look change, a hero kick and a message of
// their own.
inline constexpr uint32_t kQueryAttrLastAddHero = 37;
inline constexpr uint32_t kQueryAttrLastKickHero = 38;

// The count is deduced from the array, so the number of fields sent can't drift from the array's
// size.
template <uint32_t N>
void QueryAttrSend(uint32_t code, const uint32_t (&fields)[N]) {
    ChCliGetContext()->skillWorld->send(code, fields, N);
}

// Hero add and kick: only in an outpost; else the instance type.
uint32_t QueryAttrHeroCommand(uint32_t code, uint32_t heroId) {
    // The result reads the other way round from a success flag: 0 means the command was sent, and
    // any other value is the instance type that prevented it.
    const uint32_t instanceType = ChCliGetContext()->skillWorld->instanceType();
    if (instanceType != 0)
        return instanceType;
    const uint32_t fields[1] = {heroId};
    QueryAttrSend(code, fields);
    return 0;
}

}  // namespace

void ChCliSendProfessionChange(uint32_t agentId, uint32_t value) {
    const uint32_t fields[2] = {agentId, value};
    QueryAttrSend(71, fields);
}

uint32_t ChCliHeroAdd(uint32_t heroId) {
    ASSERTMSG(heroId >= 1 && heroId <= kQueryAttrLastAddHero, "hero add outside 1..37");
    return QueryAttrHeroCommand(35, heroId);
}

uint32_t ChCliHeroKick(uint32_t heroId) {
    // Kicking accepts one id more than adding does: 38 passes here but not in ChCliHeroAdd.
    ASSERTMSG(heroId >= 1 && heroId <= kQueryAttrLastKickHero, "hero kick outside 1..38");
    return QueryAttrHeroCommand(36, heroId);
}

void ChCliMercenaryRelease(uint32_t heroId) {
    HeroDisable(heroId);
    ChCliHeroCopyOwnLook(heroId, 0);
    ChCliHeroKick(heroId);
    const uint32_t fields[2] = {heroId, 0};
    QueryAttrSend(92, fields);
}

void ChCliMercenaryHire(uint32_t heroId, uint32_t slot) {
    uint32_t equipment[17];
    CpsGetEquipment(nullptr, equipment);
    ChCliHeroCopyOwnLook(heroId, equipment[0]);
    ChCliHeroKick(heroId);
    // Release sends 0 in this field, so slots are sent one higher: slot 0 goes out as 1 and can't
    // be taken for a release.
    const uint32_t fields[2] = {heroId, slot + 1};
    QueryAttrSend(92, fields);
}

uint32_t ChCliPetEnum(uint32_t *cursor) {
    PetRecord pet;
    // An agent id of 0 marks the end of the enumeration.
    return ChCliPetNext(cursor, &pet) ? pet.agentId : 0;
}

uint32_t ChCliAgentGetMorale(uint32_t agentId) {
    return ChCliMoraleTableGet(ChCliGetContext(), agentId);
}

uint32_t ChCliDamageEnum(uint32_t *cursor, ChCliDamageInfo *entry) {
    const CArray<ChCliDamageEntry> &damage = ChCliGetContext()->damage;
    if (*cursor >= damage.count) {
        *entry = ChCliDamageInfo{nullptr, 0};
        return 0;
    }
    // The cursor advances only when an entry is returned: with two entries it goes from 0 to 1 to
    // 2, and the third call clears the entry, answers 0 and leaves it at 2.
    const ChCliDamageEntry &at = damage[(*cursor)++];
    *entry = ChCliDamageInfo{at.text, at.value};
    return 1;
}

uint32_t ChCliObserverGetGroups() {
    return 0;
}

void ChCliSendObserveGame(uint32_t value) {
    const uint32_t fields[1] = {value};
    QueryAttrSend(37, fields);
}

void ChCliSendHairStyle(uint32_t value) {
    const uint32_t fields[1] = {value};
    QueryAttrSend(91, fields);
}

void ChCliSendCharacterCreate(uint32_t value1, uint32_t value2) {
    const uint32_t fields[2] = {value1, value2};
    QueryAttrSend(102, fields);
}

uint32_t ChCliGetStatSixtyFourAgent() {
    return ChCliGetContext()->stat64Agent;
}

void ChCliControlledGetPair(float pair[2]) {
    const ChCliCharacter *controlled = ChCliGetContext()->controlled;
    // Both values are written even without a controlled character, so the caller need not clear
    // them first.
    pair[0] = controlled ? controlled->heading[0] : 0.0f;
    pair[1] = controlled ? controlled->heading[1] : 0.0f;
}
