// The key-binding tab on the headless screen: keys pressed in its capture
// box through the window seam, the binding they show and assign; restore
// and undo by how the map opened; and the stored map and the buttons
// against a Python model over random runs of a user's steps.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "App/PrefApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/View/GmViewApi.h"
#include "Ui/Controls/UiSkinFixture.h"
#include "Ui/Controls/UiTextRead.h"
#include "Ui/UiOptionsInt.h"

namespace {

// Child ids of the tab's controls, as FrGetChild takes them. kActions and kKeys are the two lists;
// kBinding is the text that tells what the captured key is bound to.
enum : uint32_t { kActions = 2, kKeys = 5, kBinding = 7, kCapture = 8, kAssign = 9, kRemove = 10, kRestore = 11, kUndo = 12 };
// The action expected to be selected when a tab opens. In the binding map an entry holds an action
// code such as this one, or the key's own code when the key is free.
constexpr uint32_t kFirstAction = 128;

// Reads the text as it was set, before any decoding, so the checks need no language files. A raw
// count of 1 or less counts as no text and gives an empty string.
std::string Encoded(HFrame text) {
    CArray<char16_t> raw;
    CtlTextGetRawText(text, &raw);
    return raw.count > 1 ? UiTextRead(raw.data) : std::string();
}
// The text expected for a bound key: text 164 with the action's name as its parameter 10. A free
// key has text 165 in that place instead.
std::string BoundText(uint32_t action) {
    return UiTextRead(TextEncodeIdParams(164, {{10, ConstKeyGetName(action)}}));
}
// Copies the stored map, so a result kept by a test does not change with later assignments.
std::vector<uint32_t> Map() {
    const uint32_t *m = PrefGetKeyBindings();
    return {m, m + kConstKeyCount};
}
std::vector<uint32_t> Defaults() {
    const uint32_t *m = ConstKeyGetDefaultBindings();
    return {m, m + kConstKeyCount};
}

// Holds the parent frame and the current tab. SetUp makes no tab: each test calls Open with the
// map it wants, since restore and undo depend on the map stored at that moment.
class UiOptKeys : public UiSkinTextFixture {
protected:
    void SetUp() override {
        UiSkinTextFixture::SetUp();
        if (HasFatalFailure())
            return;
        parent = MakeParent();
    }
    void TearDown() override {
        FrDestroy(parent);
        Frame();
        UiSkinTextFixture::TearDown();
    }
    // Replaces any earlier tab. The map has to be stored before the new tab is created, because
    // that map is the one undo is expected to bring back.
    void Open(const std::vector<uint32_t> &map) {
        if (tab)
            FrDestroy(tab);
        PrefSetKeyBindings(kConstKeyCount, map.data());
        tab = FrCreate(parent, 0, 60, DlgKeyProc, 0, nullptr);
        Place(tab, {100, 50}, {800, 600});
    }
    HFrame Child(uint32_t id) const { return FrGetChild(tab, int32_t(id)); }
    HFrame Actions() const { return CtlViewGetContent(Child(kActions)); }
    // A row's id in the action list is the action code itself; 0 stands for no selection.
    uint32_t SelectedAction() const {
        uint32_t row = 0;
        return CtlFrameListGetSelection(Actions(), &row) ? row : 0;
    }
    // The key codes in the key list, in row order, so an index into the result is also the row
    // number. Message 77 gives the row count, and message 76 fills a cell description whose user
    // value is the key code.
    std::vector<uint32_t> KeyRows() const {
        std::vector<uint32_t> rows;
        uint32_t count = 0;
        FrSendMsg(Child(kKeys), 77, 0, &count);
        for (uint32_t r = 0; r < count; ++r) {
            CtlListCellDesc d{kCtlListDescUser, 0, nullptr, 0, 0, nullptr, int32_t(r), 0, 0, 0, nullptr, {0, 0}};
            FrSendMsg(Child(kKeys), 76, reinterpret_cast<uintptr_t>(&d), nullptr);
            rows.push_back(d.userValue);
        }
        return rows;
    }
    void Click(HFrame f) {
        const float *r = FrLookup(f)->rect.frame;
        const float x = (r[0] + r[2]) / 2, y = (r[1] + r[3]) / 2;
        MoveTo(x, y);
        Press(x, y);
        Release(x, y);
    }
    // Posts a key press and release with the lParam Windows would send: repeat count 1 in the low
    // word, the scan code from bit 16, and bits 30 and 31 set on release. Scan 0x1E gives
    // 0x001E0001 down and 0xC01E0001 up. A frame runs after each message so that it is handled
    // before the next.
    void Type(uint32_t vk, uint32_t scan) {
        PlatPostToTopLevel(kWmKeyDown, vk, PlatLParam(1 | (scan << 16)));
        Frame();
        PlatPostToTopLevel(kWmKeyUp, vk, PlatLParam(1 | (scan << 16) | (3u << 30)));
        Frame();
    }

