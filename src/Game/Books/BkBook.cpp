// The page-turning book: the fold's spring model, the two leaves that lie
// flat or turn, the left and right pages of a spread, and the book frame
// that turns them by a drag, a corner click or a contents entry.
#include <algorithm>
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace bk_flip {

// Bounds are half-open (x0 and y0 inside, x1 and y1 outside), so neighbouring regions never both
// claim a point on their shared edge. direction is the way the book turns when the leaf is grabbed
// there.
struct Region {
    float x0, x1, y0, y1;
    uint32_t direction;
};
// Order matters because BkFlipHitTest takes the first match. The four corners lie inside the two
// page halves, so they have to come first: (10, 10) gives corner 0, while (10, 100) falls through
// to page half 4. Nothing covers y of 450 or more.
constexpr Region kRegions[6] = {
    {0, 64, 0, 64, kBkFlipBackward},     {448, 512, 0, 64, kBkFlipForward},
    {0, 64, 386, 450, kBkFlipBackward},  {448, 512, 386, 450, kBkFlipForward},
    {0, 256, 0, 450, kBkFlipBackward},   {256, 512, 0, 450, kBkFlipForward},
};
// Indices into kRegions: below kCornerRegions is a corner, 4 and 5 are the page halves. Reordering
// the table means changing these too.
constexpr uint32_t kCornerRegions = 4, kLeftPage = 4, kRightPage = 5;
constexpr float kSnap = 1, kBackwardCommit = 179.2f, kForwardCommit = 332.8f;
// Smoothing times for the spring in BkFlipUpdate. A smaller value makes it stiffer: 0.1 gives w =
// 20 and 0.15 gives about 13.3, so a leaf held by the pointer trails a little more than one that
// turns by itself.
constexpr float kSmoothingGoTo = 0.1f, kSmoothingGrab = 0.15f;
constexpr uint32_t kQuickMs = 1000;
constexpr int32_t kMostAnimated = 3;
constexpr uint32_t kSoundFiles[3] = {332785, 332789, 332791};

float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : v > hi ? hi : v;
}
// Logs and refuses a spread outside the book. With a spreadCount of 0 every spread is refused, so
// the turning functions leave the flip state untouched for an empty book.
bool Known(const BkFlip *f, int64_t spread) {
    if (spread < 0 || spread >= int64_t(f->spreadCount)) {
        LogPrintf(2, "Books: spread %lld of a book of %u spreads", static_cast<long long>(spread), f->spreadCount);
        return false;
    }
    return true;
}

}  // namespace bk_flip

// An index past the table gives 0, which PlayPageSound takes as silence.
uint32_t BkPageSoundFile(uint32_t sound) {
    return sound < 3 ? bk_flip::kSoundFiles[sound] : 0;
}

uint32_t BkFlipHitTest(float x, float y) {
    for (uint32_t r = 0; r < 6; ++r) {
        const bk_flip::Region &g = bk_flip::kRegions[r];
        if (x >= g.x0 && x < g.x1 && y >= g.y0 && y < g.y1)
            return r;
    }
    return kBkFlipNoRegion;
}

// Advances the fold by dt and, once it has come to rest, completes one step of the turn. Returns
// the sound to play for a follow-up step. With dt 0 the spring factor is 1 and the position stays
// put apart from the snap, so a caller can use it just to settle the state.
uint32_t BkFlipUpdate(BkFlip *f, float dt) {
    using namespace bk_flip;
    uint32_t sound = kBkSoundNone;
    if (f->x != f->targetX) {
        // A critically damped spring: k approximates exp(-w * dt) by the first terms of its
        // series, which keeps the motion stable for long frames. With smoothing 0.1 and dt 0.016,
        // wd is 0.32 and k about 0.726; a leaf at rest at 512 heading for 0 moves to about 491 in
        // that frame.
        const float w = 2 / f->smoothing, wd = w * dt;
        const float k = 1 / (1 + wd + wd * wd / 2 + wd * wd * wd / 6);
        const float d = f->x - f->targetX, t = dt * (w * d + f->velocity);
        f->x = f->targetX + k * (d + t);
        f->velocity = k * (f->velocity - w * t);
        // The spring only approaches its target, so the last unit is closed by assignment. Without
        // it the equality test below, which detects the end of a step, might not hold for a long
        // time.
        if (std::fabs(f->x - f->targetX) < kSnap)
            f->x = f->targetX;
    }
    // A step counts only when the leaf is released and at rest. Going from 2 to 4, the first
    // arrival makes 3 current and sets 4 turning; the second makes 4 current and clears turning to
    // -1.
    if (f->target != f->current && f->grabRegion == kBkFlipNoRegion && f->x == f->targetX) {
        const bool forward = f->current < f->target;
        f->current += forward ? 1 : -1;
        if (f->current == f->target) {
            f->turning = -1;
        } else {
            // Puts the fold back at the starting edge for the next leaf: a forward turn runs from
            // the right edge to 0, a backward turn from 0 to the right edge.
            f->x = forward ? kBkSpreadWidth : 0;
            f->targetX = forward ? 0 : kBkSpreadWidth;
            f->turning = f->current + (forward ? 1 : -1);
            if (f->flags & kBkFlipSoundEachStep)
                sound = kBkSoundTurn;
        }
    }
    ASSERTMSG(f->current < int32_t(f->spreadCount), "Books: the current spread is past the book");
    return sound;
}

