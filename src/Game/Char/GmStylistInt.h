// The parts the mercenary roster and the hair stylist share: the option
// picker's row of 84 x 84 portraits (one doll each) that fades in over a
// second, the rows themselves, and the world reads both windows make.
//
// Thread rules: the UI thread only; no locks.
#pragma once

#include <cstdint>

#include "Base/files/File.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Char/GmCharApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// What the mercenary roster and the hair stylist read of the world: the
// own character's look, name, flags and equipment, the account's
// allowances, the map's instance flag and the random source. The real reads
// unless a test gives its own.
struct GmStylistWorld {
    uint32_t (*ownAppearance)();            // the own composite's appearance word, 0 without one
    const char16_t *(*ownName)();           // the own character's name, null without one
    uint32_t (*featureCount)(int32_t id);   // an account feature's quantity
    uint32_t (*featureLeft)(int32_t id);    // its quantity not yet used
    uint32_t (*playerFlags)();              // the costume display bits
    uint32_t (*equippedItem)(uint32_t slot);  // the own item in an equipment slot, 0 none
    uint32_t (*equipSlotOfType)(uint32_t itemType);
    uint32_t (*instanceFlagC)();
    uint32_t (*random)();
};
const GmStylistWorld &GmStylistRealWorld();
#if VD_TEST_BUILD
// Installs the test's world (null: the real one).
void GmStylistSetWorldForTest(const GmStylistWorld *world);
#endif

namespace gm_stylist {

inline constexpr float kFadeSeconds = 1.0f;
inline constexpr float kFadeStep = 1.0f / 60.0f;
inline constexpr uint32_t kFadeTimer = 1;
inline constexpr uint32_t kRowStyle = 0x1040;
inline constexpr float kRowSize = 84.0f;

// The world the windows read, the test's or the real one.
const GmStylistWorld &World();
// The doll the program gave, else a plain frame's.
FrProc DollProc();

// A fade from 0 to 1 over a second on 1/60-second timers.
struct Fade {
    float duration = kFadeSeconds, elapsed = 0, from = 0, to = 1;

    void Restart(HFrame frame) {
        elapsed = 0;
        duration = kFadeSeconds;
        from = 0;
        to = 1;
        FrKillTimer(frame, kFadeTimer);
        FrSetTimer(frame, kFadeTimer, kFadeStep);
    }
    // One timer: the value now; the timer is set again until the end.
    float Step(HFrame frame, float seconds) {
        elapsed = elapsed + seconds < duration ? elapsed + seconds : duration;
        if (elapsed < duration)
            FrSetTimer(frame, kFadeTimer, kFadeStep);
        else
            FrKillTimer(frame, kFadeTimer);
        return Value();
    }
    float Value() const { return duration > 0 ? from + (to - from) * elapsed / duration : to; }
};

inline void DollAlpha(HFrame doll, float alpha) {
    if (doll)
        FrSendMsg(doll, kStylistDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
}

// A portrait row: the doll over the row's frame art, background by the
// selected flag; a press notifies the list code 8 with the row index.
template <uint32_t ZoomView>
class COptionRow : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t param) override { index = uint32_t(*reinterpret_cast<const uintptr_t *>(param)); }
    void OnInitialize() {
        const HFrame doll = FrCreate(frame, kStylistDollStyle, kStylistRowDoll, DollProc(), 0, nullptr);
        if (!doll)
            return;
        const GmStylistDollColour colour{kStylistRowColour, 0};
        FrSendMsg(doll, kStylistDollMsgPedestal, reinterpret_cast<uintptr_t>(&colour), nullptr);
        const GmStylistDollMouse mouse{0, 0, ZoomView};
        FrSendMsg(doll, kStylistDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
    }
    void OnDraw(const FrDrawParams &p) override {
        static constexpr FrTexSize kArtSize{32, 32};
        const uint32_t layer = selected ? kSelectedLayer : kPlainLayer;
        if (!(p.layers & (1u << layer)))
            return;
        const float grow = selected ? 4.0f : 0.0f;
        const FrQuadRect rect{-grow, -grow, p.width + grow, p.height + grow};
        FrAddNineGridThirds(frame, &rect, FileIdName(selected ? kSelectedArt : kPlainArt).name, &kArtSize, 7, 0, layer,
                            nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        if (const HFrame doll = FrGetChild(frame, kStylistRowDoll))
            FrSetRect(doll, &at, &size);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kRowSize, kRowSize};
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrNotifyParent(frame, kStylistNotifyRow, index, nullptr);
    }
    // The doll covers the row: its press is the row's.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kStylistRowDoll && n.code == kStylistDollNotifyPress)
            FrNotifyParent(frame, kStylistNotifyRow, index, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kStylistRowMsgSelected)
            return false;
        const uint32_t on = UiArg<kStylistRowMsgSelected>(value) ? 1 : 0;
        if (on == selected)
            return true;
        selected = on;
        if (const HFrame doll = FrGetChild(frame, kStylistRowDoll)) {
            const GmStylistDollColour colour{on ? kStylistRowSelectedColour : kStylistRowColour, 0};
            FrSendMsg(doll, kStylistDollMsgPedestal, reinterpret_cast<uintptr_t>(&colour), nullptr);
            FrSendMsg(doll, kStylistDollMsgSelected, on, nullptr);
        }
        FrInvalidate(frame);
        return true;
    }

