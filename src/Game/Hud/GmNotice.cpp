// The HUD's notification texts and hints: frames of the game view's notice
// queues that start when their queue makes them current and their reading
// time is known, and finish through the speech window's hide.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliPoints.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Char/ChCliSkillQuery.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_notice {

constexpr uint32_t kNoticeTextStyle = 0x24300, kNoticeFont = 8, kNoticeFormat = 8;
const uint32_t kNoticeColour = 0xFFF0F0F0u;
constexpr uint32_t kTextMsgColour = 74, kTextMsgFlags = 75;
constexpr uint32_t kTextDecoded = 6, kMlDecoded = 9;
constexpr float kUnbounded = 10000.0f;
constexpr uint32_t kGrowPlace = 20;
constexpr uint32_t kEndTimer = 1;
constexpr uint32_t kGmHintBaseAsked = 0x20;  // the base entry's flags: no close box, asked before closing

// The array's count takes in one closing element, so 6 stands for 5 characters. An empty array
// gives 0 instead of wrapping around to the largest uint32_t.
uint32_t DecodedCount(const CArray<char16_t> &text) {
    return text.count ? text.count - 1 : 0;
}

// The parent queue answers through current. It starts at 1, so a notice whose parent gives no
// answer counts as current and can start.
bool IsCurrent(HFrame frame) {
    uint32_t current = 1;
    FrNotifyParent(frame, kUiQueueIsShown, 0, &current);
    return current != 0;
}

// The queue messages every notice answers alike: the stop (71) answers 0
// and finishes without telling the queue.
bool QueueStop(HFrame frame, uint32_t id, void *out) {
    if (id != kUiQueuedCloseQuery)
        return false;
    if (out)
        *static_cast<uint32_t *>(out) = 0;
    GmAgentDialogueHide(frame, false);
    return true;
}

// A text notice starts when two things have happened, in whichever order they come: its queue has
// made it current, and its text is decoded so that the reading time is known. OnNotifyChild and
// OnMessage each handle one of them, check the other and call Start when both hold. The notice
// timer then ends the showing.
class CGmNotifyText : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmNotifyText";

    // In seconds; 0 means not known yet. After Start it holds the whole showing time.
    float duration = 0.0f;
    // Borrowed from the creator and used only between OnCreate and OnInitialize, which clears it
    // once the text control has been created with it.
    const char16_t *given = nullptr;
    bool empty = false;

    // The attached word is the address of a record whose first field is the text pointer, hence
    // two steps to the text. A missing word leaves given null, which OnInitialize treats as an
    // empty notice.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        const auto *record = word ? reinterpret_cast<const char16_t *const *>(*word) : nullptr;
        given = record ? *record : nullptr;
    }

    void OnInitialize() {
        FrSetMouseFlags(frame, 0, ~0u);
        // The notice may wait behind others in its queue and for its text, so it begins fully
        // transparent.
        FrSetAlpha(frame, 0.0f);
        // A text the mission client sent empty (or broken) shows nothing:
        // the notice hands its turn over as soon as it gets it.
        if (!given || !*given || !TextIsEncoded(given)) {
            LogPrintf(0, "GmNotifyText: a notice without a text; nothing shown");
            empty = true;
            return;
        }
        const HFrame text =
            FrCreate(frame, kNoticeTextStyle, 0, CtlTextProc, reinterpret_cast<uintptr_t>(given), nullptr);
        given = nullptr;
        if (!text)
            return;
        FrSetFont(text, kNoticeFont);
        FrSendMsg(text, kTextMsgFlags, kNoticeFormat, nullptr);
        FrSendMsg(text, kTextMsgColour, reinterpret_cast<uintptr_t>(&kNoticeColour), nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != 0 || n.code != kTextDecoded)
            return;
        // Measured on the first decoding only; a later one keeps the known time.
        if (duration == 0.0f) {
            // The array is filled by the control and has to be freed by hand, on this path too.
            CArray<char16_t> decoded{};
            CtlTextGetText(n.sender, &decoded);
            duration = GmNoticeReadingSeconds(DecodedCount(decoded));
            ArrayDestroy(&decoded);
        }
        if (IsCurrent(frame))
            Start();
    }

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kGmNoticeTimer)
            GmAgentDialogueHide(frame, true);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id == kUiQueuedShown) {
            // An empty notice has no text control, so no decoding will ever be reported; it must
            // finish here or it would hold up the queue. With the time still unknown nothing
            // happens, and OnNotifyChild starts it later.
            if (empty)
                GmAgentDialogueHide(frame, true);
            else if (duration != 0.0f)
                Start();
            return true;
        }
        return QueueStop(frame, msg->id, out);
    }

    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame text = FrGetChild(frame, 0)) {
            const FrPoint at{0.0f, 0.0f};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(text, &at, &size);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) override {
        const HFrame text = FrGetChild(frame, 0);
        if (!text || !m.desired)
            return;
        // The lower edge is pushed far down, so the text keeps the offered width and can grow in
        // height as far as it needs.
        FrRectF rect{0.0f, -kUnbounded, m.width, m.height};
        FrSize grown{0.0f, 0.0f};
        FrRectPlacement place{};
        FrRectPlaceGrow(text, kGrowPlace, &rect, &grown, &place);
        *m.desired = grown;
    }

