// The campaign credits: rolling up through the window when a chapter ends
// (the window removes itself once the last line has gone), or browsed by
// chapter in a dialog. A category row shows a title, a subtitle, a column of
// names and two columns of names; the names are localised texts split at
// ";" and asked again when the language changes.
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/View/GmViewApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_credits {

// Fills a list with one row per credits record of a chapter and either rolls that list up by clock
// time or shows it in a view with a chapter drop list. CreditsFill rebuilds the rows; each row
// keeps the two name text ids of its record and asks for them to be decoded, and the decoded text
// comes back to CreditsSetNames, which makes or drops name children and has the row measured
// again. CreditsArrange serves both measuring and placing. A rolling window must be arranged
// before time passes, since OnArranged sets the end that Tick checks against.
constexpr uint32_t kNone = 100298;
constexpr uint32_t kBrowser = 0x1000;
constexpr uint32_t kChildList = 0, kChildChapters = 1;
constexpr uint32_t kViewStyle = 0x20000, kDropStyle = 256, kRollingListStyle = 256;
constexpr uint32_t kChapterFirst = 1, kChapterLast = 5;
constexpr uint32_t kPlaceDrop = 304, kPlaceView = 96;
constexpr uint32_t kTextStyle = 768, kSingleLine = 0x80000, kTextFlagsMsg = 75, kTextFlags = 64;
constexpr uint32_t kPlaceStacked = 274, kPlaceLeftHalf = 280, kPlaceRightHalf = 276;
constexpr float kUnitsPerMs = 0.016f;  // 16 units a second
constexpr float kUnbounded = 100000.0f;

// The text rows: a font and insets each.
template <uint32_t Font, int L, int B, int R, int T>
class CCreditsText : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlTextProc;
    static void OnQueryBase(FrProcQuery &query) { *query.style |= kSingleLine; }
    void OnInitialize() {
        FrSetFont(frame, Font);
        FrSendMsg(frame, kTextFlagsMsg, kTextFlags, nullptr);
    }
    // The order is left, bottom, right, top: the title keeps 64 free above its text and 16 below.
    void OnInsets(FrInsets &insets) override { insets = {float(L), float(B), float(R), float(T)}; }
};
class CCreditsTitle : public CCreditsText<9, 0, 16, 0, 64> {
public:
    static constexpr const char *kProcName = "CreditsTitle";
};
class CCreditsSubtitle : public CCreditsText<8, 0, 8, 0, 32> {
public:
    static constexpr const char *kProcName = "CreditsSubtitle";
};
class CCreditsName : public CCreditsText<0, 4, 4, 4, 4> {
public:
    static constexpr const char *kProcName = "CreditsName";
};

class CCreditsCategory : public CUiCtl {
public:
    static constexpr const char *kProcName = "CreditsCategory";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    // Copied out of the record and kept for the row's life, because a language change needs the
    // ids after def is cleared. kNone means the record has no such text.
    uint32_t oneColumn = kNone, twoColumns = kNone;
    const CreditsEntry *def = nullptr;

