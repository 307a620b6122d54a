// The attribute tip and the character statistic: the two small pieces the
// attribute list and the progress pages show. The tip explains an
// attribute's rank and what the buttons' steps cost or give back; the
// statistic is one point counter with its name and a tip that follows the
// counters it quotes.
//
// Both read the character client when they are built and again when it
// announces a change; neither keeps a copy of the game's state.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliAttrib.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Char/GmCharApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace gm_char_stat {

constexpr uint32_t kTextStyle = 0x280;
constexpr uint32_t kAllMouseFlags = ~0u;
// Text 2 separates sections and also parts the name from the description; text 3 stands in
// wherever there is nothing to tell.
constexpr uint32_t kTextBlank = 2, kTextNone = 3;
constexpr uint32_t kTextRankBase = 707, kTextRankRaised = 708;
constexpr uint32_t kTextLower = 709, kTextLowerInInstance = 710;
constexpr uint32_t kTextRaise = 711, kTextRaiseShort = 712;
constexpr uint32_t kTextStatXp = 768, kTextStatXpTip = 769;
constexpr uint32_t kTextStatLevel = 772, kTextStatLevelTip = 773;
// The statistic has a label for kinds 9 and 13 only. Kind 14 appears here just as the second
// counter that the tip of kind 13 reads.
constexpr uint32_t kKindXp = 9, kKindLevelStart = 13, kKindLevelNext = 14;

// The tip's text: its sections in style order, every one after the first
// opened by two blank lines.
class TipText {
public:
    // Adds nothing while the text is still empty, so each section can call it first without
    // knowing whether another came before. With the rank and raise bits set the text runs: rank,
    // 2, 2, raise.
    void Section() {
        if (m_words.count) {
            TextEncodeElement(&m_words, kTextBlank, nullptr, 0);
            TextEncodeElement(&m_words, kTextBlank, nullptr, 0);
        }
    }
    // Elements are appended, so the order of the calls is the order on screen.
    void Add(uint32_t id, TextParams params = {}) { TextEncodeElement(&m_words, id, params.begin(), uint32_t(params.size())); }
    // Null until something was added, which is how the builder sees that no section applied. The
    // pointer leads into this object's own buffer: take it after the last Add and use it while the
    // object lives.
    const char16_t *Text() const { return m_words.count ? m_words.data : nullptr; }

private:
    TextWords m_words;
};

// ---------------------------------------------------------------------------
// The attribute tip
// ---------------------------------------------------------------------------
class GmTipCharAttrib : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmTipCharAttrib";
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    void OnCreate(uintptr_t value) override {
        // The creation value leads to a word that itself holds the record's address, hence the two
        // steps. Both fields are copied out, so the record is not needed after creation.
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *r = word ? reinterpret_cast<const GmTipCharAttribRecord *>(*word) : nullptr;
        ASSERTMSG(r, "GmTipCharAttrib: no record");
        ASSERTMSG(!r || r->attribute < kChCliAttribCount, "GmTipCharAttrib: attribute past 50");
        // The check is repeated for builds or runs that go on past the assertion. After a bad
        // record the members keep their defaults, and the builder then shows the empty text.
        if (r && r->attribute < kChCliAttribCount) {
            m_agent = r->agentId;
            m_attribute = r->attribute;
        }
        const HFrame child = FrCreate(frame, kTextStyle, 0, CtlTextMlProc, 0, nullptr);
        FrSetMouseFlags(child, 0, kAllMouseFlags);
        // The builder writes into child 0, so it has to come after the child's creation.
        GmTipCharAttribBuild();
        // Two messages because the text has two sources: the free points decide the shortage line
        // of the raise section, the attribute's entry decides ranks and costs.
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_POINTS_CHANGED);
        FrRegisterMsg(frame, UI_MSG_ATTRIBUTE_CHANGED);
    }
    // The tip's own style bits name its sections, not a width: the text
    // takes at most the plain tip's 400.
    void OnMeasure(const FrMeasureRecord &m) override { UiTipMeasure(frame, 0, &m); }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case UI_MSG_ATTRIBUTE_POINTS_CHANGED:
            // Word 0 of the payload is the agent; changes of other agents are passed over.
            if (const uint32_t *w = UiArg<UI_MSG_ATTRIBUTE_POINTS_CHANGED>(value); w && w[0] == m_agent)
                GmTipCharAttribBuild();
            return false;
        case UI_MSG_ATTRIBUTE_CHANGED:
            if (const ChCliAttribChangedMsg *c = UiArg<UI_MSG_ATTRIBUTE_CHANGED>(value);
                c && c->agentId == m_agent && c->entry && c->entry->attributeId == m_attribute)
                GmTipCharAttribBuild();
            return false;
        default:
            return false;
        }
    }

