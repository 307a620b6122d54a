// The cipher device: a 3D model beside a page. While no page is inside,
// the page shows the device's contents: a page item dropped on the device
// becomes the candidate, and its page can be inserted from there. With a
// page inside, the page shows its text and a button that takes it out.
// Each insert or removal plays the model's animation and closes the page
// with a spring; the page opens again once the server's answer has made
// the book item agree with what the device shows.
#include <algorithm>
#include <bit>

#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/Ctl3dModel.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlScroll.h"
#include "Game/Books/BkApi.h"
#include "Game/Books/BkInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace bk_cipher {

enum : uint32_t { kChildClose = 0, kChildModel = 1, kChildContents = 2, kChildPage = 3, kChildSide = 4 };
enum : uint32_t { kPageChildRemove = 0, kPageChildDivider = 1, kPageChildBody = 2, kPageChildTitle = 4 };
constexpr uint32_t kModelStyle = 320, kTitleStyle = 256, kDividerStyle = 0x1100,
                   kRemoveStyle = 0x20100;
constexpr uint32_t kModelFile = 329762, kSequence = 0x30502BC2, kSequenceFlags = 4;
constexpr uint32_t kRemoveText = 69950;
constexpr uint32_t kFadeFromStart = 4;
constexpr float kFadeSeconds = 0.5f;
constexpr Vec3 kEye{0, 39.5f, 0}, kLightDirection{1, -1, -1};
constexpr uint8_t kWhite[3] = {255, 255, 255};
constexpr float kLight = 0.75f, kAmbient = 0.1f;
constexpr float kWidth = 512, kHeight = 490;
// The last value is the used share of the side image's height, 450 of 512 rows or about 0.879,
// which OnInitialize passes as the vertical extent.
constexpr float kSideWidth = 128, kSideHeight = 512, kSideV = 450.0f / 512.0f;
// The device's contents list at most its first nine pages.
constexpr uint32_t kContentsFirst = 1, kContentsLast = 9, kContentsMode = 1;
constexpr uint32_t kPlaceModel = 196, kPlaceRemove = 259, kPlaceTop = 304;
constexpr float kMargin = 20, kCloseBack = 139, kCloseY = 400;
// The spring only creeps towards a target of 0, so reaching closed is tested against a small
// threshold instead of exact zero.
constexpr float kReopenBelow = 0.1f, kSideFrom = 0.1f;

// Shared by all device windows, so the missing model is logged once per run and not at each
// opening.
bool g_noModelLogged = false;

// The device's state beside its frame: what the tick and the messages
// share, so that a test can drive the tick on its own clock.
struct State {
    // Cleared by BkCipherAnimate and set again by BkCipherTick when it reopens; while it is 0 the
    // tick keeps testing whether it may.
    uint32_t open = 1;
    // Holds an item id or the sentinel kBkNoCandidate. Test for the sentinel before casting to
    // unsigned, as IsCandidate does.
    int32_t candidate = kBkNoCandidate;
    // Number of the page on display, counted from 1; 0 stands for the contents.
    uint32_t shown = 0;
    // The tick divides by this, so it must not be zero. A larger value makes the spring slower.
    float smoothing = 1.0f;
    // 1 is fully open and 0 closed. Layout derives both moving parts from this one value.
    float openness = 1.0f;
    float target = 1.0f;
    float velocity = 0;
};

HFrame Child(HFrame frame, uint32_t id) {
    return FrGetChild(frame, int32_t(id));
}

// Without a book context the mask reads as 0, which the callers treat as no page inside.
uint32_t Mask() {
    return BkContextExists() ? BkContextGet()->unlockedMask : 0;
}

