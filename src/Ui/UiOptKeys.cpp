// The options window's key-binding tab (in the game only): the 170 actions
// by name, the keys bound to the chosen one, a capture box that takes the
// next key pressed, and assign, remove, restore-defaults and undo. The map
// holds one action per key, so assigning a key bound elsewhere moves it;
// every change is stored at once, so leaving the tab needs no save.
#include <algorithm>
#include <cstring>

#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiOptionsInt.h"

namespace ui_opt_keys {

// Edits a working copy of the key map and writes it to the preferences after each change. The map
// is indexed by key and holds an action, or the key's own number when the key is free. Choosing an
// action lists its keys by scanning the map; a key from the capture box goes through ShowCaptured,
// which sets the text and the button states. Assign, Remove and Replace change the map first, then
// refresh the controls, then store it.
enum : uint32_t {
    kHeader = 0,
    kActionsLabel = 1,
    kActions = 2,
    kDescription = 3,
    kKeysLabel = 4,
    kKeys = 5,
    kCaptureLabel = 6,
    kBinding = 7,
    kCapture = 8,
    kAssign = 9,
    kRemove = 10,
    kRestore = 11,
    kUndo = 12,
};
constexpr uint32_t kTextStyle = 0x100, kMultiLineStyle = 0x40100, kViewStyle = 0x20000, kRowStyle = 0x4000;
constexpr uint32_t kCaptureStyle = 0x100 | kCtlStyleFocusable;
constexpr uint32_t kAssignStyle = 0x224102, kRemoveStyle = 0x220102, kRestoreStyle = 0x220100, kUndoStyle = 0x220100;
constexpr uint32_t kLabelColour = 0xFFFFEAB8;
constexpr uint32_t kHeaderFont = 8;
constexpr uint32_t kTextHeader = 38703, kTextActions = 167, kTextCapture = 168, kTextKeys = 169;
constexpr uint32_t kTextAssign = 20, kTextRemove = 21, kTextRestore = 41930, kTextUndo = 41982;
constexpr uint32_t kTextNoKey = 1, kTextBoundTo = 164, kTextFree = 165;
constexpr uint32_t kKeyCount = kConstKeyCount, kNoKey = kConstKeyNone;
constexpr int32_t kNone = -1;
constexpr uint32_t kNotifyClicked = 6, kNotifyRowForwarded = 6, kNotifyRowDecoded = 9;
constexpr uint32_t kNotifySelected = kCtlListNotifySelected, kNotifyKeySelection = kCtlListNotifySelection;
// The frame list's messages: resort one row, the compare proc, select.
enum : uint32_t { kListResortRow = 81, kListCompare = 84, kListSelect = 88 };
// The multi-column list's messages.
enum : uint32_t { kKeyListAdd = 70, kKeyListClear = 71, kKeyListRemove = 72, kKeyListRead = 76, kKeyListSelected = 80 };
constexpr float kRightMin = 162.0f, kButtonWidth = 130.0f;

// At most one tab lives: it owns the program's working map.
uint32_t g_tabs = 0;

class Keys : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgKey";