private:
    void Start() {
        // One second is added to the reading time and the sum is raised to the minimum if it falls
        // short.
        const float seconds = std::fmax(kGmNoticeMinSeconds, duration + 1.0f);
        duration = seconds;
        NoticeStart(frame, seconds);
    }
};

// A hint waits for its turn and its time like the text notice, but the time may already come with
// the request. It can carry a picture or a skill image beside the text, placed according to the
// half of the screen it stands in; OnMoved keeps that side up to date and Layout uses it.
class CGmHint : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmHint";
    // The front end's hint panel under it, its entry marked asked like the
    // other HUD panels that close through their own hide.
    static constexpr FrProc kBaseProc = UiCtlHintProc;
    static void OnQueryBase(FrProcQuery &query) { query.baseFlags |= kGmHintBaseAsked; }

    // In seconds; 0 means that the text has to be decoded first.
    float duration = 0.0f;
    uint32_t hintKind = 18;
    // 1 while the hint's centre is in the left half of the screen, else 0.
    uint32_t side = 1;
    const ChCliTimedNotice *request = nullptr;

    // Here the attached word is the address of the request itself, one step fewer than for the
    // text notice. The pointer is used until OnInitialize, which works from a copy and clears it.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        request = word ? reinterpret_cast<const ChCliTimedNotice *>(*word) : nullptr;
    }

    void OnInitialize() {
        ASSERTMSG(request, "GmHint: no hint request");
        const ChCliTimedNotice r = request ? *request : ChCliTimedNotice{};
        request = nullptr;
        // Milliseconds to seconds, so 4500 gives 4.5. A request with 0 leaves the time to be
        // measured from the text.
        duration = float(r.milliseconds) * 0.001f;
        hintKind = r.value2;
        FrSetFont(frame, 7);
        // The skill kinds stand for the slots of the controlled agent's skill bar in order: the
        // first kind is slot 0, the one after it slot 1. For an empty slot no image is made, and
        // value1 is not tried in its place.
        if (hintKind >= kGmHintFirstSkillKind && hintKind <= kGmHintLastSkillKind) {
            uint32_t skill = 0, variant = 0;
            ChCliSkillBarGetSlot(ChCliGetControlledAgentId(), hintKind - kGmHintFirstSkillKind, &skill, &variant);
            if (skill) {
                if (const HFrame image = FrCreate(frame, 0, kGmHintSkillChild, GmCtlSkImageProc, 0, nullptr)) {
                    FrSetMouseFlags(image, 0, ~0u);
                    FrSendMsg(image, kGmSkImageSkill, skill, nullptr);
                }
            }
        } else if (r.value1) {
            MakePicture(r.value1);
        }
        // Only a text control reports a decoding. A hint without one needs its time here, or it
        // would never start when its turn comes.
        if (r.text && *r.text && TextIsEncoded(r.text)) {
            if (const HFrame text = FrCreate(frame, 0x300, kGmHintTextChild, CtlTextMlProc, 0, nullptr)) {
                FrSetMouseFlags(text, 0, ~0u);
                CtlTextMlSetText(text, r.text);
            }
        } else if (duration == 0.0f) {
            // Nothing to read: the shortest showing.
            duration = GmNoticeReadingSeconds(0);
        }
        FrSetAlpha(frame, 0.0f);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kGmHintTextChild || n.code != kMlDecoded)
            return;
        // A time given by the request wins over the measured one; the decoding then serves only as
        // the signal to start.
        if (duration == 0.0f) {
            CArray<char16_t> decoded{};
            CtlTextMlGetText(n.sender, &decoded);
            duration = GmNoticeReadingSeconds(DecodedCount(decoded));
            ArrayDestroy(&decoded);
        }
        if (IsCurrent(frame))
            Start();
    }

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kGmNoticeTimer)
            GmAgentDialogueHide(frame, true);
    }

    void OnMoved(const FrMovedMsg &m) override {
        // The position is relative to the parent, so the centre is mapped from there to the root
        // before it is compared with the screen. On a screen 1920 wide a centre at 959 gives side
        // 1 and one at 960 gives side 0.
        const FrPoint centre{m.x + m.width * 0.5f, m.y + m.height * 0.5f};
        FrPoint onRoot{};
        FrMapPoint(&onRoot, FrGetParent(frame), &centre, 0);
        float screenW = 0.0f, screenH = 0.0f;
        FrGetScreenSize(&screenW, &screenH);
        const uint32_t now = onRoot.x < screenW * 0.5f ? 1 : 0;
        // A new layout is asked for only when the hint crosses the middle, not on each move.
        if (now != side) {
            side = now;
            FrInvalidateLayout(frame);
        }
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id == kUiQueuedShown) {
            // No case for an empty hint is needed, as OnInitialize gives one without text a time
            // of its own.
            if (duration != 0.0f)
                Start();
            return true;
        }
        return QueueStop(frame, msg->id, out);
    }

    void OnArranged(const FrArrangedMsg &a) override { Layout(a.clientWidth, a.clientHeight, nullptr); }
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            Layout(m.width, m.height, m.desired);
    }

