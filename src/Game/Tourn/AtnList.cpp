// The list of scheduled tournaments and its rows.
#include <algorithm>
#include <vector>

#include "Base/rtl/LogRate.h"
#include "Client/Mission/MsCliTournApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Tourn/AtnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace atn_list {

// Keeps a scrolling list of rows in step with the client's tournament table and shows the detail
// of the selected one. A row's child id is its tournament id, and rows look up their record when
// they need it instead of holding a pointer. kAtnListRefresh adds, removes, retitles and sorts
// rows; kAtnListMarkers sets their entered marks, which new rows lack until it is sent. Selection
// and double clicks go from the row to the frame list, reach OnNotifyChild through the view, and
// are passed on to the parent.
constexpr uint32_t kTitleStyle = 0x20300, kTextFlagsMsg = 75, kTextFlags = 64, kSecondColour = 74;
constexpr uint32_t kEnteredFont = 2, kEnteredText = 65453;
// Look sends the address of these constants, not their value, so they must outlive the call; at
// namespace scope they do.
constexpr uint32_t kSelectedColour = 0xFFFFEAB8u, kPlainColour = 0xFFF0F0F0u;
constexpr uint32_t kBorderHover = 70, kBorderMark = 71;
constexpr float kRowHeight = 32.0f;
constexpr uint32_t kRowNotifyDouble = 9;
constexpr uint32_t kDetailStyle = 0x300, kViewStyle = 0x20000, kListStyle = 0x18000;
constexpr uint32_t kListSelect = 88, kListRemove = 72;
constexpr uint32_t kPlaceDetail = 289, kPlaceView = 96;

// Null once the tournament has left the table, which can happen while its row still exists, so
// callers must test it.
const uint32_t *WordsOf(HFrame row) {
    const MsnTourn *t = MsCliTournGet(uint32_t(FrGetChildId(row)));
    return t ? t->words : nullptr;
}

// A row doesn't decide on its own selection. It reports presses to its parent and changes its look
// when messages 70 and 71 tell it to.
class CAtnTournamentRow : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnTournamentRow";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        if (const HFrame title = FrCreate(frame, kTitleStyle, kAtnRowChildTitle, CtlTextProc, 0, nullptr))
            FrSendMsg(title, kTextFlagsMsg, kTextFlags, nullptr);
        if (const HFrame border = FrCreate(frame, 0, kAtnRowChildBorder, GmCtlSelectionProc, 0, nullptr))
            FrSetOrder(border, -1);
        // Gives the title its plain colour and the border its unmarked state from the start.
        Look(false);
    }
    void Look(bool selected) {
        if (const HFrame title = FrGetChild(frame, kAtnRowChildTitle))
            FrSendMsg(title, kSecondColour, reinterpret_cast<uintptr_t>(selected ? &kSelectedColour : &kPlainColour),
                      nullptr);
        if (const HFrame border = FrGetChild(frame, kAtnRowChildBorder))
            FrSendMsg(border, kBorderMark, selected ? 1 : 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kAtnRowTitle:
            // The row's own tournament (its child id) as the table holds it.
            if (const uint32_t *w = WordsOf(frame))
                if (const HFrame title = FrGetChild(frame, kAtnRowChildTitle))
                    CtlTextSetText(title, AtnTournamentTitle(w));
            return true;
        case kAtnRowEntered: {
            const HFrame marker = FrGetChild(frame, kAtnRowChildEntered);
            // The marker child exists just while the tournament is entered. Sending the same value
            // twice changes nothing, so Markers can send to all rows without tracking what
            // changed.
            if (value && !marker) {
                if (const HFrame m = FrCreate(frame, kTitleStyle, kAtnRowChildEntered, CtlTextProc, 0, nullptr)) {
                    FrSetFont(m, kEnteredFont);
                    CtlTextSetText(m, TextEncodeId(kEnteredText));
                }
            } else if (!value && marker) {
                FrDestroy(marker);
            }
            return true;
        }
        // Sent to the row, 71 draws it selected and 70 draws it plain. The 70 and 71 that the row
        // sends to its border are different messages, which carry an on or off value.
        case 70:
        case 71:
            Look(msg->id == 71);
            return true;
        default:
            return false;
        }
    }
    // The border shows the hover as its mark A, the selection as mark B.
    void OnHover(uintptr_t over) override {
        if (const HFrame border = FrGetChild(frame, kAtnRowChildBorder))
            FrSendMsg(border, kBorderHover, over ? 1 : 0, nullptr);
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        // A double click sends its own code in place of the selection request.
        if (m.button == 0)
            FrNotifyParent(frame, m.doubleClick ? kRowNotifyDouble : kCtlSelNotifyWanted, 0, nullptr);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const FrPoint at{0, 0};
        const FrSize size{a.clientWidth, a.clientHeight};
        // All three children get the whole row and overlap. The entered marker is often absent,
        // hence the test.
        for (uint32_t id : {kAtnRowChildBorder, kAtnRowChildTitle, kAtnRowChildEntered})
            if (const HFrame c = FrGetChild(frame, int32_t(id)))
                FrSetRect(c, &at, &size);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        // The width is taken as offered; the height is fixed for all rows.
        if (m.desired)
            *m.desired = {m.width, kRowHeight};
    }
};

