// The letter: one parchment sheet showing the body of the book's first
// page, with a close button. A letter has one page to show whatever its
// record holds, so the sheet always asks for page 1.
#include <algorithm>

#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace bk_letter {

// Shows a one-page book as a parchment sheet through two nested frames. The outer frame creates
// the art, the close button and the sheet, and on an open or refresh message it sends the sheet
// the page number to show. The sheet looks that page up, hands its body text to a scrolling view
// and draws the parchment behind it. A click on the close button goes up to the parent as a close
// notice, which the book window acts on. The two free functions after the classes make and fill
// the scrolling view.
enum : uint32_t { kChildClose = 0, kChildSheet = 1 };
enum : uint32_t { kSheetChildBody = 1 };
constexpr uint32_t kLetterPage = 1;
constexpr float kWidth = 400, kHeight = 500;
constexpr FrPoint kClosePos{391, 450};
// The body keeps clear of the parchment's rolled edges.
constexpr float kBodyInsetY = 80, kBodyInsetX = 30;
constexpr uint32_t kSheetLayer = 0, kViewStyle = 0x20100;

class BkLetter : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkLetter";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        BkArtCreate(BOOK_KIND_LETTER);
        if (const HFrame close = FrCreate(frame, kBkButtonClose, kChildClose, BkButtonProc, 0, nullptr))
            FrSetOrder(close, 0);
        if (const HFrame sheet = FrCreate(frame, 0, kChildSheet, BkLetterPageProc, 0, nullptr))
            FrSetOrder(sheet, 1);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        // Open and refresh are handled alike, since both may bring a different body text. A
        // kBkMsgRedisplay, sent when items come or go, is left unhandled.
        if (msg->id != kBkMsgOpen && msg->id != kBkMsgRefresh)
            return false;
        if (const HFrame sheet = FrGetChild(frame, kChildSheet))
            FrSendMsg(sheet, kBkLetterMsgPage, UiWord<kBkLetterMsgPage>(kLetterPage), nullptr);
        return true;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kChildClose && n.code == kCtlNotifyClicked)
            FrNotifyParent(frame, kBkNotifyClose, 0, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame sheet = FrGetChild(frame, kChildSheet)) {
            const FrPoint at{0, 0};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(sheet, &at, &size);
        }
        if (const HFrame close = FrGetChild(frame, kChildClose)) {
            FrSize size{};
            // The button keeps its own measured size and a fixed place, so its position suits the
            // 400 x 500 that OnMeasure asks for and does not follow a resize.
            FrMeasureUnbounded(&size, close);
            FrSetRect(close, &kClosePos, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kWidth, kHeight};
    }
};

class BkLetterPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkLetterPage";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() { BkMakeBodyView(frame, kSheetChildBody); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkLetterMsgPage)
            return false;
        m_page = int32_t(UiArg<kBkLetterMsgPage>(value));
        // The record starts out cleared, so a lookup that fills in nothing leaves a null body and
        // BkShowBody hides the view.
        BookPageInfo info{};
        BkGetPageInfo(uint32_t(m_page), &info);
        BkShowBody(FrGetChild(frame, kSheetChildBody), info.texts.body);
        return true;
    }
    void OnDraw(const FrDrawParams &p) override {
        if (!(p.layers & (1u << kSheetLayer)))
            return;
        const HGrMaterial m = BkArtGetMaterial(kBkArtLetter);
        if (!m)
            return;
        const BkArtSize art = BkArtGetSize(kBkArtLetter);
        const FrQuadRect q{p.local[0], p.local[1], p.local[2], p.local[3]};
        // The size is the share of the texture that the sheet covers, counted from its origin
        // corner: on a 512 x 512 texture it would be 0.78125 by about 0.977.
        const FrTexCoord size{kWidth / float(art.width), kHeight / float(art.height)}, origin{0, 0};
        FrAddImage(frame, &q, m, &size, &origin, kSheetLayer, nullptr);
        // Each draw gets its own material reference and has to close it here, or one would leak
        // per redraw.
        HandleClose(HandleOf(m));
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame view = FrGetChild(frame, kSheetChildBody)) {
            const FrPoint at{kBodyInsetX, kBodyInsetY};
            // A 400 x 500 sheet leaves a 340 x 340 view. The clamp keeps the size from going
            // negative when the sheet is under 60 wide or 160 high.
            const FrSize size{std::max(0.0f, a.clientWidth - 2 * kBodyInsetX), std::max(0.0f, a.clientHeight - 2 * kBodyInsetY)};
            FrSetRect(view, &at, &size);
        }
    }

private:
    int32_t m_page = -1;
};

}  // namespace bk_letter

HFrame BkMakeBodyView(HFrame parent, int32_t childId) {
    // The descriptor is a local passed by address, so it is valid just while FrCreate runs.
    const CtlViewChildDesc content{0, BkTextMarkupProc, 0};
    return FrCreate(parent, bk_letter::kViewStyle, childId, BkViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
}

// A null body hides the view and leaves the old text in it; a later call with a body replaces that
// text before the view is shown again.
void BkShowBody(HFrame view, const char16_t *body) {
    if (!view)
        return;
    if (const HFrame text = CtlViewGetContent(view); text && body)
        CtlTextMlSetText(text, body);
    FrShow(view, body ? 1 : 0);
}

uintptr_t BkLetterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_letter::BkLetter, BkLetterProc>(msg, value, out);
}
uintptr_t BkLetterPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_letter::BkLetterPage, BkLetterPageProc>(msg, value, out);
}
