// The template storage menu on the product skins' headless screen, opened
// by a press on its button: its entries, order and disabled states by kind,
// agent, open windows and instance type; a kind-2 menu scanning nothing;
// the rebuild when a window closes; what each chosen entry posts; the icon
// cells of each icon kind.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "Client/Acct/AcctCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Game/Chat/GmChatApi.h"
#include "Game/Templates/TemplatesApi.h"
#include "TemplatesWindowFixture.h"
#include "Ui/Controls/UiCtlSharedApi.h"

namespace templates_menu_test {

using namespace templates_test;

// The game view's part: which template windows are open, and the opening
// messages heard {code, words}.
std::set<uint32_t> g_open;
// Each record is a message id with the words ViewProc took from its payload, so a test can compare
// a whole message at once.
std::vector<std::pair<uint32_t, std::vector<uint32_t>>> g_heard;
// Plays the game view for the menu: it answers whether a window type is open from g_open and
// records the opening messages. It opens no window, so g_open changes only where a test sets it.
uintptr_t ViewProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case UI_MSG_TEMPLATE_IS_OPEN:
        // The answer goes through out, which may be null when the sender wants none.
        if (out)
            *static_cast<uint32_t *>(out) = g_open.count(UiArg<UI_MSG_TEMPLATE_IS_OPEN>(value)) ? 1 : 0;
        break;
    case UI_MSG_TEMPLATE_LOAD:
    case UI_MSG_TEMPLATE_SAVE_OPEN: {
        // Load and save messages both carry two words, the kind and the agent, so one reading
        // serves both cases.
        const uint32_t *w = UiArg<UI_MSG_TEMPLATE_LOAD>(value);
        g_heard.push_back({msg->id, {w[0], w[1]}});
        break;
    }
    case UI_MSG_TEMPLATE_MANAGE:
        g_heard.push_back({msg->id, {*UiArg<UI_MSG_TEMPLATE_MANAGE>(value)}});
        break;
    case UI_MSG_TEMPLATE_CODE_OPEN: {
        const TemplatesCodeParam *m = UiArg<UI_MSG_TEMPLATE_CODE_OPEN>(value);
        // The pointers are reduced to flags that can be compared: the third word is 1 only for a
        // code that is present but empty, and the fourth is 1 when a name is given.
        g_heard.push_back({msg->id, {m->zero, m->kind, m->code && !m->code[0] ? 1u : 0u, m->name ? 1u : 0u}});
        break;
    }
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

using Entries = std::vector<std::pair<uint32_t, bool>>;  // {entry, enabled}

// The view and the menu are siblings below the fixture's parent; they talk only through the
// messages the view is registered for.
class TemplatesMenuTest : public TemplatesWindowFixture {
protected:
    void SetUp() override {
        TemplatesWindowFixture::SetUp();
        if (HasFatalFailure())
            return;
        view = FrCreate(parent, 0, 3, ViewProc, 0, nullptr);
        for (uint32_t code : {uint32_t(UI_MSG_TEMPLATE_IS_OPEN), uint32_t(UI_MSG_TEMPLATE_LOAD),
                              uint32_t(UI_MSG_TEMPLATE_SAVE_OPEN), uint32_t(UI_MSG_TEMPLATE_MANAGE),
                              uint32_t(UI_MSG_TEMPLATE_CODE_OPEN)})
            FrRegisterMsg(view, code);
        g_open.clear();
        g_heard.clear();
    }
    // Can be called repeatedly in one test: an earlier menu is destroyed first. The button covers
    // 24 by 24 from (100, 400), and OpenList relies on that place.
    void Make(uint32_t kind, uint32_t agent) {
        if (menu && FrIsValid(menu))
            FrDestroy(menu);
        menu = FrCreate(parent, 0, 9, TemplatesStorageMenuProc, 0, nullptr);
        ASSERT_NE(menu, 0);
        FrSendMsg(menu, kTemplatesMenuMsgKind, kind, nullptr);
        FrSendMsg(menu, kTemplatesMenuMsgAgent, agent, nullptr);
        Place(menu, {100, 400}, {24, 24});
    }
    HFrame Drop() const { return FrGetChild(menu, 0); }
    // The list is a child of the drop-down and gives 0 until a press has opened it.
    HFrame List() const { return FrGetChild(Drop(), 1); }
    void ClickAt(float x, float y) {
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
        Frame();
    }
    // Presses at (112, 412), the middle of the button: 100 + 12 and 400 + 12. With a list already
    // open the press is left out.
    void OpenList() {
        if (!List())
            ClickAt(112, 412);
        ASSERT_NE(List(), 0) << "the press opens the list";
        Frame();
    }
    std::vector<HFrame> Rows() const {
        std::vector<HFrame> rows;
        const HFrame list = List();
        // Without an open list the walk does not start and the result is empty.
        for (HFrame r = list ? FrGetRelative(list, kFrRelSiblingFirst, 0) : 0; r;
             r = FrGetRelative(list, kFrRelSiblingNext, r))
            rows.push_back(r);
        return rows;
    }
    // The entry code is kept in the row's user data, so the entries are compared by meaning and
    // order without reading their text.
    Entries Shown() const {
        Entries out;
        for (HFrame r : Rows())
            out.push_back({uint32_t(FrGetUserData(r)), FrIsEnabled(r) != 0});
        return out;
    }
    // Takes the middle in the row's own coordinates and maps it to those of the screen: a row of
    // 80 by 20 is pressed 40 and 10 in from its origin.
    void ClickRow(HFrame row) {
        FrPoint at{};
        FrSize size{};
        FrGetRects(row, nullptr, &size, nullptr, nullptr);
        const FrPoint mid{size.w / 2, size.h / 2};
        FrMapPoint(&at, row, &mid, 0);
        MoveTo(at.x, at.y);
        ClickAt(at.x, at.y);
    }

