// The district drop list and the district dialog. The drop list shows where
// the player is and offers the other districts, languages and regions in
// reach; its last entry opens the dialog, whose region, language and
// district lists reach every district. A list opened on counts older than
// 30 s closes, asks the auth server and opens again on the answer.
#include <algorithm>
#include <tuple>

#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Lang/LangApi.h"
#include "Crypt/CptApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiDistrictApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace {
namespace ui_ctl_district {

constexpr uint32_t kStyleList = 0x300;
constexpr uint32_t kStyleGo = 0x24300, kStyleCancel = 0x22300;
constexpr uint32_t kStyleDialog = 0x1010, kStyleDialogPlain = 0x10;
constexpr uint32_t kStyleConfirm = 0x254000;
// These bits go to the base procedures, not into the window styles above: the button bit through
// FrSetProcFlags after creation, the dialog bit through OnQueryBase.
constexpr uint32_t kButtonEntryFlag = 2, kDialogEntryFlag = 0x20;
constexpr float kOpenListHeight = 150.0f;

// Indexed by region kind, so the order matters: kind 0 gives 68161, kinds 1 to 3 share 68162, kind
// 4 gives 68163 and kind 5 gives 68164.
constexpr uint32_t kTextKind[6] = {68161, 68162, 68162, 68162, 68163, 68164};
constexpr uint32_t kTextLabel = 68160, kTextEntry = 68159, kTextAny = 68155, kTextNumber = 68157;
constexpr uint32_t kTextMore = 68165, kTextInternationalLanguage = 3;
constexpr uint32_t kTextGoTravel = 687, kTextGo = 35, kTextCancel = 24;
constexpr uint32_t kTextConfirm = 1144, kTextYes = 25, kTextNo = 26;
// The confirmation's buttons: 6 (heard as 11) travels, 4 (heard as 9) stays.
constexpr uint32_t kConfirmYesButton = 6, kConfirmNoButton = 4;
constexpr uint32_t kConfirmYes = 11, kConfirmNo = 9, kConfirmClosed = 7;
constexpr uint32_t kOwnerChosen = 6;

// The district counts too: the same region and language with district 0 (any) and with district 3
// are two different places.
bool SameLocation(const DistrictLocation &a, const DistrictLocation &b) {
    return a.mapId == b.mapId && a.region == b.region && a.language == b.language && a.district == b.district;
}

// A kind outside 0 to 5 gets the kUiTextNone text instead of reading past the table.
TextString KindText(int32_t kind) {
    return TextEncodeId(kind >= 0 && kind < 6 ? kTextKind[kind] : kUiTextNone);
}

// Kind 5 is named by its kind alone. The other kinds combine two encoded texts, the kind in
// parameter 10 and the language name in parameter 11. The language is the one displayed for the
// region, which need not be the number stored in the location.
TextString Label(int32_t region, int32_t language) {
    const int32_t kind = UiDistrictRegionKind(region);
    if (kind == 5)
        return KindText(kind);
    const uint32_t shown = uint32_t(DistrictDisplayLanguage(region, language));
    return TextEncodeIdParams(kTextLabel, {{10, KindText(kind)}, {11, TextEncodeId(LangGetTextId(shown))}});
}

// Entries that are neither "more" nor a number fall to the "any" text, so an any-district entry
// that opens the dialog reads the same as one that does not. A numbered entry puts its district
// into parameter 1.
TextString EntryText(const DistrictEntry &e) {
    if (e.kind == kDistrictEntryMore)
        return TextEncodeId(kTextMore);
    const TextString which =
        e.kind == kDistrictEntryNumber ? TextEncodeIdParams(kTextNumber, {{1, e.district}}) : TextEncodeId(kTextAny);
    return TextEncodeIdParams(kTextEntry, {{10, Label(e.region, e.language)}, {11, which}});
}

// A missing list reads as -1, the same as no selection, so callers need no separate null test.
int32_t Selected(HFrame list) {
    return list ? int32_t(CtlMsg76Get(list)) : -1;
}
uint32_t Count(HFrame list) {
    return list ? CtlMsg74Get(list) : 0;
}
// The item holding a value, searched from the last item (-1: none).
int32_t FindValue(HFrame list, uint32_t value) {
    // The index is signed so that an empty or missing list starts at -1 and skips the loop. If two
    // items held the same value, the later one would be returned.
    for (int32_t i = int32_t(Count(list)) - 1; i >= 0; --i)
        if (CtlDropListGetItemValue(list, uint32_t(i)) == value)
            return i;
    return -1;
}
// The selected item's value as a signed number, or none.
int32_t SelectedValue(HFrame list, int32_t none) {
    const int32_t at = Selected(list);
    // The index is checked against the count before the item is read; a missing list, no selection
    // and an index past the end all give the caller's own "none" value.
    return at >= 0 && uint32_t(at) < Count(list) ? int32_t(CtlDropListGetItemValue(list, uint32_t(at))) : none;
}

// The travel district: any district where the chosen language has none
// running now.
DistrictLocation DistrictTravelDistrict(DistrictLocation at) {
    // Unknown counts leave the district as it is; only a known count of zero resets it. With
    // district 3 chosen, a count of 0 gives district 0, while a count of 2 leaves 3, since the
    // number itself is not compared with the count. The language range is tested before the cast
    // to unsigned and the lookup.
    if (at.mapId < kDistrictMapNone && UiDistrictCountsState(at.mapId, at.region) != kDistrictCountsNone &&
        at.language >= 0 && at.language < int32_t(kDistrictLanguages) &&
        UiDistrictCountsGet(at.mapId, at.region, uint32_t(at.language)) == 0)
        at.district = 0;
    return at;
}

// The words go out in a fixed order: map, region, language, district. The district is adjusted
// here, so callers pass the place as it was chosen.
void Travel(const DistrictLocation &to) {
    const DistrictLocation at = DistrictTravelDistrict(to);
    const int32_t words[4] = {int32_t(at.mapId), at.region, at.language, at.district};
    FrPostUi<UI_MSG_TRAVEL_DISTRICT>(words);
}

// ---------------------------------------------------------------------------
// The dialog
// ---------------------------------------------------------------------------
class DistrictDlg : public CUiCtl {
public:
    static constexpr const char *kProcName = "DistrictDlg";
    // Layers this class over the common dialog procedure, with the entry flag added to whatever
    // flags the query already holds.
    static void OnQueryBase(FrProcQuery &query) {
        query.baseProc = UiCtlDlgProc;
        query.baseParam = 0;
        query.baseFlags |= kDialogEntryFlag;
    }