private:
    // Each handle is closed once the next object has been made from it: the texture after the
    // material, the material after the image has taken it. A failure at any step returns with no
    // handle left open.
    void MakePicture(uint32_t file) {
        constexpr uint32_t kTextureFlags = 16, kOp = 7, kStage = 18, kMaterialFlags = 992;
        const HFrame image = FrCreate(frame, kCtlImgFit, kGmHintPictureChild, CtlImgProc, 0, nullptr);
        HGrTexture texture = image ? GrTextureCreateFromFile(FileIdName(file).name, kTextureFlags) : nullptr;
        if (!texture)
            return;
        const uint32_t op = kOp, stage = kStage;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kMaterialFlags, 0);
        HandleCloseClear(&texture);
        if (!material)
            return;
        const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {kGmHintPictureSize, kGmHintPictureSize};
        CtlImgSetImage(image, material, extent, origin, natural);
        HandleCloseClear(&material);
    }

    void Start() {
        // Adds the same second as the text notice, but without a minimum, and leaves duration
        // unchanged, so GmHintGetState reports the time without it.
        NoticeStart(frame, duration + 1.0f);
        FrPostUi<UI_MSG_HINT_SHOWN>(hintKind);
        FrActivate(frame);
    }

    // Serves both passes: with desired it only measures, without it the children are placed.
    // Sharing the steps keeps the measured size and the final places in agreement.
    void Layout(float width, float height, FrSize *desired) {
        const uint32_t f = side ? kGmHintLeft : kGmHintRight;
        // Measuring adds a large height so that long text is not cut; placing uses the real
        // height.
        UiColumn c(width, desired ? height + kUnbounded : height, desired != nullptr);
        HFrame picture = FrGetChild(frame, kGmHintPictureChild);
        float size = kGmHintPictureSize;
        // OnInitialize makes either the picture or the skill image, never both, so the second is
        // looked up only when the first is absent.
        if (!picture) {
            picture = FrGetChild(frame, kGmHintSkillChild);
            size = kGmHintSkillSize;
        }
        float pictureW = 0.0f, pictureH = 0.0f;
        if (picture) {
            constexpr uint32_t kExactSize = 9;
            FrRectPlacement p{kExactSize, size, size, 0, 0, 0, 0};
            c.Place(picture, f, &p);
            // Leaves a gap of 4 between picture and text. The top flag is taken out so that the
            // gap lies at the side only, and pictureW counts it.
            c.Inset(f & ~kFrPlaceTop, 4.0f);
            pictureW = size + 4.0f;
            pictureH = size;
        }
        if (!desired) {
            c.Place(FrGetChild(frame, kGmHintTextChild), 48);
            return;
        }
        // The text is measured in the room left beside the picture, hence a second column with the
        // first one's remaining rectangle.
        UiColumn t(c.rect.right - c.rect.left, c.rect.top - c.rect.bottom, true);
        t.rect = c.rect;
        t.Place(FrGetChild(frame, kGmHintTextChild), 276);
        // The widths add up and the taller part gives the height: a picture of 64 and a text of
        // 200 by 40 would give 268 by 64.
        const FrSize text = t.Size();
        *desired = {pictureW + text.w, std::fmax(pictureH, text.h)};
    }
};

}  // namespace gm_notice

uintptr_t GmNotifyTextProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_notice::CGmNotifyText, GmNotifyTextProc>(msg, value, out);
}

uintptr_t GmHintProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_notice::CGmHint, GmHintProc>(msg, value, out);
}

// False, with out untouched, when there is no hint instance or no place for the answer. The
// duration is 0 as long as the hint still waits for its text to be decoded.
bool GmHintGetState(HFrame hint, GmHintState *out) {
    const auto *h = hint ? CtlInstanceOf<gm_notice::CGmHint>(hint) : nullptr;
    if (!h || !out)
        return false;
    *out = {h->duration, h->hintKind, h->side};
    return true;
}