    HFrame view = 0, menu = 0;
};

constexpr uint32_t kCode = kTemplatesEntryCode, kLoad = kTemplatesEntryLoad, kManage = kTemplatesEntryManage,
                   kSave = kTemplatesEntrySave;

TEST_F(TemplatesMenuTest, EntriesFollowKindAgentOpenWindowsAndInstance) {
    const struct Case {
        const char *what;
        uint32_t kind, agent;
        std::set<uint32_t> open;
        uint32_t instance;
        Entries want;
    } cases[] = {
        {"skills with an agent", 0, kOwnAgent, {}, 0, {{kLoad, true}, {kSave, true}, {kManage, true}, {kCode, true}}},
        {"equipment with an agent", 1, kOwnAgent, {}, 0, {{kLoad, true}, {kSave, true}, {kManage, true}, {kCode, true}}},
        {"no agent: manage and code", 0, 0, {}, 0, {{kManage, true}, {kCode, true}}},
        {"kind 2: manage only", 2, kOwnAgent, {}, 0, {{kManage, true}}},
        {"the skill save window open", 0, kOwnAgent, {6}, 0,
         {{kLoad, true}, {kSave, false}, {kManage, true}, {kCode, true}}},
        {"the equipment windows' types", 1, kOwnAgent, {0, 2, 6}, 0,
         {{kLoad, false}, {kSave, true}, {kManage, true}, {kCode, false}}},
        {"the manage window open", 2, 0, {4}, 0, {{kManage, false}}},
        {"an instance of type 1", 0, kOwnAgent, {}, 1, {{kLoad, false}, {kSave, true}, {kManage, true}, {kCode, true}}},
    };
    // Window types differ by kind: 6 is the save window for skills, so it disables Save for kind 0
    // but not for kind 1. Instance type 1 disables Load alone. Both the open set and the instance
    // type are set for every case, since they would otherwise carry over from the one before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g_open = c.open;
        MsCliGetContext()->instanceType = c.instance;
        Make(c.kind, c.agent);
        OpenList();
        EXPECT_EQ(Shown(), c.want);
    }
}