    void OnInitialize() {
        // The style is tested on the dialog's own frame, not on the drop list that opened it.
        const uint32_t go = FrTestStyle(frame, kDistrictStyleFullWidth) ? kTextGoTravel : kTextGo;
        for (const auto &[style, id, text] : {std::tuple{kStyleGo, kDistrictDlgChildGo, go},
                                              std::tuple{kStyleCancel, kDistrictDlgChildCancel, kTextCancel}}) {
            const HFrame b =
                FrCreate(frame, style, id, UiCtlBtnProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), nullptr);
            FrSetProcFlags(b, UiCtlBtnProc, kButtonEntryFlag, 0);
        }
        // The lists start empty. They get their items when kDistrictMsgLocation arrives, so the
        // UpdateEnabled below leaves them disabled until then.
        for (uint32_t id : {kDistrictDlgChildDistrict, kDistrictDlgChildLanguage, kDistrictDlgChildRegion})
            FrCreate(frame, kStyleList, id, UiCtlDropListProc, 0, nullptr);
        CtlDropListSetMaxHeight(List(kDistrictDlgChildDistrict), kOpenListHeight);
        // The counts message has to be registered for; the location is sent straight to this frame
        // by the drop list that creates it.
        FrRegisterMsg(frame, UI_MSG_DISTRICT_COUNTS);
        UpdateEnabled();
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        // Answered with true even when the payload is null, in which case the lists stay as they
        // were.
        if (msg->id == kDistrictMsgLocation) {
            if (const DistrictLocation *at = UiArg<kDistrictMsgLocation>(value))
                SetLocation(*at);
            return true;
        }
        if (msg->id == UI_MSG_DISTRICT_COUNTS) {
            const UiDistrictCountsMsg *m = UiArg<UI_MSG_DISTRICT_COUNTS>(value);
            const DistrictLocation s = Selection();
            // An answer counts only while this dialog waits for one and only for the map and
            // region selected now. Other windows ask for counts as well, and their answers must
            // not reopen this list.
            if (m && m_busy && m->mapId == m_mapId && m->region == s.region) {
                // Cleared before the refill, because UpdateEnabled keeps the lists disabled while
                // the flag is set and the district list is about to be opened again.
                m_busy = false;
                UpdateEnabled();
                // Passing 0 asks for no particular district, so the one selected before the query
                // stays selected if it is still listed.
                FillDistricts(0);
                CtlMsg79(List(kDistrictDlgChildDistrict));
            }
            return false;
        }
        return false;
    }