// The list's compare proc: a row whose tournament went sorts last.
uint32_t Compare(HFrame x, HFrame y) {
    const uint32_t *a = WordsOf(x), *b = WordsOf(y);
    if (!a || !b)
        return a ? 0 : 1;
    return AtnTournamentOrder(a, b);
}

class CAtnTournamentList : public CUiCtl {
public:
    static constexpr const char *kProcName = "AtnTournamentList";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    uint32_t selected = 0;

    // The rows are children of the view's content, not of this frame, so row lookups must go
    // through here. Gives 0 if the view is absent.
    HFrame List() const {
        const HFrame view = FrGetChild(frame, kAtnListChildView);
        return view ? CtlViewGetContent(view) : 0;
    }
    HFrame Detail() const { return FrGetChild(frame, kAtnListChildDetail); }

    void OnInitialize() {
        FrCreate(frame, kDetailStyle, kAtnListChildDetail, AtnTournamentDetailProc, 0, nullptr);
        const CtlViewChildDesc content{kListStyle, CtlFrameListSelProc, 0};
        FrCreate(frame, kViewStyle, kAtnListChildView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        // The compare proc is set on the content list, which exists once the view has been
        // created.
        if (const HFrame list = List())
            CtlMsg84Set(list, reinterpret_cast<uintptr_t>(&Compare));
    }

    // Brings the rows in line with the table. With rows 3, 5, 8 and a table of 5, 8, 9, row 3
    // goes, 5 and 8 stay and get fresh titles, and 9 is added.
    void Refresh() {
        const HFrame list = List();
        if (!list)
            return;
        uint32_t first = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &first);
        // Taken before rows change, because it decides below whether a first row is selected
        // automatically.
        const bool wasEmpty = first == 0;
        std::vector<const MsnTourn *> records;
        if (MsCliTournGetCount()) {
            uint32_t it = 0;
            while (const MsnTourn *t = MsCliTournNext(&it)) {
                // Row id 0 stands for "no row" in the walks over the list, so a tournament of id 0
                // could not be told from the end.
                if (!t->words[0]) {
                    LogRateLimited(1, __FILE__, __LINE__, "AtnTournamentList: a tournament of id 0 left out");
                    continue;
                }
                records.push_back(t);
            }
        }
        // Sorted by id for the binary search below. The order on screen comes from Compare, not
        // from this.
        std::sort(records.begin(), records.end(),
                  [](const MsnTourn *a, const MsnTourn *b) { return a->words[0] < b->words[0]; });
        // Rows of tournaments no longer in the table go.
        std::vector<uint32_t> gone;
        // Ids are collected first and removed afterwards, since finding the next row needs the
        // current one to be still there.
        for (uint32_t id = first; id;) {
            // The search compares a record with an id, in either order; the two Key overloads
            // reduce both to an id.
            const bool kept = std::binary_search(records.begin(), records.end(), id,
                                                 [](auto x, auto y) { return Key(x) < Key(y); });
            if (!kept)
                gone.push_back(id);
            uint32_t next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &next);
            id = next;
        }
        // Through the list, which moves its selection off a row that goes.
        for (uint32_t id : gone)
            FrSendMsg(list, kListRemove, id, nullptr);
        for (const MsnTourn *t : records) {
            HFrame row = FrGetChild(list, int32_t(t->words[0]));
            if (!row)
                row = CtlFrameListAddRow(list, 0, t->words[0], AtnTournamentRowProc, 0);
            if (row)
                FrSendMsg(row, kAtnRowTitle, 0, nullptr);
        }
        CtlMsg84Set(list, 0);  // sort again by the new records
        CtlMsg84Set(list, reinterpret_cast<uintptr_t>(&Compare));
        // Runs after the sort, so the row picked is the top one on screen. A list that already had
        // rows keeps its selection.
        if (wasEmpty && !records.empty()) {
            uint32_t earliest = 0;
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &earliest);
            if (earliest)
                FrSendMsg(list, kListSelect, earliest, nullptr);
        }
        // Catches a selection whose tournament left the table, so that the parent hears of it as
        // 0.
        if (selected && !MsCliTournGet(selected))
            Selected(0);
        // Sent even when the selection is the same, as its record may have new contents.
        FrSendMsg(Detail(), kAtnDetailRefresh, 0, nullptr);
    }
    static uint32_t Key(const MsnTourn *t) { return t->words[0]; }
    static uint32_t Key(uint32_t id) { return id; }

    void Markers() {
        const HFrame list = List();
        uint32_t id = 0;
        CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            // A registration id other than 0 counts as entered.
            FrSendMsg(FrGetChild(list, int32_t(id)), kAtnRowEntered, MsCliTournGetRegistrationId(id) ? 1 : 0,
                      nullptr);
            uint32_t next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, nullptr, &next);
            id = next;
        }
    }

    void Selected(uint32_t id) {
        // An id that has already left the table is treated as a cleared selection.
        if (id && !MsCliTournGet(id))
            id = 0;
        selected = id;
        if (id) {
            // The id must be set before the refresh, which reads the stored one. For id 0 the
            // detail is sent nothing and keeps its last tournament.
            FrSendMsg(Detail(), kAtnDetailSetTournament, id, nullptr);
            FrSendMsg(Detail(), kAtnDetailRefresh, 0, nullptr);
        }
        FrNotifyParent(frame, kAtnListNotifySelected, id, nullptr);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == kAtnListRefresh) {
            Refresh();
            return true;
        }
        if (msg->id == kAtnListMarkers) {
            Markers();
            return true;
        }
        return false;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kAtnListChildView)
            return;
        // The meaning of n.data depends on the code: a tournament id for a selection, but a
        // pointer to the row's own notification for code 6. The open notification carries no id,
        // since the parent got it with the selection.
        if (n.code == kCtlListNotifySelected)
            Selected(uint32_t(n.data));
        else if (n.code == kCtlListNotifyCleared)
            Selected(0);
        else if (n.code == 6)
            if (const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data); row && row->code == kRowNotifyDouble)
                FrNotifyParent(frame, kAtnListNotifyOpen, 0, nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0.0f, 0.0f, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        if (const HFrame detail = Detail()) {
            FrSize size{};
            const FrSize available{a.clientWidth, a.clientHeight};
            FrMeasure(&size, detail, &available);
            // The detail is shown if it needs at most half the height. In a client height of 400,
            // a detail of 200 is shown and one of 201 is hidden, leaving the whole area to the
            // list.
            const bool fits = size.h <= a.clientHeight * 0.5f;
            FrShow(detail, fits ? 1 : 0);
            if (fits) {
                FrRectPlace(detail, kPlaceDetail, &rect, &place);
                // Leaves a font height between the detail and the list.
                FrRectInset(kFrPlaceBottom, &rect, FrGetFontHeight(frame));
            }
        }
        if (const HFrame view = FrGetChild(frame, kAtnListChildView))
            FrRectPlace(view, kPlaceView, &rect, &place);
    }
};

}  // namespace atn_list

uintptr_t AtnTournamentListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_list::CAtnTournamentList, AtnTournamentListProc>(msg, value, out);
}
uintptr_t AtnTournamentRowProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<atn_list::CAtnTournamentRow, AtnTournamentRowProc>(msg, value, out);
}
