// The match panel and its team cards. The panel orders the teams by their
// first numbers, gives each card its delay and places the cards on a circle
// around its centre; a card fades in after its delay, stays, fades out and
// is destroyed, and the panel destroys itself once its last card went.
#include <algorithm>
#include <cmath>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliTeamApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmMatchApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_match {

// Presents the teams of a match as a ring of cards. GmMatchShow checks the instance and map type,
// gathers the distinct team keys and creates the panel, which creates one card per key in sorted
// order. Each card takes its key from its child id and its delay from the creation value, then
// runs on two timers: fade in, then fade out and be destroyed. Creation values point into the
// creator's locals, so panel and card copy them in OnCreate.
constexpr uint32_t kTeamInstance = 1;
constexpr uint32_t kMatchMapTypes[] = {3, 12, 16};
constexpr uint32_t kRankedMapType = 16;
constexpr uint32_t kCardStyle = 256;
constexpr uint32_t kNameStyle = 256, kKindStyle = 0x80100, kNumbersStyle = 256, kDollStyle = 0xf100;
constexpr uint32_t kNameFont = 8, kKindFont = 7, kNumbersFont = 0;
constexpr uint32_t kTextNumbers = 531, kTextNumbersRanked = 61746, kTextNumber = 4, kTextNoNumber = 537;
constexpr uint32_t kNoSecondShownAs = 1000;
// As an unsigned word this is 0xFFFFFF7F, every bit set except 0x80.
constexpr uint32_t kDollPartMask = uint32_t(-129);
constexpr uint32_t kDollBorder = 1;  // the front end's border style 1
constexpr uint32_t kTimerShow = 0, kTimerHide = 1;
constexpr uint32_t kFadeDestroys = 1;
constexpr float kPi = 3.14159265358979f;

// The creation value of the panel: the keys of the teams to present.
struct MatchParam {
    // Borrowed from GmMatchShow for the length of the creation call.
    const std::vector<uint32_t> *keys;
};

// One team's card: three text lines and a doll. The doll does not inherit the card's alpha, so the
// card passes it on at each tick.
class CGmMatchTeam : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMatchTeam";
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    float delay = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        ASSERTMSG(word && *word, "GmMatchTeam: a card without its delay");
        // The value points to a float in the panel's list of cards, which is gone once the panel
        // has created them, so the number is copied.
        delay = *reinterpret_cast<const float *>(*word);
    }

    // GmMatchTeamCreate: the card's texts and doll, invisible until its
    // delay.
    void OnInitialize() {
        // The child id is the team's key; the panel creates the card with it.
        const uint32_t key = uint32_t(FrGetChildId(frame));
        ASSERTMSG(MsCliIsTeamKey(key), "GmMatchTeam: a card whose key has no team entry");
        const uint32_t index = MsCliTeamFindEntry(key, 0);
        FrSetMouseFlags(frame, 0, ~0u);
        Text(kGmMatchTeamName, kNameStyle, kNameFont, MsCliTeamEntryGetName(index));
        Text(kGmMatchTeamKind, kKindStyle, kKindFont,
             TextEncodeId(UiGetRegionNameText(int32_t(MsCliTeamEntryGetKind(index)))));
        Text(kGmMatchTeamNumbers, kNumbersStyle, kNumbersFont, NumbersLine(index));
        MakeDoll(index);
        FrSetAlpha(frame, 0);
        FrRegisterMsg(frame, kFrMsgTick);
        // The card stays at alpha 0 until this timer fires, so the delay decides when it appears.
        FrSetTimer(frame, kTimerShow, delay);
    }

    void OnTick(const FrTickMsg &) override {
        // The doll draws in the 3D pass and follows the card's fade itself.
        if (const HFrame doll = FrGetChild(frame, kGmMatchTeamDoll)) {
            const float alpha = FrGetAlpha(frame);
            FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kGmMatchCardWidth, kGmMatchCardHeight};
    }

    // GmMatchTeamArrange: the lines hang from the card's top at x = 100.
    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.right - a.left;
        // The width left beside the text column is kept from going negative on a narrow card; the
        // height is in effect unlimited, so a text reports its full wrapped height.
        const FrSize avail{std::max(w - kGmMatchTextColumn, 0.0f), 100000.0f};
        // Frame y grows upward, so the lines start at the top and y is lowered by each line's
        // height.
        float y = kGmMatchCardHeight;
        bool first = true;
        for (uint32_t id : {kGmMatchTeamName, kGmMatchTeamKind, kGmMatchTeamNumbers}) {
            const HFrame child = FrGetChild(frame, int32_t(id));
            if (!child)
                continue;
            FrSize size{};
            FrMeasure(&size, child, &avail);
            // A long name is cut to two lines of its font so that it cannot push the other lines
            // down without limit.
            if (id == kGmMatchTeamName)
                size.h = std::min(size.h, 2.0f * FrGetFontHeight(child));
            // y is now the lower edge of this line, which is what FrSetRect needs. The gap comes
            // between lines, so the first has none above it.
            y -= size.h + (first ? 0.0f : kGmMatchLineGap);
            first = false;
            const FrPoint at{kGmMatchTextColumn, y};
            FrSetRect(child, &at, &size);
        }
    }

    // GmMatchTeamTimer: in, stay, out.
    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kTimerShow) {
            FrFadeAlpha(frame, 0, 0, 1, kGmMatchFadeIn);
            // The stay is started together with the fade-in, so it includes the time the fade
            // takes.
            FrSetTimer(frame, kTimerHide, kGmMatchStay);
        } else if (t.id == kTimerHide) {
            FrKillTimer(frame, kTimerHide);
            // The flag destroys the card at the end of the fade; its destruction reaches the
            // panel's OnNotifyChild.
            FrFadeAlpha(frame, kFadeDestroys, 1, 0, kGmMatchFadeOut);
        }
    }

