// The name entry control: a language list, the edit, the hint, the check's
// message and one line per naming rule. The checking is the text floor's;
// this control maps its failed-rule bits onto the lines and marks the
// refused characters in the edit.
#include "Ui/Controls/UiNameCreatorApi.h"

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Text/GmNameApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"

// Ties each message to the type of its argument, which UiArg reads and UiWord builds below. The
// argument of kUiNameMsgText is the capacity of the caller's buffer; the length and valid queries
// carry none and answer through out.
VD_UI_PAYLOAD(kUiNameMsgText, uint32_t)
VD_UI_PAYLOAD(kUiNameMsgLength, UiNoData)
VD_UI_PAYLOAD(kUiNameMsgValid, UiNoData)
VD_UI_PAYLOAD(kUiNameRuleMsgLanguage, uint32_t)
VD_UI_PAYLOAD(kUiNameRuleMsgMet, uint32_t)

namespace ui_name_creator {

// kNoLanguage is one past the last language. It differs from every valid one, so the first
// language message a rule line gets always redraws it, and UiNameRuleText answers it with a
// neutral text.
constexpr uint32_t kLanguageCount = 5, kNoLanguage = 5, kRuleCount = 6;
constexpr uint32_t kStyleChild = 0x300, kStyleRuleText = 0x20300;
constexpr uint32_t kStyleEditTag = 0x922300, kStyleEditName = 0x92E300;
// A language's own name is text 1166 plus its number, so languages 0 to 4 use 1166 to 1170.
constexpr uint32_t kTextLabel = 1165, kTextFirstLanguage = 1166;
constexpr uint32_t kTextTooLong = 1173, kTextLeft = 1171, kTextNoneLeft = 1172;
constexpr uint32_t kTextNoLanguage = 3;
// Indexed by language; 0 means the language has no hint, and the hint is then hidden.
constexpr uint32_t kHintText[kLanguageCount] = {0, 1175, 1176, 1177, 1178};
constexpr float kEditWidth = 250.0f;
// Characters read from the edit for the check.
constexpr uint32_t kCheckChars = 33;
constexpr uint32_t kMarkFile = 157942;

// The failed-rule bits each line stands for, in the order the lines appear.
struct RuleBits {
    uint32_t bits, rule;
};
// The same bits describe which rules apply (RulesOf) and which failed (Check). The masks do not
// overlap, so a bit belongs to one line only; 0x10 and 0x20 share the line of rule 2. The order
// here is the order on screen, which puts rule 2 last.
constexpr RuleBits kRuleOf[] = {{0x01, 0}, {0x02, 1}, {0x04, 3}, {0x08, 4}, {0x40, 5}, {0x30, 2}};

// The rule texts by language (0 where no rule table enables the rule).
constexpr uint32_t kRule2Text[kLanguageCount] = {1193, 1195, 1197, 1199, 1201};
constexpr uint32_t kRule2TagHangul = 1203;
constexpr uint32_t kRule3Text[kLanguageCount] = {18430, 1185, 0, 1187, 1189};

// Characters and guilds share one rule table per language, while tags have a single one whatever
// the language.
uint32_t RulesOf(uint32_t kind, uint32_t language) {
    return kind == kUiNameKindTag ? GmTagGetRules() : GmNameGetRules(language);
}

// Guild names share the characters' rules but have their own lengths, so all three kinds are told
// apart here.
void LengthsOf(uint32_t kind, uint32_t language, uint32_t *minimum, uint32_t *maximum) {
    if (kind == kUiNameKindCharacter)
        GmNameGetLengths(language, minimum, maximum);
    else if (kind == kUiNameKindGuild)
        GmGuildNameGetLengths(language, minimum, maximum);
    else
        GmTagGetLengths(language, minimum, maximum);
}

// Fills copy with the validator's version of the text, flags with the failed-rule bits and left
// with the count the message line shows. The capacity applies to copy and includes the terminator.
void Check(uint32_t kind, char16_t *copy, const char16_t *text, uint32_t capacity, uint32_t language,
           uint32_t *flags, uint32_t *left) {
    if (kind == kUiNameKindCharacter)
        GmNameValidate(copy, text, capacity, language, flags, left);
    else if (kind == kUiNameKindGuild)
        GmGuildNameValidate(copy, text, capacity, language, flags, left);
    else
        GmGuildTagValidate(copy, text, capacity, language, flags, left);
}

// The mark list of every rule line, from the first line to the last.
HFrameImageList g_ruleMarks = nullptr;

// RebuildRules passes the address of a local one as the creation word. OnCreate copies both
// fields, so the line keeps no pointer to it.
struct RuleLineParam {
    uint32_t kind, rule;
};

// One naming rule as a mark and a text. Kind and rule are fixed at creation; the language and
// whether the rule is met arrive by message from NameCreator, and each change redraws both
// children.
class RuleLine : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "UiNameRuleLine";

