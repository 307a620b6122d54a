// Inside the options window: its tabs' procs and the small steps the tabs
// share (making labels, drop lists, check boxes and sliders, reading and
// setting them without notifications, one labelled row of a tab's column,
// a device setting in both mode sets).
//
// Thread rules: the frame system's thread only.
#pragma once

#include <cstdint>

#include "Engine/Controls/CtlApi.h"
#include "Engine/Frame/FrApi.h"
#include "Ui/Controls/UiCtlColumn.h"

// The tabs, each a window class of its own.
uintptr_t DlgOptGeneralProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t DlgOptGrProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t DlgOptAdvProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t DlgOptSoundProc(const FrameMsg *msg, uintptr_t value, void *out);
// The customisation tab and its check list (its content, created with a
// pointer to the game view's window list for the build).
uintptr_t DlgCustomizeProc(const FrameMsg *msg, uintptr_t value, void *out);
uintptr_t DlgCustomizeListProc(const FrameMsg *msg, uintptr_t value, void *out);
// The key-binding tab; one lives at a time.
uintptr_t DlgKeyProc(const FrameMsg *msg, uintptr_t value, void *out);

// The placement control laid over one game window while the interface is
// customised (a top-level frame, a sibling of its window): created with a
// pointer to its window's child id and placement record slot.
struct UiCtlPlaceInit {
    uint32_t targetId;
    uint32_t slot;  // below kPrefWindowCount
};
uintptr_t UiCtlPlaceProc(const FrameMsg *msg, uintptr_t value, void *out);
// Where the control's window goes when the frame system moved or resized
// the control (m) through the handle (4..11 an edge or corner, 12 the move
// area): the window measured within the control's new size (a zero side
// takes the control's), with the edge opposite the dragged one kept.
void UiCtlPlaceTargetRect(const FrMovedMsg &m, uint32_t handle, const FrSize &measured, FrPoint *at, FrSize *size);

// The options window's children and pages.
enum : uint32_t { kUiOptChildHeader = 0, kUiOptChildPages = 1 };
enum : int32_t {
    kUiOptPageGeneral = 0,
    kUiOptPageGraphics = 1,
    kUiOptPageSound = 2,
    kUiOptPageKeys = 3,
    kUiOptPageCustomize = 4,
    kUiOptPageCount = 5,
};
// The window's creation styles.
inline constexpr uint32_t kUiOptOutsideGame = 0x1000;
inline constexpr uint32_t kUiOptCustomize = 0x2000;

// The graphics tab's children the tests reach.
enum : uint32_t {
    kUiOptGrAdvanced = 0,
    kUiOptGrCountdown = 8,
    kUiOptGrErrorBox = 9,
    kUiOptGrResolution = 11,
    kUiOptGrRefresh = 12,
    kUiOptGrMultiSample = 13,
    kUiOptGrQuality = 14,
    kUiOptGrScale = 15,
};

// A tab's window class: a group of controls laid out in one column, laid out
// again once (timer 0) after a child's size or the language changed.
class CUiOptTab : public CUiColumnCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr uint32_t kRelayoutTimer = 0;

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kRelayoutTimer)
            Relayout();
    }
    void OnLanguage(const FrLanguageMsg &) override { Relayout(); }

protected:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    void RelayoutSoon() {
        if (relayoutPending)
            return;
        relayoutPending = true;
        FrSetTimer(frame, kRelayoutTimer, 0.0f);
    }
    void Relayout() {
        relayoutPending = false;
        FrInvalidateSize(frame);
        FrInvalidateLayout(frame);
    }

private:
    bool relayoutPending = false;
};

// The program-wide last tab (0 at start).
int32_t UiOptionsLastTab();
#if VD_TEST_BUILD
void UiOptionsSetLastTabForTest(int32_t tab);
#endif

// Making the tabs' controls: a label (CtlTextProc) with an encoded text
// id, a product drop list, check box, push button and slider.
HFrame UiOptLabel(HFrame parent, uint32_t id, uint32_t textId, uint32_t style, const char16_t *name);
HFrame UiOptDrop(HFrame parent, uint32_t id, const char16_t *name);
HFrame UiOptCheck(HFrame parent, uint32_t id, uint32_t textId, const char16_t *name);
HFrame UiOptButton(HFrame parent, uint32_t id, uint32_t style, uint32_t textId, const char16_t *name);
HFrame UiOptSlider(HFrame parent, uint32_t id, int32_t minimum, int32_t maximum, const char16_t *name);

// The drop lists: the selected index (-1 none), selecting without a
// notification, adding an item, an item's value, the item count.
int32_t UiOptDropSelected(HFrame drop);
void UiOptDropSelect(HFrame drop, int32_t index);
void UiOptDropAdd(HFrame drop, const char16_t *encoded, uint32_t value);
uint32_t UiOptDropValue(HFrame drop, uint32_t index);
uint32_t UiOptDropCount(HFrame drop);
void UiOptDropClear(HFrame drop);
// The index of the first item of that value, or -1.
int32_t UiOptDropFind(HFrame drop, uint32_t value);

// Check boxes and sliders, set without a notification.
uint32_t UiOptChecked(HFrame check);
void UiOptSetCheck(HFrame check, uint32_t on);
int32_t UiOptSliderValue(HFrame slider);
void UiOptSetSlider(HFrame slider, int32_t value);

// One row of a tab's column: the label in a column labelWidth wide at the
// left, the control filling the rest, then gap units.
void UiOptRow(UiColumn &column, HFrame label, HFrame control, float labelWidth, float gap);
// One child on a line of its own, then gap units.
void UiOptLine(UiColumn &column, HFrame child, float gap, float indent = 0.0f);
// The widest measured width of the children.
float UiOptWidest(HFrame parent, const uint32_t *ids, uint32_t count);

// A device setting in the windowed and the full-screen mode sets.
void UiOptSetBothSets(uint32_t param, uint32_t value);
// The shadows' level (0..4): released at 1 or less, made above.
void UiOptSetShadows(uint32_t level);
// Post-processing on or off; the graphics core decides whether it runs.
void UiOptSetPostProcess(uint32_t on);
uint32_t UiOptPostProcessOn();
