// The web link (a text button that opens one of 26 fixed web pages), the
// expand button and the hint panel.
#include <iterator>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Url.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSkinInt.h"

namespace {

// The links: the web page id and the link's text id, by link index.
struct Link {
    uint32_t page, text;
};
// The row number is what creators and kUiUrlMsgSetLink pass and what the frame keeps, so moving a
// row changes existing links: index 0 opens page 26, index 11 opens page 4. The array is sized by
// kUiUrlLinkCount, and a list shorter than that still compiles, with zeros in the last rows.
constexpr Link kLinks[kUiUrlLinkCount] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},    {33, 89069}, {34, 16},
    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044}, {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518},
    {44, 87519}, {45, 87520}, {46, 87521}, {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

void OpenPage(uint32_t page) {
    UiOpenUrlById(page);
}
// Clicks go through this pointer, which lets a test build put its own opener in place.
void (*g_openPage)(uint32_t page) = OpenPage;

// Asserts and also returns the result, so that callers skip the table read on a bad index instead
// of leaning on the assertion alone.
bool LinkValid(uintptr_t index, const char *what) {
    ASSERTMSG(index < std::size(kLinks), what);
    return index < std::size(kLinks);
}

// Reads the table unchecked: the caller has to pass the index through LinkValid first.
void ShowLink(HFrame frame, uintptr_t index) {
    CtlTextBtnSetText(frame, TextEncodeId(kLinks[index].text));
}

// The expand button: a 32 x 32 image of four 16 x 16 cells.
constexpr uint32_t kExpandFile = 193142;
constexpr FrCellSize kExpandCell{16, 16}, kExpandImage{32, 32};
constexpr uint32_t kExpandCells = 4;
constexpr uint32_t kExpandStyle = kCtlBtnCheck | kCtlBtnClickOnPress;  // toggles itself

// The hint panel's looks: the 32 x 32 background and the close box's two
// 16 x 16 cells (a 32 x 16 image).
struct HintLook {
    uint32_t flag;  // the first look whose flag is set; the last: none
    uint32_t background, closeBox;
};
// The order is the precedence: with both flags set, look A wins. The row with flag 0 can match no
// flag and has to stay last, because HintLookOf falls back to the last row.
constexpr HintLook kHintLooks[] = {
    {kUiHintLookA, 151819, 151820},
    {kUiHintLookB, 344369, 151820},
    {0, 151817, 151818},
};
enum : uint32_t { kHintLayerBack = 1, kHintLayerClose = 2 };
constexpr FrInsets kHintInsets{10, 12, 10, 12};
constexpr float kHintCloseTop = 26.0f;
// The close box: {r - 18, t - 26, r - 2, t - 10}.
constexpr float kHintCloseLeft = 18.0f, kHintCloseRight = 2.0f, kHintCloseBelow = 26.0f, kHintCloseAbove = 10.0f;

struct ControlsSkin {
    HFrameImageList expand = nullptr;                       // from the first use to the last frame's end
    HFrameImageList hintClose[std::size(kHintLooks)] = {};  // likewise, one a look
};
ControlsSkin g_controls;

const UiSkinCellButton kExpandButton{
    &g_controls.expand,
    kImgFmtArgb8888,
    0,
    kExpandCell,
    kExpandImage,
    kExpandFile,
    kExpandCells,
    "UiCtlBtnExpand: the image list exists already",
    [](const FrameMsg *msg) { return UiCtlBtnExpandCell(CtlMsg72Get(msg->frame), FrIsMouseOver(msg->frame)); }};

// The loop stops one short of the end and the last row is the fallback. With three rows,
// kUiHintLookB alone gives 1 and neither flag gives 2.
uint32_t HintLookOf(uint32_t flags) {
    for (uint32_t i = 0; i + 1 < std::size(kHintLooks); ++i) {
        if (flags & kHintLooks[i].flag)
            return i;
    }
    return uint32_t(std::size(kHintLooks) - 1);
}

HFrameImageList MakeList(uint32_t file, const FrCellSize &cell, const FrCellSize &image, uint32_t cells) {
    return FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(file).name, cells);
}

// Takes the handle's address so that it can null it: a second call then does nothing, and the next
// class init finds the slot empty.
void FreeList(HFrameImageList *list) {
    if (*list)
        HandleClose(HandleOf(*list));
    *list = nullptr;
}

bool HintInside(float v, float from, float to) {
    return v >= from && v < to;
}

void HintDraw(HFrame frame, uint32_t flags, const FrDrawParams *p) {
    const uint32_t look = HintLookOf(flags);
    const FrRectF o = UiSkinOuter(frame, p);
    if (p->layers & (1u << kHintLayerBack))
        UiSkinNineGrid(frame, o, kHintLooks[look].background, 32, 32, 7, kHintLayerBack, nullptr);
    if ((flags & kUiHintClose) && (p->layers & (1u << kHintLayerClose)) && g_controls.hintClose[look]) {
        const FrQuadRect q{o.right - kHintCloseLeft, o.top - kHintCloseBelow, o.right - kHintCloseRight,
                           o.top - kHintCloseAbove};
        // Doubles as the cell index: 1 when either of the two nonClient values names the close
        // box, otherwise 0.
        const uint32_t lit = p->nonClient[0] == kUiNcClose || p->nonClient[1] == kUiNcClose;
        FrAddImgListImage(frame, &q, g_controls.hintClose[look], lit, kHintLayerClose, nullptr);
    }
}

}  // namespace

