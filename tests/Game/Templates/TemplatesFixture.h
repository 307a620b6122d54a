// The template windows' tests: the character, mission, item and account
// clients over the product skins' headless fixture; the own character
// (agent 10, player 4, inventory 70) and one hero (agent 20, inventory 71);
// the template code rules of small fixture tables (attribute n and skill
// 600 + n belong to profession n); fixture PvP rows; and the client
// messages as the loopback game server decodes them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Acct/AcctTemplate.h"
#include "Client/Char/ChCliFakeWorld.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliSkill.h"
#include "Client/Char/ChCliTableScope.h"
#include "Client/It/ItCliInt.h"
#include "Client/It/ItCliMsg.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Msg/CharMsg.h"
#include "Const/ConstTestRows.h"
#include "Game/Ctl/GmCtlClientFixture.h"
#include "GamePeerCharTable.h"
#include "GamePeerCodec.h"
#include "GamePeerItemTable.h"
#include "Net/Msg/MsgPriv.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace templates_test {

// SetUp connects a fake character world, a small rule table and fixture skills to the global
// client contexts. The helpers then write state straight into those contexts: the mission, a hero,
// worn items, a skill bar or template files. StartWire and Wire form the way out, giving client
// messages a fresh connection and turning its send buffer back into lists of words. The contexts,
// the rules pointer and the message connection are shared by the whole process, so TearDown has to
// undo them in order.
inline std::u16string g_userFolder;

// The text id an encoded text begins with (0 for none).
inline uint32_t TextIdOfHead(const char16_t *text) {
    if (!text || !TextIsEncoded(text))
        return 0;
    const std::u16string s(text);
    uint32_t id = 0;
    uint64_t key = 0;
    // The end pointer lies one past the terminating null, so a text of 3 units is handed over as
    // 4. The id stays 0 if the reader sets none.
    TextReadIdKey(s.c_str(), s.c_str() + s.size() + 1, &id, &key);
    return id;
}

inline constexpr uint32_t kOwnAgent = 10, kOwnPlayer = 4, kOwnInventory = 70;
inline constexpr uint32_t kHeroAgent = 20, kHeroId = 5, kHeroInventory = 71;
inline constexpr uint32_t kPvpFlag = 0x10000000;
// Skill 600 itself maps to profession 0, which lets a template fill its bar without making use of
// any profession.
inline constexpr uint32_t kFirstSkill = 600;

// Skill 606 gives profession 6, and 611 lies outside the range and gives 0. Attribute 10 gives
// profession 10, and from 11 on the answer is 11, which stands for none. No attribute is limited
// to a primary profession, so those of a secondary one count too.
inline const AcctTemplateRules kRules = {
    .skillTemplateFlag = [](uint32_t) { return 1u; },
    .skillProfession = [](uint32_t skill) { return skill >= 600 && skill <= 610 ? skill - 600 : 0u; },
    .attribProfession = [](uint32_t a) { return a <= 10 ? a : 11u; },
    .attribPrimaryOnly = [](uint32_t) { return 0u; },
};

