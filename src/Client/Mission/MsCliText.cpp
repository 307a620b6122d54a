// Mission texts: the dialog text the server sends in pieces (0x1b1) and
// closes as a notification (0x17f) or a dialog (0x180), the plain server
// text (0x19e) and the mission event notices (0x192). The feat lists share
// the state (MsCliFeat.cpp).
#include "Base/rtl/Time.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsCliInt.h"
#include "Client/Mission/MsCliMsg.h"
#include "Client/Party/PyCliApi.h"
#include "Const/ConstApi.h"
#include "Text/TextApi.h"

namespace {

// A server string's room with its terminator (wstr<122).
constexpr uint32_t kTextPieceRoom = 122;
// The team text when there is no team to name.
constexpr uint32_t kTextNoTeamName = 3;
// Bounds the event number from the server before it indexes kTextEvents; it must grow together
// with the table.
constexpr uint32_t kTextEventCount = 18;
// This second text is a special case in MsCliOnMsg192: it takes the context's event number as
// argument code 1 and is left out on some map types. Other second texts are encoded without
// arguments.
constexpr uint32_t kTextEventSecondNumber = 2652;

MsCliTextState &TextState() {
    return MsCliGetContext()->feats;
}

// The payload sits on this stack frame and only points at the texts, so a receiver must copy
// whatever it keeps beyond the post. A null second means there is no second text.
void TextPostNotify(const char16_t *text, const char16_t *second, uint32_t colour) {
    const ChCliScreenMessageMsg payload{text, second, 0, -1.0f, colour};
    MsCliGetContext()->world->postUi(UI_MSG_SCREEN_MESSAGE, UiWord<UI_MSG_SCREEN_MESSAGE>(&payload));
}

// Closes the text being assembled: terminated, handed to post, then freed.
template <typename Post>
void TextFinish(Post &&post) {
    MsCliTextState &state = TextState();
    // Pieces are appended without a terminator, so it is added once here. It also means that
    // closing with no pieces received posts an empty string rather than a null pointer.
    ArrayPush(&state.text, char16_t(0));
    post(state.text.data);
    // Emptying the buffer after the post makes the next 0x1b1 piece start a new text instead of
    // extending this one.
    ArrayResize(&state.text, 0, 0);
}

// The notice table: which text each event shows to an observer, to the side
// the event concerns ("mine") and to the others, with its colour rule.
enum class TextColour : uint8_t { kDefault, kRed, kWhite, kGreen, kRedIfMineElseWhite };
struct TextChoice {
    uint32_t id;  // 0: nothing shown
    bool named;   // the text takes the team name (argument code 10)
    TextColour colour;
    uint32_t second;  // 0: none
};
// One event's choices. An observer normally gets observing; with observingAsOthers set, that
// column is ignored and the observer gets mine or other like a player, as in event 4.
struct TextEventRow {
    TextChoice observing;  // id 0 with observingAsOthers: as mine or other
    TextChoice mine;
    TextChoice other;
    bool observingAsOthers;
};
constexpr TextChoice kTextNone{0, false, TextColour::kDefault, 0};
constexpr TextChoice TextPlain(uint32_t id, TextColour colour = TextColour::kDefault) {
    return {id, false, colour, 0};
}
constexpr TextChoice TextNamed(uint32_t id, TextColour colour = TextColour::kDefault) {
    return {id, true, colour, 0};
}
constexpr TextChoice TextWithSecond(uint32_t id, uint32_t second, TextColour colour = TextColour::kDefault) {
    return {id, false, colour, second};
}
constexpr TextColour kTextRed = TextColour::kRed;
constexpr TextColour kTextWhite = TextColour::kWhite;
constexpr TextColour kTextGreen = TextColour::kGreen;
constexpr TextColour kTextRedIfMine = TextColour::kRedIfMineElseWhite;

// A row's position is its event number, so rows must not be reordered. kTextNone in a column means
// that those viewers get no notice at all; event 13 shows nothing to anyone.
constexpr TextEventRow kTextEvents[kTextEventCount] = {
    {kTextNone, TextPlain(2628, kTextRed), kTextNone, false},                                             // 0
    {kTextNone, TextPlain(2629, kTextRed), kTextNone, false},                                             // 1
    {TextNamed(2632), TextPlain(2630), TextPlain(2631), false},                                           // 2
    {TextNamed(54520), TextPlain(37712), TextPlain(54519), false},                                        // 3
    {kTextNone, TextPlain(2636), TextNamed(2638), true},                                                  // 4
    {TextNamed(2635), TextPlain(2633), TextPlain(2634), false},                                           // 5
    {TextNamed(2640), TextPlain(2639, kTextRed), kTextNone, false},                                       // 6
    {TextPlain(2641, kTextWhite), TextPlain(2641, kTextWhite), TextPlain(2641, kTextWhite), false},       // 7
    {TextPlain(2642, kTextWhite), TextPlain(2642, kTextWhite), TextPlain(2642, kTextWhite), false},       // 8
    {TextNamed(2645), TextPlain(2643), TextPlain(2644), false},                                           // 9
    {TextPlain(28139), TextPlain(28139), TextPlain(28139), false},                                        // 10
    {TextNamed(54747, kTextRedIfMine), TextPlain(54746, kTextRed), TextPlain(54745, kTextGreen), false},  // 11
    {TextPlain(58608, kTextRedIfMine), TextPlain(58608, kTextRed), TextPlain(58608, kTextGreen), false},  // 12
    {kTextNone, kTextNone, kTextNone, false},                                                             // 13
    {TextWithSecond(2646, 2653, kTextWhite), TextWithSecond(2646, 2653, kTextWhite),
     TextWithSecond(2646, 2653, kTextWhite), false},                                                 // 14
    {TextPlain(2647, kTextWhite), TextPlain(2647, kTextWhite), TextPlain(2647, kTextWhite), false},  // 15
    {TextNamed(2649), TextWithSecond(2648, kTextEventSecondNumber), kTextNone, false},               // 16
    {TextNamed(2651), TextWithSecond(2650, kTextEventSecondNumber), kTextNone, false},               // 17
};

// The fallback counts only for kDefault; every other rule overrides the side colour worked out by
// the caller. mine matters only to kRedIfMineElseWhite.
uint32_t TextColourOf(TextColour rule, uint32_t fallback, bool mine) {
    switch (rule) {
    case TextColour::kRed:
        return kMsCliNotifyRed;
    case TextColour::kWhite:
        return kMsCliNotifyWhite;
    case TextColour::kGreen:
        return kMsCliNotifyGreen;
    case TextColour::kRedIfMineElseWhite:
        return mine ? kMsCliNotifyRed : kMsCliNotifyWhite;
    case TextColour::kDefault:
        break;
    }
    return fallback;
}

// The event number shows only outside these map types.
bool TextMapShowsEventNumber() {
    const uint32_t type = TextState().seam->mapType();
    return type != 0 && type != 3 && type != 16;
}

}  // namespace