// Returns 0 for an index outside the table, as does UiCtlUrlText.
uint32_t UiCtlUrlPage(uint32_t index) {
    return LinkValid(index, "UiCtlUrl: no such link") ? kLinks[index].page : 0;
}

uint32_t UiCtlUrlText(uint32_t index) {
    return LinkValid(index, "UiCtlUrl: no such link") ? kLinks[index].text : 0;
}

uintptr_t UiCtlUrlProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase: {
        // The text button is made with the link's text.
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        q->baseProc = CtlTextBtnProc;
        // The creation index arrives here, before the frame has its own data, and a bad one leaves
        // the base without a text.
        q->baseParam = LinkValid(q->param, "UiCtlUrl: the link of the creation index does not exist")
                           ? reinterpret_cast<uintptr_t>(TextEncodeId(kLinks[q->param].text))
                           : 0;
        break;
    }
    // The index is stored as it came, unchecked. That is why the click below tests it again before
    // it reads the table.
    case kFrMsgAttached:
        *msg->procData = *UiArg<kFrMsgAttached>(value);
        break;
    case kFrMsgNotifyOwn: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyOwn>(value);
        if (n->code == kCtlNotifyClicked && LinkValid(*msg->procData, "UiCtlUrl: the link index went bad"))
            g_openPage(kLinks[*msg->procData].page);
        break;
    }
    // The text and the stored index change together, so the label and the page opened stay in
    // step. A bad index changes neither, and the message counts as answered either way.
    case kUiUrlMsgSetLink:
        if (LinkValid(value, "UiCtlUrl: no such link")) {
            ShowLink(frame, value);
            *msg->procData = value;
        }
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

void UiCtlUrlSetLink(HFrame frame, uint32_t index) {
    FrSendMsg(frame, kUiUrlMsgSetLink, index, nullptr);
}

uintptr_t UiCtlBtnExpandProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgQueryBase) {
        FrProcQuery *q = UiArg<kFrMsgQueryBase>(value);
        // The style is added to with |=, so the flags the creator passed survive.
        q->baseProc = UiCtlBtnProc;
        *q->style |= kExpandStyle;
    } else if (msg->id == kFrMsgClassShutdown) {
        ASSERTMSG(g_controls.expand, "UiCtlBtnExpand: no image list to release");
    }
    // A nonzero result means the shared cell button code has dealt with the message, and FrDefProc
    // must not see it.
    if (UiSkinCellButtonMessage(kExpandButton, msg, value, out))
        return 0;
    return FrDefProc(msg, value, out);
}

// The checked state picks the pair of cells and the mouse the one within it: 0 plain, 1 hovered, 2
// checked, 3 checked and hovered. Any nonzero argument counts as one, so the result stays below
// kExpandCells.
uint32_t UiCtlBtnExpandCell(uint32_t checked, uint32_t hover) {
    return (checked ? 2u : 0u) + (hover ? 1u : 0u);
}

uintptr_t UiCtlHintProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const HFrame frame = msg->frame;
    const uint32_t flags = UiSkinFlags(msg);
    switch (msg->id) {
    case kFrMsgClassInit:
        // Each look gets a list of its own, even though looks A and B name the same file. Shutdown
        // can therefore close every slot without asking whether another one shares its handle.
        for (uint32_t i = 0; i < std::size(kHintLooks); ++i) {
            ASSERTMSG(!g_controls.hintClose[i], "UiCtlHint: the close box's image list exists already");
            if (!g_controls.hintClose[i])
                g_controls.hintClose[i] = MakeList(kHintLooks[i].closeBox, {16, 16}, {32, 16}, 2);
        }
        break;
    case kFrMsgClassShutdown:
        // The loop variable is a reference, so FreeList nulls the slots themselves and not copies.
        for (HFrameImageList &list : g_controls.hintClose)
            FreeList(&list);
        break;
    case kFrMsgDraw:
        HintDraw(frame, flags, UiArg<kFrMsgDraw>(value));
        break;
    case kFrMsgInsets:
        if (auto *in = static_cast<FrInsets *>(out)) {
            *in = kHintInsets;
            // The box's lower edge lies 26 units below the top, so the content begins just beneath
            // it.
            if (flags & kUiHintClose)
                in->top = kHintCloseTop;
        }
        return 0;
    // Matches the rectangle HintDraw fills, so the two have to change together. In a 200 x 100
    // frame that is x from 182 to below 198 and y from 74 to below 90.
    case kFrMsgHitTestFrame: {
        const FrHitRecord *r = UiArg<kFrMsgHitTestFrame>(value);
        if ((flags & kUiHintClose) && *r->result &&
            HintInside(r->x, r->width - kHintCloseLeft, r->width - kHintCloseRight) &&
            HintInside(r->y, r->height - kHintCloseBelow, r->height - kHintCloseAbove)) {
            *r->result = kUiNcClose;
            return 0;
        }
        break;
    }
    case kFrMsgNonClient:
        if (UiSkinCloseChanged(UiArg<kFrMsgNonClient>(value)))
            FrInvalidateLayers(frame, 1u << kHintLayerClose);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

#if VD_TEST_BUILD
// Null puts the real opener back.
void UiCtlSetUrlOpenerForTest(void (*open)(uint32_t page)) {
    g_openPage = open ? open : OpenPage;
}
#endif