    void OnCreate(uintptr_t word) override {
        // Two steps: word is the address of the creation word, and that word is the address of the
        // parameter.
        const auto *param = reinterpret_cast<const RuleLineParam *>(*reinterpret_cast<const uintptr_t *>(word));
        ASSERTMSG(param && param->kind <= kUiNameKindTag && param->rule < kRuleCount, "UiNameRuleLine: bad parameter");
        if (param) {
            m_kind = param->kind;
            m_rule = param->rule;
        }
    }
    // The children must exist before Redraw, which looks them up by id. At this point the language
    // is still kNoLanguage, so the line shows text 3 until RebuildRules sends the real one.
    void OnInitialize() {
        FrCreate(frame, kStyleChild, kUiNameRuleChildMark, CtlImageListProc, 0, nullptr);
        FrCreate(frame, kStyleRuleText, kUiNameRuleChildText, CtlTextProc, 0, nullptr);
        Redraw();
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kUiNameRuleMsgLanguage) {
            const uint32_t language = UiArg<kUiNameRuleMsgLanguage>(value);
            ASSERTMSG(language < kLanguageCount, "UiNameRuleLine: language out of range");
            // RebuildRules sends the language to reused lines as well, so an unchanged one is
            // skipped. One out of range is dropped, though the message still counts as handled.
            if (language != m_language && language < kLanguageCount) {
                m_language = language;
                Redraw();
            }
            return true;
        }
        if (msg->id == kUiNameRuleMsgMet) {
            // Reduced to 0 or 1 so that the comparison works for any nonzero value. Every check
            // sends this message to every applicable line, and the comparison spares the redraw
            // when nothing changed.
            const uint32_t met = UiArg<kUiNameRuleMsgMet>(value) ? 1 : 0;
            if (met != m_met) {
                m_met = met;
                Redraw();
            }
            return true;
        }
        return false;
    }

private:
    void Redraw() {
        if (const HFrame mark = FrGetChild(frame, kUiNameRuleChildMark))
            CtlImageListSetImage(mark, g_ruleMarks, m_met ? kUiNameMarkMet : kUiNameMarkUnmet);
        if (const HFrame text = FrGetChild(frame, kUiNameRuleChildText))
            CtlTextSetText(text, UiNameRuleText(m_kind, m_rule, m_language, m_met));
    }
    // Serves both measuring and placing: a non-null desired asks for the size, and the same calls
    // then report it. Keep one sequence for both, or the measured size and the placement drift
    // apart.
    void Layout(float width, float height, FrSize *desired) override {
        UiColumn c(width, height, desired != nullptr);
        const uint32_t flags = kFrPlaceConsumeWidth | kFrPlaceLeft | kFrPlaceCentre;
        // The 32 by 32 here matches the cell size in UiNameMarksCreate.
        FrRectPlacement icon{1 | 8, 32.0f, 32.0f, 0, 0, 0, 0};
        c.Place(FrGetChild(frame, kUiNameRuleChildMark), flags, &icon);
        c.Place(FrGetChild(frame, kUiNameRuleChildText), flags);
        if (desired)
            *desired = c.Size();
    }

    uint32_t m_kind = 0, m_rule = 0, m_language = kNoLanguage, m_met = 0;
};

