// The party search's heroes and henchmen tabs: the account's heroes (by
// profession 1 to 10, a hero that joins later at the end) and the henchmen
// of the map, each row marked while it is in the own party. The window's
// buttons add and remove; the pages only list, mark and report.
#include <algorithm>

#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliQuest.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Party/PtApi.h"
#include "Game/Party/PtSearchApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace pt_search_members {

// The style words and text ids go unchanged to the engine. kTextMember is the one template for
// both kinds of row, filled with the profession under parameter 10 and the name under 8 or 11.
constexpr uint32_t kViewStyle = 0x20000, kListStyle = 0x1c000, kTextStyle = 0x80000;
constexpr uint32_t kTextMember = 1222, kTextMarker = 57760, kTextNone = 3, kTextLiteral = 8;
constexpr uint32_t kSelectionHover = 70, kSelectionMark = 71, kTextColour = 74;
constexpr uint32_t kProfessionFirst = 1, kProfessionLast = 10;
// Two independent bits of m_flags, so a row that is both in the party and selected holds 3.
constexpr uint32_t kBitInParty = 1, kBitSelected = 2;
constexpr float kEdge = 2, kSide = 4, kRowHeight = 24;

// Gives parameter 10 of the member text an encoded string in every case: null or plain text is
// replaced by the encoded kTextNone.
const char16_t *Encoded(const char16_t *text) {
    return text && TextIsEncoded(text) ? text : TextEncodeId(kTextNone);
}

// Skips a missing child and raises negative sizes to 0, so callers may subtract margins from a
// frame that is too small for them.
void Place(HFrame child, float x, float y, float w, float h) {
    if (!child)
        return;
    const FrPoint at{x, y};
    const FrSize size{std::max(w, 0.0f), std::max(h, 0.0f)};
    FrSetRect(child, &at, &size);
}

// A row: name, in-party marker and selection backdrop.
class PtSearchMember : public CUiCtl {
public:
    // The key arrives as the creation word that AddRow passes. A key of 0 stands for no member and
    // is logged; AddRow itself refuses 0, so the pages do not make such rows.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        m_key = word ? uint32_t(*word) : 0;
        if (!m_key)
            LogRateLimited(1, __FILE__, __LINE__, "PtSearchMember: a row without its key");
    }
    // Needs m_key from OnCreate, because the virtual Name() looks the member up by it. Each child
    // is tested before use, so a failed creation leaves a poorer row and not a null access.
    void OnInitialize() {
        FrCreate(frame, kTextStyle, kPtSearchMemberName, CtlTextProc, 0, nullptr);
        if (const HFrame marker = FrCreate(frame, kTextStyle, kPtSearchMemberMarker, CtlTextProc, 0, nullptr))
            CtlTextSetText(marker, TextEncodeId(kTextMarker));
        if (const HFrame backdrop = FrCreate(frame, 0, kPtSearchMemberBackdrop, GmCtlSelectionProc, 0, nullptr))
            FrSetOrder(backdrop, -1);
        if (const HFrame name = FrGetChild(frame, kPtSearchMemberName))
            CtlTextSetText(name, Name());
        // A new row starts with m_flags 0, so this call gives the name its plain colour and hides
        // the marker until the page reports the member as in the party.
        Look();
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame backdrop = FrGetChild(frame, kPtSearchMemberBackdrop))
            FrSendMsg(backdrop, kSelectionHover, over ? 1 : 0, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        Place(FrGetChild(frame, kPtSearchMemberBackdrop), 0, kEdge, w, h - 2 * kEdge);
        const float y0 = 2 * kEdge, lineH = std::max(h - 4 * kEdge, 0.0f);
        float right = w - kSide;
        if (const HFrame marker = FrGetChild(frame, kPtSearchMemberMarker); marker && FrIsVisible(marker)) {
            // The marker keeps its measured size and is centred in the line; what it takes comes
            // off the name's width.
            const FrSize s = GmCtlMeasuredIn(marker, w);
            right -= s.w;
            Place(marker, right, y0 + (lineH - s.h) / 2, s.w, s.h);
        }
        Place(FrGetChild(frame, kPtSearchMemberName), kSide, y0, right - kSide, lineH);
    }
    // Takes the offered width as it is and fixes the height; the record may come without a place
    // for the answer.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {m.width, kRowHeight};
    }
    // Messages 70 and 71 clear and set the selected bit here. The same numbers as kSelectionHover
    // and kSelectionMark mean something else, as those go to the backdrop child. A handled message
    // returns true even if nothing changed.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        uint32_t flags = m_flags;
        if (msg->id == 70)
            flags &= ~kBitSelected;
        else if (msg->id == 71)
            flags |= kBitSelected;
        else if (msg->id == kPtSearchMemberInParty)
            flags = value ? flags | kBitInParty : flags & ~kBitInParty;
        else
            return false;
        // The children are touched only on a real change, so marking a row that is already marked
        // costs no redraw or layout.
        if (flags != m_flags) {
            m_flags = flags;
            Look();
        }
        return true;
    }
    uint32_t InParty() const { return m_flags & kBitInParty ? 1 : 0; }