    // Each list depends on the ones before it: region, then language, then district. A change
    // refills what depends on it and then tells the parent, so the parent hears a selection that
    // already fits together.
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code < kFrNotifyFirstControl)
            return;
        switch (n.childId) {
        case kDistrictDlgChildGo:
            if (n.code == kCtlNotifyClicked)
                Finish(kDistrictDlgGo);
            break;
        case kDistrictDlgChildCancel:
            if (n.code == kCtlNotifyClicked)
                Finish(kDistrictDlgCancel);
            break;
        case kDistrictDlgChildDistrict:
            if (n.code == kCtlDropNotifySelected)
                TellChanged();
            else if (n.code == kCtlDropNotifyOpened)
                Opened();
            break;
        case kDistrictDlgChildLanguage:
            if (n.code == kCtlDropNotifySelected) {
                FillDistricts(0);
                TellChanged();
            }
            break;
        case kDistrictDlgChildRegion:
            if (n.code == kCtlDropNotifySelected) {
                // The order is needed: the districts are looked up by the region and language that
                // Selection reads from the other two lists, so the languages must be rebuilt
                // first.
                FillLanguages();
                FillDistricts(0);
                UpdateLanguageShown();
                TellChanged();
            }
            break;
        default:
            break;
        }
    }

    // Buttons sit at y 0 and lists against the opposite edge, both packed from the right. With a
    // width of 400, Cancel 80 and Go 60, Cancel starts at 320 and Go at 260. With the district
    // list 100 wide and the language list 120, they start at 300 and 180, and the region list gets
    // the 180 left over. With the language list hidden, the region list gets 300.
    void OnArranged(const FrArrangedMsg &a) override {
        FrSize cancel{}, go{};
        FrMeasureUnbounded(&cancel, Child(kDistrictDlgChildCancel));
        FrMeasureUnbounded(&go, Child(kDistrictDlgChildGo));
        const float w = a.clientWidth, h = a.clientHeight;
        Place(Child(kDistrictDlgChildCancel), w - cancel.w, 0, cancel);
        Place(Child(kDistrictDlgChildGo), w - cancel.w - go.w, 0, go);
        float right = w;
        // The order must match the first two places of the list array in OnMeasure, since both
        // index m_width.
        const uint32_t lists[2] = {kDistrictDlgChildDistrict, kDistrictDlgChildLanguage};
        for (uint32_t i = 0; i < 2; ++i) {
            const HFrame list = Child(lists[i]);
            if (!list || !FrIsShown(list))
                continue;
            FrSize size{};
            FrMeasureUnbounded(&size, list);
            // The remembered width keeps a list from shrinking when its present items are narrower
            // than earlier ones.
            const float width = std::max(float(m_width[i]), size.w);
            right -= width;
            Place(list, right, h - size.h, FrSize{width, size.h});
        }
        FrSize region{};
        FrMeasureUnbounded(&region, Child(kDistrictDlgChildRegion));
        // The region list takes the remaining width, held at 0 when the other lists already fill
        // the window.
        Place(Child(kDistrictDlgChildRegion), 0, h - region.h, FrSize{std::max(right, 0.0f), region.h});
    }
    // The width is that of the wider row and the height is the sum of both rows. Buttons 80 and 60
    // wide and 20 high, over lists 100, 120 and 90 wide and 24 high, ask for 310 by 44. The
    // language list is counted even while hidden, so hiding it does not by itself narrow the
    // dialog.
    void OnMeasure(const FrMeasureRecord &r) override {
        FrSize cancel{}, go{};
        FrMeasureUnbounded(&cancel, Child(kDistrictDlgChildCancel));
        FrMeasureUnbounded(&go, Child(kDistrictDlgChildGo));
        float tallest = 0, sum = 0;
        const uint32_t lists[3] = {kDistrictDlgChildDistrict, kDistrictDlgChildLanguage, kDistrictDlgChildRegion};
        for (uint32_t i = 0; i < 3; ++i) {
            FrSize size{};
            FrMeasureUnbounded(&size, Child(lists[i]));
            // The stored width only grows, and the cast drops the fraction: 100.7 is kept as 100.
            // OnArranged compares it with a fresh measurement, so the fraction is not lost there.
            m_width[i] = std::max(m_width[i], uint32_t(size.w));
            sum += float(m_width[i]);
            tallest = std::max(tallest, size.h);
        }
        if (r.desired)
            *r.desired = FrSize{std::max(cancel.w + go.w, sum), tallest + std::max(cancel.h, go.h)};
    }

    // Reads the place back from the lists; no copy of it is kept apart from the map. The region
    // list holds kinds and the language list holds displayed languages, so neither value is a
    // location field yet: the region comes from both together, and the language is then looked up
    // within that region. A missing choice in either leaves region and language at none, and a
    // missing district gives -1.
    DistrictLocation Selection() const {
        const int32_t kind = SelectedValue(List(kDistrictDlgChildRegion), kDistrictKindNone);
        const int32_t shown = SelectedValue(List(kDistrictDlgChildLanguage), kDistrictLanguageNone);
        const int32_t district = SelectedValue(List(kDistrictDlgChildDistrict), -1);
        const int32_t region = kind == kDistrictKindNone || shown == kDistrictLanguageNone
                                   ? kDistrictRegionNone
                                   : UiDistrictKindRegion(kind, shown);
        const int32_t language = region == kDistrictRegionNone || shown == kDistrictLanguageNone
                                     ? kDistrictLanguageNone
                                     : int32_t(RegionLanguageValid(region, uint32_t(shown)));
        return DistrictLocation{m_mapId, region, language, district};
    }

