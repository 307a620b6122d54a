// Screen titles: the large two-line texts in the middle of the game view
// that name the place just entered (and other announcements). A title fades
// in line by line, holds and fades out; a new one first fades out every
// title still open.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Game/Chat/GmChatInt.h"
#include "Client/Mission/MsnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace {

constexpr uint32_t kMapNoTitle = 646;
// Exclusive bound: map ids run up to 876.
constexpr uint32_t kMapCount = 877;
constexpr uint32_t kFontMain = 10;
constexpr uint32_t kFontSecond = 9;
constexpr uint32_t kFontSecondLarge = 8;
constexpr uint32_t kTitleStyle = 0x24100;
constexpr uint32_t kFadeDestroy = 1;
constexpr float kLineGap = 12.0f;
constexpr float kClearFadeSeconds = 1.0f;
// Counted from the start of the main line's fade, not from the title's creation.
constexpr float kSecondLineDelay = 1.0f;

constexpr uint32_t kTextGuild = 510;        // guild name (7) and tag (8)
constexpr uint32_t kTextOwnedPlace = 33061;  // the second line (10) and the owner (11)

// GmLabelClearAll stops each of these by id, so a new timer must be added there as well.
enum : uint32_t { kTimerMain = 0, kTimerSecond = 1, kTimerOut = 2 };

// Passed by address during creation only. The callers build it on the stack, so OnCreate must take
// what it needs and keep no pointer to it.
struct TitleRecord {
    const char16_t *mainText;
    const char16_t *secondText;
    uint32_t secondFont;
    uint32_t color;
    float startDelay, hold, fade;
};

// Every title frame that exists, sorted by handle.
std::vector<HFrame> g_open;

struct SecondLine {
    uint32_t display;
    uint32_t text;
};
// Display type 4 is left out because the guild hall branch builds its own line. A type with no
// row, such as 3, gets no second line.
constexpr SecondLine kSecondLines[] = {
    {0, 819},     {1, 23682},  {12, 23682}, {15, 23682}, {2, 23681}, {14, 23681}, {5, 31435}, {6, 31435},
    {7, 818},     {8, 1213},   {9, 820},    {10, 32240}, {11, 31434}, {13, 32241}, {18, 71287}, {19, 77605},
};
constexpr uint32_t kDisplayGuildHall = 4;

// One title's life: OnCreate builds two invisible lines and starts the main timer, that timer
// starts the other two, and the last one fades the whole frame out. The frame is listed in g_open
// from OnCreate until the destructor or GmLabelClearAll takes it out.
struct Title : CUiCtl {
    static constexpr const char *kProcName = "GmLabel";
    // A hold of 6 and a fade of 2 are stored as 0x00060002.
    uint32_t packed = 0;  // whole hold seconds << 16 | whole fade seconds

    float Hold() const { return float(packed >> 16); }
    float Fade() const { return float(packed & 0xFFFF); }

    void OnCreate(uintptr_t param) override {
        // The parameter is the address of a word that holds the record's address, hence the two
        // steps.
        const auto *word = reinterpret_cast<const uintptr_t *>(param);
        const auto *record = word ? reinterpret_cast<const TitleRecord *>(*word) : nullptr;
        ASSERTMSG(record, "GmLabel: a title without its record");
        // Inserted at its sorted place so that the destructor can find it by binary search. This
        // comes before the check for a missing record, so a title without one is listed too.
        g_open.insert(std::lower_bound(g_open.begin(), g_open.end(), frame), frame);
        FrSetMouseFlags(frame, 0, ~0u);
        if (!record)
            return;
        const char16_t *texts[2] = {record->mainText, record->secondText};
        const uint32_t fonts[2] = {kFontMain, record->secondFont};
        // The index is also the child id by which OnTimer and OnArranged find the lines. Both
        // lines are made even when a text is missing, because OnArranged expects the pair.
        for (uint32_t i = 0; i < 2; ++i) {
            const char16_t *text = texts[i] && *texts[i] ? texts[i] : nullptr;
            // A banner's texts come from the server: one that is not an
            // encoded text leaves its line empty rather than reach the text
            // system's assertion.
            if (text && !TextIsEncoded(text)) {
                LogPrintf(2, "GmLabel: line %u of a title is not an encoded text; left empty", i);
                text = nullptr;
            }
            const HFrame line = FrCreate(frame, kTitleStyle, i, CtlTextProc, reinterpret_cast<uintptr_t>(text), nullptr);
            FrSetFont(line, fonts[i]);
            // Starts invisible; OnTimer fades each line in at its own time.
            FrSetAlpha(line, 0.0f);
            const uint32_t color = record->color;
            FrSendMsg(line, 74, reinterpret_cast<uintptr_t>(&color), nullptr);
        }
        // Times are rounded to whole seconds, 4.4 to 4 and 0.5 to 1, and negative ones become 0.
        const uint32_t hold = uint32_t(std::lround(std::max(record->hold, 0.0f)));
        const uint32_t fade = uint32_t(std::lround(std::max(record->fade, 0.0f)));
        // The mask keeps a large fade from spilling into the bits of the hold.
        packed = (hold << 16) | (fade & 0xFFFF);
        FrSetTimer(frame, kTimerMain, std::max(record->startDelay, 0.0f));
    }

