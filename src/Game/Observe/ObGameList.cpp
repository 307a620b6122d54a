// The observable games as the observe-select window lists them: a scrolling
// view of categories (each a group header over a selecting list of one-line
// entries), the one selected game across them and the selected game's card.
#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "App/PrefApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Observe/ObApi.h"
#include "Game/Observe/ObInt.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace ob_list {

// Lists observable games under category headers and keeps one game selected across all of them.
// CObGameList sends a new game to its category, creating the category on demand, and the category
// makes an entry whose child id is the game id. Choices travel the other way: an entry reports to
// its category, the category to the list, and the list updates the card and tells its owner.
// Sorting and the card look a game up again by id instead of keeping its record, so they must cope
// with a game that is gone. Game id 0 means none throughout.
constexpr uint32_t kMsgPlaceSorted = 81, kMsgClearSelection = 86, kMsgSelect = 88, kMsgSetCompare = 84;
constexpr uint32_t kMsgClearList = 70, kMsgRemoveRow = 72;
constexpr uint32_t kStack = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;  // 304
constexpr uint32_t kColourPlain = 0xFFF0F0F0, kColourSelected = 0xFFFFEAB8;
constexpr uint32_t kTextTwoTeams = 835, kTextOneTeam = 834, kTextNoTitle = 3, kTextVersus = 833, kTextTime = 829;
constexpr float kCardTickSeconds = 30.0f;
constexpr uint32_t kMsPerMinute = 60000;

// A game record handed with a message (kObListMsgAdd, kObCategoryMsgAdd).
const MsnObsGameView *GameOf(uintptr_t word) {
    return reinterpret_cast<const MsnObsGameView *>(word);
}

const MsnObsGameView *Game(uint32_t id) {
    return MsCliObserveFindGame(id);
}

// A game that left the mission client while its row stands sorts first:
// the list drops it on the next rebuild.
uint32_t EntryAfter(HFrame a, HFrame b) {
    const MsnObsGameView *ga = Game(uint32_t(FrGetChildId(a)));
    const MsnObsGameView *gb = Game(uint32_t(FrGetChildId(b)));
    if (!ga || !gb)
        return 0;
    // Orders by values[1], the minutes the card shows, lowest first: with a at 12 and b at 5 the
    // answer is 1 and a goes after b. Equal values give 0.
    return gb->values[1] < ga->values[1] ? 1 : 0;
}

uint32_t CategoryAfter(HFrame a, HFrame b) {
    const int32_t ia = FrGetChildId(a), ib = FrGetChildId(b);
    // The row id is the category number and decides alone when the two differ. The list adds one
    // row per category, so the labels below are only a tie-break.
    if (ia != ib)
        return ib < ia ? 1 : 0;
    CArray<char16_t> la, lb;
    FrSendMsg(a, kObCategoryMsgLabel, 0, &la);
    FrSendMsg(b, kObCategoryMsgLabel, 0, &lb);
    // A stored label comes without its end mark, and StrCompareW needs one. The push also gives an
    // empty label valid data to compare.
    ArrayPush(&la, char16_t(0));
    ArrayPush(&lb, char16_t(0));
    return StrCompareW(la.data, lb.data) > 0 ? 1 : 0;
}

// Shared by all entries. ObGameEntryProc creates it at class init and closes it at class shutdown;
// an entry only borrows it.
HFrameImageList g_entryIcons = nullptr;

void SetColour(HFrame text, uint32_t colour) {
    // The message carries the address of this function's own parameter, which is valid only during
    // the call.
    if (text)
        CtlMsg74Set(text, reinterpret_cast<uintptr_t>(&colour));
}