// Keeps the shared mark list for as long as the class exists: made at class init, closed at class
// shutdown. Both messages still go on to the instance procedure.
uintptr_t RuleLineProc(const FrameMsg *msg, uintptr_t value, void *out) {
    switch (msg->id) {
    case kFrMsgClassInit:
        ASSERTMSG(!g_ruleMarks, "UiNameRuleLine: the marks exist already");
        if (!g_ruleMarks)
            g_ruleMarks = UiNameMarksCreate();
        break;
    case kFrMsgClassShutdown:
        if (g_ruleMarks)
            HandleClose(HandleOf(g_ruleMarks));
        // Cleared so that a later class init finds no list and makes a new one.
        g_ruleMarks = nullptr;
        break;
    default:
        break;
    }
    return UiCtlInstance<RuleLine>::Proc(msg, value, out);
}

// Owns the children and the last verdict. A language choice rebuilds the rule lines and the hint;
// that, or a report from the edit, reruns the check, which updates the marks, the message, the
// lines and m_valid before the parent is told.
class NameCreator : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "UiNameCreator";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t word) override {
        // The creation word may be null, which means a character name.
        const auto *kind = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(word));
        m_kind = kind ? *kind : kUiNameKindCharacter;
        ASSERTMSG(m_kind <= kUiNameKindTag, "UiNameCreator: kind above 2");
        // An unknown kind becomes a character name, so the code below can rely on 0 to 2.
        if (m_kind > kUiNameKindTag)
            m_kind = kUiNameKindCharacter;
    }

    void OnInitialize() {
        const HFrame list = FrCreate(frame, kStyleChild, kUiNameChildLanguages, UiCtlDropListProc, 0, nullptr);
        FrCreate(frame, m_kind == kUiNameKindTag ? kStyleEditTag : kStyleEditName, kUiNameChildEdit, UiCtlEditProc, 0,
                 nullptr);
        FrCreate(frame, kStyleChild, kUiNameChildHint, CtlTextProc, 0, nullptr);
        const HFrame label = FrCreate(frame, kStyleChild, kUiNameChildLabel, CtlTextProc, 0, nullptr);
        CtlTextSetText(label, TextEncodeId(kTextLabel));
        FrCreate(frame, kStyleChild, kUiNameChildMessage, CtlTextMlProc, 0, nullptr);

        uint32_t count = 0;
        const uint32_t *languages = m_kind == kUiNameKindTag ? GmGuildScriptForRegion(UiCtlLoginRegion())
                                                             : GmNameScriptsForRegion(UiCtlLoginRegion(), &count);
        // The tag lookup returns a pointer without a count; exactly one language is read from it.
        if (m_kind == kUiNameKindTag)
            count = 1;
        // The language is stored as the item's value, so Language() reads it back without regard
        // to its position in the list.
        for (uint32_t i = 0; i < count; ++i)
            CtlDropListAddItem(list, TextEncodeId(kTextFirstLanguage + languages[i]), languages[i]);
        CtlMsg81Set(list, 0);
        // With fewer than two languages there is nothing to choose. The list is hidden but kept,
        // because Language() still reads it.
        if (count < 2) {
            FrShow(list, 0);
            FrShow(label, 0);
        }
        // The rule lines come first because RunCheck asserts that every applicable rule has its
        // line.
        RebuildRules();
        UpdateHint();
        RunCheck();
    }

    void OnFocus(uintptr_t gained) {
        if (gained)
            if (const HFrame edit = FrGetChild(frame, kUiNameChildEdit))
                FrSetFocus(edit);
    }

    // Only this one code from the list or the edit matters. A new language can change which rules
    // apply, so the lines are rebuilt before the check. The parent is told last, so that a
    // kUiNameMsgValid sent from its handler reads the new result.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kCtlNotifyClicked)
            return;
        if (n.childId == kUiNameChildLanguages) {
            RebuildRules();
            UpdateHint();
        } else if (n.childId != kUiNameChildEdit) {
            return;
        }
        RunCheck();
        FrNotifyParent(frame, kUiNameNotifyChecked, 0, nullptr);
    }

    // Answers the parent's queries. A null out is accepted and the message still counts as
    // handled. Without an edit the length is 0, and the text buffer is left untouched.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame edit = FrGetChild(frame, kUiNameChildEdit);
        switch (msg->id) {
        case kUiNameMsgText:
            if (out && edit)
                CtlEditGetText(edit, static_cast<char16_t *>(out), UiArg<kUiNameMsgText>(value));
            return true;
        case kUiNameMsgLength:
            if (out)
                *static_cast<uint32_t *>(out) = edit ? CtlEditGetLength(edit) : 0;
            return true;
        case kUiNameMsgValid:
            if (out)
                *static_cast<uint32_t *>(out) = m_valid;
            return true;
        default:
            return false;
        }
    }