protected:
    // Asked once for each row, while it initializes; the text is then held by the name child and
    // Look changes only its colour.
    virtual const char16_t *Name() const = 0;
    // The hero id in hero rows and the agent id in henchman rows. It is also the row's child id in
    // the list.
    uint32_t m_key = 0;

private:
    // Brings all three children in line with m_flags. Colours are sent by address of a local, so
    // the pointer is good only for the length of the send.
    void Look() {
        const uint32_t selected = m_flags & kBitSelected ? 1 : 0, inParty = InParty();
        if (const HFrame backdrop = FrGetChild(frame, kPtSearchMemberBackdrop))
            FrSendMsg(backdrop, kSelectionMark, selected, nullptr);
        const uint32_t nameColour = PtSearchMemberNameColour(selected, inParty);
        const uint32_t markerColour = PtSearchMemberMarkerColour(selected);
        if (const HFrame name = FrGetChild(frame, kPtSearchMemberName))
            FrSendMsg(name, kTextColour, reinterpret_cast<uintptr_t>(&nameColour), nullptr);
        if (const HFrame marker = FrGetChild(frame, kPtSearchMemberMarker)) {
            FrSendMsg(marker, kTextColour, reinterpret_cast<uintptr_t>(&markerColour), nullptr);
            // The name's width depends on whether the marker shows, so a flip of its visibility
            // needs a new layout; a colour change alone does not.
            if (uint32_t(FrIsVisible(marker)) != inParty) {
                FrShow(marker, inParty);
                FrInvalidateLayout(frame);
            }
        }
    }

    uint32_t m_flags = 0;
};

class PtSearchHenchman : public PtSearchMember {
public:
    static constexpr const char *kProcName = "PtSearchHenchman";

protected:
    // The profession text comes from an optional service. Without the service table or its
    // function, parameter 10 falls back to kTextNone, and an agent without a name gives an empty
    // one.
    const char16_t *Name() const override {
        const PtSearchServices *s = PtSearchGetServices();
        const char16_t *prof = s && s->agentProfessionText ? s->agentProfessionText(m_key) : nullptr;
        const char16_t *name = ChCliAgentGetName(m_key);
        return TextEncodeIdParams(kTextMember, {{10, Encoded(prof)}, {8, name ? name : u""}});
    }
};