// ---------------------------------------------------------------------------
// An entry: the event line, the title, the icon and the highlight.
// ---------------------------------------------------------------------------
class CObGameEntry : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *game = word ? reinterpret_cast<const MsnObsGameView *>(*word) : nullptr;
        // Without a record the entry stays an empty frame; its later messages look the children up
        // and skip those that do not exist.
        if (!game)
            return;
        // In a game record bytes[0] is the game type, bytes[1] the event code, values[0] the map
        // and values[1] the minutes.
        const uint32_t event = game->bytes[1];
        const bool special = ObIsSpecialEvent(event);
        // Only special events get this extra line; the title's style and the form below depend on
        // the same flag and must change with it.
        if (special)
            if (const HFrame t = FrCreate(frame, 0xa0000, kObEntryEvent, CtlTextProc, 0, u"TxtEvent")) {
                FrSetFont(t, 7);
                CtlTextSetText(t, TextEncodeId(ConstObserveGetTypeNameId(event)));
            }
        if (const HFrame title = FrCreate(frame, special ? 0xa0000 : 0x20000, kObEntryTitle, CtlTextProc, 0, u"TxtTitle")) {
            CtlMsg75Set(title, 64);
            CtlTextSetText(title, ObGameTitle(*game));
            SetColour(title, kColourPlain);
        }
        const uint32_t cell = ObEntryIconCell(event, game->values[0]);
        // kObIconNone is one past the last cell of the sheet, so it must never reach the image
        // list.
        if (cell != kObIconNone && g_entryIcons) {
            const CtlImageListCell icon{g_entryIcons, int32_t(cell)};
            FrCreate(frame, 0, kObEntryIcon, CtlImageListProc, reinterpret_cast<uintptr_t>(&icon), u"Icon");
        }
        if (const HFrame select = FrCreate(frame, 0, kObEntrySelect, GmCtlSelectionProc, 0, u"Select"))
            FrSetOrder(select, -2);
        FrSetForm(frame, special ? u"ObGameEntry-SpecialEvent" : u"ObGameEntry");
    }
    void OnHover(uintptr_t over) override {
        if (const HFrame select = FrGetChild(frame, kObEntrySelect))
            FrSendMsg(select, 70, over, nullptr);
    }
    // The press is only reported. The highlight changes when the select or deselect message comes
    // back, so the entry cannot disagree with the list's selection.
    void OnMouseDown(const FrMouseMsg &m) override { UiRowPressNotify(frame, m); }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kObEntryMsgDeselect && msg->id != kObEntryMsgSelect)
            return false;
        const bool on = msg->id == kObEntryMsgSelect;
        SetColour(FrGetChild(frame, kObEntryTitle), on ? kColourSelected : kColourPlain);
        if (const HFrame select = FrGetChild(frame, kObEntrySelect))
            FrSendMsg(select, 71, on ? 1 : 0, nullptr);
        return true;
    }
};