private:
    uint32_t Language() const {
        const HFrame list = FrGetChild(frame, kUiNameChildLanguages);
        const uint32_t language = list ? CtlDropListGetItemValue(list, CtlMsg76Get(list)) : 0;
        ASSERTMSG(language < kLanguageCount, "UiNameCreator: language out of range");
        // Anything out of range becomes 0, so callers may index the per-language tables with the
        // result.
        return language < kLanguageCount ? language : 0;
    }

    // Shows the lines of the rules that apply to the kind and language, in
    // the table's order, and hides the others (they are kept for later).
    void RebuildRules() {
        // Every existing line is hidden first; the loop below shows again those the new language
        // needs.
        for (uint32_t rule = 0; rule < kRuleCount; ++rule)
            if (const HFrame line = FrGetChild(frame, int32_t(kUiNameChildRuleFirst + rule)))
                FrShow(line, 0);
        const uint32_t language = Language();
        uint32_t bits = RulesOf(m_kind, language);
        // Each shown line clears its bits, and the loop ends when none are left. Example: 0x13
        // shows rules 0 and 1, and then 0x10 matches the 0x30 entry and shows rule 2.
        for (const RuleBits &r : kRuleOf) {
            if (!bits)
                break;
            if (!(bits & r.bits))
                continue;
            const int32_t id = int32_t(kUiNameChildRuleFirst + r.rule);
            HFrame line = FrGetChild(frame, id);
            // A line is created the first time its rule applies and reused after that, so
            // switching languages back and forth adds no duplicates.
            if (!line) {
                const RuleLineParam param{m_kind, r.rule};
                line = FrCreate(frame, kStyleChild, id, RuleLineProc, reinterpret_cast<uintptr_t>(&param), nullptr);
            }
            FrShow(line, 1);
            // Layout walks the siblings in order, so each line is repositioned as the table is
            // walked. Otherwise a line kept from an earlier language would hold its old place.
            FrSetSiblingPos(line, 1, 0);
            FrSendMsg(line, kUiNameRuleMsgLanguage, UiWord<kUiNameRuleMsgLanguage>(language), nullptr);
            bits &= ~r.bits;
        }
        FrInvalidateSize(frame);
    }

    void UpdateHint() {
        const HFrame hint = FrGetChild(frame, kUiNameChildHint);
        if (!hint)
            return;
        const uint32_t text = m_kind == kUiNameKindTag ? 0 : kHintText[Language()];
        if (text)
            CtlTextSetText(hint, TextEncodeId(text));
        const uint32_t show = text ? 1 : 0;
        // Visibility is compared first, so that a new layout is requested only when the hint
        // appears or disappears.
        if ((FrIsVisible(hint) ? 1u : 0u) != show) {
            FrShow(hint, show);
            FrInvalidateSize(frame);
        }
    }

    // Validates the edit's text and spreads the result: marks in the edit, the message, each
    // rule's line and m_valid. Call it after RebuildRules whenever the language changes, since it
    // looks up the lines by the current rules.
    void RunCheck() {
        const HFrame edit = FrGetChild(frame, kUiNameChildEdit);
        if (!edit)
            return;
        const uint32_t language = Language();
        char16_t text[kCheckChars + 1] = {}, copy[kCheckChars + 1] = {};
        CtlEditGetText(edit, text, kCheckChars + 1);
        uint32_t failed = 0, left = 0;
        Check(m_kind, copy, text, kCheckChars + 1, language, &failed, &left);

        // Every character the copy refused, and every one past its end.
        const uint32_t length = CtlEditGetLength(edit);
        uint32_t copied = 0;
        // Stops at the terminator or at 33 characters, whichever comes first.
        while (copied < kCheckChars && copy[copied])
            ++copied;
        // The full length is used, which may exceed the 33 characters checked, so there is one
        // mark for each character in the edit. An empty edit still asks for one place, while the
        // count passed on stays 0.
        CArray<uint32_t> marks{length ? length : 1};
        for (uint32_t i = 0; i < length; ++i)
            ArrayPush(&marks, (i >= copied || copy[i] == u'#') ? 1u : 0u);
        const CtlEditMarks m{length, marks.data};
        CtlMsg73Set(edit, reinterpret_cast<uintptr_t>(&m));

        if (const HFrame message = FrGetChild(frame, kUiNameChildMessage)) {
            // Too long takes precedence over the remaining count; a count of 0 has a text of its
            // own.
            if (failed & 0x01)
                CtlTextMlSetText(message, TextEncodeId(kTextTooLong));
            else if (left)
                CtlTextMlSetText(message, TextEncodeIdParams(kTextLeft, {{1, left}}));
            else
                CtlTextMlSetText(message, TextEncodeId(kTextNoneLeft));
        }
        // Walks the same table with the same rules as RebuildRules, so the lines it looks for are
        // the ones shown there. A line is met only if none of its bits failed: either 0x10 or 0x20
        // alone makes rule 2 unmet.
        uint32_t bits = RulesOf(m_kind, language);
        for (const RuleBits &r : kRuleOf) {
            if (!(bits & r.bits))
                continue;
            bits &= ~r.bits;
            const HFrame line = FrGetChild(frame, int32_t(kUiNameChildRuleFirst + r.rule));
            ASSERTMSG(line, "UiNameCreator: a rule without its line");
            if (line)
                FrSendMsg(line, kUiNameRuleMsgMet, UiWord<kUiNameRuleMsgMet>((failed & r.bits) ? 0u : 1u), nullptr);
        }
        // Any failed bit makes the name invalid, even one that has no line for this language.
        m_valid = failed ? 0 : 1;
    }

    void Layout(float width, float height, FrSize *desired) override {
        const float line = FrGetFontHeight(frame);
        UiColumn c(width, height, desired != nullptr);
        const HFrame label = FrGetChild(frame, kUiNameChildLabel);
        // The label's visibility stands for the list as well, because OnInitialize hides the two
        // together.
        if (label && FrIsVisible(label)) {
            c.Place(label, kUiColumnLine);
            c.Place(FrGetChild(frame, kUiNameChildLanguages), kUiColumnLine);
            c.Inset(kFrPlaceTop, line / 4.0f);
        }
        FrRectPlacement edit{1, kEditWidth, 0, 0, 0, 0, 0};
        c.Place(FrGetChild(frame, kUiNameChildEdit), kUiColumnLine, &edit);
        c.Inset(kFrPlaceTop, line / 2.0f);
        c.Place(FrGetChild(frame, kUiNameChildMessage), kUiColumnLine);
        const HFrame hint = FrGetChild(frame, kUiNameChildHint);
        if (hint && FrIsVisible(hint)) {
            c.Inset(kFrPlaceTop, line);
            c.Place(hint, kUiColumnLine);
        }
        // Rule lines are placed in sibling order, which RebuildRules has set.
        for (HFrame child = FrGetRelative(frame, kFrRelSiblingFirst, 0); child;
             child = FrGetRelative(frame, kFrRelSiblingNext, child)) {
            const int32_t id = FrGetChildId(child);
            // Tells rule lines from the fixed children by id. The fixed ids must stay below
            // kUiNameChildRuleFirst, or those children would be placed twice.
            if (id < int32_t(kUiNameChildRuleFirst) || !FrIsVisible(child))
                continue;
            c.Inset(kFrPlaceTop, line / 2.0f);
            c.Place(child, kUiColumnLine);
        }
        if (desired)
            *desired = c.Size();
    }

    uint32_t m_kind = kUiNameKindCharacter;
    // Stays 0 until the first RunCheck.
    uint32_t m_valid = 0;
};