private:
    void Text(uint32_t id, uint32_t style, uint32_t font, const char16_t *text) {
        if (const HFrame child = FrCreate(frame, style, id, CtlTextProc, 0, nullptr)) {
            FrSetFont(child, font);
            CtlTextSetText(child, text);
        }
    }

    // Builds the line from the entry's two values. A first value of 0 is shown by the text for no
    // number, and a second value of 0 is shown as 1000.
    static const char16_t *NumbersLine(uint32_t index) {
        const uint32_t first = uint32_t(MsCliTeamEntryGetValue1(index));
        const uint32_t second = uint32_t(MsCliTeamEntryGetValue2(index));
        const char16_t *shown = first ? TextEncodeIdParams(kTextNumber, {{1, first}}) : TextEncodeId(kTextNoNumber);
        const uint32_t textId = MsCliGetMapType() == kRankedMapType ? kTextNumbersRanked : kTextNumbers;
        return TextEncodeIdParams(textId, {{10, shown}, {1, second ? second : kNoSecondShownAs}});
    }

    void MakeDoll(uint32_t index) {
        const HFrame doll = FrCreate(frame, kDollStyle, kGmMatchTeamDoll, GmDollProc, 0, nullptr);
        if (!doll)
            return;
        const FrPoint at{0, 0};
        // A square with the card's height as its side, at the card's lower left.
        const FrSize size{kGmMatchCardHeight, kGmMatchCardHeight};
        FrSetRect(doll, &at, &size);
        FrSetMouseFlags(doll, 0, ~0u);
        FrPushProc(doll, UiCtlPanelProc, kDollBorder);
        FrSendMsg(doll, kGmDollMsgPartMask, kDollPartMask, nullptr);
        const uint32_t group = MsCliTeamEntryGetGroup(index);
        if (group) {
            GmDollPedestalColour colour{0, 1};
            // Fills in the colour field from the team's group before the record is sent.
            ConstTeamGetColor(&colour.colour, group);
            FrSendMsg(doll, kGmDollMsgPedestal, reinterpret_cast<uintptr_t>(&colour), nullptr);
        } else {
            // The server gave the team no group: the team tables have no
            // colour for it, so the doll keeps its own.
            LogPrintf(2, "GmMatch: team entry %u has no group; its card keeps the doll's colour", index);
        }
        // The entry's extra record is passed on through a cast, which the compiler cannot check;
        // this at least stops the build if the emblem is no longer seven words.
        static_assert(sizeof(CpsEmblem) == sizeof(uint32_t) * 7, "the entry's extra record is an emblem");
        FrSendMsg(doll, kGmDollMsgEmblem, reinterpret_cast<uintptr_t>(MsCliTeamEntryGetExtra(index)), nullptr);
        FrSendMsg(doll, kGmDollMsgEmblemColour, group, nullptr);
        const GmDollViewRecord view{1, 1};
        FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&view), nullptr);
        // The doll starts as invisible as the card; without this it could be drawn before the
        // first tick passes the card's alpha on.
        const float alpha = 0;
        FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
    }
};