// An insert or removal runs in fixed steps: BkCipherAnimate starts the closing, the parent is
// notified, BkCipherShowPage records what should appear next, and BkCipherTick reopens later.
// Children are looked up by id at each use and tested for null, because any of them may not have
// been created.
class BkCipherWindow : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkCipher";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    State s;

    void OnInitialize() {
        BkArtCreate(BOOK_KIND_CIPHER);
        MakeModel();
        if (const HFrame side = FrCreate(frame, 0, kChildSide, CtlImgProc, 0, nullptr)) {
            FrSetOrder(side, 1);
            const HGrMaterial art = BkArtGetMaterial(kBkArtCipherSide);
            const float extent[2] = {1, kSideV}, origin[2] = {0, 0}, natural[2] = {kSideWidth, kSideHeight};
            CtlImgSetImage(side, art, extent, origin, natural);
            // The handle fetched above belongs to this function and is closed once the image
            // control has been given the material.
            if (art)
                HandleClose(HandleOf(art));
        }
        if (const HFrame close = FrCreate(frame, kBkButtonClose, kChildClose, BkButtonProc, 0, nullptr))
            FrSetOrder(close, 2);
        // Both holders start hidden. kBkMsgOpen picks the one to show first, and from then on the
        // tick swaps them.
        Holder(kChildContents, BkTocCipherProc);
        Holder(kChildPage, BkCipherPageProc);
        // The spring moves only through this message; without it a closed device would never open
        // again.
        FrRegisterMsg(frame, kFrMsgTick);
        FrRegisterMsg(frame, UI_MSG_ITEM_REMOVED);
        FrSetMouseFlags(frame, kFrMouseDropTarget, 0);
        FrFadeAlpha(frame, kFadeFromStart, 0, 1, kFadeSeconds);
    }
    // The device's model is game data an archive may lack, and a model
    // view shows nothing where the program binds no model calls: the
    // device then works without its picture.
    void MakeModel() {
        // Returning here leaves no child kChildModel, so OnArranged and BkCipherAnimate look the
        // model up and skip it when it is absent.
        if (!Ctl3dModelHasOps() || !FileIdExists(nullptr, kModelFile, 0)) {
            if (!g_noModelLogged)
                LogPrintf(2, "Books: the cipher device's model %u cannot be shown", kModelFile);
            g_noModelLogged = true;
            return;
        }
        const HFrame model = FrCreate(frame, kModelStyle, kChildModel, Ctl3dModelProc, 0, nullptr);
        if (!model)
            return;
        FrSetOrder(model, 3);
        Ctl3dModelSetEye(model, kEye);
        Ctl3dModelSetLight(model, kLightDirection, kWhite, kAmbient, kWhite, kLight);
        Ctl3dModelSetModel(model, FileIdName(kModelFile).name);
    }
    // The holder is a fixed child with its own id, and the page procedure is put into it by
    // message. The record is a local, so its address is good only during the send.
    void Holder(uint32_t id, FrProc page) {
        const HFrame holder = FrCreate(frame, 0, id, BkPageHolderProc, 0, nullptr);
        if (!holder)
            return;
        FrSetOrder(holder, 0);
        const BkPageHolderPage p{0, page, 0};
        FrSendMsg(holder, kBkHolderMsgReplace, UiWord<kBkHolderMsgReplace>(&p), nullptr);
        FrShow(holder, 0);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kBkMsgOpen: {
            const uint32_t mask = Mask();
            // The highest set bit gives the page, with bit 0 as page 1. For mask 0b100 there are
            // 29 leading zeros, so shown is 3; for 0b101 it is 3 as well.
            if (mask)
                s.shown = 32 - uint32_t(std::countl_zero(mask));
            // A page of 0 also resets shown, so the value left from an earlier opening does not
            // survive an empty mask. Visibility is set at once here, without the closing
            // animation.
            BkCipherShowPage(frame, mask ? s.shown : 0);
            Show(Child(frame, kChildPage), mask != 0);
            Show(Child(frame, kChildContents), mask == 0);
            return true;
        }
        // Sends the current content again but leaves the visibility of the holders alone.
        case kBkMsgRefresh:
            BkCipherShowPage(frame, Mask() ? s.shown : 0);
            return true;
        case kBkMsgRedisplay:
            BkCipherListPages(frame);
            return true;
        case UI_MSG_ITEM_REMOVED: {
            const uint32_t *w = UiArg<UI_MSG_ITEM_REMOVED>(value);
            if (w && s.candidate != kBkNoCandidate && w[1] == uint32_t(s.candidate)) {
                // Cleared before the list is requested, so that a contents page asking for the
                // candidate during the update is told there is none.
                s.candidate = kBkNoCandidate;
                BkCipherListPages(frame);
            }
            // False leaves the message open to further handling, since this window only takes note
            // of the removal.
            return false;
        }
        default:
            return false;
        }
    }
    static void Show(HFrame f, bool shown) {
        if (f)
            FrShow(f, shown ? 1 : 0);
    }
    bool IsCandidate(uint32_t item) const { return s.candidate != kBkNoCandidate && uint32_t(s.candidate) == item; }

    // A drop only names the candidate and refills the contents. Nothing is inserted until the
    // contents send kBkTocNotifyInsert or kBkTocNotifyGoTo.
    void OnDrop(const FrDragMsg &d) {
        if (d.type != kBkDragItem)
            return;
        const uint32_t item = BkDraggedItem(d);
        if (IsCandidate(item) || BkItemToPage(item) < 1)
            return;
        s.candidate = int32_t(item);
        BkCipherListPages(frame);
    }
    // The accept field carries the address of the answer. It is set to 0 first, so each early
    // return below it refuses the drag. Acceptance needs an empty device and a page item that is
    // neither the candidate nor already unlocked.
    void OnDragOver(const FrDragMsg &d) {
        auto *answer = reinterpret_cast<uintptr_t *>(d.accept);
        if (!answer)
            return;
        *answer = 0;
        if (d.type != kBkDragItem || Mask())
            return;
        const uint32_t item = BkDraggedItem(d);
        const int32_t page = BkItemToPage(item);
        if (!IsCandidate(item) && page > 0 && !BkIsPageUnlocked(uint32_t(page)))
            *answer = kBkDragAccept;
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kChildClose:
            if (n.code == kCtlNotifyClicked)
                FrNotifyParent(frame, kBkNotifyClose, 0, nullptr);
            return;
        case kChildContents:
            Contents(n);
            return;
        case kChildPage:
            if (n.code == kBkNotifyInsert) {
                // The page's remove button: out with the page shown.
                BkCipherAnimate(frame);
                // Must come before BkCipherShowPage, which sets shown to 0; the parent would
                // otherwise be told to remove page 0.
                FrNotifyParent(frame, kBkNotifyRemove, s.shown, nullptr);
                // The contents are listed again by the next call, so the old candidate has to be
                // gone by then.
                s.candidate = kBkNoCandidate;
                BkCipherShowPage(frame, 0);
            }
            return;
        default:
            return;
        }
    }
    void Contents(FrNotifyRecord &n) {
        switch (n.code) {
        case kBkTocNotifyInsert:
        case kBkTocNotifyGoTo: {
            // Page numbers start at 1, and the last valid one equals the page count. Anything
            // outside is ignored before the item lookup.
            const uint32_t page = uint32_t(n.data);
            if (page < 1 || page > BkGetPageCount())
                return;
            // The book window sends nothing for a page whose item is not
            // carried (any more): closing the device would wait for an
            // answer that never comes.
            if (!BkFindPageItem(page)) {
                BkCipherListPages(frame);
                return;
            }
            BkCipherAnimate(frame);
            FrNotifyParent(frame, kBkNotifyInsert, page, nullptr);
            // Setting shown to the page is what keeps the device closed. Were it still 0 while the
            // mask is 0, the two would agree and the tick would reopen on the contents before the
            // answer arrives.
            BkCipherShowPage(frame, page);
            return;
        }
        case kBkTocNotifyCandidate:
            if (auto *answer = static_cast<int32_t *>(n.out))
                *answer = s.candidate;
            return;
        // Only the state is cleared; no list request goes back to the contents, which sent this
        // notice themselves.
        case kBkTocNotifyCandidateGone:
            s.candidate = kBkNoCandidate;
            return;
        default:
            return;
        }
    }
    void OnTick(const FrTickMsg &t) override { BkCipherTick(frame, t.smoothed); }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame model = Child(frame, kChildModel)) {
            // Centred on the device's middle, over its whole height.
            FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlacement place{1, a.clientWidth, 0, 0, 0, 0, 0};
            FrRectPlace(model, kPlaceModel, &rect, &place);
        }
        // The side image and the holders depend on the frame's size as well as on the openness, so
        // they are placed again here and not only on the tick.
        Layout();
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = {kWidth, kHeight};
    }

    // The side image and the visible page by the openness: the side part
    // grows over the last quarter of the opening, the page over the first
    // three quarters, each sliding out from under its left edge.
    void Layout() {
        FrSize whole{};
        FrMeasureUnbounded(&whole, frame);
        const float w = whole.w, h = whole.h;
        // Zero up to an openness of 0.75, then rising to 1. At 0.9 it is 0.6, which for a width of
        // 512 makes the side 76.8 wide. Below kSideFrom, that is below an openness of 0.775, the
        // image is hidden.
        const float side = std::max(0.0f, (s.openness - 0.75f) * 4);
        if (const HFrame image = Child(frame, kChildSide)) {
            FrShow(image, side >= kSideFrom ? 1 : 0);
            const FrPoint at{w * 0.25f, kMargin};
            const FrSize size{side * w / 4, h - 2 * kMargin};
            FrSetRect(image, &at, &size);
            const FrPoint offset{-(1 - s.openness) * w / 4, 0};
            FrSetChildOffset(image, &offset);
        }
        // Reaches 1 exactly at 0.75, so there is no jump between the two branches. At 0.375 it is
        // 0.5: for a width of 512 the holder is 192 wide and its child is shifted left by 192.
        const float a = s.openness > 0.75f ? 1.0f : s.openness * 4 / 3;
        const HFrame contents = Child(frame, kChildContents);
        // Only the holder in use is placed, and visible contents take precedence. Visibility must
        // therefore be changed before Layout runs, as the tick does.
        const HFrame holder = contents && FrIsVisible(contents) ? contents : Child(frame, kChildPage);
        if (!holder)
            return;
        // The page begins where the side part ends, pulled back half a unit so the two overlap
        // slightly.
        const FrPoint at{w / 4 + side * w / 4 - 0.5f, kMargin};
        const FrSize size{a * 0.75f * w, h - 2 * kMargin};
        FrSetRect(holder, &at, &size);
        const FrPoint offset{-(1 - a) * 0.75f * w, 0};
        FrSetChildOffset(holder, &offset);
        if (const HFrame close = Child(frame, kChildClose)) {
            FrSize button{};
            FrMeasureUnbounded(&button, close);
            // Tied to the page's right edge, so the button travels with the page as it opens and
            // closes.
            const FrPoint closeAt{at.x + size.w - kCloseBack, kCloseY};
            FrSetRect(close, &closeAt, &button);
        }
    }
};