    // The value carries the record pointer that CreditsFill passed for the row. Without a record
    // both ids stay kNone, so no names are requested.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        def = word ? reinterpret_cast<const CreditsEntry *>(*word) : nullptr;
        ASSERTMSG(def, "CreditsCategory: no record");
        if (def) {
            oneColumn = def->line1Id;
            twoColumns = def->line2Id;
        }
    }
    void OnInitialize() {
        if (def && def->headingId != kNone)
            if (const HFrame t = FrCreate(frame, kTextStyle, kCreditsChildTitle, CreditsTitleProc, 0, nullptr))
                CtlTextSetText(t, TextEncodeId(def->headingId));
        if (def && def->subHeadingId != kNone)
            if (const HFrame t = FrCreate(frame, kTextStyle, kCreditsChildSubtitle, CreditsSubtitleProc, 0, nullptr))
                CtlTextSetText(t, TextEncodeId(def->subHeadingId));
        def = nullptr;  // the table's record is only read here
        FrSetMouseFlags(frame, 0, ~0u);
        CreditsRequestNames(frame);
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    // Title and subtitle were set as encoded ids and are left alone; the names were split from
    // decoded text, so they have to be decoded and split again.
    void OnLanguage(const FrLanguageMsg &) override { CreditsRequestNames(frame); }

    void OnTextDecoded(const FrTextDecodedMsg &t) override {
        if (!t.text)
            return;
        // CreditsRequestNames gives the first child id of an area as the slot, so the slot that
        // comes back tells which id range the text fills.
        if (t.slot == kCreditsFirstOneColumn)
            CreditsSetNames(frame, t.text, kCreditsFirstOneColumn, kCreditsEndOneColumn);
        else if (t.slot == kCreditsFirstTwoColumns)
            CreditsSetNames(frame, t.text, kCreditsFirstTwoColumns, kCreditsEndTwoColumns);
        else
            ASSERTMSG(false, "CreditsCategory: a decoded text of no slot");
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        CreditsArrange(frame, &rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        // The bottom lies 100000 below zero so that the height on offer does not limit the names;
        // the wanted height comes from the sizes added up in CreditsArrange.
        FrRectF rect{0.0f, -kUnbounded, m.width, m.height};
        FrSize size{0.0f, 0.0f};
        CreditsArrange(frame, &rect, &size);
        *m.desired = size;
    }
};

// In the browser the child is a view and the list is its content; in the rolling window the child
// is the list itself.
HFrame List(HFrame window) {
    const HFrame child = FrGetChild(window, kChildList);
    return child && FrTestStyle(window, kBrowser) ? CtlViewGetContent(child) : child;
}

// One class for both windows, told apart by the kBrowser style bit: only the rolling one registers
// for ticks and sets endOffset.
class CCredits : public CUiCtl {
public:
    static constexpr const char *kProcName = "Credits";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    uint32_t lastTick = 0;
    // offset is how far the list has risen, endOffset the distance at which it has left through
    // the top; it stays 0 until OnArranged sets it.
    float offset = 0.0f, endOffset = 0.0f;

    bool Browser() const { return FrTestStyle(frame, kBrowser) != 0; }

    void OnInitialize() {
        if (Browser()) {
            const CtlViewChildDesc content{0, CtlFrameListProc, 0};
            FrCreate(frame, kViewStyle, kChildList, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
            // Items are added in chapter order with the chapter number as value: OnNotifyChild
            // relies on the value, CreditsFill on the order.
            if (const HFrame drop = FrCreate(frame, kDropStyle, kChildChapters, UiCtlDropListProc, 0, nullptr))
                for (uint32_t c = kChapterFirst; c <= kChapterLast; ++c)
                    CtlDropListAddItem(drop, TextEncodeId(ConstChapterGetNameId(c)), c);
            return;
        }
        if (const HFrame list = FrCreate(frame, kRollingListStyle, kChildList, CtlFrameListProc, 0, nullptr))
            FrSetMouseFlags(list, 0, ~0u);
        FrSetMouseFlags(frame, 0, ~0u);
        lastTick = TimeGetMs();
        FrRegisterMsg(frame, kFrMsgTick);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kCreditsMsgChapter)
            return false;
        CreditsFill(frame, uint32_t(value));
        return true;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kChildChapters && n.code == kCtlDropNotifySelected)
            CreditsFill(frame, CtlDropListGetItemValue(FrGetChild(frame, kChildChapters), uint32_t(n.data)));
    }
    void OnTick(const FrTickMsg &) override {
        if (!Browser())
            CreditsTick(frame, TimeGetMs());
    }

    // Moves the list by the time since the last call and destroys the window past the end. The
    // signed difference survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x00000010 it
    // gives 32 ms.
    void Tick(uint32_t now) {
        // A clock that steps back moves nothing (rather than wrapping to a
        // whole age of elapsed time).
        const int32_t step = int32_t(now - lastTick);
        const uint32_t elapsed = step > 0 ? uint32_t(step) : 0;
        // A clock that went back leaves lastTick at the latest time seen, so no stretch is counted
        // twice: after 1000, readings of 900 and 1010 add 0 and 10 ms.
        if (step > 0)
            lastTick = now;
        offset += float(elapsed) * kUnitsPerMs;
        if (offset > endOffset) {
            FrDestroy(frame);
            return;
        }
        Roll();
    }
    // The list rises from below the window's bottom edge by the offset.
    void Roll() {
        const HFrame list = FrGetChild(frame, kChildList);
        if (!list)
            return;
        FrSize size{};
        FrGetRects(list, nullptr, &size, nullptr, nullptr);
        const FrPoint at{0.0f, offset - size.h};
        FrSetRect(list, &at, &size);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (Browser()) {
            // Both children are placed in the same rect, the drop list first, so the view gets
            // what is left.
            FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
            FrRectPlacement place{};
            if (const HFrame drop = FrGetChild(frame, kChildChapters))
                FrRectPlace(drop, kPlaceDrop, &rect, &place);
            if (const HFrame view = FrGetChild(frame, kChildList))
                FrRectPlace(view, kPlaceView, &rect, &place);
            return;
        }
        const HFrame list = FrGetChild(frame, kChildList);
        if (!list)
            return;
        FrSize size{};
        const FrSize available{a.clientWidth, kUnbounded};
        FrMeasure(&size, list, &available);
        const FrPoint at{0.0f, offset - size.h};
        FrSetRect(list, &at, &size);
        // At this offset the list's bottom edge stands at the window's top edge: a list of 500 in
        // a window 600 high ends at 1100, about 69 seconds.
        endOffset = size.h + a.clientHeight;
    }
};

}  // namespace gm_credits