private:
    // The text, built as one encoded array into child 0.
    void GmTipCharAttribBuild() {
        const HFrame child = FrGetChild(frame, 0);
        // The server may drop the agent's record while the tip shows; an
        // empty tip then, never a query without a record.
        if (!child || m_attribute >= kChCliAttribCount || !ChCliAttribHasRecord(m_agent)) {
            if (child)
                CtlTextMlSetText(child, TextEncodeId(kTextNone));
            return;
        }
        const AttribEntry *e = ChCliAgentGetAttribute(m_agent, m_attribute);
        const TextString name = TextEncodeId(ConstAttribGetNameId(m_attribute));
        const uint32_t base = e->rank;
        // An effective rank below zero is shown as 0. With base 2 and effective -1 the rank is 0,
        // which differs from the base, so the text with both ranks is chosen.
        const uint32_t rank = uint32_t(std::max(int32_t(e->effectiveRank), 0));
        const int64_t cost = e->nextRankValue;
        const uint32_t namedParam = kTextParamFirstNested;
        TipText t;
        if (FrTestStyle(frame, kGmTipCharAttribRank)) {
            t.Section();
            // Base 12 with effective rank 12 gives text 707; base 12 with effective rank 14 gives
            // 708 with 1 = 12 and 2 = 14.
            t.Add(rank == base ? kTextRankBase : kTextRankRaised, {{1, base}, {2, rank}, {namedParam, name}});
        }
        if (FrTestStyle(frame, kGmTipCharAttribLower)) {
            t.Section();
            t.Add(kTextLower, {{1, e->rankValue}, {2, base}, {3, base - 1}, {namedParam, name}});
            // This line belongs to the lower section, so it follows without the blank lines a new
            // section would get.
            if (MsCliGetInstanceType() != 0 && !MsCliGetInstanceFlag0())
                t.Add(kTextLowerInInstance);
        }
        if (FrTestStyle(frame, kGmTipCharAttribRaise)) {
            t.Section();
            t.Add(kTextRaise, {{1, e->nextRankValue}, {2, base}, {3, base + 1}, {namedParam, name}});
            // Compared as signed 64-bit values, so the difference cannot wrap. A cost of 13 with 9
            // points free adds the line with 4 missing; with exactly 13 free the line is left out.
            const int64_t unspent = ChCliAttribGetFreePoints(m_agent);
            if (unspent < cost)
                t.Add(kTextRaiseShort, {{namedParam, name}, {1, uint32_t(cost - unspent)}});
        }
        // Tests the result instead of the style, so style bits other than the three section bits
        // still lead to the name and description.
        if (!t.Text()) {
            t.Add(ConstAttribGetNameId(m_attribute));
            t.Add(kTextBlank);
            t.Add(ConstAttribGetDescriptionId(m_attribute));
        }
        CtlTextMlSetText(child, t.Text());
    }

    uint32_t m_agent = 0;
    // One past the last attribute, meaning none: the builder refuses it before any query.
    uint32_t m_attribute = kChCliAttribCount;
};