class BkCipherPage : public CUiCtl {
public:
    static constexpr const char *kProcName = "BkCipherPage";
    static constexpr FrProc kBaseProc = BkPageProc;

    void OnInitialize() {
        BkMakeBodyView(frame, kPageChildBody);
        FrCreate(frame, kTitleStyle, kPageChildTitle, BkTextHeaderProc, 0, nullptr);
        FrCreate(frame, kDividerStyle, kPageChildDivider, UiCtlSeparatorProc, 0, nullptr);
        if (const HFrame remove = FrCreate(frame, kRemoveStyle, kPageChildRemove, UiCtlBtnProc, 0, nullptr))
            CtlBtnSetText(remove, TextEncodeId(kRemoveText));
        FrSendMsg(frame, kBkPageMsgSide, UiWord<kBkPageMsgSide>(kBkPageSideRight), nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id == kBkCipherPageMsgShow) {
            Show(UiArg<kBkCipherPageMsgShow>(value));
            return true;
        }
        // BkCipherAnimate sends 0 and the reopening tick sends 1, so the page cannot be removed a
        // second time while the first request is pending.
        if (msg->id == kBkCipherPageMsgRemovable) {
            if (const HFrame remove = Child(frame, kPageChildRemove))
                FrEnable(remove, UiArg<kBkCipherPageMsgRemovable>(value) ? 1 : 0);
            return true;
        }
        return false;
    }
    void Show(uint32_t page) {
        BookPageInfo info{};
        BkGetPageInfo(page, &info);
        const char16_t *title = BkPageInfoGetTitle(info);
        BkShowBody(Child(frame, kPageChildBody), info.texts.body);
        if (const HFrame header = Child(frame, kPageChildTitle)) {
            if (title)
                CtlTextSetText(header, title);
            // Without a title the header is hidden, and OnArranged then gives it no room. That is
            // why the layout is invalidated below.
            FrShow(header, title ? 1 : 0);
        }
        FrInvalidateLayout(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // Sent under the insert code with no page number; the device reads it from its page child
        // as a removal and supplies the number from shown.
        if (n.childId == kPageChildRemove && n.code == kCtlNotifyClicked)
            FrNotifyParent(frame, kBkNotifyInsert, 0, nullptr);
    }
    // One rectangle is handed through all steps, so their order matters: title, divider, a gap of
    // one font height, the remove button, and then the body in what the rectangle still holds.
    // Heights run upwards, from bottom to top.
    void OnArranged(const FrArrangedMsg &a) override {
        FrRectF rect{0, 0, a.clientWidth, a.clientHeight};
        FrRectPlacement place{};
        for (const uint32_t id : {kPageChildTitle, kPageChildDivider})
            if (const HFrame f = Child(frame, id); f && FrIsVisible(f))
                FrRectPlace(f, kPlaceTop, &rect, &place);
        FrRectInset(kFrPlaceTop, &rect, FrGetFontHeight(frame));
        if (const HFrame remove = Child(frame, kPageChildRemove))
            FrRectPlace(remove, kPlaceRemove, &rect, &place);
        if (const HFrame view = Child(frame, kPageChildBody)) {
            const FrPoint at{rect.left, rect.bottom};
            // In a very small frame the rectangle can turn inside out; the clamps keep the size
            // from going negative.
            const FrSize size{std::max(0.0f, rect.right - rect.left), std::max(0.0f, rect.top - rect.bottom)};
            FrSetRect(view, &at, &size);
        }
    }
};

// The pointer leads into the window instance and is valid only as long as that window. It is null
// for a frame without one, which callers must test.
State *StateOf(HFrame cipher) {
    auto *window = CtlInstanceOf<BkCipherWindow>(cipher);
    return window ? &window->s : nullptr;
}

}  // namespace bk_cipher

