// The books' two buttons: the small icon button (insert, present page)
// whose cell follows its column and state, and the big close and contents
// buttons.
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace bk_button {

constexpr uint32_t kIconFile = 329741, kIconCells = 15, kNoCell = 15, kStatesPerColumn = 3, kInitialColumn = 5;
constexpr FrCellSize kIconCell{32, 32}, kIconImage{256, 64};
constexpr float kIconSide = 22, kGrowLow = 5, kGrowHigh = 6;
constexpr uint32_t kCloseFile = 329767, kContentsFile = 332772, kBigCells = 3;
constexpr FrCellSize kBigCell{64, 36}, kBigImage{64, 128};
constexpr float kBigWidth = 64, kBigHeight = 36;
constexpr uint32_t kDrawLayer = 0;
enum : uint32_t { kStateIdle = 0, kStateOver = 1, kStatePressed = 2 };

HFrameImageList g_icons = nullptr;
HFrameImageList g_big[2] = {};

HFrameImageList MakeList(uint32_t file, const FrCellSize &cell, const FrCellSize &image, uint32_t cells) {
    return FrImgListCreateGrid(kImgFmtArgb8888, kBkListOp, kBkListStage, &cell, &image, FileIdName(file).name, cells);
}
void Release(HFrameImageList *list) {
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}

// The state a button shows by itself: pressed while disabled or held,
// over while the mouse is on it.
// The draw record's rectangle is the content's: the push button's border
// insets lie around it.
FrQuadRect Outer(HFrame frame, const FrDrawParams &p) {
    const FrInsets in = FrGetInsets(frame);
    return {p.local[0] - in.left, p.local[1] - in.bottom, p.local[2] + in.right, p.local[3] + in.top};
}
// A measure answer that makes the whole frame width x height.
FrSize Content(HFrame frame, float width, float height) {
    const FrInsets in = FrGetInsets(frame);
    return {width - in.left - in.right, height - in.bottom - in.top};
}

uint32_t StateOf(HFrame frame) {
    if (!FrIsEnabled(frame) || CtlMsg73Get(frame))
        return kStatePressed;
    return FrIsMouseOver(frame) ? kStateOver : kStateIdle;
}

}  // namespace bk_button

uint32_t BkIconCell(uint32_t column, uint32_t state) {
    const uint32_t cell = column * bk_button::kStatesPerColumn + state;
    return cell < bk_button::kNoCell ? cell : bk_button::kNoCell;
}

namespace bk_button {

class BkIconButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkIconButton";
    static constexpr FrProc kBaseProc = CtlBtnProc;

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kBkIconMsgState)
            m_state = UiArg<kBkIconMsgState>(value);
        else if (msg->id == kBkIconMsgColumn)
            m_column = UiArg<kBkIconMsgColumn>(value);
        else
            return false;
        FrInvalidate(frame);
        return true;
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kDrawLayer)) || !g_icons)
            return;
        const uint32_t cell = BkIconCell(m_column, m_state != kBkIconStateAuto ? m_state : StateOf(frame));
        if (cell == kNoCell)
            return;
        // Grown past the button: the icon's art has a soft edge around it.
        const FrQuadRect o = Outer(frame, p);
        const FrQuadRect q{o.x0 - kGrowLow, o.y0 - kGrowHigh, o.x1 + kGrowHigh, o.y1 + kGrowLow};
        FrAddImgListImage(frame, &q, g_icons, cell, kDrawLayer, nullptr);
    }
    void OnEnableChanged(uintptr_t) override { FrInvalidate(frame); }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }

private:
    uint32_t m_state = kBkIconStateAuto, m_column = kInitialColumn;
};

class BkBigButton : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkBigButton";
    static constexpr FrProc kBaseProc = CtlBtnProc;

    void OnDraw(const FrDrawParams &p) override {
        const HFrameImageList list = g_big[FrTestStyle(frame, kBkButtonClose) ? 0 : 1];
        if (!(p.layers & (1u << kDrawLayer)) || !list)
            return;
        const FrQuadRect q = Outer(frame, p);
        FrAddImgListImage(frame, &q, list, StateOf(frame), kDrawLayer, nullptr);
    }
    void OnEnableChanged(uintptr_t) override { FrInvalidate(frame); }
    void OnHover(uintptr_t) override { FrInvalidate(frame); }
};

}  // namespace bk_button

uintptr_t BkIconButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace bk_button;
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_icons, "Books: the icon list exists already");
        if (!g_icons)
            g_icons = MakeList(kIconFile, kIconCell, kIconImage, kIconCells);
    } else if (msg->id == kFrMsgClassShutdown) {
        Release(&g_icons);
    } else if (msg->id == kFrMsgDrawElement) {
        return 0;  // the icon is the whole button: no box under it
    } else if (msg->id == kFrMsgMeasure) {
        // A fixed size, not the push button's by its label.
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = Content(msg->frame, kIconSide, kIconSide);
        return 0;
    }
    return UiCtlNamedProc<BkIconButton, BkIconButtonProc>(msg, value, out);
}

uintptr_t BkButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace bk_button;
    if (msg->id == kFrMsgClassInit) {
        ASSERTMSG(!g_big[0] && !g_big[1], "Books: the button lists exist already");
        if (!g_big[0])
            g_big[0] = MakeList(kCloseFile, kBigCell, kBigImage, kBigCells);
        if (!g_big[1])
            g_big[1] = MakeList(kContentsFile, kBigCell, kBigImage, kBigCells);
    } else if (msg->id == kFrMsgClassShutdown) {
        Release(&g_big[0]);
        Release(&g_big[1]);
    } else if (msg->id == kFrMsgDrawElement) {
        return 0;  // the picture is the whole button
    } else if (msg->id == kFrMsgMeasure) {
        if (const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value); m && m->desired)
            *m->desired = Content(msg->frame, kBigWidth, kBigHeight);
        return 0;
    }
    return UiCtlNamedProc<BkBigButton, BkButtonProc>(msg, value, out);
}