    HFrame parent = 0, tab = 0;
};

TEST_F(UiOptKeys, APressedKeyShowsItsBindingAndAssignMovesIt) {
    // Letter keys: A is key 65 (vk 0x41, scan 0x1E), S 83 (0x53, 0x1F).
    const std::vector<uint32_t> defaults = Defaults();
    std::vector<uint32_t> opened = defaults;
    const uint32_t other = kFirstAction + 7;
    opened[65] = other;  // A belongs to another action
    opened[83] = 83;     // S is free
    Open(opened);
    ASSERT_EQ(SelectedAction(), kFirstAction);
    EXPECT_TRUE(FrIsEnabled(Child(kRestore))) << "the map opened away from the defaults";
    EXPECT_FALSE(FrIsEnabled(Child(kUndo)));
    // "1" is what the binding text reads while no key is captured.
    EXPECT_EQ(Encoded(Child(kBinding)), "1");

    Click(Child(kCapture));
    // Keystrokes go to the frame with the focus, so typing has to wait until the capture box has
    // it.
    ASSERT_TRUE(FramesUntil([&] { return FrHasFocus(Child(kCapture)) != 0; }));
    Type(0x41, 0x1E);
    EXPECT_EQ(Encoded(Child(kBinding)), BoundText(other)) << "the action the key belongs to";
    ASSERT_TRUE(FrIsEnabled(Child(kAssign)));
    Click(Child(kAssign));
    EXPECT_EQ(Map()[65], kFirstAction) << "moved to the selected action, and stored";
    EXPECT_EQ(CtlEditGetLength(Child(kCapture)), 0u);
    EXPECT_FALSE(FrIsEnabled(Child(kAssign)));
    EXPECT_EQ(Encoded(Child(kBinding)), "1");
    EXPECT_TRUE(FrIsEnabled(Child(kUndo)));
    const std::vector<uint32_t> rows = KeyRows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), 65u), rows.end()) << "its row joined the key list";

    // The same key again: bound to the selected action, nothing to assign.
    Click(Child(kCapture));
    Type(0x41, 0x1E);
    EXPECT_EQ(Encoded(Child(kBinding)), BoundText(kFirstAction));
    EXPECT_FALSE(FrIsEnabled(Child(kAssign)));
    // A free key names no action and can be assigned.
    Type(0x53, 0x1F);
    // S was opened with its own code, 83, so the name in the text is the one for no action.
    EXPECT_EQ(Encoded(Child(kBinding)), UiTextRead(TextEncodeIdParams(164, {{10, TextEncodeId(165)}})));
    EXPECT_TRUE(FrIsEnabled(Child(kAssign)));
    // Backspace in the filled box clears it and reports no key (the box
    // shows the key's name once decoded; the fixture has no language files).
    CtlEditSetText(Child(kCapture), u"S");
    Type(0x08, 0x0E);
    EXPECT_EQ(CtlEditGetLength(Child(kCapture)), 0u);
    EXPECT_EQ(Encoded(Child(kBinding)), "1");
    EXPECT_FALSE(FrIsEnabled(Child(kAssign)));
}

// Undo compares with the map as opened, restore with the defaults. Opened away from the defaults,
// a restore changes the map and leaves something to undo; opened at them, it leads back to the
// opened map and undo goes off.
TEST_F(UiOptKeys, RestoreAndUndoFollowHowTheMapOpened) {
    struct Case {
        bool openedAtDefaults;
        bool undoAfterRestore;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        std::vector<uint32_t> opened = Defaults();
        if (!c.openedAtDefaults)
            opened[70] = kFirstAction + 3;
        Open(opened);
        EXPECT_EQ(FrIsEnabled(Child(kRestore)) != 0, !c.openedAtDefaults);
        if (c.openedAtDefaults) {
            // A change first, so that there is something to restore.
            FrNotifyParent(Child(kCapture), kGmKeyEditNotifyKey, 70, nullptr);
            // Key 70 was reported by a notification in place of a real key press; assigning it
            // moves the map off the defaults.
            Click(Child(kAssign));
            ASSERT_TRUE(FrIsEnabled(Child(kRestore)));
        }
        Click(Child(kRestore));
        EXPECT_EQ(Map(), Defaults());
        EXPECT_FALSE(FrIsEnabled(Child(kRestore)));
        EXPECT_EQ(FrIsEnabled(Child(kUndo)) != 0, c.undoAfterRestore) << c.openedAtDefaults;
        if (c.undoAfterRestore) {
            Click(Child(kUndo));
            EXPECT_EQ(Map(), opened);
            EXPECT_FALSE(FrIsEnabled(Child(kUndo)));
            EXPECT_TRUE(FrIsEnabled(Child(kRestore)));
        }
    }
}