uintptr_t BkCipherProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_cipher::BkCipherWindow, BkCipherProc>(msg, value, out);
}
uintptr_t BkCipherPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<bk_cipher::BkCipherPage, BkCipherPageProc>(msg, value, out);
}

// Records the page and fills the matching holder, but shows or hides nothing. After an animation
// the tick makes the swap, once the device is closed.
void BkCipherShowPage(HFrame cipher, uint32_t page) {
    using namespace bk_cipher;
    State *s = StateOf(cipher);
    if (!s)
        return;
    s->shown = page;
    if (!page) {
        BkCipherListPages(cipher);
        return;
    }
    if (const HFrame holder = Child(cipher, kChildPage))
        FrSendMsg(holder, kBkCipherPageMsgShow, UiWord<kBkCipherPageMsgShow>(page), nullptr);
}

void BkCipherListPages(HFrame cipher) {
    using namespace bk_cipher;
    if (const HFrame holder = Child(cipher, kChildContents)) {
        const BkTocRequest request{kContentsFirst, kContentsLast, kContentsMode};
        FrSendMsg(holder, kBkTocMsgRequest, UiWord<kBkTocMsgRequest>(&request), nullptr);
    }
}

// Starts the closing and locks the remove button and the contents until the tick reopens the
// device. It works without a model too, since the spring does not depend on the sequence.
void BkCipherAnimate(HFrame cipher) {
    using namespace bk_cipher;
    State *s = StateOf(cipher);
    if (!s)
        return;
    if (const HFrame model = Child(cipher, kChildModel))
        Ctl3dModelPlaySequence(model, kSequence, kSequenceFlags);
    s->target = 0;
    s->open = 0;
    if (const HFrame page = Child(cipher, kChildPage))
        FrSendMsg(page, kBkCipherPageMsgRemovable, UiWord<kBkCipherPageMsgRemovable>(0), nullptr);
    if (const HFrame contents = Child(cipher, kChildContents))
        FrEnable(contents, 0);
}