private:
    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }
    HFrame List(uint32_t id) const { return Child(id); }
    static void Place(HFrame child, float x, float y, const FrSize &size) {
        if (!child)
            return;
        const FrPoint at{x, y};
        FrSetRect(child, &at, &size);
    }

    // District 0 means any district and is complete; -1, from an empty or unselected list, is not.
    bool Complete(const DistrictLocation &s) const {
        return s.mapId < kDistrictMapNone && s.region != kDistrictRegionNone && s.language != kDistrictLanguageNone &&
               s.district >= 0;
    }
    void TellChanged() {
        const DistrictLocation s = Selection();
        ASSERTMSG(Complete(s), "DistrictDlg: an incomplete selection");
        // Tested again after the assert so that an incomplete place is not sent where execution
        // goes on past it. The parent gets a pointer to a local, good only during the call, and
        // must copy what it wants to keep.
        if (Complete(s))
            FrNotifyParent(frame, kDistrictDlgChanged, reinterpret_cast<uintptr_t>(&s), nullptr);
    }
    void Finish(uint32_t code) {
        // Read before the parent is told, while the lists still exist. Go with an incomplete place
        // leaves the dialog open; Cancel does not look at the place and sends 0 instead of a
        // pointer.
        const DistrictLocation s = Selection();
        if (code == kDistrictDlgGo) {
            ASSERTMSG(Complete(s), "DistrictDlg: Go with an incomplete selection");
            if (!Complete(s))
                return;
        }
        // The parent may destroy the dialog while it handles the notification, and this object
        // with it. The handle is therefore kept in a local, and the members are not touched after
        // the call.
        const HFrame self = frame;
        FrNotifyParent(self, code, code == kDistrictDlgGo ? reinterpret_cast<uintptr_t>(&s) : 0, nullptr);
        if (FrIsValid(self))
            FrDestroy(self);
    }
    // The list is closed first in both cases. Held counts refill it and open it again at once;
    // otherwise the counts are requested and the lists stay disabled until the answer reaches
    // OnMessage, which reopens it.
    void Opened() {
        ASSERTMSG(!m_busy, "DistrictDlg: opened while a query is outstanding");
        const HFrame list = List(kDistrictDlgChildDistrict);
        const DistrictLocation s = Selection();
        const uint32_t state = UiDistrictCountsState(m_mapId, s.region);
        CtlMsg73(list);
        if (state == kDistrictCountsHeld) {
            FillDistricts(0);
            CtlMsg79(list);
            return;
        }
        UiDistrictCountsRequest(m_mapId, s.region);
        m_busy = true;
        UpdateEnabled();
    }

    // Each step reads what the one before it left: FillLanguages needs the selected region kind,
    // and FillDistricts needs the map, the region and the language. The location's region and
    // language are turned into a kind and a displayed language first, because those are the values
    // the items hold.
    void SetLocation(const DistrictLocation &at) {
        m_mapId = at.mapId;
        FillRegions(UiDistrictRegionKind(at.region));
        FillLanguages(DistrictDisplayLanguage(at.region, at.language));
        FillDistricts(at.district);
        UpdateLanguageShown();
    }

    // Selects the item of value, or the first item when it is not offered
    // (logged: the value came from the server or the caller).
    static void SelectValue(HFrame list, int32_t value, const char *what) {
        int32_t at = FindValue(list, uint32_t(value));
        if (at < 0 && Count(list)) {
            LogPrintf(2, "Ui: district dialog: %s %d is not offered; the first is selected", what, value);
            at = 0;
        }
        // An empty list is left without a selection.
        if (at >= 0)
            CtlMsg81Set(list, uintptr_t(at));
    }

    void FillRegions(int32_t kind = -1) {
        const HFrame list = List(kDistrictDlgChildRegion);
        // Read before CtlMsg72, since the items are rebuilt after it and the old selection could
        // no longer be found.
        const int32_t previous = SelectedValue(list, kDistrictKindNone);
        CtlMsg72(list);
        for (int32_t k : UiDistrictRegionKinds(UiCtlLoginRegion()))
            CtlDropListAddItem(list, KindText(k), uint32_t(k));
        // Without a requested kind the former one is kept if it is still offered; failing that,
        // the kind of the region the player is in now is used.
        if (kind < 0)
            kind = previous != kDistrictKindNone && FindValue(list, uint32_t(previous)) >= 0
                       ? previous
                       : UiDistrictRegionKind(UiDistrictWorldNow().region());
        SelectValue(list, kind, "region kind");
        UpdateEnabled();
    }
    void FillLanguages(int32_t shown = -1) {
        const HFrame list = List(kDistrictDlgChildLanguage);
        const int32_t kind = SelectedValue(List(kDistrictDlgChildRegion), kDistrictKindNone);
        ASSERTMSG(kind != kDistrictKindNone, "DistrictDlg: languages without a region");
        const int32_t previous = SelectedValue(list, kDistrictLanguageNone);
        CtlMsg72(list);
        // Kind 5 has one item of value 0. Its list is hidden by UpdateLanguageShown, but it must
        // still be filled and selected, because Selection finds no region without a language.
        if (kind == 5)
            CtlDropListAddItem(list, TextEncodeId(kTextInternationalLanguage), 0);
        else
            for (int32_t l : UiDistrictShownLanguages(UiCtlLoginRegion(), kind))
                CtlDropListAddItem(list, TextEncodeId(LangGetTextId(uint32_t(l))), uint32_t(l));
        // After a change of region the language stays the same if the new region offers it;
        // otherwise the first is selected. Unlike in SelectValue this is not logged, as it is an
        // ordinary result of changing the region.
        if (shown < 0)
            shown = previous;
        if (FindValue(list, uint32_t(shown)) >= 0)
            CtlMsg81Set(list, uintptr_t(FindValue(list, uint32_t(shown))));
        else if (Count(list))
            CtlMsg81Set(list, 0);
        UpdateEnabled();
    }
    // A d above 0 is the district to select; 0 keeps the former choice. With district 2 selected
    // and d 0, district 2 stays if listed, else the first item is taken. With d 5, district 5 wins
    // if listed.
    void FillDistricts(int32_t d) {
        const HFrame list = List(kDistrictDlgChildDistrict);
        const DistrictLocation s = Selection();
        ASSERTMSG(s.region != kDistrictRegionNone && s.language != kDistrictLanguageNone,
                  "DistrictDlg: districts without a region and language");
        // Part of the Selection taken above, before the items are rebuilt; -1 when nothing was
        // selected.
        const int32_t previous = s.district;
        CtlMsg72(list);
        // Stays 0 when the map or language is out of range or no counts are known, so the list is
        // then built as for a language with no districts running.
        uint32_t count = 0;
        if (s.mapId < kDistrictMapNone && s.language >= 0 && s.language < int32_t(kDistrictLanguages) &&
            UiDistrictCountsState(s.mapId, s.region) != kDistrictCountsNone)
            count = UiDistrictCountsGet(s.mapId, s.region, uint32_t(s.language));
        for (int32_t n : UiDistrictNumbers(count, d)) {
            const TextString text = n == 0 ? TextEncodeId(kTextAny) : TextEncodeIdParams(kTextNumber, {{1, n}});
            CtlDropListAddItem(list, text, uint32_t(n));
        }
        const int32_t at = FindValue(list, uint32_t(previous));
        // Done first as the fallback; the step below overrides it when the requested district is
        // in the list.
        CtlMsg81Set(list, uintptr_t(at >= 0 ? at : 0));
        if (d > 0 && FindValue(list, uint32_t(d)) >= 0)
            CtlMsg81Set(list, uintptr_t(FindValue(list, uint32_t(d))));
        UpdateEnabled();
    }
    // Kind 5 has no language to choose. The layout is invalidated only when the visibility really
    // changes, because OnArranged then gives the language list's width to the region list or takes
    // it back.
    void UpdateLanguageShown() {
        const HFrame list = List(kDistrictDlgChildLanguage);
        const uint32_t shown = SelectedValue(List(kDistrictDlgChildRegion), kDistrictKindNone) != 5 ? 1 : 0;
        if (list && (FrIsShown(list) ? 1u : 0u) != shown) {
            FrShow(list, shown);
            FrInvalidateLayout(frame);
        }
    }
    // A list with fewer than two items offers no choice and is disabled, and an outstanding query
    // disables the three together, so the selection the answer is matched against cannot be
    // changed by hand meanwhile.
    void UpdateEnabled() {
        for (uint32_t id : {kDistrictDlgChildDistrict, kDistrictDlgChildLanguage, kDistrictDlgChildRegion})
            if (const HFrame list = List(id))
                FrEnable(list, Count(list) >= 2 && !m_busy ? 1 : 0);
    }

    // Widest measurement so far of the district, language and region lists, in that order.
    uint32_t m_width[3] = {};
    uint32_t m_mapId = kDistrictMapNone;
    // True from a counts request until the matching answer.
    bool m_busy = false;
};

