// The quest log's detail panes: a quest's objectives (one row each, ticked
// off as the objectives text marks them), where it comes from and its
// description, asked of the server once when they have not arrived; and
// the current map's mission objectives, kept in step with the client.
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Token.h"
#include "Client/Char/ChCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Engine/Controls/CtlSelect.h"
#include "Game/Quest/QuestInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace quest_detail {

// These numbers are message ids, style bits, flags and text ids that the controls and the text
// table understand; each message id has meaning only to the kind of control it is sent to, so 70
// here and 70 in QuestInt.h don't clash.
constexpr uint32_t kPartStyle = 768;
constexpr uint32_t kListMsgRemoveAll = 70;
constexpr uint32_t kTextMsgSecondColour = 74, kTextMlMsgColour = 77, kTextMlMsgFlags = 79;
constexpr uint32_t kColourLocation = 0xFFFFEAB8;  // bytes 184, 234, 255, 255
constexpr uint32_t kColourOpen = 0xFFF0F0F0, kColourDone = 0xFFA0A0A0;
constexpr uint32_t kDoneTextFlags = 128;
constexpr uint32_t kTextNone = 1, kTextLiteral = 8, kTextLocationBoth = 1127, kTextLocationOne = 1126;
constexpr uint32_t kObjectiveBullet = 0x01, kObjectiveDone = 0x02;

constexpr uint32_t kTokenOpen = 0, kTokenDone = 1;
// Built on the first call and shared by every later split, so the table is initialised once
// however many texts are decoded.
const CTokenTable &Tokens() {
    static const CTokenTable table = [] {
        CTokenTable t;
        const CTokenRow rows[] = {{u"{s}", kTokenOpen}, {u"{sc}", kTokenDone}};
        TokenTableInit(&t, 2, rows);
        return t;
    }();
    return table;
}

// The create parameter is the address of a word that in turn holds the key's address, so it is
// followed twice. A null at either step yields kQuestNoKey rather than a read through null.
QuestKey KeyOf(uintptr_t param) {
    const auto *word = reinterpret_cast<const uintptr_t *>(param);
    const auto *key = word ? reinterpret_cast<const QuestKey *>(*word) : nullptr;
    return key ? *key : kQuestNoKey;
}

// Places a child at the full width under the last one; grows the measure.
void Stack(HFrame child, FrRectF *rect, FrSize *grown) {
    constexpr uint32_t kStackPlace = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;
    // A missing or hidden child leaves the rectangle untouched, so the next child moves up into
    // its place.
    if (!child || !FrIsVisible(child))
        return;
    // One helper serves both passes: with a size to grow it measures, without one it places.
    // Sharing the flags keeps the two passes in agreement.
    if (grown)
        FrRectPlaceGrow(child, kStackPlace, rect, grown, nullptr);
    else
        FrRectPlace(child, kStackPlace, rect, nullptr);
}

// ---------------------------------------------------------------------------
// One objective row: a bullet (unless the row's style says none) and the
// text, greyed and drawn crossed once done.
// ---------------------------------------------------------------------------
class CQuestTask final : public CUiCtl {
public:
    static constexpr const char *kProcName = "QuestTask";
    // The row's children don't exist yet, so the values are only stored here and OnInitialize
    // hands them on. The text is copied because both callers pass a QuestTaskValue that is a local
    // of theirs.
    void OnCreate(uintptr_t param) override {
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        if (const auto *v = word ? reinterpret_cast<const QuestTaskValue *>(*word) : nullptr) {
            m_completed = v->completed ? 1 : 0;
            SetTextLater(v->text);
        }
    }
    void OnInitialize() {
        FrCreate(frame, kPartStyle, kQuestTaskText, CtlTextMlProc, 0, nullptr);
        if (!FrTestStyle(frame, kQuestTaskNoBullet))
            FrCreate(frame, 0, kQuestTaskBullet, UiCtlBulletProc, 0, nullptr);
        // Must follow the creation of both children: Completed finds them by id and skips any that
        // is absent, so an earlier call would set the members but colour nothing.
        Completed(m_completed);
        // A count of zero means creation brought no valid text; the row then stays blank until
        // kQuestTaskMsgText arrives.
        if (m_text.count)
            CtlTextMlSetText(FrGetChild(frame, kQuestTaskText), m_text.data);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kQuestTaskMsgCompleted) {
            // The value is cut to 32 bits and folded to 0 or 1, the only two states the row keeps.
            Completed(uint32_t(value) ? 1 : 0);
            return true;
        }
        if (msg->id == kQuestTaskMsgText) {
            // An objective's text the server left unset keeps the row
            // without one until a text arrives.
            if (const char16_t *text = QuestServerText(UiArg<kQuestTaskMsgText>(value)))
                CtlTextMlSetText(FrGetChild(frame, kQuestTaskText), text);
            return true;
        }
        return false;
    }
    void OnInsets(FrInsets &insets) override { insets = {0, 1, 0, 1}; }
    // The bullet goes first because it consumes width from the rectangle; the text then gets what
    // is left. In a row without a bullet the text starts at the left edge.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame bullet = FrGetChild(frame, kQuestTaskBullet))
            FrRectPlace(bullet, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth, &rect, nullptr);
        if (const HFrame text = FrGetChild(frame, kQuestTaskText))
            FrRectPlace(text, kFrPlaceLeft | kFrPlaceCentre, &rect, nullptr);
    }
    // Takes the children in the same order as OnArranged, so the text is measured against the
    // width that remains beside the bullet.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF rect{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        if (const HFrame bullet = FrGetChild(frame, kQuestTaskBullet))
            FrRectPlaceGrow(bullet, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth, &rect, &grown, nullptr);
        if (const HFrame text = FrGetChild(frame, kQuestTaskText))
            FrRectPlaceGrow(text, kFrPlaceLeft | kFrPlaceCentre | kFrPlaceConsumeWidth, &rect, &grown, nullptr);
        *m.desired = grown;
    }