void BkCipherTick(HFrame cipher, float dt) {
    using namespace bk_cipher;
    auto *window = CtlInstanceOf<BkCipherWindow>(cipher);
    if (!window)
        return;
    State &s = window->s;
    // A critically damped spring towards the target.
    const float w = 2.0f / s.smoothing, x = w * dt;
    // Approximates exp(-x) by a series, which stays stable for long frames. With smoothing 1 and
    // dt 0.1, x is 0.2 and k about 0.819.
    const float k = 1.0f / (1.0f + x + x * x / 2.0f + x * x * x / 6.0f);
    // Both values need the old openness and velocity, so they are taken before either is written.
    // Closing from 1 at rest with dt 0.1 gives d = 1 and t = 0.2, hence an openness of about 0.983
    // and a velocity of about -0.33.
    const float d = s.openness - s.target, t = dt * (w * d + s.velocity);
    s.openness = s.target + k * (d + t);
    s.velocity = k * (s.velocity - w * t);
    // Closed, it waits until the item agrees with what it shows: a page
    // shown once the page is in, the contents once none is.
    const uint32_t mask = Mask();
    // Only presence is compared, not the page number. After inserting page 3, shown is 3 and the
    // mask 0, so it stays closed; any non-zero mask lets it open. After a removal it waits for the
    // mask to become 0.
    if (!s.open && s.openness < kReopenBelow && (s.shown != 0) == (mask != 0)) {
        s.target = 1.0f;
        s.openness = kReopenBelow;
        s.open = 1;
        const HFrame contents = Child(cipher, kChildContents), page = Child(cipher, kChildPage);
        BkCipherWindow::Show(contents, mask == 0);
        BkCipherWindow::Show(page, mask != 0);
        if (page)
            FrSendMsg(page, kBkCipherPageMsgRemovable, UiWord<kBkCipherPageMsgRemovable>(1), nullptr);
        if (contents)
            FrEnable(contents, 1);
    }
    // Runs last, so that a swap made above is already in effect when the visible holder is chosen.
    window->Layout();
}