    ~Title() {
        // The search may end at another title's handle, or at the end if GmLabelClearAll has
        // already emptied the list, so the handle is compared before anything is erased.
        const auto it = std::lower_bound(g_open.begin(), g_open.end(), frame);
        if (it != g_open.end() && *it == frame)
            g_open.erase(it);
    }

    void OnTimer(const FrTimerMsg &t) override {
        switch (t.id) {
        case kTimerMain:
            FrFadeAlpha(FrGetChild(frame, 0), 0, 0.0f, 1.0f, Fade());
            // Both timers count from this moment. A map title with delay 3, hold 6 and fade 2
            // shows its main line at 3 seconds, its second at 4, starts to go at 9 and is gone at
            // 11.
            FrSetTimer(frame, kTimerSecond, kSecondLineDelay);
            FrSetTimer(frame, kTimerOut, Hold());
            return;
        case kTimerSecond:
            FrFadeAlpha(FrGetChild(frame, 1), 0, 0.0f, 1.0f, Fade());
            return;
        case kTimerOut:
            // Fades the frame itself, so both lines go together, unlike the separate fades that
            // brought them in.
            FrFadeAlpha(frame, kFadeDestroy, 1.0f, 0.0f, Fade());
            return;
        default:
            return;
        }
    }

    void OnMeasure(const FrMeasureRecord &m) override { UiMeasureTakeAll(m); }

    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame main = FrGetChild(frame, 0), second = FrGetChild(frame, 1);
        ASSERTMSG(main && second, "GmLabel: a title without its lines");
        if (!main || !second)
            return;
        FrSize m{}, s{};
        FrMeasureUnbounded(&m, main);
        FrMeasureUnbounded(&s, second);
        // y grows upward: the second line's bottom sits below the middle by
        // half the pair's height, the main line 12 above its top.
        const float secondBottom = a.clientHeight / 2 - (m.h + s.h + kLineGap) / 2;
        const FrPoint secondAt{(a.clientWidth - s.w) / 2, secondBottom};
        FrSetRect(second, &secondAt, &s);
        const FrPoint mainAt{(a.clientWidth - m.w) / 2, secondBottom + s.h + kLineGap};
        FrSetRect(main, &mainAt, &m);
    }
};

void Create(HFrame parent, uint32_t childId, const TitleRecord &record) {
    FrCreate(parent, 0, childId, GmLabelProc, reinterpret_cast<uintptr_t>(&record), nullptr);
}

}  // namespace

uintptr_t GmLabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    const uintptr_t r = UiCtlInstance<Title>::Proc(msg, value, out);
    if (msg->id == kFrMsgQueryBase)
        if (FrProcQuery *q = UiArg<kFrMsgQueryBase>(value))
            *q->style |= kFrStyleFillParent;
    return r;
}

// Titles that GmLabelClearAll is fading out are no longer counted, although their frames still
// exist.
uint32_t GmLabelOpenCount() {
    return uint32_t(g_open.size());
}