// ---------------------------------------------------------------------------
// A category: its header and its entries.
// ---------------------------------------------------------------------------
class CObGameCategory : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *param = word ? reinterpret_cast<const ObCategoryParam *>(*word) : nullptr;
        // A bad parameter leaves the category without header and rows. The message handlers
        // therefore test rows each time.
        if (!param || param->category >= kObCategoryCount)
            return;
        category = param->category;
        // Copied character by character because the parameter block is a local variable in
        // CObGameList::Add and is gone after creation. The end mark is not stored.
        if (param->label)
            for (const char16_t *c = param->label; *c; ++c)
                ArrayPush(&m_label, *c);
        FrCreate(frame, 0x300, kObCategoryHeader, UiCtlGroupHeaderProc, reinterpret_cast<uintptr_t>(param->label),
                 nullptr);
        if (const HFrame rows = FrCreate(frame, 0x300, kObCategoryRows, CtlFrameListSelProc, 0, nullptr)) {
            FrSendMsg(rows, kMsgSetCompare, reinterpret_cast<uintptr_t>(&EntryAfter), nullptr);
            FrSetMouseFlags(rows, 0, ~0u);
        }
        FrSetMouseFlags(frame, 0, ~0u);
        // The saved state is applied without telling the parent, as this is not a change made by
        // the player.
        Apply(Expanded(), false);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        const HFrame rows = FrGetChild(frame, kObCategoryRows);
        switch (msg->id) {
        case kObCategoryMsgClearSelection:
            if (rows)
                FrSendMsg(rows, kMsgClearSelection, 0, nullptr);
            return true;
        case kObCategoryMsgAdd:
            // The row's child id is the game id, so a game that is already listed is ignored and
            // adding it twice does no harm.
            if (const MsnObsGameView *game = GameOf(value); game && rows && !FrGetChild(rows, int32_t(game->id)))
                CtlFrameListAddRow(rows, 0, game->id, ObGameEntryProc, value);
            return true;
        case kObCategoryMsgIds:
            // Kind 3 takes every row. Otherwise the kind must match the visibility: kind 2 with
            // shown rows and kind 1 with hidden rows both pass. Ids are appended, so one array can
            // collect the answers of all categories.
            if (rows && out && (value == 3 || (value == 2) == FrIsVisible(rows)))
                ForEachRow([&](uint32_t id) { ArrayPush(static_cast<CArray<uint32_t> *>(out), id); });
            return true;
        case kObCategoryMsgIsEmpty:
            if (out) {
                uint32_t n = 0;
                ForEachRow([&](uint32_t) { ++n; });
                *static_cast<uint32_t *>(out) = n == 0;
            }
            return true;
        case kObCategoryMsgLabel:
            if (out)
                Label(static_cast<CArray<char16_t> *>(out));
            return true;
        case kObCategoryMsgSelected:
            if (out) {
                // Starts as nothing selected, so a category without rows answers 0.
                CtlFrameListSelection s{0, 0};
                if (rows)
                    FrSendMsg(rows, 87, 0, &s);
                *static_cast<uint32_t *>(out) = s.selected ? s.rowId : 0;
            }
            return true;
        case kObCategoryMsgRemove:
            // Through the list, so its selection lets go of the row.
            if (rows && FrGetChild(rows, int32_t(value)))
                FrSendMsg(rows, kMsgRemoveRow, value, nullptr);
            return true;
        case kObCategoryMsgSelectFirst: {
            uint32_t first = 0;
            if (rows) {
                // The id stays 0 when there are no rows; then nothing is selected and the caller
                // receives 0. Selecting a row comes back through OnNotifyChild as a choice, before
                // the answer is written.
                CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, nullptr, &first);
                if (first)
                    FrSendMsg(rows, kMsgSelect, first, nullptr);
            }
            if (out)
                *static_cast<uint32_t *>(out) = first;
            return true;
        }
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId == kObCategoryHeader) {
            if (n.code == 6) {
                const bool open = n.data != 0;
                uint32_t pref = 0;
                // The flag stores collapsed, the opposite of open: opening writes 0 and closing
                // writes 1. Categories without a flag use m_collapsed.
                if (ObCategoryPrefFlag(category, &pref))
                    PrefSetFlag(pref, open ? 0 : 1);
                else
                    m_collapsed = !open;
                Apply(open, true);
            } else if (n.code == 7 && n.data == 0) {
                // The list answers by placing this category again among the others, since the
                // header's name can take part in the sorting.
                FrNotifyParent(frame, kObCategoryNotifyHeader, 0, nullptr);
            }
        } else if (n.childId == kObCategoryRows) {
            if (n.code == kFrNotifyFirstControl) {
                const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
                if (row && row->code == kUiRowNotifyDoublePressed)
                    FrNotifyParent(frame, kObCategoryNotifyDouble, row->childId, nullptr);
            } else if (n.code == kCtlListNotifySelected) {
                // The first notification runs foreign code that may destroy this category. The
                // handle is kept in a local so that it can be tested without reading a member of a
                // destroyed object.
                const HFrame self = frame;
                FrNotifyParent(self, kCtlSelNotifyWanted, 0, nullptr);
                if (FrIsValid(self))
                    FrNotifyParent(self, kObCategoryNotifyChosen, n.data, nullptr);
            }
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

    uint32_t category = kObCategoryNone;

private:
    // Both sources store the collapsed state, so each is negated. A preference flag takes
    // precedence over m_collapsed, which belongs to this frame and starts out false.
    bool Expanded() const {
        uint32_t pref = 0;
        if (ObCategoryPrefFlag(category, &pref))
            return PrefGetFlag(pref) == 0;
        return !m_collapsed;
    }
    // The parent is told last, after the rows have been shown or hidden: an owner that reacts by
    // asking for the collapsed or expanded ids gets an answer based on that visibility. The size
    // is invalidated too because Stack skips hidden rows.
    void Apply(bool open, bool notify) {
        if (const HFrame header = FrGetChild(frame, kObCategoryHeader))
            FrSendMsg(header, kUiGroupHeaderMsgSetOpen, open ? 1 : 0, nullptr);
        if (const HFrame rows = FrGetChild(frame, kObCategoryRows))
            FrShow(rows, open);
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
        if (notify)
            FrNotifyParent(frame, kObCategoryNotifyExpanded, open ? 1 : 0, nullptr);
    }
    template <class F>
    void ForEachRow(F f) const {
        // Walks by id and ends at id 0. The next row is looked up from the current id after f has
        // run, so f must not remove the row it is given.
        const HFrame rows = FrGetChild(frame, kObCategoryRows);
        if (!rows)
            return;
        uint32_t id = 0;
        CtlFrameListGetRowRelative(rows, kCtlRowFirst, 0, nullptr, &id);
        while (id) {
            f(id);
            uint32_t next = 0;
            CtlFrameListGetRowRelative(rows, kCtlRowNext, id, nullptr, &next);
            id = next;
        }
    }
    // Does both jobs so that measuring and arranging cannot drift apart: with grown it only adds
    // up the space, without it it places the children. The rectangle is a copy, and its top moves
    // down as height is used. From a top of 200, a header of 20 and rows of 60 leave 120, so the
    // height is 80; the width is that of the widest child.
    void Stack(FrRectF r, FrSize *grown) {
        const float top = r.top;
        for (uint32_t child : {kObCategoryHeader, kObCategoryRows}) {
            const HFrame f = FrGetChild(frame, int32_t(child));
            if (!f || !FrIsVisible(f))
                continue;
            if (grown) {
                FrSize size{0, 0};
                FrRectPlaceGrow(f, kStack, &r, &size, nullptr);
                grown->w = size.w > grown->w ? size.w : grown->w;
            } else {
                FrRectPlace(f, kStack, &r, nullptr);
            }
        }
        if (grown)
            grown->h = top - r.top;
    }

    // The header's name once decoded; the encoded label until then.
    void Label(CArray<char16_t> *out) const {
        if (const HFrame header = FrGetChild(frame, kObCategoryHeader))
            FrSendMsg(header, kUiGroupHeaderMsgGetName, 0, out);
        // This test looks at the first character, so out must be empty on entry. A name that
        // begins with the end mark counts as missing and is cut away before the stored label is
        // copied in.
        if (out->count && out->data[0])
            return;
        ArrayTruncate(out, 0);
        for (uint32_t i = 0; i < m_label.count; ++i)
            ArrayPush(out, m_label.data[i]);
    }

    // Categories without a preference flag keep their state while they live.
    bool m_collapsed = false;
    // Characters only, without an end mark; readers go by count.
    CArray<char16_t> m_label;
};