    void OnInitialize() {
        ASSERTMSG(g_tabs == 0, "DlgKey: a second tab");
        ++g_tabs;
        // 1. The children.
        FrSetFont(UiOptLabel(frame, kHeader, kTextHeader, kTextStyle, nullptr), kHeaderFont);
        Colour(UiOptLabel(frame, kActionsLabel, kTextActions, kTextStyle, nullptr));
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        const HFrame view =
            FrCreate(frame, kViewStyle, kActions, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        FrPushProc(view, UiCtlPanelProc, 0);
        FrCreate(frame, kMultiLineStyle, kDescription, CtlTextProc, 0, nullptr);
        FrCreate(frame, kCaptureStyle, kCapture, GmKeyEditProc, 0, nullptr);
        Colour(UiOptLabel(frame, kCaptureLabel, kTextCapture, 0, nullptr));
        Colour(FrCreate(frame, kMultiLineStyle, kBinding, CtlTextProc, 0, nullptr));
        Colour(UiOptLabel(frame, kKeysLabel, kTextKeys, 0, nullptr));
        FrPushProc(FrCreate(frame, 0, kKeys, UiCtlListProc, 0, nullptr), UiCtlPanelProc, 0);
        UiOptButton(frame, kAssign, kAssignStyle, kTextAssign, nullptr);
        UiOptButton(frame, kRemove, kRemoveStyle, kTextRemove, nullptr);
        UiOptButton(frame, kRestore, kRestoreStyle, kTextRestore, nullptr);
        UiOptButton(frame, kUndo, kUndoStyle, kTextUndo, nullptr);
        FrEnable(Child(kUndo), 0);
        // 2. The maps.
        std::memcpy(working, PrefGetKeyBindings(), sizeof working);
        // Both maps must be filled before an action is selected below, because ActionSelected
        // reads working. The undo copy is not written again, so Undo goes back to the bindings
        // found when the tab opened, however many changes were made.
        std::memcpy(undo, working, sizeof undo);
        // 3. The actions, sorted by their names as they arrive.
        const HFrame list = Actions();
        FrSendMsg(list, kListCompare, reinterpret_cast<uintptr_t>(&CtlTextSelectableCompare), nullptr);
        for (uint32_t a = kConstActionFirst; a <= kConstActionLast; ++a)
            CtlFrameListAddRow(list, kRowStyle, a, UiCtlSelectableProc, reinterpret_cast<uintptr_t>(ConstKeyGetName(a)));
        // The row id is the action number, so this selects the lowest-numbered action, which need
        // not be the one sorted to the top.
        FrSendMsg(list, kListSelect, kConstActionFirst, nullptr);
        FrEnable(Child(kRestore), SameAs(ConstKeyGetDefaultBindings()) ? 0 : 1);
    }

    void OnDestroy() override {
        ASSERTMSG(g_tabs == 1, "DlgKey: no tab to end");
        if (g_tabs)
            --g_tabs;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kActions:
            if (n.code == kNotifySelected) {
                ActionSelected(uint32_t(n.data));
            } else if (n.code == kNotifyRowForwarded) {
                // A row's name arrived: it takes its place in the order.
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (row && row->code == kNotifyRowDecoded)
                    FrSendMsg(Actions(), kListResortRow, row->childId, nullptr);
            }
            break;
        case kKeys:
            if (n.code == kNotifyKeySelection)
                FrEnable(Child(kRemove), int32_t(n.data) >= 0 ? 1 : 0);
            break;
        case kCapture:
            if (n.code == kGmKeyEditNotifyKey) {
                // The data is cut to 32 bits and read as signed, so 0xFFFFFFFF becomes -1. That
                // and a key of kKeyCount or more turn into kNone, so captured is either kNone or a
                // valid index into working.
                const int32_t key = int32_t(uint32_t(n.data));
                ShowCaptured(key >= 0 && uint32_t(key) < kKeyCount ? key : kNone, true);
            }
            break;
        case kAssign:
            if (n.code == kNotifyClicked)
                Assign();
            break;
        case kRemove:
            if (n.code == kNotifyClicked)
                Remove();
            break;
        case kRestore:
            if (n.code == kNotifyClicked)
                Replace(ConstKeyGetDefaultBindings());
            break;
        case kUndo:
            if (n.code == kNotifyClicked)
                Replace(undo);
            break;
        default:
            break;
        }
    }

protected:
    // Places the children with y growing upward from the bottom edge, so top shrinks and bottom
    // grows as lines are added. Each column gives its list whatever height is left between the
    // two.
    void Layout(float width, float height, FrSize *desired) override {
        if (desired) {
            *desired = {width, height};
            return;
        }
        const float line = FrGetFontHeight(frame), half = line / 2;
        float top = height;
        // With a line height of 16, a height of 600 and a header of 20, the header sits at y 580
        // and top becomes 580 - 8 = 572.
        top -= Put(kHeader, 0, top, width) + half;
        // The right column, at least 162 wide and wide enough for two buttons.
        static constexpr uint32_t kRightTexts[] = {kKeysLabel, kBinding, kCaptureLabel};
        // Two buttons of 130 need 260, so the column is never narrower than that: at a width of
        // 600 with shorter texts, rx is 340 and, with a line height of 16, the left column gets
        // 324.
        const float right = std::max({UiOptWidest(frame, kRightTexts, 3), kRightMin, 2 * kButtonWidth});
        const float rx = std::max(0.0f, width - right);
        const float rTop = top - Put(kKeysLabel, rx, top, right);
        float bottom = 0;
        bottom += PutButtons(kUndo, kRestore, rx, bottom) + half;
        bottom += PutButtons(kRemove, kAssign, rx, bottom) + half;
        PutAt(kBinding, rx, bottom, right, 2.5f * line);
        bottom += 2.5f * line + half;
        bottom += PutAt(kCapture, rx, bottom, right, Measured(kCapture, right).h);
        bottom += PutAt(kCaptureLabel, rx, bottom, right, Measured(kCaptureLabel, right).h) + half;
        PutAt(kKeys, rx, bottom, right, std::max(0.0f, rTop - bottom));
        // The left column, a line's gap from the right one.
        const float left = std::max(0.0f, rx - line);
        const float lTop = top - Put(kActionsLabel, 0, top, left);
        PutAt(kDescription, 0, 0, left, 4.5f * line);
        PutAt(kActions, 0, 4.5f * line, left, std::max(0.0f, lTop - 4.5f * line));
    }

private:
    HFrame Actions() const { return CtlViewGetContent(Child(kActions)); }
    static void Colour(HFrame text) { FrSendMsg(text, 74, reinterpret_cast<uintptr_t>(&kLabelColour), nullptr); }