TEST_F(TemplatesMenuTest, AKindTwoMenuScansNothingAndAKindScansItsOwnFolder) {
    SaveSkills(u"Any", Skills(3, 0, 0));
    // Saving may already have loaded a kind, so both are cleared. A kind that counts as loaded
    // afterwards was then scanned because of the menu.
    AcctCliTemplateClear(kAcctTemplateKindSkills);
    AcctCliTemplateClear(kAcctTemplateKindEquipment);
    Make(2, kOwnAgent);
    OpenList();
    EXPECT_EQ(AcctCliTemplateIsLoaded(kAcctTemplateKindSkills), 0u);
    EXPECT_EQ(AcctCliTemplateIsLoaded(kAcctTemplateKindEquipment), 0u);
    Make(0, kOwnAgent);
    OpenList();
    EXPECT_EQ(AcctCliTemplateIsLoaded(kAcctTemplateKindSkills), 1u);
    EXPECT_EQ(AcctCliTemplateIsLoaded(kAcctTemplateKindEquipment), 0u);
}

TEST_F(TemplatesMenuTest, AClosedWindowEnablesItsEntryAgain) {
    g_open = {6};
    Make(0, kOwnAgent);
    OpenList();
    // Index 1 is Save, because a menu with an agent lists Load, Save, Manage and Code in that
    // order.
    ASSERT_EQ(Shown()[1], (std::pair<uint32_t, bool>{kSave, false}));
    g_open.clear();
    FrPostUi<UI_MSG_TEMPLATE_CLOSE>(5);  // the equipment's save window: not this menu's
    Frame();
    // g_open is already empty here, so an entry that is still disabled shows that closing type 5
    // did not make this menu ask again. Only type 6 does.
    EXPECT_EQ(Shown()[1], (std::pair<uint32_t, bool>{kSave, false}));
    FrPostUi<UI_MSG_TEMPLATE_CLOSE>(6);
    Frame();
    EXPECT_EQ(Shown()[1], (std::pair<uint32_t, bool>{kSave, true}));
}

TEST_F(TemplatesMenuTest, EachChosenEntryPostsItsOpeningMessage) {
    const struct {
        uint32_t entry;
        std::pair<uint32_t, std::vector<uint32_t>> heard;
    } cases[] = {
        {kLoad, {UI_MSG_TEMPLATE_LOAD, {1, kOwnAgent}}},
        {kSave, {UI_MSG_TEMPLATE_SAVE_OPEN, {1, kOwnAgent}}},
        {kManage, {UI_MSG_TEMPLATE_MANAGE, {1}}},
        {kCode, {UI_MSG_TEMPLATE_CODE_OPEN, {kOwnAgent, 1, 1, 0}}},  // an empty code, no name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // Cleared for each case, so the count of one below covers this case alone.
        g_heard.clear();
        Make(1, kOwnAgent);
        OpenList();
        for (HFrame r : Rows())
            if (FrGetUserData(r) == c.entry) {
                ClickRow(r);
                // The click makes the menu rebuild, so the remaining handles in this copy of the
                // rows may be gone and must not be read.
                break;
            }
        // Every opening message also reaches the menu, which rebuilds; the
        // view heard exactly the one.
        ASSERT_EQ(g_heard.size(), 1u);
        EXPECT_EQ(g_heard[0], c.heard);
    }
}

// Needs no fixture, because the cell is worked out from kind and state alone.
TEST(TemplatesMenuIcons, EachIconKindDrawsItsListsCell) {
    const struct {
        uint32_t kind, state;
        TemplatesIconCell cell;
    } cases[] = {
        {1, 0, {0, 1}},  {2, 0, {0, 0}},  {3, 0, {2, 0}},  {4, 0, {1, 1}}, {4, 1, {1, 3}},
        {5, 0, {1, 0}},  {5, 2, {1, 4}},  {5, 4, {1, 8}},  {5, 9, {1, 8}},  // past 4: the last state
        {0, 0, {-1, -1}}, {6, 0, {-1, -1}},
    };
    // For kind 5 the expected cell is twice the state, with the state held at 4: state 2 gives
    // cell 4, and state 9 gives 8 just as 4 does. Kind 4 uses the odd cells, 1 and 3. Kinds 0 and
    // 6 lie outside the range and give -1 for both list and cell.
    for (const auto &c : cases) {
        const TemplatesIconCell got = TemplatesIconCellOf(c.kind, c.state);
        EXPECT_EQ((std::pair{got.list, got.cell}), (std::pair{c.cell.list, c.cell.cell})) << c.kind << "/" << c.state;
    }
}

}  // namespace templates_menu_test