namespace gm_credits {

// Destroys the children id.. before end, stopping at the first id without one.
void RemoveFrom(HFrame category, uint32_t id, uint32_t end) {
    for (; id < end; ++id) {
        const HFrame surplus = FrGetChild(category, int32_t(id));
        if (!surplus)
            break;
        FrDestroy(surplus);
    }
}

}  // namespace gm_credits

void CreditsFill(HFrame window, uint32_t chapter) {
    using namespace gm_credits;
    // Chapters count from 1 and the items from 0, so chapter 3 becomes 2. The rolling window has
    // no drop list and skips this.
    if (const HFrame drop = FrGetChild(window, kChildChapters); drop && FrTestStyle(window, kBrowser))
        CtlMsg81Set(drop, chapter - 1);
    const HFrame list = List(window);
    if (!list)
        return;
    FrDestroyChildren(list);
    uint32_t position = 0;
    while (const CreditsEntry *e = ConstCreditsNext(chapter, &position))
        CtlFrameListAddRow(list, 0, position, CreditsCategoryProc, reinterpret_cast<uintptr_t>(e));
}

void CreditsTick(HFrame window, uint32_t nowMs) {
    if (auto *o = CtlInstanceOf<gm_credits::CCredits>(window))
        o->Tick(nowMs);
}

void CreditsRequestNames(HFrame category) {
    using namespace gm_credits;
    const auto *o = CtlInstanceOf<CCreditsCategory>(category);
    if (!o)
        return;
    if (o->oneColumn != kNone)
        FrDecodeText(category, TextEncodeId(o->oneColumn), kCreditsFirstOneColumn);
    if (o->twoColumns != kNone)
        FrDecodeText(category, TextEncodeId(o->twoColumns), kCreditsFirstTwoColumns);
}

// Gives the names of one text to children from firstId on, reusing those that exist, making the
// ones needed and destroying the rest. A null text changes nothing, while a text without names
// clears the range.
void CreditsSetNames(HFrame category, const char16_t *text, uint32_t firstId, uint32_t endId) {
    using namespace gm_credits;
    ASSERT(firstId < endId);
    const auto *o = CtlInstanceOf<CCreditsCategory>(category);
    if (!o || !text || firstId >= endId)
        return;
    uint32_t id = firstId;
    bool centred = false;
    const char16_t *cursor = text;
    CArray<char16_t> token, next;
    while (StrNextToken(&cursor, &token, u";")) {
        // An empty quoted name shows nothing.
        if (token.data[0] == 0) {
            ArrayTruncate(&token, 0);
            continue;
        }
        // The look ahead works on a copy of cursor and passes over empty names, so a single name
        // followed by empty ones still counts as the last.
        const char16_t *ahead = cursor;
        bool last = true;
        while (StrNextToken(&ahead, &next, u";")) {
            const bool empty = next.data[0] == 0;
            ArrayTruncate(&next, 0);
            if (!empty) {
                last = false;
                break;
            }
        }
        // A two-column list of one name, with no one-column list, is centred
        // as the one-column area's only name.
        if (o->oneColumn == kNone && id == firstId && firstId == kCreditsFirstTwoColumns && last) {
            // Only id and endId move; firstId keeps its value because the clean-up after the loop
            // still has to know that this was the two-column text.
            id = kCreditsFirstOneColumn;
            endId = kCreditsEndOneColumn;
            centred = true;
        }
        if (id >= endId) {
            ASSERTMSG(false, "CreditsCategory: more names than ids");
            break;
        }
        HFrame child = FrGetChild(category, int32_t(id));
        if (!child)
            child = FrCreate(category, 0, id, CreditsNameProc, 0, nullptr);
        if (child)
            CtlTextSetPlainText(child, token.data);
        ArrayTruncate(&token, 0);
        ++id;
    }
    // Covers a text with fewer names than before: when five follow seven, id stands at the sixth
    // child and the last two are destroyed.
    RemoveFrom(category, id, endId);
    // Without one-column names the one-column area holds only a centred
    // two-column name: a text of another length must not leave the other
    // area's names behind.
    if (o->oneColumn == kNone && firstId == kCreditsFirstTwoColumns)
        RemoveFrom(category, centred ? kCreditsFirstTwoColumns : kCreditsFirstOneColumn,
                   centred ? kCreditsEndTwoColumns : kCreditsEndOneColumn);
    FrInvalidateSize(category);
    FrInvalidateLayout(category);
}