uintptr_t NameCreatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // Focus is passed on here, ahead of the instance procedure, which still gets the message. The
    // instance may be null, so it is tested.
    if (msg->id == kFrMsgFocus)
        if (NameCreator *self = CtlInstanceOf<NameCreator>(msg->frame))
            self->OnFocus(value);
    return UiCtlInstance<NameCreator>::Proc(msg, value, out);
}

}  // namespace ui_name_creator

uintptr_t UiNameCreatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return ui_name_creator::NameCreatorProc(msg, value, out);
}

// The 64 by 64 image holds four cells of 32 by 32. Each call makes a new list that the caller
// owns; RuleLineProc releases its own with HandleClose.
HFrameImageList UiNameMarksCreate() {
    const FrCellSize cell{32, 32}, image{64, 64};
    return FrImgListCreateGrid(0, 7, 26, &cell, &image, FileIdName(ui_name_creator::kMarkFile).name, 4);
}

const char16_t *UiNameRuleText(uint32_t kind, uint32_t rule, uint32_t language, uint32_t met) {
    using namespace ui_name_creator;
    ASSERTMSG(kind <= kUiNameKindTag && rule < kRuleCount, "UiNameRuleText: bad kind or rule");
    // A rule line that has not been given its language yet comes through here with kNoLanguage.
    if (language >= kLanguageCount)
        return TextEncodeIdParams(kTextNoLanguage, {{1, -1}});
    // Added to the id of the unmet text to reach the met one: rule 0 uses 1179 while unmet and
    // 1180 once met.
    const uint32_t plus = met ? 1 : 0;
    uint32_t minimum = 0, maximum = 0;
    LengthsOf(kind, language, &minimum, &maximum);
    switch (rule) {
    case 0:
        return TextEncodeIdParams(1179 + plus, {{1, maximum}});
    case 1:
        return TextEncodeIdParams(1181 + plus, {{1, minimum}});
    case 2: {
        // Only a tag in language 4 leaves the table, using 1203 or 1204 where a name in that
        // language uses 1201 or 1202.
        const uint32_t id = (kind == kUiNameKindTag && language == 4) ? kRule2TagHangul : kRule2Text[language];
        return TextEncodeIdParams(id + plus, {{1, -1}});
    }
    case 3:
        ASSERTMSG(kRule3Text[language], "UiNameRuleText: rule 3 has no text for the language");
        return TextEncodeIdParams((kRule3Text[language] ? kRule3Text[language] : kTextNoLanguage) + plus, {{1, -1}});
    case 4:
        return TextEncodeIdParams(1191 + plus, {{1, -1}});
    default:
        // Rule 5, the last one, ends up here.
        return TextEncodeIdParams(1205 + plus, {{1, -1}});
    }
}