// The table of real functions behind the text state's outside calls, built on first use and shared
// from then on. MsCliOnMsg192 reaches the clock-free queries it needs through the state's seam
// pointer, so a test can replace them.
const MsCliTextSeam &MsCliTextRealSeam() {
    static const MsCliTextSeam seam{
        .nowMs = TimeGetMs,
        .nowSeconds = TimeGetSeconds,
        .mapType = MsCliGetMapType,
        .send147 = MsnMsgSend147,
        .send157 = MsnMsgSend157,
        .ownPartyId = PyCliGetOwnPartyId,
        .matchHold = PyCliTestMatchHold,
        .matchActive = PyCliIsMatchActive,
        .ownPartyFlag = PyCliGetOwnPartyFlag,
        .teamByKey =
            [](uint32_t key, uint32_t *group) {
                // Several parties may share a side key; n = 0 takes the oldest entry, whose group
                // then stands for the whole side.
                const MsnTeamEntry *entry = MsCliTeamEntryAt(MsCliTeamFindEntry(key, 0));
                if (!entry)
                    return 0u;
                *group = entry->group;
                return 1u;
            },
        .teamKeyOfParty =
            [](uint32_t party, uint32_t *key) {
                // Party id 0 counts as no party and is answered without a table lookup. The key is
                // written only on success.
                const MsnTeamEntry *entry = party ? MsCliTeamEntryAt(party) : nullptr;
                if (!entry)
                    return 0u;
                *key = entry->key;
                return 1u;
            },
    };
    return seam;
}