// Places the children in rect or, with measured given, uses the growing variant and reports the
// size. Both run the same loops, so size and layout stay in step.
void CreditsArrange(HFrame category, FrRectF *rect, FrSize *measured) {
    using namespace gm_credits;
    const auto place = [measured](HFrame child, uint32_t flags, FrRectF *r, FrSize *grown) {
        FrRectPlacement p{};
        if (measured)
            FrRectPlaceGrow(child, flags, r, grown, &p);
        else
            FrRectPlace(child, flags, r, &p);
    };
    FrSize stacked{0.0f, 0.0f};
    for (uint32_t id = kCreditsChildTitle; id < kCreditsEndOneColumn; ++id) {
        const HFrame child = FrGetChild(category, int32_t(id));
        if (!child) {
            // A missing title or subtitle leaves a gap that is stepped over; a missing name means
            // the end of the names.
            if (id < kCreditsFirstOneColumn)
                continue;
            break;
        }
        place(child, kPlaceStacked, rect, &stacked);
    }
    // Cut from what the stacked children left of rect, so this must follow the loop above.
    const float middle = (rect->left + rect->right) * 0.5f;
    FrRectF left{rect->left, rect->bottom, middle, rect->top}, right{middle, rect->bottom, rect->right, rect->top};
    FrSize leftSize{0.0f, 0.0f}, rightSize{0.0f, 0.0f};
    // Names alternate between the halves: of five, the first, third and fifth go left, the second
    // and fourth right.
    for (uint32_t id = kCreditsFirstTwoColumns; id < kCreditsEndTwoColumns; id += 2) {
        const HFrame child = FrGetChild(category, int32_t(id));
        if (!child)
            break;
        place(child, kPlaceLeftHalf, &left, &leftSize);
    }
    for (uint32_t id = kCreditsFirstTwoColumns + 1; id < kCreditsEndTwoColumns; id += 2) {
        const HFrame child = FrGetChild(category, int32_t(id));
        if (!child)
            break;
        place(child, kPlaceRightHalf, &right, &rightSize);
    }
    // The halves stand side by side below the stacked part: 200 by 120 stacked, 90 by 60 left and
    // 80 by 40 right give 200 by 180.
    if (measured)
        *measured = {std::fmax(stacked.w, leftSize.w + rightSize.w), stacked.h + std::fmax(leftSize.h, rightSize.h)};
}

// Each of these procs binds one class above to the function that frame creation takes, as
// CreditsFill does with CreditsCategoryProc.
uintptr_t CreditsProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_credits::CCredits, CreditsProc>(msg, value, out);
}
uintptr_t CreditsCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_credits::CCreditsCategory, CreditsCategoryProc>(msg, value, out);
}
uintptr_t CreditsTitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_credits::CCreditsTitle, CreditsTitleProc>(msg, value, out);
}
uintptr_t CreditsSubtitleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_credits::CCreditsSubtitle, CreditsSubtitleProc>(msg, value, out);
}
uintptr_t CreditsNameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_credits::CCreditsName, CreditsNameProc>(msg, value, out);
}