void GmLabelClearAll() {
    // The list is taken over before the loop, because a title destroyed meanwhile erases itself
    // from g_open and would upset an iteration over it.
    const std::vector<HFrame> open = std::move(g_open);
    g_open.clear();
    for (HFrame f : open) {
        if (!FrIsValid(f))
            continue;
        // A timer left running could fade a line in, or start the closing fade again, while the
        // title is going.
        FrKillTimer(f, kTimerMain);
        FrKillTimer(f, kTimerSecond);
        FrKillTimer(f, kTimerOut);
        FrFadeAlpha(f, kFadeDestroy, 1.0f, 0.0f, kClearFadeSeconds);
    }
}

// Shows a title at once, with a hold of 4 seconds when the request gives none or a negative one.
// Titles already open are left alone; only GmLabelShowMapTitle clears them.
void GmLabelShow(HFrame parent, uint32_t childId, const GmLabelRequest &request) {
    const bool second = request.secondText && *request.secondText;
    const TitleRecord record{request.mainText,
                             request.secondText,
                             second && request.larger ? kFontSecondLarge : kFontSecond,
                             request.color,
                             0.0f,
                             request.holdSeconds > 0 ? request.holdSeconds : 4.0f,
                             2.0f};
    Create(parent, childId, record);
}

void GmLabelShowMapTitle(HFrame view) {
    const uint32_t map = MsCliGetMapId();
    if (map >= kMapCount || map == kMapNoTitle)
        return;
    const MissionDef *def = ConstGetMission(map);
    if (!def)
        return;
    const GmChatServices &s = GmChatServicesGet();
    // The service's answer, when there is one, takes the place of the type in the map's
    // definition.
    const uint32_t display = s.mapDisplayType ? s.mapDisplayType(map) : def->type;
    // Display types 2, 14 and 18 show their title in any instance; the others need instance type
    // 0.
    if (!(display == 2 || display == 14 || display == 18 || MsCliGetInstanceType() == 0))
        return;
    TextString second = nullptr;
    uint32_t font = kFontSecond;
    if (display == kDisplayGuildHall) {
        const char16_t *name = nullptr, *tag = nullptr;
        // The name is required, but a missing tag is replaced by an empty text.
        if (s.hallGuild && s.hallGuild(&name, &tag) && name) {
            second = TextEncodeIdParams(kTextGuild, {{kTextParamFirstLiteral, name},
                                                     {kTextParamFirstLiteral + 1, tag ? tag : u""}});
            font = kFontSecondLarge;
        } else {
            // The guild client names the hall's guild when its messages
            // arrive, which may be after the map was entered.
            LogPrintf(2, "GmLabel: map %u is a guild hall whose guild is not known yet", map);
        }
    } else {
        // The loop has no break, which is harmless as long as each display type has one row.
        for (const SecondLine &l : kSecondLines)
            if (l.display == display)
                second = TextEncodeId(l.text);
    }
    const char16_t *owner = nullptr, *ownerTag = nullptr;
    // An owner wraps the line built so far: that line becomes the first nested text and the guild
    // the second. If there was no line, only the guild is passed.
    if (s.mapOwner && s.mapOwner(map, &owner, &ownerTag) && owner) {
        const TextString guild = TextEncodeIdParams(kTextGuild, {{kTextParamFirstLiteral, owner},
                                                                 {kTextParamFirstLiteral + 1, ownerTag ? ownerTag : u""}});
        second = second ? TextEncodeIdParams(kTextOwnedPlace,
                                             {{kTextParamFirstNested, second}, {kTextParamFirstNested + 1, guild}})
                        : TextEncodeIdParams(kTextOwnedPlace, {{kTextParamFirstNested + 1, guild}});
        font = kFontSecondLarge;
    }
    const TitleRecord record{TextEncodeId(def->nameId), second, font, 0, 3.0f, 6.0f, 2.0f};
    // Must come before Create: the new title enters g_open as it is created and would otherwise be
    // faded out with the old ones.
    GmLabelClearAll();
    Create(view, 0, record);
}