private:
    // An empty or invalid text leaves m_text with no elements, which is what OnInitialize tests.
    void SetTextLater(const char16_t *text) {
        const char16_t *valid = QuestServerText(text);
        if (!valid)
            return;
        const uint32_t length = StrLenW(valid);
        // One element more than the length makes room for the terminator: a text of 5 units fills
        // 6 elements, and the copy below brings the terminator along.
        ArraySetCount(&m_text, length + 1, 0);
        ArrayCopy(m_text.data, valid, length + 1);
    }
    void Completed(uint32_t c) {
        m_completed = c;
        m_colour = c ? kColourDone : kColourOpen;
        if (const HFrame text = FrGetChild(frame, kQuestTaskText)) {
            // The message takes the colour's address, not its value. Passing a member keeps that
            // address good for as long as the row's object lives, which a local would not.
            FrSendMsg(text, kTextMlMsgColour, reinterpret_cast<uintptr_t>(&m_colour), nullptr);
            // Zero is sent for an open objective, so a row that goes back from done to open also
            // loses the done look.
            FrSendMsg(text, kTextMlMsgFlags, c ? kDoneTextFlags : 0, nullptr);
        }
        if (const HFrame bullet = FrGetChild(frame, kQuestTaskBullet))
            FrSendMsg(bullet, kUiBulletMsgValue, c, nullptr);
    }

    // Holds the text from creation to initialisation. Later texts go straight to the text control
    // and are not stored here.
    CArray<char16_t> m_text{64};
    uint32_t m_completed = 0;
    uint32_t m_colour = kColourOpen;
};

