// The product's edit box: the text edit with the product's background,
// caret, selection, input-method state icon and text colours, the Caps Lock
// warning on a tip and the input method's windows in the product's look.
#include "App/EvtApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinInt.h"

// The edit's messages the look answers.
enum UiEditBoxMsg : uint32_t {
    kUiEditBoxMsgText = 79,  // draw the text
};
VD_UI_PAYLOAD(kUiEditBoxMsgText, const FrTextParams *)

namespace {
namespace uictl_edit {

// The parts the edit asks for.
enum : uint32_t { kPartBackground = 0, kPartCaret = 1, kPartImeIcon = 12, kPartSelection = 13 };
enum : uint32_t { kMsgCapsWarning = 80, kMsgImeProcs = 81 };

// Background nine-grids (32 x 16): focused and writable, else.
constexpr uint32_t kBackFocused = 134717, kBackIdle = 134716;
constexpr uint32_t kBackWidth = 32, kBackHeight = 16;
constexpr FrInsets kInsets{6, 3, 6, 3};
constexpr uint32_t kCaretColor = 0xFFF0F0F0, kSelectionColor = 0x60A096DC;
constexpr uint32_t kTextColor = 0xFFF0F0F0, kTextGrey = 0xFFA0A0A0;
constexpr uint32_t kTextLayer = 6;
// The Caps Lock warning's text.
constexpr uint32_t kCapsText = 42;

// The input method's state icons: 24 cells of 17 x 17 in a 128 x 128 image.
constexpr uint32_t kIconFile = 8959, kIconImage = 128, kIconCell = 17, kIconCount = 24;
// Input languages: 0 none, 2 and 3 the Chinese ones whose conversion value
// carries the input method's number in its high half; an edit that takes
// the input method reports 5 until the input method's own report.
constexpr uint32_t kLangNone = 0, kLangTraditional = 2, kLangSimplified = 3, kLangTaken = 5;
constexpr uint32_t kMethodShift = 16;
constexpr uint32_t kFirstTraditional = 4, kFirstSimplified = 15;

struct EditArt {
    HGrMaterial caret = nullptr, selection = nullptr;  // from the first use of the proc to the last frame's end
    HFrameImageList icons = nullptr;
    TextWords capsText;          // the warning's encoded text, from its first use while the class lives
    bool unknownLogged = false;  // the desktop's values the icons lack are logged once
};
EditArt g_edit;

void ClassInit() {
    ASSERTMSG(!g_edit.icons, "UiCtlEditBox: the edit's art exists already");
    if (g_edit.icons)
        return;
    g_edit.caret = UiSkinColorMaterial(kCaretColor);
    g_edit.selection = UiSkinColorMaterial(kSelectionColor);
    const FrCellSize cell{kIconCell, kIconCell}, image{kIconImage, kIconImage};
    g_edit.icons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kIconFile).name, kIconCount);
    g_edit.unknownLogged = false;
}

void ClassShutdown() {
    for (HGrMaterial *m : {&g_edit.caret, &g_edit.selection}) {
        if (*m)
            HandleClose(HandleOf(*m));
        *m = nullptr;
    }
    if (g_edit.icons)
        HandleClose(HandleOf(g_edit.icons));
    g_edit.icons = nullptr;
    ArrayDestroy(&g_edit.capsText);
}

bool Writable(HFrame frame) {
    return FrHasFocus(frame) && !CtlEditIsReadOnly(frame);
}