// Sets the book on its way to a spread, or places it there at once when immediate is set. The
// animated case only prepares the first step; BkFlipUpdate walks through the remaining spreads one
// at a time. Any grab is given up.
uint32_t BkFlipGoTo(BkFlip *f, uint32_t spread, uint32_t immediate) {
    using namespace bk_flip;
    if (!Known(f, spread))
        return kBkSoundNone;
    const int32_t s = int32_t(spread);
    f->target = s;
    f->grabRegion = kBkFlipNoRegion;
    // Sampled before targetX changes below. A leaf already in motion keeps its x and carries on
    // from there, while one at rest has to be put at the edge where the turn begins.
    const bool moving = f->x != f->targetX;
    if (immediate) {
        // x and targetX are made equal so that the spring is at rest and a following animated call
        // starts from the proper edge.
        f->x = f->targetX = 0;
        f->velocity = 0;
        f->current = s;
        f->turning = -1;
        f->direction = kBkFlipNone;
    } else if (f->current < s) {
        f->targetX = 0;
        if (!moving)
            f->x = kBkSpreadWidth;
        f->direction = kBkFlipForward;
        f->turning = f->current + 1;
    } else if (s < f->current) {
        f->targetX = kBkSpreadWidth;
        if (!moving)
            f->x = 0;
        f->direction = kBkFlipBackward;
        f->turning = f->current - 1;
    }
    // Cleared first, so a long turn does not inherit the flag from an earlier short one. Distances
    // of 1 or 2 sound once for each leaf, the first from here and later ones from BkFlipUpdate; a
    // distance of 3 or more gets the single riffle.
    f->flags &= ~kBkFlipSoundEachStep;
    uint32_t sound = kBkSoundNone;
    if (!immediate) {
        if (std::abs(s - f->current) < kMostAnimated) {
            f->flags |= kBkFlipSoundEachStep;
            sound = kBkSoundTurn;
        } else {
            sound = kBkSoundRiffle;
        }
    }
    f->smoothing = kSmoothingGoTo;
    return sound;
}

// Limits the animation to three leaves by jumping close to the goal first. From spread 2 to 12 it
// jumps to 9 and then turns 10, 11 and 12; from 20 to 0 it jumps to 3. The jump returns no sound,
// so only the animated call's result matters.
uint32_t BkFlipTurnTo(BkFlip *f, uint32_t spread) {
    using namespace bk_flip;
    if (!Known(f, spread))
        return kBkSoundNone;
    const int32_t s = int32_t(spread);
    if (s > f->current + kMostAnimated)
        BkFlipGoTo(f, uint32_t(s - kMostAnimated), 1);
    else if (s < f->current - kMostAnimated)
        BkFlipGoTo(f, uint32_t(s + kMostAnimated), 1);
    return BkFlipGoTo(f, spread, 0);
}

// Starts a drag if the point lies in a region and there is a spread to turn to. target stays equal
// to current until BkFlipRelease decides, so a held leaf cannot complete a step.
void BkFlipGrab(BkFlip *f, float x, float y, uint32_t nowMs) {
    using namespace bk_flip;
    // A book still on its way to another spread cannot be grabbed. A leaf that is merely falling
    // back after a cancelled drag can be, since target equals current then.
    if (f->current != f->target || f->current < 0)
        return;
    const uint32_t region = BkFlipHitTest(x, y);
    if (region == kBkFlipNoRegion)
        return;
    const uint32_t direction = kRegions[region].direction;
    // The neighbouring spread must exist: the last spread has nothing to turn forward to, and
    // spread 0 nothing to turn back to.
    if (direction == kBkFlipForward && uint32_t(f->current + 1) >= f->spreadCount)
        return;
    if (direction == kBkFlipBackward && f->current == 0)
        return;
    if (direction == kBkFlipForward) {
        f->x = kBkSpreadWidth;
        f->turning = f->current + 1;
    } else {
        f->x = 0;
        f->turning = f->current - 1;
    }
    f->smoothing = kSmoothingGrab;
    // Only the target goes to the pointer; x starts at the page edge, so the leaf swings out to
    // the pointer instead of jumping there.
    f->targetX = Clamp(x, 0, kBkSpreadWidth);
    f->direction = direction;
    f->grabX = x;
    f->grabY = y;
    f->grabRegion = region;
    f->grabTime = nowMs;
}

// Moves the spring's target, not the fold itself, and ignores the vertical position. The clamp
// holds the fold within the spread when the pointer leaves the book.
void BkFlipDrag(BkFlip *f, float x, float) {
    if (f->grabRegion != kBkFlipNoRegion)
        f->targetX = bk_flip::Clamp(x, 0, kBkSpreadWidth);
}

// Ends a drag, either finishing the turn or letting the leaf fall back. Without a grab, as when
// the press was refused, it changes nothing.
uint32_t BkFlipRelease(BkFlip *f, float x, float y, uint32_t nowMs) {
    using namespace bk_flip;
    if (f->grabRegion == kBkFlipNoRegion)
        return kBkSoundNone;
    uint32_t r = BkFlipHitTest(x, y);
    // Outside the regions the release counts as a page half. That value can never equal a grabbed
    // corner, so letting go outside the book is not taken for a corner click.
    if (r == kBkFlipNoRegion)
        r = x < kBkSpreadWidth / 2 ? kLeftPage : kRightPage;
    // A press and release in the same corner turns the page without a drag. Elsewhere the release
    // position alone decides: pressed in the right half, letting go at 400 drops the leaf, while
    // letting go at 300 turns it, even if the pointer never moved.
    const bool commit = (f->grabRegion < kCornerRegions && r == f->grabRegion) ||
                        (f->direction == kBkFlipBackward && x > kBackwardCommit) ||
                        (f->direction == kBkFlipForward && x < kForwardCommit);
    if (commit) {
        const bool forward = f->direction == kBkFlipForward;
        f->targetX = forward ? 0 : kBkSpreadWidth;
        f->target = f->current + (forward ? 1 : -1);
    } else {
        // The leaf returns to the edge it came from. turning keeps the neighbouring spread, so its
        // pages stay on the leaf while it falls.
        f->target = f->current;
        f->targetX = f->direction == kBkFlipForward ? kBkSpreadWidth : 0;
    }
    // The grab made sure of the neighbouring spread; a count that shrank
    // meanwhile keeps the book where it is.
    if (f->target < 0 || f->target >= int32_t(f->spreadCount)) {
        LogPrintf(2, "Books: a turn to spread %d of %u dropped", f->target, f->spreadCount);
        f->target = f->current;
    }
    // Frees BkFlipUpdate to complete the step once the leaf arrives; until then the grab holds it
    // back.
    f->grabRegion = kBkFlipNoRegion;
    // A committed turn released after more than a second gets the dropped sound as well. The
    // unsigned difference stays right when the millisecond counter wraps.
    return commit && nowMs - f->grabTime <= kQuickMs ? kBkSoundTurn : kBkSoundDropped;
}