void MsCliOnMsg1b1(const char16_t *text) {
    // Pieces pile up here across messages until 0x17f or 0x180 closes the text. The loop stops at
    // the terminator or after 122 characters, whichever comes first.
    CArray<char16_t> &buffer = TextState().text;
    for (uint32_t i = 0; i < kTextPieceRoom && text[i]; ++i)
        ArrayPush(&buffer, text[i]);
}

void MsCliOnMsg17f(uint32_t success) {
    TextFinish([success](const char16_t *text) {
        TextPostNotify(text, nullptr, success ? kMsCliNotifyGreen : kMsCliNotifyRed);
    });
}

void MsCliOnMsg180() {
    TextFinish([](const char16_t *text) {
        const char16_t *payload[1] = {text};
        MsCliGetContext()->world->postUi(UI_MSG_DIALOG_TEXT, UiWord<UI_MSG_DIALOG_TEXT>(payload));
    });
}

// The party client's server text, which this message shares.
void MsCliOnMsg19e(const char16_t *text) {
    const char16_t *payload[1] = {text};
    MsCliGetContext()->world->postUi(UI_MSG_MISSION_SERVER_TEXT, UiWord<UI_MSG_MISSION_SERVER_TEXT>(payload));
}

void MsCliOnMsg192(uint32_t event, uint32_t key) {
    const MsCliTextSeam &seam = *TextState().seam;
    bool found = false;
    uint32_t group = 0;
    // Key 0 means the event concerns no side: found and mine stay false and the notice still goes
    // on. A key that is not 0 but matches no team entry drops the notice.
    if (key) {
        found = seam.teamByKey(key, &group) != 0;
        if (!found)
            return;
    }
    if (event >= kTextEventCount)
        return;
    uint32_t ownKey = 0;
    // Sides are compared by key, not by party id, so an event about an allied party on the same
    // side also counts as mine.
    const bool mine = found && seam.teamKeyOfParty(seam.ownPartyId(), &ownKey) && ownKey == key;
    const bool observing = MsCliIsObserving() != 0;

    // The default colour is red for an event of another side. It is green for the own side and for
    // an observer; when an observer's event names a side with a nonzero group, the team colour is
    // asked for, with green already in place for group 0.
    uint32_t fallback = kMsCliNotifyRed;
    if (observing && found) {
        fallback = kMsCliNotifyGreen;
        if (group)
            ConstTeamGetColor2(&fallback, group);
    } else if (mine || observing) {
        fallback = kMsCliNotifyGreen;
    }

    const TextEventRow &row = kTextEvents[event];
    // For event 2, the own side sees 2630, other players 2631 and an observer 2632 with the team
    // name. The observer's column is applied last, so it wins over mine.
    TextChoice choice = mine ? row.mine : row.other;
    if (observing && !row.observingAsOthers)
        choice = row.observing;
    if (!choice.id)
        return;

    // Without a side, or with group 0, the name falls back to text 3, so a named text still has
    // something to fill argument 10.
    const TextString name = TextEncodeId(found && group ? ConstTeamGetNameId(group) : kTextNoTeamName);
    const TextString text = choice.named ? TextEncodeIdParams(choice.id, {{10, name}}) : TextEncodeId(choice.id);
    TextString second = nullptr;
    // Event 16 on the own side shows 2648 with 2652 carrying the event number, but on map types 0,
    // 3 and 16 second stays null and 2648 appears alone. Event 14 pairs 2646 with the plain text
    // 2653.
    if (choice.second == kTextEventSecondNumber) {
        if (TextMapShowsEventNumber())
            second = TextEncodeIdParams(choice.second, {{1, MsCliGetContext()->eventNumber}});
    } else if (choice.second) {
        second = TextEncodeId(choice.second);
    }
    TextPostNotify(text, second, TextColourOf(choice.colour, fallback, mine));
}

#if VD_TEST_BUILD
// Null puts the real seam back. Only the pointer is stored, so a test's seam must outlive its use
// here.
void MsCliTextSetSeamForTest(const MsCliTextSeam *seam) {
    TextState().seam = seam ? seam : &MsCliTextRealSeam();
}
#endif
