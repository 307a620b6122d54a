// The all-bags window: the carried bags 0 to 3 as rows of a scrolling
// list, joined into one grid when flag preference 87 asks for it.
#include <algorithm>

#include "App/PrefApi.h"
#include "Base/rtl/Array.h"
#include "Client/It/ItCliApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Items/InvApi.h"
#include "Game/Items/InvAuxiliaryApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace inv_aggregate {

// The joined value is kInvBagNoPanel, kInvBagWide and kInvBagJoined together; the separate grids
// use kInvBagWide alone.
constexpr uint32_t kJoinedStyle = 0x7000, kGridStyle = 0x2000;
constexpr uint32_t kViewStyle = 0x20000;
constexpr uint32_t kCarriedBags = 4;
constexpr float kRowGap = 4.0f, kFlatRow = 1.0001f;
constexpr FrSizeInt kMinSize{240, 200};
constexpr uint32_t kMouseFlags = 8;
constexpr uint32_t kMsgArrangeProc = 82, kMsgMeasureProc = 83;
constexpr uint32_t kNotifyRebuild = 7;

bool Joined() {
    return PrefGetFlag(kInvAggregatePrefJoined) != 0;
}

// Asks a row for its height at a given width. Arrange and Measure both go through here, so the
// list's total height and the row positions come from the same numbers.
float RowHeight(HFrame row, float width) {
    FrSize s{0, 0};
    const FrSize available{width, 0};
    FrMeasure(&s, row, &available);
    return s.h;
}

// Replaces the frame list's own arrangement. Y grows upward, so placing starts at the client
// height and works down. Separate rows of 100 and 60 in a height of 164 land at y 64 and y 0, with
// the gap of 4 between them.
void Arrange(HFrame, const CArray<HFrame> *rows, const FrArrangedMsg *arranged) {
    const float width = arranged->clientWidth, gap = Joined() ? 0.0f : kRowGap;
    float top = arranged->clientHeight;
    for (uint32_t i = 0; i < rows->count; ++i) {
        const float h = RowHeight(rows->data[i], width);
        const FrPoint at{0, top - h};
        const FrSize size{width, h};
        FrSetRect(rows->data[i], &at, &size);
        top -= h + gap;
    }
}

// The counterpart of Arrange: it reports the height the rows need at the offered width, which
// gives the list its scrolling extent. It has to use the same gap rule as Arrange.
void Measure(HFrame, const CArray<HFrame> *rows, const FrMeasureRecord *measure) {
    const bool joined = Joined();
    float height = 0;
    for (uint32_t i = 0; i < rows->count; ++i) {
        const float h = RowHeight(rows->data[i], measure->width);
        // A bag whose cells all continue the row before it adds no height.
        if (joined && h <= kFlatRow)
            continue;
        // The gap is counted before each row except the first, so separate rows of 100 and 60 need
        // 100 + 64 = 164.
        height += h + (joined || i == 0 ? 0.0f : kRowGap);
    }
    if (measure->desired)
        *measure->desired = {measure->width, height};
}

// Child 0 is a scrolling view whose content is a frame list, and each list row is an InvBagProc
// grid with the bag index as its child id. Bag messages, the joined preference and a row's own
// resize notification all end in Rebuild, which discards the rows and makes them again; no row
// state is kept here.
class CInvAggregate : public CUiCtl {
public:
    static constexpr const char *kProcName = "InvAggregate";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetMouseFlags(frame, kMouseFlags, 0);
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        if (const HFrame view = FrCreate(frame, kViewStyle, 0, CtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr))
            if (const HFrame list = CtlViewGetContent(view)) {
                // The list takes its layout from these two functions. They are installed before
                // the first Rebuild adds rows, so the rows are laid out by them from the start.
                FrSendMsg(list, kMsgArrangeProc, reinterpret_cast<uintptr_t>(&Arrange), nullptr);
                FrSendMsg(list, kMsgMeasureProc, reinterpret_cast<uintptr_t>(&Measure), nullptr);
            }
        FrSetMinSize(frame, &kMinSize);
        for (const uint32_t code : {uint32_t(UI_MSG_ITEM_BAG_ADDED), uint32_t(UI_MSG_ITEM_BAGS_SWAPPED),
                                    uint32_t(UI_MSG_ITEM_BAG_REMOVED), uint32_t(UI_MSG_PREF_FLAG)})
            FrRegisterMsg(frame, code);
        Rebuild();
    }
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, 0)); }
    // Old rows go first because the new ones reuse the same child ids, 0 to 3. The joined
    // preference is read on each run, since a row gets its style only when it is created; changing
    // the preference therefore needs new rows.
    void Rebuild() {
        const HFrame list = List();
        if (!list)
            return;
        for (uint32_t bag = 0; bag < kCarriedBags; ++bag)
            if (const HFrame old = FrGetChild(list, int32_t(bag)))
                FrDestroy(old);
        const uint32_t style = Joined() ? kJoinedStyle : kGridStyle;
        // A position without a bag gets no row, and the others keep their bag index as id. With
        // bags only in positions 0 and 2 the list holds children 0 and 2.
        for (uint32_t bag = 0; bag < kCarriedBags; ++bag)
            if (ItCliBagGetId(int32_t(bag)))
                CtlFrameListAddRow(list, style, bag, InvBagProc, bag);
        // The set of rows has changed, so the list's height has to be measured again, even when no
        // row was added.
        FrInvalidateSize(list);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        if (const HFrame view = FrGetChild(frame, 0))
            FrSetRect(view, &at, &size);
    }
    // Two codes are checked: the outer one says that the list passes on a row's notification, the
    // inner one, 7, is the grid's kInvBagNotifyResized. Calling Rebuild directly from here would
    // destroy the row that is still sending.
    void OnNotifyChild(FrNotifyRecord &n) override {
        // A bag row whose cells were made again.
        // The row is still in its notification: the rows are made again
        // once it has returned.
        if (n.code == kCtlFirstNotify && n.data)
            if (const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data); row->code == kNotifyRebuild)
                FrSetTimer(frame, kRebuildTimer, 0);
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kRebuildTimer)
            Rebuild();
    }
    // The three bag messages rebuild without looking at which bag changed, while a preference
    // message counts only when its first word is the joined preference.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_ITEM_BAG_ADDED:
        case UI_MSG_ITEM_BAGS_SWAPPED:
        case UI_MSG_ITEM_BAG_REMOVED:
            Rebuild();
            return false;
        case UI_MSG_PREF_FLAG:
            if (const uint32_t *w = UiArg<UI_MSG_PREF_FLAG>(value); w && w[0] == kInvAggregatePrefJoined)
                Rebuild();
            return false;
        default:
            return false;
        }
    }
    static constexpr uint32_t kCtlFirstNotify = 6, kRebuildTimer = 0;
};

}  // namespace inv_aggregate

uintptr_t InvAggregateProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<inv_aggregate::CInvAggregate, InvAggregateProc>(msg, value, out);
}