// Works out the geometry of one leaf from the fold position x. Parts a and b are the left and
// right page, c and d the shadow strips on either side of the fold. A leaf that is not flat and
// has no direction keeps both pages hidden.
BkFold BkLeafFold(float x, uint32_t flat, uint32_t direction) {
    constexpr float kHalf = kBkSpreadWidth / 2, kShownAbove = 8, kStripMost = 128, kEdge = 20, kFade = 64;
    BkFold f{};
    // The value is the child id of the strip that takes part c. A backward turn swaps the two
    // strips.
    f.stripC = direction == kBkFlipBackward ? 3 : 2;
    f.alpha = 1;
    if (flat) {
        f.a = {1, 0, kHalf};
        f.b = {1, kHalf, kHalf};
        return f;
    }
    if (direction != kBkFlipForward && direction != kBkFlipBackward)
        return f;
    // The leaf covers the span between x and the edge the turn starts from, and the fold halves
    // it. On a 512-wide spread, forward at x = 312 gives w = 100 with a on 312 to 412 and b on 412
    // to 512; backward at x = 200 gives a on 0 to 100 and b on 100 to 200.
    const float w = direction == kBkFlipForward ? (kBkSpreadWidth - x) / 2 : x / 2;
    const float ax = direction == kBkFlipForward ? x : 0, fold = ax + w;
    // Width and positions are rounded to whole units. Pages no wider than 8 are hidden.
    const float width = std::floor(w + 0.5f);
    f.a = {w > kShownAbove ? 1u : 0u, std::floor(ax + 0.5f), width};
    f.b = {w > kShownAbove ? 1u : 0u, std::floor(fold + 0.5f), width};
    // Zero when the page is fully open and negative while it is narrowed: a width of 100 gives
    // -156. BkLeaf::Fold applies it as the right page's child offset.
    f.offsetB = width - kHalf;
    // The strips meet at the fold with one unit of overlap, so no gap shows between them. With the
    // fold at 412 and w = 100, c covers 312.5 to 412.5 and d 411.5 to 511.5. Neither grows wider
    // than 128.
    const float cw = std::min(f.a.width, kStripMost), dw = std::min(f.b.width, kStripMost);
    f.c = {f.a.shown, fold - cw + 0.5f, cw};
    f.d = {f.b.shown, fold - 0.5f, dw};
    // Fades the shadow near both outer edges so it does not pop in or out at the ends of a turn.
    // On a 512-wide spread it is 0 up to x = 20, 0.5 at 52, full from 84 to 428, 0.5 at 460 and 0
    // again from 492.
    const float s = x + kEdge > kBkSpreadWidth - kFade ? (kBkSpreadWidth - (x + kEdge)) / kFade
                    : x - kEdge < kFade                ? (x - kEdge) / kFade
                                                       : 1;
    f.alpha = s < 0 ? 0 : s > 1 ? 1 : s;
    return f;
}

namespace bk_book {

constexpr uint32_t kMouseFlagsAll = 0xFFFFFFFF;
constexpr uint32_t kStyleCentred = 256, kStyleDivider = 0x1100, kStyleView = 0x20100, kStyleButton = 0x20100;
constexpr uint32_t kTextRemove = 69950, kTextBookButton = 31437, kTextMissing = 69949, kTextInsert = 69948;
constexpr uint32_t kTextNumber = 4;
constexpr uint32_t kCursorFile = 134684;
constexpr FrCursorHotSpot kCursorHotSpot{7, 14};
// Relative to the spread. The negative x puts the contents button outside the left edge.
constexpr FrPoint kClosePos{506, 380}, kContentsPos{-58, 380};
constexpr uint32_t kContentsSpreadLast = 10, kContentsRightLast = 19;
constexpr float kButtonHint = 100, kNumberBottom = 32, kMissingTop = 100, kMissingGap = 20, kInsertGap = 10;
constexpr float kStripHeight = kBkSpreadHeight;

// Placements (the frame system's flags).
constexpr uint32_t kPlaceTop = kFrPlaceTop | kFrPlaceFillWidth | kFrPlaceConsumeHeight;          // 304
constexpr uint32_t kPlaceButton = kFrPlaceBottom | kFrPlaceCentre | kFrPlaceConsumeHeight;      // 259
constexpr uint32_t kPlaceNumber = kFrPlaceBottom | kFrPlaceCentre;                                // 3
constexpr uint32_t kPlaceCentreTop = kFrPlaceCentre | kFrPlaceTop | kFrPlaceConsumeHeight;       // 274
constexpr uint32_t kPlaceIcon = kFrPlaceLeft | kFrPlaceTop | kFrPlaceConsumeWidth;                // 148
constexpr uint32_t kPlaceText = kFrPlaceLeft | kFrPlaceTop;                                        // 20
constexpr uint32_t kPlaceFill = kFrPlaceFillWidth | kFrPlaceFillHeight;
constexpr uint32_t kMaxWidth = 2;

// Accepts a null frame, which lets callers chain lookups without testing each step.
HFrame Child(HFrame frame, int32_t id) {
    return frame ? FrGetChild(frame, id) : 0;
}
bool Shown(HFrame child) {
    return child && FrIsVisible(child);
}
// Shows or hides; true when that changed the child.
bool SetShown(HFrame frame, int32_t id, bool show) {
    const HFrame c = Child(frame, id);
    if (!c || (FrIsVisible(c) != 0) == show)
        return false;
    FrShow(c, show ? 1 : 0);
    return true;
}
// The rectangle is shared by successive calls, and the placements that consume space shrink it.
// The order of the Put calls in an OnArranged is therefore the order in which the children claim
// room.
void Put(HFrame child, uint32_t flags, FrRectF *rect, FrRectPlacement place = {}) {
    if (child)
        FrRectPlace(child, flags, rect, &place);
}
// Spread 0 is the contents and spread n shows page n, hence the page count plus one. Without a
// context it is 0, which makes the flip functions refuse every spread.
uint32_t SpreadCount() {
    return BkContextExists() ? BkContextGet()->pageCountPlusOne : 0;
}
void PlayPageSound(uint32_t sound) {
    if (const uint32_t file = BkPageSoundFile(sound))
        UiPlaySound(FileIdName(file).name, 0);
}

// ---- the left page of a spread -------------------------------------------------
enum : int32_t { kLeftRemove = 0, kLeftBookButton = 1, kLeftDivider = 2, kLeftPicture = 3, kLeftName = 4 };

// The picture side of a spread: item name, the page's picture and up to two buttons. Show decides
// which children are visible, and OnArranged gives room only to visible buttons and a visible
// picture. Clicks go up as bare codes; the leaf and then the book translate them and add the page
// number.
class BkLeftPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkLeftPage";
    static constexpr FrProc kBaseProc = BkPageProc;