class TemplatesFixture : public GmCtlClientFixture {
protected:
    void SetUp() override {
        // The account module is registered before the base SetUp runs.
        AcctCliModuleRegister();
        GmCtlClientFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so this check keeps the
        // rest from running on a half-made client.
        if (HasFatalFailure())
            return;
        g_chFake = &chFake;
        // This is the fixture's own copy of the table, so replacing postUi leaves the source table
        // alone. The context keeps a pointer to the copy, which therefore has to live as long as
        // the fixture.
        chWorld = ChFakeTable();
        chWorld.postUi = [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); };
        ChCliGetContext()->world = &chWorld;
        MsCliGetContext()->ownPlayerNumber = kOwnPlayer;
        ASSERT_NE(GmCtlTestOwnCharacter(kOwnAgent, kOwnPlayer), nullptr);
        ASSERT_EQ(ItCliInvCreate(kOwnInventory, 0), 1u);
        // Bag 800 is where Worn puts the own character's items; Hero makes 810 for the hero.
        ASSERT_EQ(ItCliInvBagCreate(kOwnInventory, kItCliBagEquipment, 0, 800, 9, 0), 1u);
        AcctTemplateSetRulesForTest(&kRules);
        for (uint32_t p = 0; p <= 10; ++p) {
            SkillDef d{};
            d.id = kFirstSkill + p;
            d.profession = uint8_t(p);
            d.attribute = 51;
            d.title = 48;
            // A variant of kConstSkillCount names no other skill, so these skills stay themselves
            // when a build is gathered.
            d.variant = kConstSkillCount;
            ConstSupplySkillForTest(d.id, d);
        }
    }
    // The template store works in a scratch user folder and announces its
    // changes to the frames.
    void UseScratchFolder() {
        // The folder is a global because the host callbacks are lambdas without captures and
        // cannot reach dir.
        g_userFolder = ProgramPath(dir.Path());
        AcctCliTemplateGetStore()->host = {
            [](char16_t *out, uint32_t chars) {
                // At most chars - 1 units are copied, which leaves room for the null: with room
                // for 260, a longer path is cut to 259. The caller must offer room for at least
                // one unit.
                const size_t n = std::min<size_t>(g_userFolder.size(), chars - 1);
                std::copy(g_userFolder.begin(), g_userFolder.begin() + long(n), out);
                out[n] = 0;
            },
            [](uint32_t code, uintptr_t data) { FrSendUiMsg(code, data, nullptr); }};
    }
    // A file under the kind's folder ("Skills" or "Equipment").
    void PutFile(const std::string &kindFolder, const std::string &relative, const std::string &content) const {
        const std::filesystem::path path = dir.Path() + "/Templates/" + kindFolder + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement and can be read at once.
        std::ofstream(path, std::ios::binary) << content;
    }
    void RemoveFile(const std::string &kindFolder, const std::string &relative) const {
        std::filesystem::remove(dir.Path() + "/Templates/" + kindFolder + "/" + relative);
    }
    static uint32_t SaveSkills(const char16_t *name, const AcctTemplate &t) {
        uint32_t result = 0;
        // EXPECT does not stop the helper, so after a failed save the caller still gets whatever
        // Find returns, 0 when there is no such template.
        EXPECT_EQ(AcctCliTemplateSaveSkills(0, name, &t, &result), 1u);
        return Find(kAcctTemplateKindSkills, name);
    }
    static uint32_t SaveEquip(const char16_t *name, const AcctEquipmentTemplate &t) {
        uint32_t result = 0;
        EXPECT_EQ(AcctCliTemplateSaveEquipment(0, name, &t, &result), 1u);
        return Find(kAcctTemplateKindEquipment, name);
    }
    // The id of the template whose whole relative name is name (folders
    // split by backslashes), 0 when none.
    static uint32_t Find(int32_t kind, const std::u16string &name) {
        // The name Duels\Fire splits into the folder Duels\, with its backslash kept, and the name
        // Fire. A name without a backslash is looked up in the empty path.
        const size_t cut = name.rfind(u'\\');
        const std::u16string path = cut == std::u16string::npos ? u"" : name.substr(0, cut + 1);
        const std::u16string last = cut == std::u16string::npos ? name : name.substr(cut + 1);
        // id is the cursor of the walk: it starts at 0, and each call moves it to the next
        // template until the call returns 0.
        for (uint32_t id = 0; AcctCliTemplateNextInFolder(kind, path.c_str(), &id);)
            if (AcctCliTemplateGetName(id) == last)
                return id;
        return 0;
    }

    void TearDown() override {
        // The message layer lets go of the connection before it is destroyed, so it never holds a
        // dead pointer.
        CharMsgSetConnForTest(nullptr);
        if (conn)
            MsgConnDestroy(conn, 0, 0);
        conn = nullptr;
        AcctTemplateSetRulesForTest(nullptr);
        GmCtlClientFixture::TearDown();
        // The fake stays reachable until the base TearDown is done.
        g_chFake = nullptr;
    }

    // The mission state and the own player's flag 11.
    static void World(uint32_t observing, uint32_t instance, uint32_t mask, uint32_t maskD, uint32_t flag11) {
        MsCliContext *ms = MsCliGetContext();
        ms->missionState = observing ? kMsCliStateObserving : 0;
        ms->instanceType = instance;
        ms->chapterMasks[0] = int32_t(mask);
        ms->chapterMasks[1] = 0;
        ms->chapterMasks[2] = 0;
        ms->chapterMasks[3] = int32_t(maskD);
        // The whole flags word is replaced, either by 2048 (bit 11) or by 0, so flags set earlier
        // do not survive a call.
        ChCliPlayerTouch(ChCliGetContext(), kOwnPlayer)->appearance[kChCliPlayerFlagsWord] = flag11 ? 1u << 11 : 0;
    }
    // A skill template: the primary's attribute at 8, the secondary's at 5
    // when the template uses it, and skills of no profession.
    static AcctTemplate Skills(uint32_t primary, uint32_t secondary, uint32_t uses) {
        AcctTemplate t{};
        t.primary = primary;
        t.secondary = secondary;
        t.attributeIds[0] = primary;
        t.attributeValues[0] = 8;
        t.attributeCount = 1;
        // Skills(3, 6, 1) gives attributes 3 and 6 at ranks 8 and 5. Skills(3, 6, 0) still names 6
        // as the secondary but carries only attribute 3, which is the unused secondary the rule
        // tests need.
        if (uses && secondary) {
            t.attributeIds[1] = secondary;
            t.attributeValues[1] = 5;
            t.attributeCount = 2;
        }
        t.skills[0] = kFirstSkill;
        t.skills[1] = kFirstSkill;
        t.skills[7] = kFirstSkill;
        return t;
    }
    // Base items 1..4 of professions 3, 5, none, 3; upgrades 1..4 of
    // professions 3, 6, none, 5.
    static void FixtureTables() {
        // Index 0 only fills the place, since the rows start at 1, and 11 stands for no
        // profession. Base items go into PvpUpgradeDef rows and upgrades into PvpItemDef rows, the
        // reverse of what the type names suggest.
        const uint32_t base[5] = {0, 3, 5, 11, 3}, upgrade[5] = {0, 3, 6, 11, 5};
        for (uint32_t i = 1; i < 5; ++i) {
            PvpUpgradeDef b{};
            b.modelFile = 1000 + i;
            b.nameId = 61000 + i;
            b.profession = base[i];
            ConstSupplyPvpUpgradeForTest(i, b);
            PvpItemDef u{};
            u.modelFile = 2000 + i;
            u.nameId = 62000 + i;
            u.profession = upgrade[i];
            ConstSupplyPvpItemForTest(i, u);
        }
    }
    // This must run before Worn is used with the hero's inventory, because it makes the inventory
    // and its bag 810.
    void Hero() {
        const uint32_t values[7] = {20};
        HeroDataAdd(kHeroId, values, 0, nullptr, nullptr, nullptr);
        HeroActivate(kHeroId, kHeroAgent, kHeroInventory, 0);
        ASSERT_EQ(ItCliInvCreate(kHeroInventory, 1), 1u);
        ASSERT_EQ(ItCliInvBagCreate(kHeroInventory, kItCliBagEquipment, 0, 810, 9, 0), 1u);
    }
    static void Bar(uint32_t agent) { ChCliSkillBarLoad(agent, 0, nullptr, 0, nullptr, 1); }
    static ::AttribRecord *MakeAttribRecord(uint32_t agent) {
        return ChCliAttribCreateRecord(ChCliGetContext(), agent, 0, 0);
    }
    // An item worn in the owner's equipment slot; a PvP item names its
    // template number.
    static void Worn(uint32_t owner, uint32_t item, uint32_t slot, uint32_t flags, uint32_t pvpIndex) {
        uint32_t type = 0;
        // Takes the first item type that is worn in the wanted slot, passing over type 3. If no
        // type fits, type stays 0.
        for (uint32_t t = 1; t < 46 && !type; ++t)
            if (ItCliItemTypeGetEquipSlot(t) == slot && t != 3)
                type = t;
        uint32_t existed = 0;
        ItCliItem *made = ItCliItemCreate({item, 100 + item, type, 0, 0, 0, 0, flags, 1}, nullptr, &existed);
        ASSERT_NE(made, nullptr);
        // The template number is split into two bytes: 4 becomes 0 and 4, and 300 becomes 1 and
        // 44. With a pvpIndex of 0 the word is left out below, which makes a plain item.
        const uint32_t code = ConstModifierWord(630, pvpIndex >> 8, pvpIndex & 0xFF);
        ItCliItemSetDetails(made, 0, 1, TextEncodeId(70000 + item), pvpIndex ? &code : nullptr, pvpIndex ? 1 : 0);
        const uint32_t bag = owner == kOwnInventory ? 800 : 810;
        ASSERT_EQ(ItCliInvPlace(owner, item, bag, slot), 1u);
        uint32_t shown = 0;
        // Reading the slot back reports a badly placed item here and not as a puzzling message
        // list later.
        ASSERT_EQ(ItCliAgentGetEquippedItem(owner, slot, &shown), item);
    }

    // Client messages from here on land on a keyed connection; Wire reads
    // them back as the loopback game server decodes them.
    void StartWire() {
        // Every call starts with an empty buffer, so Wire shows only what was sent since the
        // latest StartWire. The old connection is detached before it is destroyed.
        CharMsgSetConnForTest(nullptr);
        if (conn)
            MsgConnDestroy(conn, 0, 0);
        ItCliMsgRegisterChannel();
        conn = ChCliKeyedGameConn();
        CharMsgSetConnForTest(conn);
    }
    std::vector<std::vector<uint32_t>> Wire() {
        std::vector<std::vector<uint32_t>> out;
        if (!conn)
            return out;
        // Reading starts at the front of the buffer and consumes nothing, so two calls in a row
        // give the same list.
        size_t at = 0;
        while (at + 1 < size_t(conn->sendPos)) {
            // The code is stored low byte first, and the top bit of the second byte is masked off:
            // bytes 44 and 129 give 44 + 256 = 300.
            const uint32_t code = conn->sendBuffer[at] | (conn->sendBuffer[at + 1] & 0x7F) << 8;
            const GamePeerLayout *layout = GamePeerCharLayout(true, code);
            if (!layout)
                layout = GamePeerItemLayout(true, code);
            EXPECT_NE(layout, nullptr) << "client message " << code;
            // Without a layout the length of the message is unknown, so nothing after it can be
            // read. The messages decoded so far are still returned.
            if (!layout)
                break;
            std::vector<uint8_t> record;
            size_t used = 0;
            std::string why;
            EXPECT_TRUE(layout->Decode(conn->sendBuffer + at, conn->sendPos - at, &used, &record, &why)) << why;
            // A decode that used no bytes would leave the position where it is and loop forever.
            if (!used)
                break;
            std::vector<uint32_t> words(record.size() / 4);
            std::memcpy(words.data(), record.data(), words.size() * 4);
            out.push_back(words);
            at += used;
        }
        return out;
    }

    ChFakeWorld chFake;
    ChCliWorld chWorld{};
    MsgConn *conn = nullptr;
    TempDir dir;
};

}  // namespace templates_test