FrRectF RectOf(const FrElementParams *e) {
    return {e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
}

int32_t ImeCell(uint32_t language, uint32_t conversion) {
    if (language == kLangNone || language == kLangTaken)
        return kUiImeIconNone;
    uint32_t cell;
    if (conversion < (1u << kMethodShift))
        cell = conversion ? language : 0;
    else if (language == kLangTraditional)
        cell = (conversion >> kMethodShift) + kFirstTraditional;
    else if (language == kLangSimplified)
        cell = (conversion >> kMethodShift) + kFirstSimplified;
    else
        return kUiImeIconUnknown;
    return cell < kIconCount ? int32_t(cell) : kUiImeIconUnknown;
}

void DrawImeIcon(HFrame frame, const FrElementParams *e) {
    if (!FrHasFocus(frame) || !g_edit.icons)
        return;
    const uint32_t language = EvtGetImeLanguageKind(), conversion = EvtGetImeStatus();
    const int32_t cell = ImeCell(language, conversion);
    if (cell == kUiImeIconUnknown && !g_edit.unknownLogged) {
        // The values come from the desktop's input method: one it has and
        // the icons lack shows nothing rather than stopping the program.
        g_edit.unknownLogged = true;
        LogPrintf(2, "UiCtlEditBox: no state icon for input language %u, conversion value 0x%x", language, conversion);
    }
    if (cell < 0)
        return;
    const FrQuadRect q{e->rect[0], e->rect[1], e->rect[2], e->rect[3]};
    FrAddImgListImage(frame, &q, g_edit.icons, uint32_t(cell), e->layer, static_cast<HGrModel *>(e->out));
}

// Returns true when the part is drawn here.
bool DrawPart(HFrame frame, const FrElementParams *e) {
    auto *out = static_cast<HGrModel *>(e->out);
    switch (e->kind) {
    case kPartBackground:
        UiSkinNineGrid(frame, UiSkinElementOuter(frame, e), Writable(frame) ? kBackFocused : kBackIdle, kBackWidth,
                       kBackHeight, 7, e->layer, out);
        return true;
    case kPartCaret:
        if (g_edit.caret)
            UiSkinQuad(frame, RectOf(e), g_edit.caret, e->layer, out);
        return true;
    case kPartImeIcon:
        DrawImeIcon(frame, e);
        return true;
    case kPartSelection:
        if (g_edit.selection)
            UiSkinQuad(frame, RectOf(e), g_edit.selection, e->layer, out);
        return true;
    default:
        return false;  // the composition's marks keep the control's colours
    }
}

}  // namespace uictl_edit
}  // namespace

int32_t UiCtlEditImeCell(uint32_t language, uint32_t conversion) {
    return uictl_edit::ImeCell(language, conversion);
}

uintptr_t UiCtlEditProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = CtlEditProc;
        break;
    case kFrMsgAttached:
        FrPushProc(msg->frame, UiCtlEditBoxProc, 0);
        break;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}

uintptr_t UiCtlEditBoxProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using uictl_edit::g_edit;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgClassInit:
        uictl_edit::ClassInit();
        break;
    case kFrMsgClassShutdown:
        uictl_edit::ClassShutdown();
        break;
    case kFrMsgDrawElement:
        if (uictl_edit::DrawPart(frame, UiArg<kFrMsgDrawElement>(value)))
            return 0;
        break;
    case kFrMsgEnableChanged:
        FrInvalidate(frame);
        break;
    case kFrMsgInsets:
        UiSkinAnswerInsets(out, uictl_edit::kInsets);
        return 0;
    case kUiEditBoxMsgText:
        UiSkinText(frame, UiArg<kUiEditBoxMsgText>(value),
                   FrIsEnabled(frame) ? uictl_edit::kTextColor : uictl_edit::kTextGrey, 0, 0, uictl_edit::kTextLayer);
        return 0;
    case uictl_edit::kMsgCapsWarning:
        if (auto *w = static_cast<CtlEditCapsWarning *>(out)) {
            if (!g_edit.capsText.count)
                TextEncodeElement(&g_edit.capsText, uictl_edit::kCapsText, nullptr, 0);
            w->textParam = reinterpret_cast<uintptr_t>(g_edit.capsText.data);
            w->extraProc = UiCtlTipProc;
        }
        return 0;
    case uictl_edit::kMsgImeProcs:
        if (auto *procs = static_cast<CtlEditImeProcs *>(out))
            *procs = {UiCtlImeCandProc, UiCtlImeReadingProc, UiCtlScrollProc};
        return 0;
    default:
        break;
    }
    return FrDefProc(msg, value, out);
}