    void OnInitialize() {
        if (const HFrame remove = FrCreate(frame, kStyleButton, kLeftRemove, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(remove, TextEncodeId(kTextRemove));
        if (const HFrame button = FrCreate(frame, kStyleButton, kLeftBookButton, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(button, TextEncodeId(kTextBookButton));
        FrCreate(frame, kStyleCentred, kLeftPicture, BkPictureProc, 0, nullptr);
        FrCreate(frame, kStyleCentred, kLeftName, BkTextHeaderProc, 0, nullptr);
        FrCreate(frame, kStyleDivider, kLeftDivider, UiCtlSeparatorProc, 0, nullptr);
        FrSendMsg(frame, kBkPageMsgSide, kBkPageSideLeft, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kBkSpreadPageMsgPage)
            return false;
        Show(UiArg<kBkSpreadPageMsgPage>(value));
        return true;
    }
    // Fills the page for page n and can be called again for the same page, since it derives all
    // visibility anew from the current unlock state and book flags.
    void Show(uint32_t n) {
        page = int32_t(n);
        if (const HFrame name = Child(frame, kLeftName))
            CtlTextSetText(name, BkTextOrEmpty(BkServerText(BkGetBookItemName())));
        const uint32_t present = BkIsPageUnlocked(n);
        const BookPage *def = BkGetPageDef(n);
        const bool pictured = present && def && def->imageFile;
        // Both an unlocked page and an image file are needed. The page frame is told the outcome
        // as well, through kBkPageMsgNoPicture.
        if (pictured) {
            // The two flags are inverted on the way: a set kind bit becomes 0 in the picture. p
            // lives only until the end of this block, so the message has to be handled before
            // FrSendMsg returns.
            const BookPicture p{(def->kind & kBookPictureModel) ? 0u : 1u, def->imageFile,
                                (def->kind & kBookPictureSmall) ? 0u : 1u, 0};
            FrSendMsg(Child(frame, kLeftPicture), kBkPictureMsgShow, reinterpret_cast<uintptr_t>(&p), nullptr);
        }
        FrSendMsg(frame, kBkPageMsgNoPicture, pictured ? 0 : 1, nullptr);
        SetShown(frame, kLeftPicture, pictured);
        // A page that is not in the book cannot be taken out of it, whatever its kind says.
        const bool removable = present && def && (def->kind & kBookPictureRemovable);
        SetShown(frame, kLeftRemove, removable);
        const uint32_t flags = BkContextExists() ? BkContextGet()->flags : 0;
        SetShown(frame, kLeftBookButton, (flags & kBookFlagBookButton) != 0);
        // The button stays visible but is greyed out unless the instance type is 0.
        if (const HFrame button = Child(frame, kLeftBookButton))
            FrEnable(button, MsCliGetInstanceType() == 0 ? 1 : 0);
        FrInvalidateLayout(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.code != kFrNotifyFirstControl)
            return;
        // The leaf turns 8 into its own code 10 and 7 into 6, so these numbers have to match the
        // ones in BkLeaf::OnNotifyChild.
        if (n.childId == uint32_t(kLeftRemove))
            FrNotifyParent(frame, 8, 0, nullptr);
        else if (n.childId == uint32_t(kLeftBookButton))
            FrNotifyParent(frame, 7, 0, nullptr);
    }
    // No test for a previous spread is needed: the leaf creates left pages only for spreads above
    // 0, so there is at least the contents to turn back to.
    void OnDraw(const FrDrawParams &p) override {
        if (p.layers & 2)
            BkArtDrawCorner(frame, 1, p.local);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        Put(Child(frame, kLeftName), kPlaceTop, &rect);
        Put(Child(frame, kLeftDivider), kPlaceTop, &rect);
        // Placed from the bottom upwards, so the book button is lowest and the remove button sits
        // above it. Hidden ones are skipped and leave no gap; the picture is then centred in what
        // remains.
        for (int32_t id : {kLeftBookButton, kLeftRemove})
            if (const HFrame b = Child(frame, id); Shown(b))
                Put(b, kPlaceButton, &rect,
                    {kMaxWidth, kButtonHint, 0, 0, 0, 0, 0});
        if (const HFrame picture = Child(frame, kLeftPicture); Shown(picture))
            Put(picture, kFrPlaceCentre, &rect);
    }

    int32_t page = -1;
};

// ---- the right page of a spread --------------------------------------------------
enum : int32_t {
    kRightInsert = 0,
    kRightDivider = 1,
    kRightMissingPicture = 2,
    kRightBody = 3,
    kRightInsertText = 4,
    kRightTitle = 5,
    kRightMissingText = 6,
    kRightNumber = 7,
};
// The missing-page picture uses only the top-left 101 by 103 of its 128 by 128 texture; these are
// the fractions CtlImgSetImage receives as the extent.
constexpr float kMissingArt = 128, kMissingU = 101.0f / 128, kMissingV = 103.0f / 128;

// The text side of a spread, with two layouts: title, scrolling body and page number, or the
// missing-page notice with an offer to insert the page if the player carries it. Show loads the
// texts and Missing switches between the layouts.
class BkRightPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkRightPage";
    static constexpr FrProc kBaseProc = BkPageProc;

    void OnInitialize() {
        const CtlViewChildDesc content{0, BkTextMarkupProc, 0};
        if (const HFrame view =
                FrCreate(frame, kStyleView, kRightBody, BkViewProc, reinterpret_cast<uintptr_t>(&content), nullptr))
            FrSetMouseFlags(CtlViewGetContent(view), 0, kMouseFlagsAll);
        FrCreate(frame, kStyleCentred, kRightTitle, BkTextHeaderProc, 0, nullptr);
        FrCreate(frame, kStyleDivider, kRightDivider, UiCtlSeparatorProc, 0, nullptr);
        // BkArtHas is asked first because BkArtGetMaterial logs when the row is absent, and an art
        // set without this picture is acceptable here.
        if (const HFrame image = FrCreate(frame, kStyleCentred, kRightMissingPicture, CtlImgProc, 0, nullptr))
            if (const HGrMaterial m = BkArtHas(kBkArtMissing) ? BkArtGetMaterial(kBkArtMissing) : nullptr) {
                const float extent[2] = {kMissingU, kMissingV}, origin[2] = {0, 0}, natural[2] = {kMissingArt, kMissingArt};
                CtlImgSetImage(image, m, extent, origin, natural);
                // BkArtGetMaterial returns a duplicate handle that belongs to the caller, so it is
                // closed once the image has been given it.
                HandleClose(HandleOf(m));
            }
        if (const HFrame missing = FrCreate(frame, 0, kRightMissingText, BkTextHeaderProc, 0, nullptr))
            CtlTextSetText(missing, TextEncodeId(kTextMissing));
        if (const HFrame icon = FrCreate(frame, kStyleCentred, kRightInsert, BkIconButtonProc, 0, nullptr))
            FrSendMsg(icon, kBkIconMsgColumn, kBkIconInsert, nullptr);
        if (const HFrame insert = FrCreate(frame, 0, kRightInsertText, BkTextHeaderProc, 0, nullptr))
            CtlTextSetText(insert, TextEncodeId(kTextInsert));
        FrCreate(frame, 0, kRightNumber, BkTextTitleProc, 0, nullptr);
        FrSendMsg(frame, kBkPageMsgSide, kBkPageSideRight, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kBkSpreadPageMsgPage) {
            Show(UiArg<kBkSpreadPageMsgPage>(value));
            return true;
        }
        if (msg->id == kBkSpreadPageMsgMissing) {
            Missing(value != 0);
            return true;
        }
        return false;
    }
    // Loads page n and then chooses the layout. A null body or title leaves the old text in its
    // control, and the flags m_hasBody and m_hasTitle keep that stale text hidden.
    void Show(uint32_t n) {
        const bool newPage = int32_t(n) != page;
        page = int32_t(n);
        BookPageInfo info{};
        BkGetPageInfo(n, &info);
        info.texts.body = BkServerText(info.texts.body);
        if (const HFrame view = Child(frame, kRightBody)) {
            if (info.texts.body)
                CtlTextMlSetText(CtlViewGetContent(view), info.texts.body);
            // Only a change of page scrolls back to the top, so a refresh of the page being read
            // keeps the reader's place.
            if (newPage)
                CtlViewSetScrollPos(view, 0);
        }
        m_hasBody = info.texts.body != nullptr;
        if (const HFrame number = Child(frame, kRightNumber))
            CtlTextSetText(number, TextEncodeIdParams(kTextNumber, {{1, n}}));
        const char16_t *title = BkServerText(BkPageInfoGetTitle(info));
        if (title)
            CtlTextSetText(Child(frame, kRightTitle), title);
        m_hasTitle = title != nullptr;
        // Must come last, because the message ends in Missing, which reads m_hasBody and
        // m_hasTitle.
        FrSendMsg(frame, kBkSpreadPageMsgMissing, info.present ? 0 : 1, nullptr);
    }
    void Missing(bool missing) {
        m_missing = missing;
        // Inserting is offered only for a real page, not the contents or an unset page, and only
        // when a matching item is found.
        const bool carried = missing && page > 0 && BkFindPageItem(uint32_t(page)) != 0;
        SetShown(frame, kRightInsert, carried);
        SetShown(frame, kRightInsertText, carried);
        SetShown(frame, kRightMissingText, missing);
        SetShown(frame, kRightMissingPicture, missing);
        SetShown(frame, kRightDivider, !missing);
        SetShown(frame, kRightBody, !missing && m_hasBody);
        SetShown(frame, kRightTitle, !missing && m_hasTitle);
        FrInvalidateLayout(frame);
        FrInvalidate(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Carries the page number along, so the frames above need not know which page was showing.
        if (n.childId == uint32_t(kRightInsert) && n.code == kFrNotifyFirstControl)
            FrNotifyParent(frame, kFrNotifyFirstControl, uintptr_t(page), nullptr);
    }
    void OnDraw(const FrDrawParams &p) override {
        // No corner on the last spread, where nothing follows: with 5 spreads, page 4 is the last
        // and draws none. The test for page >= 0 keeps -1 from being cast to a huge number.
        if ((p.layers & 2) && page >= 0 && uint32_t(page) + 1 < SpreadCount())
            BkArtDrawCorner(frame, 0, p.local);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        const float font = FrGetFontHeight(frame);
        if (!m_missing) {
            Put(Child(frame, kRightTitle), kPlaceTop, &rect);
            Put(Child(frame, kRightDivider), kPlaceTop, &rect);
            // Leaves half a line below the divider. The number's placement does not consume
            // height, so the inset of 32 after it reserves its room before the body fills the
            // rest.
            FrRectInset(kFrPlaceTop, &rect, font / 2);
            Put(Child(frame, kRightNumber), kPlaceNumber, &rect);
            FrRectInset(kFrPlaceBottom, &rect, kNumberBottom);
            Put(Child(frame, kRightBody), kPlaceFill, &rect);
            return;
        }
        Put(Child(frame, kRightNumber), kPlaceNumber, &rect);
        FrRectInset(kFrPlaceTop, &rect, kMissingTop);
        for (int32_t id : {kRightMissingPicture, kRightMissingText}) {
            Put(Child(frame, id), kPlaceCentreTop, &rect);
            FrRectInset(kFrPlaceTop, &rect, kMissingGap);
        }
        const HFrame icon = Child(frame, kRightInsert), text = Child(frame, kRightInsertText);
        // Hidden unless the page is carried, so the insert row needs no layout.
        if (!Shown(icon) || !text)
            return;
        FrSize iconSize{0, 0}, textSize{0, 0};
        FrMeasureUnbounded(&iconSize, icon);
        FrMeasureUnbounded(&textSize, text);
        // Centres icon, gap and text as one row. With a width of 200, an icon 32 wide and text 98
        // wide, the row is 140 wide and starts 30 in.
        FrRectInset(kFrPlaceLeft, &rect, (rect.right - rect.left - (iconSize.w + textSize.w + kInsertGap)) / 2);
        Put(icon, kPlaceIcon, &rect);
        FrRectInset(kFrPlaceLeft, &rect, kInsertGap);
        // Lowers the text by half the height difference to centre it on the icon: icon 32 high and
        // text 16 high gives 8.
        FrRectInset(kFrPlaceTop, &rect, (iconSize.h - textSize.h) / 2);
        Put(text, kPlaceText, &rect);
    }

    int32_t page = -1;

private:
    bool m_missing = false, m_hasBody = false, m_hasTitle = false;
};

// ---- a leaf ------------------------------------------------------------------------
enum : int32_t { kLeafLeft = 0, kLeafRight = 1, kLeafShadowLeft = 2, kLeafShadowRight = 3, kLeafTocLeft = 4, kLeafTocRight = 5 };

// Returns the holder for this id, creating it with the given content on first use. An existing
// holder is reused as it is, so its content has to be brought up to date by the message the caller
// sends next.
HFrame Holder(HFrame leaf, int32_t id, FrProc content) {
    if (const HFrame h = Child(leaf, id))
        return h;
    const HFrame h = FrCreate(leaf, 0, id, BkPageHolderProc, 0, nullptr);
    if (h) {
        const BkPageHolderPage page{0, content, 0};
        FrSendMsg(h, kBkHolderMsgReplace, reinterpret_cast<uintptr_t>(&page), nullptr);
    }
    return h;
}
void Drop(HFrame leaf, std::initializer_list<int32_t> ids) {
    for (int32_t id : ids)
        if (const HFrame c = Child(leaf, id))
            FrDestroy(c);
}

// One leaf of the book, carrying a whole spread: two page holders and two shadow strips. Spread
// decides what the leaf shows and Fold where its parts lie; the book sends both messages to its
// two leaves.
class BkLeaf : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkLeaf";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        for (int32_t id : {kLeafShadowLeft, kLeafShadowRight})
            if (!Child(frame, id))
                if (const HFrame s = FrCreate(frame, kFrStyleHidden, id,
                                              id == kLeafShadowLeft ? BkShadowLeftProc : BkShadowRightProc, 0,
                                              nullptr))
                    FrSetOrder(s, 1);
        FrSetMouseFlags(frame, 0, kMouseFlagsAll);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kBkLeafMsgSpread) {
            Spread(UiArg<kBkLeafMsgSpread>(value));
            return true;
        }
        if (msg->id == kBkLeafMsgFold) {
            if (const BkLeafFoldMsg *m = UiArg<kBkLeafMsgFold>(value))
                Fold(*m);
            return true;
        }
        return false;
    }
    // Builds the leaf's content: below 0 it is emptied, 0 gives the two contents pages, and
    // anything higher a left and a right page. Called again with the same spread, it refreshes the
    // pages in place.
    void Spread(int32_t s) {
        spread = s;
        if (s < 0) {
            Drop(frame, {kLeafLeft, kLeafRight, kLeafTocLeft, kLeafTocRight});
            return;
        }
        if (s == 0) {
            // The other kind of page has to go, because Fold looks for kLeafLeft and kLeafRight
            // first and would place the old pages instead of the contents.
            Drop(frame, {kLeafLeft, kLeafRight});
            const uint32_t count = SpreadCount();
            const uint32_t split = std::min(count, kContentsSpreadLast);
            // The first entry is normally 1, but never more than the count, so start does not pass
            // end in a short book. With a count of 6 the requests are 1 to 6 and 6 to 6; from 19
            // upwards they are 1 to 10 and 10 to 19.
            const BkTocRequest left{count < 2 ? count : 1, split, kBkPageSideLeft};
            const BkTocRequest right{split, std::min(count, kContentsRightLast), kBkPageSideRight};
            FrSendMsg(Holder(frame, kLeafTocLeft, BkTocPageProc), kBkTocMsgRequest, reinterpret_cast<uintptr_t>(&left),
                      nullptr);
            FrSendMsg(Holder(frame, kLeafTocRight, BkTocPageProc), kBkTocMsgRequest,
                      reinterpret_cast<uintptr_t>(&right), nullptr);
            return;
        }
        Drop(frame, {kLeafTocLeft, kLeafTocRight});
        for (int32_t id : {kLeafLeft, kLeafRight})
            FrSendMsg(Holder(frame, id, id == kLeafLeft ? BkLeftPageProc : BkRightPageProc), kBkSpreadPageMsgPage,
                      uint32_t(s), nullptr);
    }
    // Visibility is changed only when it differs, since this runs for every part on each update of
    // the book.
    static void Set(HFrame f, const BkFoldPart &part, float height) {
        if (!f)
            return;
        const FrPoint at{part.x, 0};
        const FrSize size{part.width, height};
        FrSetRect(f, &at, &size);
        if ((FrIsVisible(f) != 0) != (part.shown != 0))
            FrShow(f, part.shown);
    }
    // Applies BkLeafFold to the children. A leaf without both pages, such as one emptied by a
    // negative spread, is left alone.
    void Fold(const BkLeafFoldMsg &m) {
        const HFrame a = Child(frame, kLeafLeft) ? Child(frame, kLeafLeft) : Child(frame, kLeafTocLeft);
        const HFrame b = Child(frame, kLeafRight) ? Child(frame, kLeafRight) : Child(frame, kLeafTocRight);
        if (!a || !b)
            return;
        const BkFold f = BkLeafFold(m.x, m.flat, m.direction);
        Set(a, f.a, kBkSpreadHeight);
        Set(b, f.b, kBkSpreadHeight);
        // A flat leaf gets a zero offset, which undoes the shift left over from its turn.
        const FrPoint offset{m.flat ? 0 : f.offsetB, 0};
        FrSetChildOffset(b, &offset);
        // stripC holds 2 or 3, the ids of the shadow children, so d is simply the other one.
        // Renumbering those ids would break this.
        const HFrame c = Child(frame, int32_t(f.stripC)), d = Child(frame, f.stripC == 2 ? 3 : 2);
        if (m.flat || m.direction == kBkFlipNone) {
            for (HFrame s : {c, d})
                if (s && FrIsVisible(s))
                    FrShow(s, 0);
            return;
        }
        for (HFrame s : {c, d})
            if (s)
                FrSendMsg(s, kBkShadowMsgMirror, m.direction, nullptr);
        Set(c, f.c, kStripHeight);
        Set(d, f.d, kStripHeight);
        for (HFrame s : {c, d})
            if (s) {
                FrSetAlpha(s, f.alpha);
                FrInvalidate(s);
            }
    }
    // Translates page codes for the book: 6 becomes 9 with the page number, 7 becomes 6 and 8
    // becomes 10, while contents entries go up as 12 and 13. The separate codes keep a page's
    // request apart from a contents entry's.
    void OnNotifyChild(FrNotifyRecord &n) override {
        const int32_t id = int32_t(n.childId);
        if (id == kLeafLeft || id == kLeafRight) {
            if (n.code == 6)
                FrNotifyParent(frame, 9, n.data, nullptr);
            else if (n.code == 7)
                FrNotifyParent(frame, 6, 0, nullptr);
            else if (n.code == 8)
                FrNotifyParent(frame, 10, 0, nullptr);
        } else if (id == kLeafTocLeft || id == kLeafTocRight) {
            if (n.code == kBkTocNotifyInsert)
                FrNotifyParent(frame, 12, n.data, nullptr);
            else if (n.code == kBkTocNotifyGoTo)
                FrNotifyParent(frame, 13, n.data, nullptr);
        }
    }
    // Left empty on purpose of layout: Fold sets the children's rectangles, and arranging them
    // here would overwrite the fold.
    void OnArranged(const FrArrangedMsg &) override {}
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kBkSpreadWidth, kBkSpreadHeight};
    }

    int32_t spread = -1;
};