// The ring of cards. Its angle step and radius are worked out once from the number of keys and
// used at each arrangement.
class CGmMatch : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmMatch";

    std::vector<uint32_t> keys;
    float angleStep = 0;
    float radius = 0;

    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        ASSERTMSG(word && *word, "GmMatch: a panel without keys");
        // Copies the vector, since the one pointed to is a local of GmMatchShow.
        keys = *reinterpret_cast<const MatchParam *>(*word)->keys;
        ASSERTMSG(!keys.empty(), "GmMatch: a panel without keys");
    }

    // GmMatchCreate: the cards in the order of their teams' first numbers.
    void OnInitialize() {
        std::vector<uint32_t> numbers;
        // Builds numbers parallel to keys, as GmMatchOrder requires the two lists to have the same
        // length.
        for (uint32_t key : keys)
            numbers.push_back(uint32_t(MsCliTeamEntryGetValue1(MsCliTeamFindEntry(key, 0))));
        // The list returned by GmMatchOrder lives until the loop ends, so the pointer to the delay
        // stays valid during each creation. The order of creation is also the order of the cards
        // round the circle.
        for (const GmMatchCard &card : GmMatchOrder(keys, numbers))
            FrCreate(frame, kCardStyle, card.key, GmMatchTeamProc, reinterpret_cast<uintptr_t>(&card.delay), nullptr);
        const uint32_t count = uint32_t(keys.size());
        // The keys are not empty here, so there is no division by zero. Four teams give a quarter
        // turn each.
        angleStep = 2.0f * kPi / float(count);
        radius = GmMatchRadius(count);
    }

    // GmMatchArrange: the cards in child order round the circle.
    void OnArranged(const FrArrangedMsg &a) override {
        const float cx = (a.right - a.left) * 0.5f, cy = (a.top - a.bottom) * 0.5f;
        float angle = 0;
        for (HFrame card = FrGetRelative(frame, kFrRelSiblingFirst, 0); card;
             card = FrGetRelative(frame, kFrRelSiblingNext, card)) {
            FrSize size{};
            FrMeasureUnbounded(&size, card);
            // Angle 0 is the top, and the cards go round clockwise because x takes the sine, y the
            // cosine, and y grows upward. Four cards at radius 200 sit 200 above, right of, below
            // and left of the centre. Half the card's size is taken off because the point is its
            // lower-left corner.
            const FrPoint at{cx + radius * std::sin(angle) - size.w * 0.5f,
                             cy + radius * std::cos(angle) - size.h * 0.5f};
            FrSetRect(card, &at, &size);
            angle += angleStep;
        }
    }

    // GmMatchChildNote: the panel goes with its last card.
    void OnNotifyChild(FrNotifyRecord &r) override {
        if (r.code != kFrNotifyDestroyed)
            return;
        // First and last are equal when at most one child is listed, also when both are null. The
        // panel then fades from its present alpha to 0 in no time and is destroyed.
        if (FrGetRelative(frame, kFrRelSiblingFirst, 0) == FrGetRelative(frame, kFrRelSiblingLast, 0))
            FrFadeAlpha(frame, kFadeDestroys, FrGetAlpha(frame), 0, 0);
    }
};

}  // namespace gm_match

// Sorts the keys by number, smallest first, and gives out the delays. A team without a number
// counts as the largest value and goes last: numbers 5, 0, 2 come out as 2, 5, 0. The sort is
// stable, so teams with equal numbers keep the order of the keys.
std::vector<GmMatchCard> GmMatchOrder(const std::vector<uint32_t> &keys, const std::vector<uint32_t> &firstNumbers) {
    ASSERT(keys.size() == firstNumbers.size());
    struct Pair {
        uint32_t key, n;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < keys.size(); ++i)
        pairs.push_back({keys[i], firstNumbers[i] ? firstNumbers[i] : 0xFFFFFFFFu});
    std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) { return a.n < b.n; });
    std::vector<GmMatchCard> cards;
    // Two teams appear together after the first delay; from three on, each card waits one step
    // longer than the one before.
    const bool stagger = pairs.size() > 2;
    float delay = kGmMatchFirstDelay;
    for (const Pair &p : pairs) {
        cards.push_back({p.key, delay});
        if (stagger)
            delay += kGmMatchDelayStep;
    }
    return cards;
}

float GmMatchRadius(uint32_t count) {
    // Two cards get 100, three or four get 200, five or more get 240.
    return count > 4 ? 240.0f : count > 2 ? 200.0f : 100.0f;
}

// Creates the panel under the view if the instance and map type call for it and at least two
// different teams are listed; otherwise it returns without a trace.
void GmMatchShow(HFrame view) {
    using namespace gm_match;
    if (MsCliGetInstanceType() != kTeamInstance)
        return;
    const uint32_t type = MsCliGetMapType();
    if (std::find(std::begin(kMatchMapTypes), std::end(kMatchMapTypes), type) == std::end(kMatchMapTypes))
        return;
    CArray<uint32_t> all;
    MsCliTeamListKeys(&all);
    // A team of several entries lists its key once per entry: one card
    // per team.
    std::vector<uint32_t> keys;
    // Keeps the first appearance of each key, so keys 7, 7, 9 become 7, 9. That order decides
    // between teams with equal numbers.
    for (uint32_t i = 0; i < all.count; ++i)
        if (std::find(keys.begin(), keys.end(), all.data[i]) == keys.end())
            keys.push_back(all.data[i]);
    // The client's list is released before the early return below, so both ways out have freed it.
    ArrayDestroy(&all);
    if (keys.size() < 2)
        return;
    // Both the record and the vector are locals; they need to last only through FrCreate, because
    // the panel copies the keys as it is created.
    const MatchParam param{&keys};
    FrCreate(view, kGmMatchStyle, kGmMatchChild, GmMatchProc, reinterpret_cast<uintptr_t>(&param), nullptr);
}

uintptr_t GmMatchProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_match::CGmMatch, GmMatchProc>(msg, value, out);
}

uintptr_t GmMatchTeamProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_match::CGmMatchTeam, GmMatchTeamProc>(msg, value, out);
}