    uint32_t index = 0;
    uint32_t selected = 0;

private:
    static constexpr uint32_t kPlainArt = 144524, kSelectedArt = 257163;
    static constexpr uint32_t kPlainLayer = 9, kSelectedLayer = 8;
};

// The picker: a scrolling view over a frame list of rows laid side by side;
// the row of the selection carries the selected flag; a pressed row is told
// to the parent as code 8 with its index.
class CPickerBase : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() { CreateView(u"GmView-StylistOptions"); }
    void CreateView(const char16_t *form) {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        const HFrame view = FrCreate(frame, kViewStyle, kStylistPickerView, UiCtlViewProc,
                                     reinterpret_cast<uintptr_t>(&content), u"Icons");
        if (const HFrame list = view ? CtlViewGetContent(view) : 0) {
            if (const CtlFrameListArrangeProc arrange = ArrangeRows())
                FrSendMsg(list, 82, reinterpret_cast<uintptr_t>(arrange), nullptr);
            FrSendMsg(list, 83, reinterpret_cast<uintptr_t>(&MeasureRows), nullptr);
        }
        const FrFormControlDef controls[] = {{kStylistPickerView, 0, 0, 400, 100, 1 | 2 | 4 | 8, 0, 0}};
        const FrSizeInt design{400, 100};
        if (!FrSetForm(frame, form))
            FrFormDefine(frame, form, &design, 1, controls);
    }
    HFrame List() const {
        const HFrame view = FrGetChild(frame, kStylistPickerView);
        return view ? CtlViewGetContent(view) : 0;
    }
    HFrame Row(uint32_t i) const { return FrGetChild(List(), int32_t(i)); }
    HFrame RowDoll(uint32_t i) const { return FrGetChild(Row(i), kStylistRowDoll); }

    void SetRowCount(uint32_t count, FrProc rowProc) {
        const HFrame list = List();
        if (!list)
            return;
        for (uint32_t i = 0; i < rows; ++i) {
            if (const HFrame r = Row(i))
                FrDestroy(r);
        }
        rows = count;
        for (uint32_t i = 0; i < rows; ++i)
            CtlFrameListAddRow(list, kRowStyle, i, rowProc, i);
        if (selected < rows)
            SendSelected(selected, 1);
    }
    void Select(uint32_t row) {
        SendSelected(selected, 0);
        selected = row;
        SendSelected(selected, 1);
    }
    void ScrollToSelected() {
        const HFrame row = Row(selected);
        if (!row)
            return;
        FrPoint at{};
        FrSize size{};
        FrGetRects(row, &at, &size, nullptr, nullptr);
        const FrRectF r{at.x, at.y, at.x + size.w, at.y + size.h};
        CtlViewEnsureVisible(FrGetChild(frame, kStylistPickerView), &r);
    }

    // The messages every picker answers alike: 84 stores the word the rows
    // start from and refreshes, 85 moves the selection.
    bool PickerMessage(const FrameMsg *msg, uintptr_t value) {
        switch (msg->id) {
        case kStylistPickerMsgValue:
            stored = UiArg<kStylistPickerMsgValue>(value);
            Refresh();
            return true;
        case kStylistPickerMsgSelect:
            Select(UiArg<kStylistPickerMsgSelect>(value));
            return true;
        default:
            return false;
        }
    }
    // The fade: the rows that show something fade in, the others stay clear.
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != kFadeTimer)
            return;
        const float value = fade.Step(frame, t.elapsed);
        for (uint32_t i = 0; i < rows; ++i)
            DollAlpha(RowDoll(i), RowFades(i) ? value : 0.0f);
    }
    virtual void Refresh() = 0;
    virtual bool RowFades(uint32_t) const { return true; }

    // A row's press through the list: index checked against the rows.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kStylistPickerView || n.code != kListForwarded)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (!row || row->code != kStylistNotifyRow)
            return;
        const uint32_t index = uint32_t(row->data);
        ASSERTMSG(index < rows, "stylist picker: a row past the count");
        if (index < rows)
            FrNotifyParent(frame, kStylistNotifyRow, index, nullptr);
    }

    uint32_t selected = ~0u;
    uint32_t rows = 0;
    uint32_t stored = 0;
    Fade fade;