// ---- the book --------------------------------------------------------------------
enum : int32_t { kBookLeaf0 = 0, kBookLeaf1 = 1, kBookClose = 2, kBookContents = 3 };
// What one leaf is doing: lying flat with the current spread, or holding the turning spread, with
// -1 for none. The index is the leaf's child id.
struct Slot {
    uint32_t flat;
    int32_t spread;
};

// Joins the flip state to the frames. Mouse input and contents clicks change flip, the tick runs
// BkBookUpdate, and that hands spreads and folds to the two leaves. Requests from the pages are
// passed to the parent with the page they concern.
class BkBook : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkBook";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Comes before the leaves, because pages take materials from the art set while they
        // initialise.
        BkArtCreate(BOOK_KIND_PAGES);
        FrCreate(frame, 0, kBookLeaf0, BkLeafProc, 0, nullptr);
        if (const HFrame leaf = FrCreate(frame, 0, kBookLeaf1, BkLeafProc, 0, nullptr))
            FrSetOrder(leaf, -1);
        for (int32_t id : {kBookClose, kBookContents})
            if (const HFrame b = FrCreate(frame, id == kBookClose ? kBkButtonClose : kBkButtonContents, id, BkButtonProc,
                                          0, nullptr))
                FrSetOrder(b, 1);
        FrRegisterMsg(frame, kFrMsgTick);
        FrSetCursor(frame, FileIdName(kCursorFile).name, &kCursorHotSpot);
    }
    // Sends the spreads even when they have not changed, so the pages read their data again.
    // BkBookUpdate sends only changes and would miss a page that has just been unlocked.
    void Leaves() {
        for (int32_t i = 0; i < 2; ++i)
            FrSendMsg(Child(frame, i), kBkLeafMsgSpread, slots[i].spread, nullptr);
    }
    void Play(uint32_t sound) { PlayPageSound(sound); }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        switch (msg->id) {
        case kBkMsgOpen:
            // The count has to be set first, since BkFlipGoTo checks the spread against it.
            flip.spreadCount = SpreadCount();
            BkFlipGoTo(&flip, 0, 1);
            BkBookUpdate(frame, 0);
            Leaves();
            return true;
        case kBkMsgRefresh:
            flip.spreadCount = SpreadCount();
            // A book that lost pages keeps to the spreads it still has.
            if (flip.spreadCount && (flip.current >= int32_t(flip.spreadCount) ||
                                     flip.target >= int32_t(flip.spreadCount))) {
                // A book at spread 8 that now has 6 spreads goes straight to spread 5, without a
                // turn. An empty count is skipped because there is no last spread to go to.
                BkFlipGoTo(&flip, flip.spreadCount - 1, 1);
                BkBookUpdate(frame, 0);
            }
            Leaves();
            return true;
        case kBkMsgRedisplay:
            Leaves();
            return true;
        default:
            return false;
        }
    }
    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            BkFlipGrab(&flip, m.x, m.y, TimeGetMs());
    }
    void OnMouseMove(const FrMouseMsg &m) override {
        if (m.captured & 1)
            BkFlipDrag(&flip, m.x, m.y);
    }
    void OnMouseUp(const FrMouseMsg &m) override {
        if (m.button == 0)
            Play(BkFlipRelease(&flip, m.x, m.y, TimeGetMs()));
    }
    void OnTick(const FrTickMsg &t) override {
        // The fold stands still while no book is selected.
        if (BkContextExists() && BkContextGet()->bookIndex != kConstBookEmpty)
            BkBookUpdate(frame, t.smoothed);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        const int32_t id = int32_t(n.childId);
        if (id == kBookClose && n.code == kFrNotifyFirstControl) {
            FrNotifyParent(frame, kBkNotifyClose, 0, nullptr);
        } else if (id == kBookContents && n.code == kFrNotifyFirstControl) {
            Play(BkFlipTurnTo(&flip, 0));
        } else if (id == kBookLeaf0 || id == kBookLeaf1) {
            // The leaf's child id is also its slot index. A removal names the spread of the leaf
            // that sent it, and only above 0, as the contents cannot be removed. A contents entry
            // is compared with the spread count before its data is narrowed to 32 bits.
            if (n.code == 6)
                FrNotifyParent(frame, kBkNotifyAction, 0, nullptr);
            else if (n.code == 9 || n.code == 12)
                FrNotifyParent(frame, kBkNotifyInsert, n.data, nullptr);
            else if (n.code == 10 && slots[id].spread > 0)
                FrNotifyParent(frame, kBkNotifyRemove, uintptr_t(slots[id].spread), nullptr);
            else if (n.code == 13 && n.data < flip.spreadCount)
                Play(BkFlipTurnTo(&flip, uint32_t(n.data)));
        }
    }
    void OnArranged(const FrArrangedMsg &) override {
        const FrSize whole{kBkSpreadWidth, kBkSpreadHeight};
        const FrPoint origin{0, 0};
        // Both leaves cover the whole spread and overlap; BkBookUpdate's ordering decides which is
        // on top.
        for (int32_t id : {kBookLeaf0, kBookLeaf1})
            if (const HFrame leaf = Child(frame, id))
                FrSetRect(leaf, &origin, &whole);
        for (int32_t id : {kBookClose, kBookContents})
            if (const HFrame b = Child(frame, id)) {
                FrSize size{0, 0};
                FrMeasureUnbounded(&size, b);
                FrSetRect(b, id == kBookClose ? &kClosePos : &kContentsPos, &size);
            }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kBkSpreadWidth, kBkSpreadHeight};
    }

    BkFlip flip;
    // Neither leaf has a spread yet, so the first update sends the current one to whichever leaf
    // it assigns.
    Slot slots[2] = {{1, -1}, {0, -1}};
};

}  // namespace bk_book