// ---------------------------------------------------------------------------
// A quest's pane.
// ---------------------------------------------------------------------------
class CQuestChallengeDetail final : public CUiCtl {
public:
    static constexpr const char *kProcName = "QuestChallengeDetail";
    // Only the id is kept. Without a key it becomes 0xFFFFFFFF, the value that ends the quest
    // enumeration, so Held can't match it.
    void OnCreate(uintptr_t value) override { m_quest = KeyOf(value).id; }
    // The children must exist before Fill, which writes into them. If Fill finds no details the
    // server is asked, and its answer comes back as UI_MSG_QUEST_DETAILS, which runs Fill again;
    // the registration therefore comes before the request.
    void OnInitialize() {
        FrRegisterMsg(frame, kFrMsgLanguage);
        FrRegisterMsg(frame, UI_MSG_QUEST_DETAILS);
        FrCreate(frame, kPartStyle, kQuestDetailObjectives, CtlFrameListProc, 0, nullptr);
        if (const HFrame location = FrCreate(frame, kPartStyle, kQuestDetailLocation, CtlTextProc, 0, nullptr)) {
            FrSendMsg(location, kTextMsgSecondColour, reinterpret_cast<uintptr_t>(&kColourLocation), nullptr);
            // Hidden until Fill has a line for it, so that Layout gives it neither height nor a
            // blank line.
            FrShow(location, false);
        }
        FrCreate(frame, kPartStyle, kQuestDetailDescription, CtlTextMlProc, 0, nullptr);
        if (!Fill())
            ChCliQuestSendChallenge(m_quest);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        if (msg->id == kQuestDetailMsgKey) {
            if (out)
                *static_cast<QuestKey *>(out) = {kQuestKeyQuest, m_quest};
            return true;
        }
        if (msg->id == UI_MSG_QUEST_DETAILS) {
            // The tests run left to right, so Fill is called only for this pane's own quest, and
            // the log line is written only when its details were announced and still can't be
            // read.
            if (const ChCliQuestMsg *q = UiArg<UI_MSG_QUEST_DETAILS>(value); q && q->questId == m_quest && !Fill())
                LogRateLimited(2, __FILE__, __LINE__, "QuestLog: the details of quest %u announced but absent", m_quest);
            return false;
        }
        return false;
    }
    // The objective rows hold text that was already decoded, so they stay in the old language
    // until the objectives are decoded afresh. The new rows are made in OnTextDecoded.
    void OnLanguage(const FrLanguageMsg &) override {
        ChCliQuestDescription details{};
        if (Held() && ChCliQuestGetDescription(m_quest, &details))
            if (const char16_t *objectives = QuestServerText(details.description2))
                FrDecodeText(frame, objectives, 0);
    }
    // Slot 0 is the one passed to FrDecodeText in Fill and OnLanguage. Each decoded text replaces
    // the whole list, which is why the old rows go first and the row ids can start again from 1.
    void OnTextDecoded(const FrTextDecodedMsg &decoded) override {
        if (decoded.slot != 0)
            return;
        const HFrame list = FrGetChild(frame, kQuestDetailObjectives);
        if (!list)
            return;
        FrSendMsg(list, kListMsgRemoveAll, 0, nullptr);
        CArray<QuestObjectivePiece> pieces;
        // The splitter reads up to the terminator and can't take null. An empty string gives no
        // pieces, so the loop below doesn't touch decoded.text in that case.
        QuestSplitObjectives(decoded.text ? decoded.text : u"", &pieces);
        CArray<char16_t> piece;
        // Each row its own id (from 1), so the list can address them.
        uint32_t rowId = 0;
        for (const QuestObjectivePiece &p : pieces) {
            ArraySetCount(&piece, p.length + 1, 0);
            // A piece is a stretch inside the full text and has no terminator of its own, so only
            // its length is copied and the zero is written afterwards.
            ArrayCopy(piece.data, decoded.text + p.start, p.length);
            piece.data[p.length] = 0;
            // The piece is plain text by now, while a row accepts only encoded texts (see
            // QuestServerText); wrapping it as a parameter makes it acceptable again.
            const QuestTaskValue row{TextEncodeIdParams(kTextLiteral, {{7, piece.data}}), p.completed};
            CtlFrameListAddRow(list, 0, ++rowId, QuestTaskProc, reinterpret_cast<uintptr_t>(&row));
            // Creating a row runs other frames' code, so the list is checked before the next row
            // is added to it.
            if (!FrIsValid(list))
                return;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override { Layout(FrRectF{0, 0, a.clientWidth, a.clientHeight}, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrSize grown{0, 0};
        // The height is simply ample room to stack into; the real height is what Layout used up.
        // With objectives of 60, a line of 14, no location and a description of 100, top falls
        // from 100000 to 99826 and the result is 174.
        Layout(FrRectF{0, 0, m.width, 100000}, &grown);
        *m.desired = {m.width, grown.h};
    }

private:
    // Walks the character's quests until the end mark 0xFFFFFFFF. Fill and OnLanguage ask this
    // before they read a description, since the pane can outlast the quest.
    bool Held() const {
        uint32_t cursor = 0;
        for (uint32_t id; (id = ChCliQuestEnum(&cursor)) != 0xFFFFFFFFu;)
            if (id == m_quest)
                return true;
        return false;
    }
    // The objectives, a line, the location line when it shows (a line
    // after it when it has height), then the description.
    void Layout(FrRectF rect, FrSize *grown) {
        const float line = FrGetFontHeight(frame);
        // Vertical positions grow upwards here: stacking lowers rect.top, and the distance from
        // this starting value is the height used.
        const float top = rect.top;
        Stack(FrGetChild(frame, kQuestDetailObjectives), &rect, grown);
        FrRectInset(kFrPlaceTop, &rect, line);
        if (const HFrame location = FrGetChild(frame, kQuestDetailLocation); location && FrIsVisible(location)) {
            const float before = rect.top;
            Stack(location, &rect, grown);
            // True when the location took some height. A visible line that measured nothing gets
            // no blank line after it.
            if (before > rect.top)
                FrRectInset(kFrPlaceTop, &rect, line);
        }
        Stack(FrGetChild(frame, kQuestDetailDescription), &rect, grown);
        // Replaces the height the children added up, because the blank lines are taken from the
        // rectangle by FrRectInset and are not counted in grown.
        if (grown)
            grown->h = top - rect.top;
    }
    // 1 once the details are there.
    bool Fill() {
        // Returns false without touching the pane when the quest is not held or its details have
        // not arrived, so a failed call leaves the old contents standing.
        ChCliQuestDescription details{};
        if (!Held() || !ChCliQuestGetDescription(m_quest, &details))
            return false;
        const char16_t *place = QuestServerText(details.detail);
        const char16_t *map = nullptr;
        // Ids below kChCliQuestNoMap are looked up, that value itself means no map, and larger
        // ones are logged. A map without a definition counts as no map.
        if (details.value < kChCliQuestNoMap) {
            if (const MissionDef *def = ConstGetMission(details.value))
                map = TextEncodeId(def->nameId);
        } else if (details.value != kChCliQuestNoMap) {
            LogRateLimited(2, __FILE__, __LINE__, "QuestLog: quest %u names map %u past the map table", m_quest,
                           details.value);
        }
        const char16_t *line = nullptr;
        // With both names the place is parameter 10 and the map 11; with just one, whichever it is
        // becomes parameter 10 of the other text.
        if (place && map)
            line = TextEncodeIdParams(kTextLocationBoth, {{10, place}, {11, map}});
        else if (map || place)
            line = TextEncodeIdParams(kTextLocationOne, {{10, map ? map : place}});
        if (const HFrame location = FrGetChild(frame, kQuestDetailLocation)) {
            // Hiding covers the case where a later Fill finds no names: the earlier line must not
            // stay on show.
            FrShow(location, line != nullptr);
            if (line)
                CtlTextSetText(location, line);
        }
        // The rows are not made here but in OnTextDecoded. Without valid objectives no decode is
        // started that would clear the list, so it is emptied directly.
        if (const char16_t *objectives = QuestServerText(details.description2))
            FrDecodeText(frame, objectives, 0);
        else if (const HFrame list = FrGetChild(frame, kQuestDetailObjectives))
            FrSendMsg(list, kListMsgRemoveAll, 0, nullptr);
        if (const HFrame description = FrGetChild(frame, kQuestDetailDescription)) {
            if (const char16_t *text = QuestServerText(details.description1)) {
                CtlTextMlSetText(description, text);
            } else {
                // A missing description still counts as details received: Fill goes on to return
                // true and no further request is sent.
                CtlTextMlSetText(description, TextEncodeId(kTextNone));
                LogPrintf(2, "No description text found for challenge %u", m_quest);
            }
        }
        // The new texts can change the pane's height, so both its inner layout and the size it
        // reports have to be worked out again.
        FrInvalidateLayout(frame);
        FrInvalidateSize(frame);
        return true;
    }

    uint32_t m_quest = 0;
};

// ---------------------------------------------------------------------------
// The mission objectives' pane.
// ---------------------------------------------------------------------------
class CQuestMissionDetail final : public CUiCtl {
public:
    static constexpr const char *kProcName = "QuestMissionDetail";
    // The view comes first because AddRow puts its rows into the view's content. The objectives
    // the client already has are added next, and the messages registered below bring later
    // changes.
    void OnInitialize() {
        const CtlViewChildDesc content{0, CtlFrameListProc, 0};
        FrCreate(frame, kPartStyle, kQuestMissionView, UiCtlViewProc, reinterpret_cast<uintptr_t>(&content), nullptr);
        uint32_t cursor = 0;
        for (uint32_t id; (id = ChCliObjectiveEnum(&cursor)) != 0xFFFFFFFFu;) {
            ChCliObjectiveInfo info{};
            ChCliObjectiveGet(id, &info);
            AddRow(id, info.text, info.flags);
        }
        FrRegisterMsg(frame, UI_MSG_OBJECTIVE_ADDED);
        FrRegisterMsg(frame, UI_MSG_OBJECTIVE_DONE);
        FrRegisterMsg(frame, UI_MSG_OBJECTIVE_TEXT);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kQuestDetailMsgKey:
            if (out)
                *static_cast<QuestKey *>(out) = kQuestMissionKey;
            return true;
        case UI_MSG_OBJECTIVE_ADDED:
            if (const ChCliObjectiveMsg *o = UiArg<UI_MSG_OBJECTIVE_ADDED>(value))
                AddRow(o->id, o->text, o->flags);
            return false;
        case UI_MSG_OBJECTIVE_DONE:
            // Objectives are addressed by id; a message for an id without a row is ignored.
            if (const ChCliIdMsg *o = UiArg<UI_MSG_OBJECTIVE_DONE>(value))
                if (const HFrame row = Row(o->id))
                    FrSendMsg(row, kQuestTaskMsgCompleted, 1, nullptr);
            return false;
        case UI_MSG_OBJECTIVE_TEXT:
            if (const ChCliIdMsg *o = UiArg<UI_MSG_OBJECTIVE_TEXT>(value))
                if (const HFrame row = Row(o->id)) {
                    ChCliObjectiveInfo info{};
                    // The message carries only the id, so the new text is read back from the
                    // client. If it is still unset, the row keeps what it shows.
                    ChCliObjectiveGet(o->id, &info);
                    FrSendMsg(row, kQuestTaskMsgText, reinterpret_cast<uintptr_t>(info.text), nullptr);
                }
            return false;
        default:
            return false;
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        if (const HFrame view = FrGetChild(frame, kQuestMissionView))
            FrRectPlace(view, kFrPlaceFillWidth | kFrPlaceFillHeight, &rect, nullptr);
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        FrRectF rect{0, 0, m.width, m.height};
        FrSize grown{0, 0};
        if (const HFrame view = FrGetChild(frame, kQuestMissionView))
            FrRectPlaceGrow(view, kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeHeight, &rect, &grown, nullptr);
        *m.desired = grown;
    }

private:
    HFrame List() const { return CtlViewGetContent(FrGetChild(frame, kQuestMissionView)); }
    // The objective's id is also the row's child id, so no separate map from objectives to rows is
    // kept.
    HFrame Row(uint32_t id) const {
        const HFrame list = List();
        return list ? FrGetChild(list, int32_t(id)) : 0;
    }
    // An id that already has a row is left as it is, text and state included. Flags 0x03 give a
    // bulleted, completed row; 0x02 gives style kQuestTaskNoBullet, also completed.
    void AddRow(uint32_t id, const char16_t *text, uint32_t flags) {
        const HFrame list = List();
        if (!list || Row(id))
            return;
        const QuestTaskValue row{text, flags & kObjectiveDone ? 1u : 0u};
        CtlFrameListAddRow(list, flags & kObjectiveBullet ? 0 : kQuestTaskNoBullet, id, QuestTaskProc,
                           reinterpret_cast<uintptr_t>(&row));
    }
};

}  // namespace quest_detail

// Cuts the text without copying it; each piece is an offset and a length in 16-bit units.
// "{s}Go{sc}Run" yields start 3, length 2, open, and start 9, length 3, completed.
void QuestSplitObjectives(const char16_t *decoded, CArray<QuestObjectivePiece> *out) {
    const char16_t *cursor = decoded;
    while (*cursor) {
        uint32_t token = kTokenNone;
        const uint32_t matched = TokenTableMatch(&quest_detail::Tokens(), &cursor, &token);
        // The token counts only after a match. Text that starts without one, such as a lead-in
        // before the first "{s}", becomes an open row.
        const uint32_t completed = matched && token == quest_detail::kTokenDone ? 1 : 0;
        if (!*cursor)
            break;
        // The search starts one unit further on, so a brace at the cursor that is no token stays
        // in the piece and each round moves the cursor forward by at least one unit.
        const char16_t *next = StrFindCharW(cursor + 1, u'{');
        const char16_t *end = next ? next : cursor + StrLenW(cursor);
        ArrayPush(out, QuestObjectivePiece{uint32_t(cursor - decoded), uint32_t(end - cursor), completed});
        cursor = end;
    }
}

uintptr_t QuestChallengeDetailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_detail::CQuestChallengeDetail, QuestChallengeDetailProc>(msg, value, out);
}
uintptr_t QuestMissionDetailProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_detail::CQuestMissionDetail, QuestMissionDetailProc>(msg, value, out);
}
uintptr_t QuestTaskProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<quest_detail::CQuestTask, QuestTaskProc>(msg, value, out);
}