private:
    static constexpr uint32_t kViewStyle = 0xA000;
    static constexpr uint32_t kListForwarded = 6;

    static CtlFrameListArrangeProc ArrangeRows();
    static void MeasureRows(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *m) {
        if (!m->desired)
            return;
        FrSize total{0, 0};
        const FrSize avail{m->width, m->height};
        for (uint32_t i = 0; i < rows->count; ++i) {
            FrSize s{};
            FrMeasure(&s, rows->data[i], &avail);
            total.w += s.w;
            total.h = total.h > s.h ? total.h : s.h;
        }
        *m->desired = total;
    }
    void SendSelected(uint32_t row, uint32_t on) {
        if (const HFrame r = row < rows ? Row(row) : 0)
            FrSendMsg(r, kStylistRowMsgSelected, UiWord<kStylistRowMsgSelected>(on), nullptr);
    }
};

// A preview: the doll in a frame with a border, the own look or a chosen
// one, fading in after each change of the equipment it shows.
class CPreviewBase : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static constexpr uint32_t kDoll = 0;

    // The border, the doll with its background, mouse and view records,
    // and the player's equipment changes heard.
    void CreateDoll(const GmStylistDollMouse &mouse, const GmStylistDollView &view) {
        FrPushProc(frame, UiCtlPanelProc, 1);
        if (const HFrame doll = FrCreate(frame, kStylistDollStyle, kDoll, DollProc(), 0, nullptr)) {
            const GmStylistDollColour colour{kStylistPreviewColour, 0};
            FrSendMsg(doll, kStylistDollMsgPedestal, reinterpret_cast<uintptr_t>(&colour), nullptr);
            FrSendMsg(doll, kStylistDollMsgMouse, reinterpret_cast<uintptr_t>(&mouse), nullptr);
            FrSendMsg(doll, kStylistDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
        }
        FrRegisterMsg(frame, UI_MSG_ITEM_EQUIPPED);
        FrRegisterMsg(frame, UI_MSG_ITEM_UNEQUIPPED);
    }
    HFrame Doll() const { return FrGetChild(frame, kDoll); }
    void FadeIn() {
        DollAlpha(Doll(), 0.0f);
        fade.Restart(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        if (const HFrame doll = Doll())
            FrSetRect(doll, &at, &size);
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kFadeTimer)
            DollAlpha(Doll(), fade.Step(frame, t.elapsed));
    }
    // Slots from..to - 1 and the costume slots 7 and 8 by their flag bits,
    // each with the own equipped item.
    static void EquipOwn(HFrame doll, uint32_t from, uint32_t costumeFlag, uint32_t headFlag) {
        const GmStylistWorld &world = World();
        const uint32_t flags = world.playerFlags();
        for (uint32_t e = from; e < kEquipSlots; ++e) {
            if ((e == kCostumeSlot && !(flags & costumeFlag)) || (e == kCostumeHeadSlot && !(flags & headFlag)))
                continue;
            const GmStylistDollSlot item{world.equippedItem(e), e, 0};
            FrSendMsg(doll, kStylistDollMsgSlot, reinterpret_cast<uintptr_t>(&item), nullptr);
        }
    }

    static constexpr uint32_t kEquipSlots = 9, kCostumeSlot = 7, kCostumeHeadSlot = 8;
    Fade fade;
};

}  // namespace gm_stylist