// ---------------------------------------------------------------------------
// The statistic and its tip
// ---------------------------------------------------------------------------
class GmCharStatTip final : public CUiTipSource {
public:
    explicit GmCharStatTip(uint32_t kind) : m_kind(kind) {}
    // Reads the counters at the time of the call and stores nothing, so a text asked for after a
    // change is current.
    const char16_t *GetText() override {
        if (m_kind == kKindXp)
            return TextEncodeId(kTextStatXpTip);
        if (m_kind == kKindLevelStart) {
            const uint32_t start = ChCliGetPoints(kKindLevelStart), next = ChCliGetPoints(kKindLevelNext);
            // The counters arrive apart: a start past the next level shows 0 to go.
            return TextEncodeIdParams(kTextStatLevelTip, {{1, next > start ? next - start : 0u}, {2, next}});
        }
        return TextEncodeId(kTextNone);
    }
    // Answers 1 only when the text quotes the changed counter. The other tips are fixed texts, so
    // for them the answer is 0 whatever the kind.
    uint32_t OnMessage(uint32_t msg, uintptr_t value, void *) override {
        if (msg != UI_MSG_POINTS_CHANGED || m_kind != kKindLevelStart)
            return 0;
        const uint32_t kind = UiArg<UI_MSG_POINTS_CHANGED>(value);
        return kind == kKindLevelStart || kind == kKindLevelNext;
    }
    // The message is one for all kinds, so it can't be narrowed here; OnMessage sorts out the
    // kinds.
    void GetMessages(CArray<uint32_t> *messages) override { ArrayPush(messages, uint32_t(UI_MSG_POINTS_CHANGED)); }

private:
    uint32_t m_kind;
};

// The tip code calls this through the function pointer in the tip data, so the kind has to travel
// in the data's argument.
CUiTipSource *GmCharStatTipCreate(const UiTipSourceData *data) {
    return new GmCharStatTip(uint32_t(data->argument));
}

class GmCharStat : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmCharStat";

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *kind = word ? reinterpret_cast<const uint32_t *>(*word) : nullptr;
        ASSERTMSG(kind && *kind < kGmCharStatKinds, "GmCharStat: no kind or a kind past 14");
        // Leaves the frame without a child and without the message. The later methods look the
        // child up and do nothing when it is missing.
        if (!kind || *kind >= kGmCharStatKinds)
            return;
        m_kind = *kind;
        const HFrame child = FrCreate(frame, kTextStyle, kGmCharStatValue, UiCtlStatProc, 0, nullptr);
        // A kind without a name still gets its value shown, under text 3, and leaves a line in the
        // log.
        uint32_t label = kTextNone;
        if (m_kind == kKindXp)
            label = kTextStatXp;
        else if (m_kind == kKindLevelStart)
            label = kTextStatLevel;
        else
            LogPrintf(2, "GmCharStat has no name for stat %u.", m_kind);
        FrSendMsg(child, kUiStatMsgLabel, reinterpret_cast<uintptr_t>(TextEncodeId(label)), nullptr);
        const UiTipSourceData tip{GmCharStatTipCreate, m_kind};
        // The tip hangs on the child, which OnArranged stretches over the whole frame, so it
        // covers all of the statistic.
        FrSetTip(child, 0, UiTipProcSource, &tip, sizeof tip);
        // The message tells of changes only, so the first value has to be fetched here.
        Refresh();
        FrRegisterMsg(frame, UI_MSG_POINTS_CHANGED);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The child's size is the statistic's size. Without a child or a place for the result,
        // nothing is written.
        if (const HFrame child = FrGetChild(frame, kGmCharStatValue); child && m.desired) {
            const FrSize available{m.width, m.height};
            FrMeasure(m.desired, child, &available);
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame child = FrGetChild(frame, kGmCharStatValue)) {
            // The rectangle is built in the order left, bottom, right, top.
            FrRectF r{a.left, a.bottom, a.right, a.top};
            FrRectPlace(child, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Only the statistic's own kind redraws the value; a change of kind 14 concerns the tip of
        // kind 13, not its number.
        if (msg->id == UI_MSG_POINTS_CHANGED && UiArg<UI_MSG_POINTS_CHANGED>(value) == m_kind)
            Refresh();
        return false;
    }

private:
    void Refresh() {
        if (const HFrame child = FrGetChild(frame, kGmCharStatValue))
            FrSendMsg(child, kUiStatMsgNumber, UiWord<kUiStatMsgNumber>(int32_t(ChCliGetPoints(m_kind))), nullptr);
    }

    // One past the last kind until OnCreate has accepted one.
    uint32_t m_kind = kGmCharStatKinds;
};

}  // namespace gm_char_stat

uintptr_t GmTipCharAttribProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_char_stat::GmTipCharAttrib, GmTipCharAttribProc>(msg, value, out);
}

uintptr_t GmCharStatProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_char_stat::GmCharStat, GmCharStatProc>(msg, value, out);
}