    FrSize Measured(uint32_t id, float width) const {
        FrSize size{0, 0};
        if (const HFrame c = Child(id)) {
            const FrSize available{width, 0};
            FrMeasure(&size, c, &available);
        }
        return size;
    }
    float PutAt(uint32_t id, float x, float y, float w, float h) const {
        if (const HFrame c = Child(id)) {
            const FrPoint at{x, y};
            const FrSize size{w, h};
            FrSetRect(c, &at, &size);
        }
        return h;
    }
    // A line at its measured height under top; its height.
    float Put(uint32_t id, float x, float top, float w) const {
        const float h = Measured(id, w).h;
        return PutAt(id, x, top - h, w, h);
    }
    float PutButtons(uint32_t a, uint32_t b, float x, float y) const {
        const float h = std::max(Measured(a, kButtonWidth).h, Measured(b, kButtonWidth).h);
        PutAt(a, x, y, kButtonWidth, h);
        PutAt(b, x + kButtonWidth, y, kButtonWidth, h);
        return h;
    }

    bool SameAs(const uint32_t *map) const { return std::memcmp(working, map, sizeof working) == 0; }

    // The rows were added under their action numbers, so the selected row's id is the action.
    int32_t Selected() const {
        uint32_t row = 0;
        return CtlFrameListGetSelection(Actions(), &row) ? int32_t(row) : kNone;
    }

    // The captured key stays when the action changes, so a user can press a key first and choose
    // the action afterwards; ShowCaptured decides anew whether it can be assigned. The map is
    // untouched, hence false.
    void ActionSelected(uint32_t action) {
        CtlTextSetText(Child(kDescription), ConstKeyGetActionDescription(action));
        RebuildKeys(action);
        ShowCaptured(captured, false);
    }

    // The user value carries the key, which is how Remove gets from a list row back to an entry of
    // working.
    void AddKeyRow(uint32_t key) {
        const CtlListCellDesc row{kCtlListDescText | kCtlListDescUser, 0, nullptr, 0, 0, nullptr, 0, 0, key, 0,
                                  ConstKeyGetName(key), {0, 0}};
        FrSendMsg(Child(kKeys), kKeyListAdd, reinterpret_cast<uintptr_t>(&row), nullptr);
    }