// ---------------------------------------------------------------------------
// The card of the selected game.
// ---------------------------------------------------------------------------
class CObGameCard : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // Creates all parts from one table and leaves them hidden, so the card is blank until a game
    // is shown. Text that never changes, the versus sign, is set here once.
    void OnCreate(uintptr_t) override {
        struct Part {
            uint32_t child, style;
            FrProc proc;
            const char16_t *name;
        };
        const Part parts[] = {
            {kObCardTeam1, 0xa0000, CtlTextProc, u"TxtTeam1"},      {kObCardTeam2, 0xa0000, CtlTextProc, u"TxtTeam2"},
            {kObCardVersus, 0xa4000, CtlTextProc, u"TxtVersus"},    {kObCardTabard1, 0, UiCtlTabardProc, u"TabardTeam1"},
            {kObCardTabard2, 0, UiCtlTabardProc, u"TabardTeam2"},   {kObCardMission, 0xa0000, CtlTextProc, u"TxtMission"},
            {kObCardTime, 0xa0000, CtlTextProc, u"TxtTime"},        {kObCardPicture, 0, UiMapPictureProc, u"ImgMission"},
        };
        const uint32_t noMap = kUiMapPictureNone;
        for (const Part &p : parts) {
            // Only the map picture takes a parameter, the address of its starting map.
            const uintptr_t param = p.proc == UiMapPictureProc ? reinterpret_cast<uintptr_t>(&noMap) : 0;
            const HFrame f = FrCreate(frame, p.style, p.child, p.proc, param, p.name);
            if (!f)
                continue;
            if (p.child == kObCardTeam1 || p.child == kObCardTeam2)
                FrSetFont(f, 8);
            else if (p.child == kObCardMission)
                FrSetFont(f, 7);
            else if (p.child == kObCardVersus) {
                CtlMsg75Set(f, 64);
                CtlTextSetText(f, TextEncodeId(kTextVersus));
            } else if (p.child == kObCardTabard1)
                FrSetOrder(f, -2);
            else if (p.child == kObCardTabard2)
                FrSetOrder(f, -1);
            FrShow(f, false);
        }
        FrSetForm(frame, u"ObGameCard");
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kObCardMsgShow)
            return false;
        Show(uint32_t(value));
        return true;
    }
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id != 0)
            return;
        const uint32_t now = TimeGetMs();
        // The unsigned difference stays right when the millisecond counter wraps past its maximum
        // once. After 30000 ms it gives 0 and the text stands; after 60000 ms it gives 1, and a
        // late tick at 125000 ms adds 2 at once.
        const uint32_t whole = (now - lastMinuteTick) / kMsPerMinute;
        if (whole >= 1) {
            minutes += whole;
            lastMinuteTick = now;
            TimeText();
        }
        // Set again on every tick, whether or not a minute has passed; Show stops it when the card
        // has no game.
        FrSetTimer(frame, 0, kCardTickSeconds);
    }

    // The form lays the card out where the art has one; without it the
    // shown parts stand in a column.
    void OnArranged(const FrArrangedMsg &a) override { Stack(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        Stack(FrRectF{0, 0, m.width, m.height}, &grown);
        *m.desired = grown;
    }

    // Starts from the record's value when a game is shown and is then counted on locally by the
    // timer, without reading the record again.
    uint32_t minutes = 0;
    uint32_t lastMinuteTick = 0;

private:
    // The column has its own order, with the versus text between the two teams. Tabards and
    // picture take no part in it and add nothing to the measured size.
    void Stack(FrRectF r, FrSize *grown) {
        const float top = r.top;
        for (uint32_t c : {kObCardTeam1, kObCardVersus, kObCardTeam2, kObCardMission, kObCardTime}) {
            const HFrame f = FrGetChild(frame, int32_t(c));
            if (!f || !FrIsVisible(f))
                continue;
            if (grown) {
                FrSize size{0, 0};
                FrRectPlaceGrow(f, kStack, &r, &size, nullptr);
                grown->w = size.w > grown->w ? size.w : grown->w;
            } else {
                FrRectPlace(f, kStack, &r, nullptr);
            }
        }
        if (grown)
            grown->h = top - r.top;
    }
    void ShowAll(bool on) {
        // Relies on the child ids running from 0 without gaps and on the picture being the last; a
        // part added after it would not be shown or hidden.
        for (uint32_t c = 0; c <= kObCardPicture; ++c)
            if (const HFrame f = FrGetChild(frame, int32_t(c)))
                FrShow(f, on);
    }
    void Show(uint32_t id) {
        const MsnObsGameView *game = id ? Game(id) : nullptr;
        if (!game) {
            // A game gone between the list's rebuilds shows as none.
            if (id)
                LogPrintf(2, "ObGameCard: game %u is gone", id);
            // The timer is stopped together with the parts, so an empty card does not go on
            // counting.
            ShowAll(false);
            FrKillTimer(frame, 0);
            return;
        }
        ShowAll(true);
        // The minutes and their start tick are set together, before the timer starts; otherwise
        // the first tick would add time that belongs to the game shown before.
        minutes = game->values[1];
        lastMinuteTick = TimeGetMs();
        TimeText();
        FrSetTimer(frame, 0, kCardTickSeconds);
        const uint32_t kind = game->teamCount;
        for (uint32_t t = 0; t < 2; ++t) {
            // Only team counts of 1 and 2 are read from the record. With 1, the second place gets
            // null; with 0 or 3, both do. Team is called for null as well, so that the last game's
            // name and tabard are replaced.
            const MsnObsTeam *team = (kind == 1 || kind == 2) && t < kind ? &game->teams[t] : nullptr;
            Team(FrGetChild(frame, int32_t(t == 0 ? kObCardTeam1 : kObCardTeam2)),
                 FrGetChild(frame, int32_t(t == 0 ? kObCardTabard1 : kObCardTabard2)), team);
        }
        const uint32_t map = game->values[0];
        if (const HFrame mission = FrGetChild(frame, kObCardMission))
            CtlTextSetText(mission, map < kConstMissionCount && ConstGetMission(map)
                                        ? TextEncodeId(ConstGetMission(map)->nameId)
                                        : TextEncodeId(kTextNoTitle));
        if (const HFrame picture = FrGetChild(frame, kObCardPicture))
            FrSendMsg(picture, kUiMapPictureMsgShow, map < kConstMissionCount ? map : kUiMapPictureNone, nullptr);
    }
    void TimeText() {
        // The count is in minutes and the formatter is given seconds: 75 minutes go in as 4500.
        if (const HFrame time = FrGetChild(frame, kObCardTime))
            CtlTextSetText(time, TextEncodeIdParams(kTextTime, {{10, ConstTimeFormatDuration(minutes * 60)}}));
    }
    // A null team resets the place to the plain colour, the one-team text and a tabard without a
    // design. Team value 0 also keeps the plain colour.
    static void Team(HFrame text, HFrame tabard, const MsnObsTeam *team) {
        uint32_t colour = kColourPlain;
        UiTabardShow show{7, nullptr};
        if (team) {
            if (team->value)
                ConstTeamGetColor2(&colour, team->value);
            show.color = team->value;
            if (team->flag1) {
                // The seven emblem words in the record's order.
                static thread_local uint32_t design[7];
                // Words 0 to 4 are the five bytes, word 5 is the number and word 6 the last byte.
                // The array is static, so its address outlives this call, but the next team with
                // flag1 set writes over the same words.
                for (uint32_t i = 0; i < 5; ++i)
                    design[i] = team->bytes[i];
                design[5] = team->number;
                design[6] = team->lastByte;
                show.design = design;
            }
        }
        if (text) {
            // A name that is missing or not encoded gets the same text as a missing team, while
            // its colour and tabard are still used.
            if (const char16_t *name = team ? ObTeamName(*team) : nullptr)
                CtlTextSetText(text, name);
            else
                CtlTextSetText(text, TextEncodeId(kTextOneTeam));
            SetColour(text, colour);
        }
        if (tabard)
            FrSendMsg(tabard, kUiTabardMsgShow, reinterpret_cast<uintptr_t>(&show), nullptr);
    }
};