// The script gets the defaults and the opened map and prints one line per step: the step, its
// argument, the whole map expected after it, then the expected button states. A "run" line carries
// no expectations and only reopens the tab.
TEST_F(UiOptKeys, TheStoredMapAndTheButtonsAgreeWithTheModel) {
    std::vector<uint32_t> opened = Defaults();
    opened[40] = kFirstAction + 1;
    opened[66] = 66;
    // Returns the path of the written file. The stream closes when the lambda returns, so the file
    // is complete before the script starts.
    const auto write = [&](const std::string &name, const std::vector<uint32_t> &map) {
        std::ofstream f(dir.Path() + "/" + name);
        for (uint32_t v : map)
            f << v << ' ';
        return dir.Path() + "/" + name;
    };
    const std::string defaults = write("defaults.txt", Defaults()), start = write("opened.txt", opened);
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/ui_keys_model.py") +
                                      " " + defaults + " " + start);
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string line;
    size_t steps = 0, assigns = 0, removes = 0;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string step;
        int64_t arg = 0;
        in >> step;
        if (step == "run") {
            Open(opened);
            continue;
        }
        in >> arg;
        ++steps;
        if (step == "select") {
            FrSendMsg(Actions(), 88, uintptr_t(arg), nullptr);
        } else if (step == "key") {
            // The casts keep a negative argument to 32 bits: -1 arrives as 0xFFFFFFFF rather than
            // widened to the pointer's size.
            FrNotifyParent(Child(kCapture), kGmKeyEditNotifyKey, uintptr_t(uint32_t(int32_t(arg))), nullptr);
        } else if (step == "pick") {
            // The argument is a key code, so its row is looked up in the list as it stands now;
            // assigning and removing change the rows.
            const std::vector<uint32_t> rows = KeyRows();
            const auto at = std::find(rows.begin(), rows.end(), uint32_t(arg));
            ASSERT_NE(at, rows.end()) << line;
            const int32_t row = int32_t(at - rows.begin());
            FrSendMsg(Child(kKeys), 88, uintptr_t(row), nullptr);
            // The selection is set first and then reported, as two separate messages.
            FrNotifyParent(Child(kKeys), kCtlListNotifySelection, uintptr_t(row), nullptr);
        } else {
            const uint32_t id = step == "assign" ? kAssign : step == "remove" ? kRemove : step == "restore" ? kRestore : kUndo;
            // The model may only press a button that is enabled in the tab, so a disabled one here
            // is already a disagreement.
            ASSERT_TRUE(FrIsEnabled(Child(id))) << line;
            assigns += id == kAssign;
            removes += id == kRemove;
            FrNotifyParent(Child(id), 6, 0, nullptr);
        }
        std::string bar, word;
        in >> bar >> word;
        std::vector<uint32_t> want(kConstKeyCount);
        for (uint32_t &v : want)
            in >> v;
        uint32_t assign = 0, restore = 0, undo = 0;
        std::string remove;
        in >> bar >> word >> assign >> word >> remove >> word >> restore >> word >> undo;
        // Stream failures stick, so this one check catches a short or malformed line before its
        // values are compared.
        ASSERT_TRUE(in) << line;
        ASSERT_EQ(Map(), want) << line;
        ASSERT_EQ(FrIsEnabled(Child(kAssign)), assign) << line;
        // With "-" the model makes no claim about the remove button; otherwise it gives 0 or 1.
        if (remove != "-") {
            ASSERT_EQ(FrIsEnabled(Child(kRemove)), uint32_t(std::stoul(remove))) << line;
        }
        ASSERT_EQ(FrIsEnabled(Child(kRestore)), restore) << line;
        ASSERT_EQ(FrIsEnabled(Child(kUndo)), undo) << line;
    }
    // Without these floors, empty or very short output from the script would pass with little or
    // nothing compared.
    EXPECT_GT(steps, 800u);
    EXPECT_GT(assigns, 50u);
    EXPECT_GT(removes, 10u);
}

}  // namespace