// Advances the flip and then matches the two leaves to it. Each leaf gets its spread before its
// fold, because Fold does nothing until the pages exist.
void BkBookUpdate(HFrame frame, float dt) {
    using namespace bk_book;
    BkBook *book = CtlInstanceOf<BkBook>(frame);
    if (!book)
        return;
    BkFlip &flip = book->flip;
    PlayPageSound(BkFlipUpdate(&flip, dt));
    const auto find = [&](int32_t spread) -> int32_t {
        for (int32_t i = 0; i < 2; ++i)
            if (book->slots[i].spread == spread)
                return i;
        return -1;
    };
    // Prefers the leaf that already holds a spread, so its pages are not rebuilt. Turning from 2
    // to 3, leaf 0 lies flat with 2 and leaf 1 turns with 3; on arrival leaf 1 keeps 3 and becomes
    // the flat one, and leaf 0 is free for the next spread.
    int32_t f = find(flip.turning), g = find(flip.current);
    // The remaining cases keep f and g different: with no match the choice is fixed, with one
    // match the other leaf takes the second role, and a tie, as when both spreads are -1, is
    // split.
    if (f < 0 && g < 0) {
        f = 0;
        g = 1;
    } else if (f < 0) {
        f = 1 - g;
    } else if (g < 0 || g == f) {
        g = 1 - f;
    }
    // Copied before the slots are overwritten, so the loop can tell which leaf's spread really
    // changed.
    const Slot was[2] = {book->slots[0], book->slots[1]};
    book->slots[f] = {0, flip.turning};
    book->slots[g] = {1, flip.current};
    for (int32_t i = 0; i < 2; ++i) {
        const HFrame leaf = Child(frame, i);
        if (!leaf)
            continue;
        if (book->slots[i].spread != was[i].spread)
            FrSendMsg(leaf, kBkLeafMsgSpread, book->slots[i].spread, nullptr);
        // The turning leaf lies above the flat one. The roles swap between leaves, so the order is
        // set on every update.
        FrSetOrder(leaf, book->slots[i].flat ? -1 : 0);
        const BkLeafFoldMsg fold{flip.x, book->slots[i].flat, flip.direction};
        FrSendMsg(leaf, kBkLeafMsgFold, reinterpret_cast<uintptr_t>(&fold), nullptr);
    }
}

uintptr_t BkBookProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_book::BkBook, BkBookProc>(msg, value, out);
}
uintptr_t BkLeafProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_book::BkLeaf, BkLeafProc>(msg, value, out);
}
uintptr_t BkLeftPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_book::BkLeftPage, BkLeftPageProc>(msg, value, out);
}
uintptr_t BkRightPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_book::BkRightPage, BkRightPageProc>(msg, value, out);
}