class PtSearchHero : public PtSearchMember {
public:
    static constexpr const char *kProcName = "PtSearchHero";

protected:
    // A hero without a record shows kTextNone alone. Otherwise the name given in the record wins
    // over the name of the hero's definition, and both are encoded texts, hence parameter 11 where
    // a henchman uses 8.
    const char16_t *Name() const override {
        const HeroRecord *hero = ChCliHeroGetData(m_key);
        if (!hero)
            return TextEncodeId(kTextNone);
        const PtSearchServices *s = PtSearchGetServices();
        const char16_t *prof = s && s->professionText
                                   ? s->professionText(hero->values[0], hero->values[1], int32_t(hero->level))
                                   : nullptr;
        // The definition is looked up only if the record has no name of its own; a missing
        // definition ends in kTextNone.
        const HeroDef *def = hero->name[0] ? nullptr : ConstGetHero(hero->heroId);
        const char16_t *name = hero->name[0] ? TextEncodeIdParams(kTextLiteral, {{7, hero->name}})
                                             : TextEncodeId(def ? def->nameId : kTextNone);
        return TextEncodeIdParams(kTextMember, {{10, Encoded(prof)}, {11, name}});
    }
};

// A page: the view with the selecting list of rows.
class PtSearchMemberList : public CUiCtl {
public:
    // The order matters: Marks finds rows by their key and so needs Fill first, and Register comes
    // last so that the messages meet a filled and marked list.
    void OnInitialize() {
        const CtlViewChildDesc content{kListStyle, CtlFrameListSelProc, 0};
        if (const HFrame view = FrCreate(frame, kViewStyle, 0, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content),
                                         u"View"))
            FrPushProc(view, UiCtlPanelProc, 0);
        Fill();
        Marks();
        Register();
    }
    // Child 0 is the view. Selecting passes the row's key up and clearing passes 0 under the same
    // code, so the parent handles one notification. A double press goes up without a key;
    // kPtSearchPageSelection answers which row is selected.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != 0)
            return;
        // The view passes its content's notifications on as they came.
        if (n.code == kCtlListNotifySelected)
            FrNotifyParent(frame, kPtSearchNotifySelected, n.data, nullptr);
        else if (n.code == kCtlListNotifyCleared)
            FrNotifyParent(frame, kPtSearchNotifySelected, 0, nullptr);
        else if (n.code == kFrNotifyFirstControl && n.data &&
                 reinterpret_cast<const CtlFrameListNotify *>(n.data)->code == kUiRowNotifyDoublePressed)
            FrNotifyParent(frame, kPtSearchNotifyActivated, 0, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override { Place(FrGetChild(frame, 0), 0, 0, a.clientWidth, a.clientHeight); }
    // Answers the selection query itself and offers every other message to the page's Ui(). The
    // key starts at 0, which is what the asker gets if there is no list.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kPtSearchPageSelection) {
            uint32_t key = 0;
            if (const HFrame list = List())
                CtlFrameListGetSelection(list, &key);
            if (out)
                *static_cast<uint32_t *>(out) = key;
            return true;
        }
        return Ui(msg->id, value);
    }

protected:
    // What a concrete page supplies: the codes it listens to, its rows, a full renewal of the
    // marks, and the handling of those codes. Ui() returns false for a code it does not know.
    virtual void Register() = 0;
    virtual void Fill() = 0;
    virtual void Marks() = 0;
    virtual bool Ui(uint32_t code, uintptr_t value) = 0;
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, 0)); }
    // Rows are children of the list with their key as id, so no separate table from key to row is
    // kept. Key 0 gives no row.
    HFrame Row(uint32_t key) const {
        const HFrame list = List();
        return list && key ? FrGetChild(list, int32_t(key)) : 0;
    }
    // A key without a row is passed over, so callers may mark party members that this page does
    // not list.
    void Mark(uint32_t key, uint32_t inParty) {
        if (const HFrame row = Row(key))
            FrSendMsg(row, kPtSearchMemberInParty, inParty, nullptr);
    }
    // Walks the list from its first row, each step relative to the id of the last. Without a list,
    // row stays 0 and the loop is not entered.
    void ClearMarks() {
        const HFrame list = List();
        HFrame row = 0;
        uint32_t id = 0;
        if (list)
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &row, &id);
        while (row) {
            FrSendMsg(row, kPtSearchMemberInParty, 0, nullptr);
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &row, &id);
        }
    }
    // The key goes in twice, as the child id that Row() finds and as the creation word that
    // OnCreate reads. A key that already has a row is ignored, so a repeated message adds no
    // second one.
    void AddRow(uint32_t key, FrProc proc) {
        if (const HFrame list = List(); list && key && !Row(key))
            CtlFrameListAddRow(list, 0, key, proc, key);
    }
};