// ---------------------------------------------------------------------------
// The drop list
// ---------------------------------------------------------------------------
class DistrictDrop : public CUiCtl {
public:
    static constexpr const char *kProcName = "District";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        const HFrame list = FrCreate(frame, kStyleList, kDistrictChildList, UiCtlDropListProc, 0, nullptr);
        CtlDropListSetMaxHeight(list, kOpenListHeight);
        UpdateEnabled();
        // Counts end a query; the other three can end a travel attempt. OnMessage has a case for
        // each.
        for (uint32_t code : {uint32_t(UI_MSG_PARTY_REFUSED), uint32_t(UI_MSG_PARTY_MATCH_ACTIVE),
                              uint32_t(UI_MSG_DISTRICT_COUNTS), uint32_t(UI_MSG_TRAVEL_CANCELLED)})
            FrRegisterMsg(frame, code);
    }

    // The inner list is enabled only when this frame is, so a change here has to be passed on.
    void OnEnableChanged(uintptr_t) override { UpdateEnabled(); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kDistrictMsgLocation: {
            const DistrictLocation *at = UiArg<kDistrictMsgLocation>(value);
            // Being told the same place again must not close an open list, so it is ignored.
            if (at && !SameLocation(*at, m_current)) {
                m_current = *at;
                CtlMsg73(List());
                // Needed although ResetTarget may fill too: SetTarget returns early when the
                // target already equals the new place, and the list would keep its old entries.
                Fill();
                // A disabled list means that something is outstanding or the frame is disabled.
                // The target is then left alone, so that a confirmation still on screen travels
                // where the player chose.
                if (FrIsEnabled(List()))
                    ResetTarget();
            }
            return true;
        }
        case UI_MSG_DISTRICT_COUNTS: {
            const UiDistrictCountsMsg *m = UiArg<UI_MSG_DISTRICT_COUNTS>(value);
            if (m && (m_busy & kDistrictBusyQuery) && m->mapId == m_current.mapId && m->region == m_current.region) {
                // Clears the query bit alone; a dialog, confirmation or travel that is still
                // pending keeps the list disabled.
                SetBusy(m_busy & ~kDistrictBusyQuery);
                Fill();
                CtlMsg79(List());
            }
            return false;
        }
        case UI_MSG_PARTY_MATCH_ACTIVE: {
            const uintptr_t *words = UiArg<UI_MSG_PARTY_MATCH_ACTIVE>(value);
            // Only a first word of 0 ends the wait for travel, by falling through to the cases
            // below; a null payload or another value is ignored.
            if (!words || words[0] != 0)
                return false;
            [[fallthrough]];
        }
        case UI_MSG_PARTY_REFUSED:
        case UI_MSG_TRAVEL_CANCELLED:
            // The attempt is over: the list becomes usable unless another bit is set, and it shows
            // the present place again.
            SetBusy(m_busy & ~kDistrictBusyTravel);
            ResetTarget();
            return false;
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code < kFrNotifyFirstControl)
            return;
        switch (n.childId) {
        case kDistrictChildList:
            // The signed test drops a notification that carries -1, meaning no item.
            if (n.code == kCtlDropNotifySelected && int32_t(n.data) >= 0)
                Chosen(uint32_t(n.data));
            else if (n.code == kCtlDropNotifyOpened)
                Opened();
            break;
        case kDistrictChildDialog: {
            // Points into the dialog's stack for Go and Changed and is 0 for Cancel, so it is
            // copied or used before this call returns. The dialog destroys itself afterwards.
            const auto *at = reinterpret_cast<const DistrictLocation *>(n.data);
            if (n.code == kDistrictDlgGo && at) {
                // Cleared before Deliver, which may set the travel bit in its turn.
                SetBusy(m_busy & ~kDistrictBusyDialog);
                Deliver(*at);
            } else if (n.code == kDistrictDlgCancel) {
                SetBusy(m_busy & ~kDistrictBusyDialog);
                ResetTarget();
            } else if (n.code == kDistrictDlgChanged && at) {
                // Follows the choice while the dialog is open, so UiCtlDistrictTarget reports it
                // before Go is pressed. The list itself is not refilled.
                m_target = *at;
            }
            break;
        }
        case kDistrictChildConfirm:
            // The box is heard, not kept: every answer closes it (a closed
            // box counts as no).
            if (n.code == kConfirmYes || n.code == kConfirmNo || n.code == kConfirmClosed) {
                if (FrIsValid(n.sender))
                    FrDestroy(n.sender);
                SetBusy(m_busy & ~kDistrictBusyConfirm);
                // m_target was set in Chosen before the box was created and is kept while the box
                // is open. Other answers put the target back to the present place.
                if (n.code == kConfirmYes)
                    StartTravel(m_target);
                else
                    ResetTarget();
            }
            break;
        default:
            break;
        }
    }

    // The list keeps its own height; its width is its own too, unless the full width style
    // stretches it to the client area.
    void OnArranged(const FrArrangedMsg &a) override {
        FrSize size{};
        FrMeasureUnbounded(&size, List());
        if (FrTestStyle(frame, kDistrictStyleFullWidth))
            size.w = a.clientWidth;
        const FrPoint at{0, 0};
        if (List())
            FrSetRect(List(), &at, &size);
    }
    void OnMeasure(const FrMeasureRecord &r) override {
        FrSize size{};
        FrMeasureUnbounded(&size, List());
        // Asks for the whole width on offer, whatever the list needs, but only for the list's own
        // height.
        if (r.desired)
            *r.desired = FrSize{r.width, size.h};
    }

    // m_current is the place last told by kDistrictMsgLocation; m_target is what the player has
    // chosen. They are equal when no choice is pending.
    DistrictLocation m_current = kDistrictNowhere, m_target = kDistrictNowhere;
    // A set of kDistrictBusy bits for query, dialog, confirmation and travel; the list is usable
    // only at 0.
    uint32_t m_busy = 0;