// ---------------------------------------------------------------------------
// The list: the categories' view and the card.
// ---------------------------------------------------------------------------
class CObGameList : public CUiCtl {
public:
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    // The view's content is itself a selecting list whose rows are the categories, so there are
    // two levels of lists: categories here and entries inside each category.
    void OnCreate(uintptr_t) override {
        const CtlViewChildDesc content{0, CtlFrameListSelProc, 0};
        if (const HFrame view =
                FrCreate(frame, 0x20000, kObListView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr)) {
            FrPushProc(view, UiCtlPanelProc, 0);
            if (const HFrame list = Categories())
                FrSendMsg(list, kMsgSetCompare, reinterpret_cast<uintptr_t>(&CategoryAfter), nullptr);
        }
        FrCreate(frame, 0x300, kObListCard, ObGameCardProc, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kObListMsgAdd:
            Add(GameOf(value));
            return true;
        case kObListMsgClear:
            // The selection is dropped before the rows go, so neither selectedGame nor the card
            // refers to a removed row. The owner asked for the clearing and is not notified.
            Select(0, 0, false);
            if (const HFrame list = Categories())
                FrSendMsg(list, kMsgClearList, 0, nullptr);
            return true;
        case kObListMsgIds:
            // Every category appends to the same array, so the ids come out in the order of the
            // categories.
            ForEachCategory([&](HFrame c) { FrSendMsg(c, kObCategoryMsgIds, value, out); });
            return true;
        case kObListMsgRemove:
            Remove(uint32_t(value));
            return true;
        case kObListMsgSelected: {
            // The owner gets the chosen game through the out word, not through a selection
            // notification.
            SelectFirst();
            if (out)
                *static_cast<uint32_t *>(out) = selectedGame;
            return true;
        }
        default:
            return false;
        }
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Category notifications arrive wrapped by the list control: the record in n.data names
        // the category in childId and carries the category's own value in data.
        if (n.childId != kObListView || n.code != kFrNotifyFirstControl)
            return;
        const auto *row = reinterpret_cast<const CtlFrameListNotify *>(n.data);
        if (!row)
            return;
        switch (row->code) {
        case kObCategoryNotifyDouble:
            // The selected game is sent, not the id that came with the notification.
            FrNotifyParent(frame, kObListNotifyDouble, selectedGame, nullptr);
            break;
        case kObCategoryNotifyExpanded:
            FrNotifyParent(frame, kObListNotifyExpanded, row->data, nullptr);
            break;
        case kObCategoryNotifyHeader:
            if (const HFrame list = Categories())
                FrSendMsg(list, kMsgPlaceSorted, row->childId, nullptr);
            break;
        case kObCategoryNotifyChosen:
            Select(row->childId, uint32_t(row->data), !m_quiet);
            break;
        default:
            break;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF r{0, 0, a.clientWidth, a.clientHeight};
        const HFrame card = FrGetChild(frame, kObListCard);
        if (card) {
            // Measured on a copy, because the placing calls change the rectangle they are given
            // and r is still needed whole.
            FrRectF probe = r;
            FrSize size{0, 0};
            FrRectPlaceGrow(card, kFrPlaceBottom | kFrPlaceFillWidth, &probe, &size, nullptr);
            // The card may take at most half the height. A card 180 high is shown in a client
            // height of 400, as 200 is enough, but hidden at 300, where half is only 150. When
            // hidden it uses up nothing and the view gets the full height.
            const bool fits = a.clientHeight / 2 >= size.h;
            FrShow(card, fits);
            if (fits) {
                FrRectPlacement p{8, 0, size.h, 0, 0, 0, 0};
                FrRectPlace(card, kFrPlaceBottom | kFrPlaceFillWidth | kFrPlaceConsumeHeight, &r, &p);
            }
        }
        // Placed after the card so that the view fills whatever height the card has left in r.
        if (const HFrame view = FrGetChild(frame, kObListView))
            FrRectPlace(view, kFrPlaceFillWidth | kFrPlaceFillHeight, &r, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override { UiMeasureTakeAll(m); }

    // The one selection across all categories, 0 for none. Select is the only place that changes
    // it.
    uint32_t selectedGame = 0;

private:
    HFrame Categories() const { return CtlViewGetContent(FrGetChild(frame, kObListView)); }
    template <class F>
    void ForEachCategory(F f) const {
        // The next row is looked up from this row's id after f has run, so f must not remove a
        // category. Remove therefore gathers the empty ones first.
        const HFrame list = Categories();
        HFrame c = 0;
        if (list)
            CtlFrameListGetRowRelative(list, kCtlRowFirst, 0, &c, nullptr);
        while (c) {
            const uint32_t id = uint32_t(FrGetChildId(c));
            f(c);
            HFrame next = 0;
            CtlFrameListGetRowRelative(list, kCtlRowNext, id, &next, nullptr);
            c = next;
        }
    }
    void Add(const MsnObsGameView *game) {
        const HFrame list = Categories();
        if (!game || !list)
            return;
        const uint32_t category = ObGameCategoryOf(game->bytes[0], game->bytes[1]);
        // The category number serves as the row's child id, so one lookup tells whether the
        // category exists already.
        HFrame row = FrGetChild(list, int32_t(category));
        if (!row) {
            // The label comes from the first game that opens the category; later games do not
            // change it. The block is local, and the category copies the label while it is being
            // created.
            const ObCategoryParam param{category, ObCategoryLabel(category, game->bytes[0], game->bytes[1])};
            row = CtlFrameListAddRow(list, 0, category, ObGameCategoryProc, reinterpret_cast<uintptr_t>(&param));
        }
        if (row && FrIsValid(row))
            FrSendMsg(row, kObCategoryMsgAdd, reinterpret_cast<uintptr_t>(game), nullptr);
    }
    void Remove(uint32_t id) {
        const HFrame list = Categories();
        if (!list)
            return;
        CArray<uint32_t> empty;
        // The id does not tell which category holds the game, so all are asked; those without it
        // do nothing. Each is then tested for being empty, including ones that were empty before.
        ForEachCategory([&](HFrame c) {
            FrSendMsg(c, kObCategoryMsgRemove, id, nullptr);
            uint32_t none = 0;
            FrSendMsg(c, kObCategoryMsgIsEmpty, 0, &none);
            if (none)
                ArrayPush(&empty, uint32_t(FrGetChildId(c)));
        });
        // Done after the walk, because removing a row during it would break the step to the next
        // one.
        for (uint32_t i = 0; i < empty.count; ++i)
            FrSendMsg(list, kMsgRemoveRow, empty.data[i], nullptr);
        // A removed selection is reported to the owner as game 0. The test for id keeps a request
        // for 0 from matching the state without a selection.
        if (id && id == selectedGame)
            Select(0, 0, true);
    }
    void Select(uint32_t category, uint32_t game, bool notify) {
        // Stored first, since the messages below can lead to handlers that read it. The owner is
        // told last, when list and card already agree, and only if this frame has survived those
        // messages. The category matters only for a non-zero game.
        selectedGame = game;
        if (const HFrame list = Categories()) {
            if (game)
                FrSendMsg(list, kMsgSelect, category, nullptr);
            else
                FrSendMsg(list, kMsgClearSelection, 0, nullptr);
        }
        if (const HFrame card = FrGetChild(frame, kObListCard))
            FrSendMsg(card, kObCardMsgShow, game, nullptr);
        if (notify && FrIsValid(frame))
            FrNotifyParent(frame, kObListNotifySelected, selectedGame, nullptr);
    }
    void SelectFirst() {
        const HFrame list = Categories();
        HFrame first = 0;
        // Asks for the first shown row rather than the first row, unlike the walks over all
        // categories.
        if (list)
            CtlFrameListGetShownRowRelative(list, kCtlRowFirst, 0, &first, nullptr);
        uint32_t game = 0;
        // Must be set around the message, since the choice comes back through OnNotifyChild while
        // it is being handled.
        m_quiet = true;
        if (first)
            FrSendMsg(first, kObCategoryMsgSelectFirst, 0, &game);
        m_quiet = false;
        // Called once more directly, so that the case without any category or game also clears the
        // selection and the card.
        Select(first ? uint32_t(FrGetChildId(first)) : 0, game, false);
    }

    // The first entry's selection comes back as a category's choice: not
    // told to the owner.
    bool m_quiet = false;
};

}  // namespace ob_list

const char16_t *ObTeamName(const MsnObsTeam &team) {
    // A null or empty name is an ordinary case and gives null without a log line; only text that
    // fails the encoding test is logged. The pointer returned belongs to the team's record.
    if (!team.name || !team.name[0])
        return nullptr;
    if (!TextIsEncoded(team.name)) {
        LogPrintf(2, "ObGame: a team's name is no encoded text; dropped");
        return nullptr;
    }
    return team.name;
}

TextString ObGameTitle(const MsnObsGameView &game) {
    using namespace ob_list;
    if (game.teamCount == 2) {
        const char16_t *a = ObTeamName(game.teams[0]), *b = ObTeamName(game.teams[1]);
        // One unusable name is enough to drop the pair: the title becomes the no-title text, not a
        // half-filled one.
        if (a && b)
            return TextEncodeIdParams(kTextTwoTeams, {{10, a}, {11, b}});
        return TextEncodeId(kTextNoTitle);
    }
    return TextEncodeId(game.teamCount == 1 ? kTextOneTeam : kTextNoTitle);
}

uintptr_t ObGameEntryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ob_list;
    if (msg->id == kFrMsgClassInit) {
        // Closes the old sheet before the variable is overwritten, so a second class init does not
        // leak it.
        if (g_entryIcons) {
            LogPrintf(2, "ObGameEntry: the entry icons were made twice; made anew");
            HandleClose(HandleOf(g_entryIcons));
        }
        const FrCellSize cell{24, 24}, image{256, 128};
        // At 24 by 24 pixels a 256 by 128 image has room for 10 columns and 5 rows, of which 31
        // cells are used, numbered 0 to 30. kObIconNone is 31 and must stay outside that range.
        g_entryIcons = FrImgListCreateGrid(ImgFormat(19), 7, 0, &cell, &image, FileIdName(158156).name, 31);
    } else if (msg->id == kFrMsgClassShutdown && g_entryIcons) {
        HandleClose(HandleOf(g_entryIcons));
        // Set to null so that an entry created later goes without an icon and a new class init
        // does not close the same list twice.
        g_entryIcons = nullptr;
    }
    return UiCtlInstance<CObGameEntry>::Proc(msg, value, out);
}

uintptr_t ObGameCategoryProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ob_list::CObGameCategory>::Proc(msg, value, out);
}

uintptr_t ObGameCardProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ob_list::CObGameCard>::Proc(msg, value, out);
}

uintptr_t ObGameListProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ob_list::CObGameList>::Proc(msg, value, out);
}