class PtSearchHenchmanList : public PtSearchMemberList {
public:
    static constexpr const char *kProcName = "PtSearchHenchmanList";

protected:
    // Keep these codes and the cases of Ui() in step: a case without its registration here is not
    // asked for by this page.
    void Register() override {
        for (const uint32_t code : {uint32_t(UI_MSG_AVAILABLE_ADDED), uint32_t(UI_MSG_AVAILABLE_REMOVED),
                                    uint32_t(UI_MSG_PARTY_OWN_SET), uint32_t(UI_MSG_PARTY_HERO_ADDED),
                                    uint32_t(UI_MSG_PARTY_HERO_REMOVED), uint32_t(UI_MSG_PARTY_HEROES_CLEARED)})
            FrRegisterMsg(frame, code);
    }
    void Fill() override {
        uint32_t cursor = 0;
        while (const uint32_t agent = ChCliAvailableEnum(&cursor))
            AddRow(agent, PtSearchHenchmanProc);
    }
    // The party client's PartyHero entries are the own party's henchmen.
    void Marks() override {
        // The loop below names only those who are in the party, so marks of members who have left
        // must be taken off first.
        ClearMarks();
        for (uint32_t i = 0; const PartyHero *h = PyCliPartyGetHero(0, i); ++i)
            Mark(h->agentId, 1);
    }
    bool Ui(uint32_t code, uintptr_t value) override {
        switch (code) {
        case UI_MSG_AVAILABLE_ADDED:
            if (const uint32_t *w = UiArg<UI_MSG_AVAILABLE_ADDED>(value))
                AddRow(w[0], PtSearchHenchmanProc);
            return true;
        case UI_MSG_AVAILABLE_REMOVED:
            // Message 72 goes to the list, not to the row, with the row's key. It is sent only if
            // the row exists, so a removal of an unlisted agent does nothing.
            if (const uint32_t *w = UiArg<UI_MSG_AVAILABLE_REMOVED>(value))
                if (const HFrame list = List(); list && Row(w[0]))
                    FrSendMsg(list, 72, w[0], nullptr);
            return true;
        case UI_MSG_PARTY_OWN_SET:
            Marks();
            return true;
        case UI_MSG_PARTY_HERO_ADDED:
            // The first word is the party, with 0 for the own one, so changes in other parties are
            // passed over. The second word is a pointer to the entry and is tested before use.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HERO_ADDED>(value); w && w[0] == 0 && w[1])
                Mark(reinterpret_cast<const PartyHero *>(w[1])->agentId, 1);
            return true;
        case UI_MSG_PARTY_HERO_REMOVED:
            // Unlike the added message, the second word here is the agent id itself and not a
            // pointer.
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HERO_REMOVED>(value); w && w[0] == 0)
                Mark(uint32_t(w[1]), 0);
            return true;
        case UI_MSG_PARTY_HEROES_CLEARED:
            if (const uintptr_t *w = UiArg<UI_MSG_PARTY_HEROES_CLEARED>(value); w && w[0] == 0)
                ClearMarks();
            return true;
        default:
            return false;
        }
    }
};