private:
    HFrame List() const { return FrGetChild(frame, kDistrictChildList); }

    // Gathers what UiDistrictDropEntries builds the list from. A map outside the table gives map
    // type 0 and unknown counts without a lookup, and the count stays 0 from the initialiser
    // unless it is known for a language in range.
    UiDistrictFacts Facts() const {
        UiDistrictFacts f{};
        f.current = m_current;
        f.target = m_target;
        f.loginRegion = UiCtlLoginRegion();
        f.interfaceLanguage = UiLanguageGet(0);
        f.mapType = m_current.mapId < kDistrictMapNone ? UiDistrictWorldNow().mapType(m_current.mapId) : 0;
        f.countsKnown = m_current.mapId < kDistrictMapNone &&
                                UiDistrictCountsState(m_current.mapId, m_current.region) != kDistrictCountsNone
                            ? 1
                            : 0;
        if (f.countsKnown && m_current.language >= 0 && m_current.language < int32_t(kDistrictLanguages))
            f.count = UiDistrictCountsGet(m_current.mapId, m_current.region, uint32_t(m_current.language));
        f.lastRegion = int32_t(PrefGetEnum(kPrefEnumDistrictRegionNonInt));
        f.lastLanguage = int32_t(PrefGetEnum(kPrefEnumDistrictLanguageNonInt));
        return f;
    }

    void Fill() {
        const HFrame list = List();
        // The selected entry is decoded before the list is rebuilt, because UiDistrictDropSelect
        // uses it along with the present place to pick the new selection.
        const int32_t at = Selected(list);
        const DistrictEntry remembered = at >= 0 && uint32_t(at) < Count(list)
                                             ? UiDistrictEntryDecode(CtlDropListGetItemValue(list, uint32_t(at)))
                                             : DistrictEntry{kDistrictEntryNone, 0, 0, 0};
        CtlMsg72(list);
        const std::vector<uint32_t> entries = UiDistrictDropEntries(Facts());
        for (uint32_t value : entries)
            CtlDropListAddItem(list, EntryText(UiDistrictEntryDecode(value)), value);
        const int32_t select = UiDistrictDropSelect(entries, remembered, m_current);
        // The place comes from the servers by way of the owner: one the
        // entries cannot name (a region outside the table, a district past
        // 4,095) is shown as nothing chosen.
        if (select >= 0)
            CtlMsg81Set(list, uintptr_t(select));
        else if (!entries.empty())
            LogPrintf(2, "Ui: the district list cannot name the place (region %d, language %d, district %d)",
                      m_current.region, m_current.language, m_current.district);
    }

    void SetTarget(const DistrictLocation &to) {
        // An unchanged target costs no refill, which also means that callers cannot count on this
        // to rebuild the list.
        if (SameLocation(to, m_target))
            return;
        m_target = to;
        Fill();
    }
    void ResetTarget() { SetTarget(m_current); }

    // Turns the picked entry into a target, then opens the dialog, tells the owner or asks for
    // confirmation, depending on the entry kind and the travel style.
    void Chosen(uint32_t index) {
        const HFrame list = List();
        if (index >= Count(list))
            return;
        // Decoded before SetTarget, which may refill the list so that the same index names another
        // entry.
        const DistrictEntry e = UiDistrictEntryDecode(CtlDropListGetItemValue(list, index));
        bool dialog = false;
        // The starting point for each kind is the entry's region and language with district 0. A
        // numbered entry for district 3 then changes only the last field to 3.
        DistrictLocation to{m_current.mapId, e.region, e.language, 0};
        switch (e.kind) {
        case kDistrictEntryAnyDialog:
            dialog = true;
            break;
        case kDistrictEntryMore:
            // The "more" entry names no place of its own, so the dialog starts from the present
            // region and language with any district.
            to = DistrictLocation{m_current.mapId, m_current.region, m_current.language, 0};
            dialog = true;
            break;
        case kDistrictEntryNumber:
            to.district = e.district;
            break;
        default:
            break;
        }
        SetTarget(to);
        if (dialog) {
            ASSERTMSG(!FrGetChild(frame, kDistrictChildDialog), "District: the dialog is open already");
            if (FrGetChild(frame, kDistrictChildDialog))
                return;
            const bool travels = FrTestStyle(frame, kDistrictStyleTravel) != 0;
            const HFrame dlg = FrCreate(frame, travels ? kStyleDialog : kStyleDialogPlain, kDistrictChildDialog,
                                        UiCtlDistrictDlgProc, 0, nullptr);
            // The new dialog has empty lists; this message fills them and must come before the
            // player can use it.
            FrSendMsg(dlg, kDistrictMsgLocation, UiWord<kDistrictMsgLocation>(&m_target), nullptr);
            SetBusy(m_busy | kDistrictBusyDialog);
            return;
        }
        // Without the travel style the owner decides what follows: it gets the choice at once,
        // with no confirmation and no busy bit. The adjusted district is sent while m_target keeps
        // the chosen one, so with no districts running the owner can hear 0 while the target still
        // says 2.
        if (!FrTestStyle(frame, kDistrictStyleTravel)) {
            const DistrictLocation adjusted = DistrictTravelDistrict(m_target);
            FrNotifyParent(frame, kOwnerChosen, reinterpret_cast<uintptr_t>(&adjusted), nullptr);
            return;
        }
        // Compared with where the player really is, not with m_current, which is only what the
        // owner last told. Choosing any district (0) while standing in district 1 counts as
        // different and still asks.
        const UiDistrictWorld &w = UiDistrictWorldNow();
        const DistrictLocation here{w.mapId(), w.region(), w.language(), w.district()};
        if (SameLocation(m_target, here))
            return;
        // If no box is created, the busy bit stays clear and the list remains usable.
        if (const HFrame box =
                UiMsgBoxCreate(frame, kDistrictChildConfirm, kStyleConfirm, TextEncodeId(kTextConfirm))) {
            UiMsgBoxSetLabel(box, kConfirmYesButton, kTextYes);
            UiMsgBoxSetLabel(box, kConfirmNoButton, kTextNo);
            SetBusy(m_busy | kDistrictBusyConfirm);
        }
    }

    // Held counts refill the list and reopen it at once. Otherwise the query bit disables the list
    // until the matching counts message, where OnMessage fills and reopens it.
    void Opened() {
        const HFrame list = List();
        const uint32_t state = UiDistrictCountsState(m_current.mapId, m_current.region);
        CtlMsg73(list);
        if (state == kDistrictCountsHeld) {
            Fill();
            CtlMsg79(list);
            return;
        }
        UiDistrictCountsRequest(m_current.mapId, m_current.region);
        SetBusy(m_busy | kDistrictBusyQuery);
    }

    // A place confirmed with Go in the dialog travels without the confirmation box that a direct
    // choice from the list gets.
    void Deliver(const DistrictLocation &to) {
        if (FrTestStyle(frame, kDistrictStyleTravel)) {
            StartTravel(to);
            return;
        }
        const DistrictLocation adjusted = DistrictTravelDistrict(to);
        FrNotifyParent(frame, kOwnerChosen, reinterpret_cast<uintptr_t>(&adjusted), nullptr);
    }
    void StartTravel(const DistrictLocation &to) {
        Travel(to);
        // Stays set until one of the refusal, match or cancel messages in OnMessage clears it, so
        // no second journey can be picked from the list meanwhile.
        SetBusy(m_busy | kDistrictBusyTravel);
    }

    void SetBusy(uint32_t busy) {
        // The list's state depends only on whether any bit is set, so it is touched only on the
        // way to or from 0. Adding the query bit to the dialog bit changes nothing on screen.
        // m_busy is stored first because UpdateEnabled reads it.
        const bool changed = (busy == 0) != (m_busy == 0);
        m_busy = busy;
        if (changed)
            UpdateEnabled();
    }
    void UpdateEnabled() {
        if (const HFrame list = List())
            FrEnable(list, FrIsEnabled(frame) && m_busy == 0 ? 1 : 0);
    }
};

}  // namespace ui_ctl_district
}  // namespace

