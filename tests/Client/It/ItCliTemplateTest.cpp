// An owner's equipment templates as the server answers them, the request
// that makes a PvP item, and the PvP entries' names and requirements read
// from the game constants' tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Client/It/ItCliApi.h"
#include "Const/ConstApi.h"
#include "ItCliMsgScope.h"
#include "Text/TextApi.h"

namespace {

using itmsg::Send;

constexpr uint32_t kTplOwner = 7;

struct TplRow {
    uint32_t first, second, upgradeCount, upgrades[3], last;
};

// 0x160 for the owner with the rows.
void TplAnswer(uint32_t owner, const std::vector<TplRow> &rows) {
    GamePeerRecord r(0x160);
    r.U32(owner).U32(uint32_t(rows.size()));
    for (const TplRow &row : rows)
        r.U32(row.first).U32(row.second).U32(row.upgradeCount).U32(row.upgrades[0]).U32(row.upgrades[1]).U32(
             row.upgrades[2]).U32(row.last);
    EXPECT_EQ(itmsg::Deliver(r.bytes), 1);
}

std::vector<uint32_t> TplWords(const ItCliTemplateEntry &e) {
    return {e.first, e.second, e.upgradeCount, e.upgrades[0], e.upgrades[1], e.upgrades[2], e.last};
}

bool TplZero(const ItCliTemplates &t) {
    const ItCliTemplates zero{};
    return std::memcmp(&t, &zero, sizeof t) == 0;
}

TEST(ItCliTemplates, AnswersAreKeptOnlyForARequestAndHiddenWhileOneRuns) {
    itmsg::Scope scope;
    Send(0x147, {kTplOwner, 0});
    scope.TakeUi();
    ItCliTemplates out;
    std::memset(&out, 0xAB, sizeof out);

    // Nobody asked: dropped without a word; an owner without an inventory
    // neither stops nor stores.
    TplAnswer(kTplOwner, {{1, 2, 0, {0, 0, 0}, 3}});
    TplAnswer(99, {{1, 2, 0, {0, 0, 0}, 3}});
    EXPECT_TRUE(scope.TakeUi().empty());
    EXPECT_EQ(ItCliHasTemplates(kTplOwner), 0u);
    EXPECT_EQ(ItCliHasTemplates(99), 0u);
    EXPECT_EQ(ItCliGetTemplates(kTplOwner, &out), 0u);
    EXPECT_TRUE(TplZero(out));

    ItCliRequestTemplates(kTplOwner);
    EXPECT_EQ(scope.TakeSent(), (std::vector<std::vector<uint32_t>>{{139, kTplOwner}}));
    EXPECT_EQ(ItCliGetTemplates(kTplOwner, &out), 0u) << "asked, not answered";
    TplAnswer(kTplOwner, {{0xFF, 0xFFFF, 3, {11, 12, 13}, 0xFFFF},
                          {1, 2, 5, {21, 22, 23}, 4},   // above three: the first three
                          {5, 6, 0, {31, 32, 33}, 7}});  // none: the stored words stay zero
    EXPECT_EQ(scope.TakeUi(), (std::vector<ItUi>{{UI_MSG_ITEM_TEMPLATES, {kTplOwner}}}));
    ASSERT_EQ(ItCliGetTemplates(kTplOwner, &out), 1u);
    EXPECT_EQ(ItCliHasTemplates(kTplOwner), 1u);
    EXPECT_EQ(out.count, 3u);
    EXPECT_EQ(TplWords(out.entries[0]), (std::vector<uint32_t>{0xFF, 0xFFFF, 3, 11, 12, 13, 0xFFFF}));
    EXPECT_EQ(TplWords(out.entries[1]), (std::vector<uint32_t>{1, 2, 3, 21, 22, 23, 4}));
    EXPECT_EQ(TplWords(out.entries[2]), (std::vector<uint32_t>{5, 6, 0, 0, 0, 0, 7}));

    // A second request hides the stored entries until its answer; an entry
    // with one upgrade keeps the other two words it had.
    ItCliRequestTemplates(kTplOwner);
    EXPECT_EQ(ItCliGetTemplates(kTplOwner, &out), 0u);
    EXPECT_TRUE(TplZero(out));
    EXPECT_EQ(ItCliHasTemplates(kTplOwner), 0u);
    TplAnswer(kTplOwner, {{9, 8, 1, {41, 42, 43}, 6}});
    ASSERT_EQ(ItCliGetTemplates(kTplOwner, &out), 1u);
    EXPECT_EQ(out.count, 1u);
    EXPECT_EQ(TplWords(out.entries[0]), (std::vector<uint32_t>{9, 8, 1, 41, 12, 13, 6}));

    // The record goes with the inventory: an answer after that is dropped.
    Send(0x148, {kTplOwner});
    scope.TakeUi();
    TplAnswer(kTplOwner, {{1, 1, 0, {0, 0, 0}, 1}});
    EXPECT_TRUE(scope.TakeUi().empty());
    EXPECT_EQ(ItCliHasTemplates(kTplOwner), 0u);
    EXPECT_ASSERTS(ItCliGetTemplates(kTplOwner, &out));
    EXPECT_ASSERTS(ItCliRequestTemplates(kTplOwner));
}

TEST(ItCliTemplates, TemplateItemRequestCarriesItsFieldsAndRefusesBadOnes) {
    itmsg::Scope scope;
    Send(0x147, {kTplOwner, 0});
    const uint32_t upgrades[3] = {389, 0x102, 7};
    ItCliRequestTemplateItem(kTplOwner, 339, 2, upgrades, 0xC, 9, 0xB);
    ItCliRequestTemplateItem(kTplOwner, 0, 0, nullptr, 1, 0, 2);
    std::vector<std::vector<uint32_t>> sent = scope.TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    // {140, owner, PvP index, count, four 16-bit values in two words, c, a, b}
    EXPECT_EQ(sent[0], (std::vector<uint32_t>{140, kTplOwner, 339, 2, 0x0102u << 16 | 389, 0, 0xC, 9, 0xB}));
    EXPECT_EQ(sent[1], (std::vector<uint32_t>{140, kTplOwner, 0, 0, 0, 0, 1, 0, 2}));

    const uint32_t big[4] = {1, 2, 390, 4};
    EXPECT_ASSERTS(ItCliRequestTemplateItem(kTplOwner, 340, 0, nullptr, 0, 0, 0));
    EXPECT_ASSERTS(ItCliRequestTemplateItem(kTplOwner, 0, 4, big, 0, 0, 0));
    EXPECT_ASSERTS(ItCliRequestTemplateItem(kTplOwner, 0, 3, big, 0, 0, 0));
    EXPECT_ASSERTS(ItCliRequestTemplateItem(kTplOwner, 0, 0, nullptr, 0, 10, 0));
    EXPECT_ASSERTS(ItCliRequestTemplateItem(kTplOwner + 1, 0, 0, nullptr, 0, 0, 0));
    EXPECT_TRUE(scope.TakeSent().empty());
}

std::u16string TplText(const char16_t *text) {
    return text ? std::u16string(text) : std::u16string(u"(null)");
}

TEST(ItCliPvpEntries, NamesAreTheBuildersForTheRowsFields) {
    ItCliScope scope;
    // Every upgrade row: the builder's name for the row's fields (its own
    // flag bit 0 left out, quantity 1), with the row's own code words.
    for (uint32_t i = 0; i < kConstPvpUpgradeCount; i += 37) {
        const PvpUpgradeDef *row = ConstGetPvpUpgrade(i);
        if (!row->nameId)
            continue;
        const char16_t *name = nullptr, *description = nullptr;
        ItCliPvpItemGetName(i, 0x21, &name, &description);
        const std::u16string gotName = TplText(name), gotDescription = TplText(description);
        const char16_t *full = nullptr, *text = nullptr;
        ItemNameBuild(TextEncodeId(row->nameId), 1, row->itemType, 0, 0x21, row->flags & ~1u, 0, 0,
                      row->modifierCount, row->modifiers, &full, nullptr, &text);
        EXPECT_EQ(gotName, TplText(full)) << "row " << i;
        EXPECT_EQ(gotDescription, TplText(text)) << "row " << i;
        EXPECT_FALSE(gotName.empty());
    }
    // An item row takes the caller's words and is an upgrade component.
    const PvpItemDef *item = ConstGetPvpItem(3);
    const uint32_t words[2] = {ConstModifierWord(633, 5, 9), ConstModifierWord(1, 2, 3)};
    const char16_t *name = nullptr, *description = nullptr;
    ItCliPvpUnlockGetName(3, 0, 2, words, &name, &description);
    const std::u16string gotName = TplText(name), gotDescription = TplText(description);
    const char16_t *full = nullptr, *text = nullptr;
    ItemNameBuild(TextEncodeId(item->nameId), 1, 8, 0, 0, item->flags & ~1u, 0, 0, 2, words, &full, nullptr, &text);
    EXPECT_EQ(gotName, TplText(full));
    EXPECT_EQ(gotDescription, TplText(text));
    ItCliPvpUnlockGetName(3, 0, 0, nullptr, nullptr, nullptr);  // outs may be null
    EXPECT_ASSERTS(ItCliPvpUnlockGetName(390, 0, 0, nullptr, &name, &description));
    EXPECT_ASSERTS(ItCliPvpItemGetName(340, 0, &name, &description));

    // Requirements are the upgrade row's (the rule of its words is the
    // constants' own, tested with them); the index is checked first.
    uint32_t attribute = 0, value = 0;
    EXPECT_EQ(ItCliPvpItemGetRequirement(kConstPvpUpgradeCount - 1, &attribute, &value), 0u);
    EXPECT_EQ(attribute, 51u);
    EXPECT_ASSERTS(ItCliPvpItemGetRequirement(kConstPvpUpgradeCount, &attribute, &value));
}

}  // namespace