    // An action can have several keys, so the scan covers the whole map and adds them in key
    // order. Remove is disabled because the emptied list has no row to act on.
    void RebuildKeys(uint32_t action) {
        FrSendMsg(Child(kKeys), kKeyListClear, 0, nullptr);
        FrEnable(Child(kRemove), 0);
        for (uint32_t k = 0; k < kKeyCount; ++k)
            if (working[k] == action)
                AddKeyRow(k);
    }

    // Callers that may have changed working pass true, which also compares the map with the
    // defaults and the undo copy. With key 30 free, working[30] is 30 and the text says so; once
    // Assign has stored an action there, the text names that action.
    void ShowCaptured(int32_t key, bool changed) {
        captured = key;
        if (changed) {
            FrEnable(Child(kRestore), SameAs(ConstKeyGetDefaultBindings()) ? 0 : 1);
            FrEnable(Child(kUndo), SameAs(undo) ? 0 : 1);
        }
        const int32_t action = Selected();
        // The test against kNone comes first because working[key] would otherwise be read at index
        // -1. A key that already has the selected action is refused, which keeps Assign from
        // adding a second row for it.
        const bool assignable = key != kNone && uint32_t(key) != kNoKey && action != kNone &&
                                working[key] != uint32_t(action);
        FrEnable(Child(kAssign), assignable ? 1 : 0);
        if (key == kNone) {
            CtlTextSetText(Child(kBinding), TextEncodeId(kTextNoKey));
        } else {
            const uint32_t bound = working[key];
            const TextString what = bound == uint32_t(key) ? TextEncodeId(kTextFree) : ConstKeyGetName(bound);
            CtlTextSetText(Child(kBinding), TextEncodeIdParams(kTextBoundTo, {{10, what}}));
        }
    }

    void Store() { PrefSetKeyBindings(kKeyCount, working); }

    void Assign() {
        const int32_t action = Selected();
        if (action == kNone || captured == kNone || uint32_t(captured) >= kKeyCount)
            return;
        // Overwriting the entry takes the key from the action that had it. The list shows the
        // selected action's keys, so one added row is enough to bring it up to date.
        working[captured] = uint32_t(action);
        AddKeyRow(uint32_t(captured));
        CtlEditSetText(Child(kCapture), u"");
        ShowCaptured(kNone, true);
        Store();
    }

    void Remove() {
        CtlListCellDesc read{kCtlListDescUser, 0, nullptr, 0, 0, nullptr, -1, 0, 0, 0, nullptr, {0, 0}};
        FrSendMsg(Child(kKeys), kKeyListRead, reinterpret_cast<uintptr_t>(&read), nullptr);
        // The row is read before it is removed, because its user value is the link to the key. A
        // negative row means there is nothing to remove, and the range test stops a bad value from
        // indexing working.
        if (read.row < 0 || read.userValue >= kKeyCount)
            return;
        // An entry equal to its own index is a free key: removing key 30 sets working[30] to 30.
        working[read.userValue] = read.userValue;
        FrSendMsg(Child(kKeys), kKeyListRemove, uintptr_t(-1), nullptr);
        ShowCaptured(captured, true);
        Store();
    }

    // Serves both Restore and Undo. The given map must have kKeyCount entries and must not be
    // working itself, as memcpy does not allow overlap. The captured key is kept and shown with
    // its new binding.
    void Replace(const uint32_t *map) {
        std::memcpy(working, map, sizeof working);
        if (const int32_t action = Selected(); action != kNone)
            RebuildKeys(uint32_t(action));
        ShowCaptured(captured, true);
        Store();
    }

    // Indexed by key: the action bound to it, or the key's own number when it is free.
    // ShowCaptured and Remove depend on that form.
    uint32_t working[kKeyCount] = {};
    uint32_t undo[kKeyCount] = {};
    int32_t captured = kNone;
};

}  // namespace ui_opt_keys

uintptr_t DlgKeyProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_keys::Keys>::Proc(msg, value, out);
}