uintptr_t UiCtlDistrictProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_ctl_district::DistrictDrop>::Proc(msg, value, out);
}

uintptr_t UiCtlDistrictDlgProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_ctl_district::DistrictDlg>::Proc(msg, value, out);
}

// What the player has chosen, which may still await confirmation; kDistrictNowhere when the frame
// has no such instance.
DistrictLocation UiCtlDistrictTarget(HFrame frame) {
    const ui_ctl_district::DistrictDrop *d = CtlInstanceOf<ui_ctl_district::DistrictDrop>(frame);
    return d ? d->m_target : kDistrictNowhere;
}

// The raw bit set, so a caller can tell a query from a pending journey; 0 also stands for a frame
// without an instance.
uint32_t UiCtlDistrictBusy(HFrame frame) {
    const ui_ctl_district::DistrictDrop *d = CtlInstanceOf<ui_ctl_district::DistrictDrop>(frame);
    return d ? d->m_busy : 0;
}

// Read from the lists at the time of the call, so fields may be none while the dialog is not yet
// filled.
DistrictLocation UiCtlDistrictDlgSelection(HFrame dialog) {
    const ui_ctl_district::DistrictDlg *d = CtlInstanceOf<ui_ctl_district::DistrictDlg>(dialog);
    return d ? d->Selection() : kDistrictNowhere;
}