class PtSearchHeroList : public PtSearchMemberList {
public:
    static constexpr const char *kProcName = "PtSearchHeroList";

protected:
    void Register() override {
        for (const uint32_t code : {uint32_t(UI_MSG_HERO_ACTIVATED), uint32_t(UI_MSG_HERO_ADDED),
                                    uint32_t(UI_MSG_HERO_DEACTIVATED), uint32_t(UI_MSG_PARTY_OWN_SET)})
            FrRegisterMsg(frame, code);
    }
    // Goes through the whole pool once for each profession. Heroes of professions 3, 1, 3 in pool
    // order are listed as second, first, third: by profession, and in pool order within one. The
    // cursor must restart at 0 for each pass, and a profession outside 1 to 10 gets no row.
    void Fill() override {
        for (uint32_t p = kProfessionFirst; p <= kProfessionLast; ++p) {
            uint32_t cursor = 0;
            while (const HeroRecord *hero = ChCliHeroEnumPool(&cursor))
                if (hero->values[0] == p)
                    AddRow(hero->heroId, PtSearchHeroProc);
        }
    }
    // Active heroes count as in the party. As with the henchmen, the old marks go first because
    // the enumeration names only the present ones.
    void Marks() override {
        ClearMarks();
        uint32_t cursor = 0;
        while (const ActiveHero *a = ChCliHeroEnumActive(&cursor))
            Mark(a->heroId, 1);
    }
    bool Ui(uint32_t code, uintptr_t value) override {
        switch (code) {
        case UI_MSG_HERO_ACTIVATED:
            if (const ActiveHero *a = UiArg<UI_MSG_HERO_ACTIVATED>(value))
                Mark(a->heroId, 1);
            return true;
        // Adds the row at once without sorting again; it starts unmarked, and an activation
        // message marks it.
        case UI_MSG_HERO_ADDED:
            if (const HeroRecord *h = UiArg<UI_MSG_HERO_ADDED>(value))
                AddRow(h->heroId, PtSearchHeroProc);
            return true;
        case UI_MSG_HERO_DEACTIVATED:
            if (const ActiveHero *a = UiArg<UI_MSG_HERO_DEACTIVATED>(value))
                Mark(a->heroId, 0);
            return true;
        case UI_MSG_PARTY_OWN_SET:
            Marks();
            return true;
        default:
            return false;
        }
    }
};

}  // namespace pt_search_members

// Selection picks the pair of colours and membership the one within it, which gives four distinct
// cases.
uint32_t PtSearchMemberNameColour(uint32_t selected, uint32_t inParty) {
    if (selected)
        return inParty ? kPtSearchOwnSelectedColour : kPtSearchSelectedColour;
    return inParty ? kPtSearchOwnColour : kPtSearchColour;
}

// Needs no membership argument: the marker is visible only on rows in the party, so just the two
// own-party colours apply.
uint32_t PtSearchMemberMarkerColour(uint32_t selected) {
    return selected ? kPtSearchOwnSelectedColour : kPtSearchOwnColour;
}

// Tries the row as a hero and then as a henchman, since the caller holds only a frame. A frame
// that is neither gives 0, the same answer as a member outside the party.
uint32_t PtSearchMemberInParty(HFrame row) {
    using namespace pt_search_members;
    if (const auto *hero = CtlInstanceOf<PtSearchHero>(row))
        return hero->InParty();
    const auto *henchman = CtlInstanceOf<PtSearchHenchman>(row);
    return henchman ? henchman->InParty() : 0;
}

// This and the three procedures below tie a frame procedure to its class. The class and the
// procedure named in the template arguments must stay a pair, as AddRow picks the kind of row by
// procedure alone.
uintptr_t PtSearchHeroListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_members::PtSearchHeroList, PtSearchHeroListProc>(msg, value, out);
}

uintptr_t PtSearchHenchmanListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_members::PtSearchHenchmanList, PtSearchHenchmanListProc>(msg, value, out);
}

uintptr_t PtSearchHeroProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_members::PtSearchHero, PtSearchHeroProc>(msg, value, out);
}

uintptr_t PtSearchHenchmanProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<pt_search_members::PtSearchHenchman, PtSearchHenchmanProc>(msg, value, out);
}
