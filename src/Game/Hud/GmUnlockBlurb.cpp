// The unlock blurb: a notice that a hero, an item, a mission or a skill was
// unlocked, with a title, the thing's name, its description and its doll,
// picture or icon; showing one also writes a line into the chat.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Comm/CommCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Mdl/CpsApi.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Hud/GmDollApi.h"
#include "Game/Hud/GmNoticeApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlQueueApi.h"
#include "Ui/Controls/UiCtlSharedApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_unlock {

constexpr uint32_t kTitle = 4, kName = 5, kDescription = 6;
// The picture's child id by kind. The ids 0 to 3 are used here, so the texts start at 4 and cannot
// collide with it.
constexpr uint32_t kPictureOf[kGmUnlockKinds] = {1, 0, 3, 2};
constexpr uint32_t kTitleText[kGmUnlockKinds] = {55785, 1154, 1155, 1156};
constexpr uint32_t kChatText[kGmUnlockKinds] = {55786, 1157, 1158, 1159};
constexpr uint32_t kChatChannel = 10;
const uint32_t kNameColour = 0xFFFFEAB8u;
constexpr uint32_t kMlColour = 77, kMlDecoded = 9;
constexpr float kMinSeconds = 6.0f;
constexpr uint32_t kHeroes = 38, kMissions = 877, kSkills = 3422;

struct GmUnlockRequest {
    uint32_t kind;
    // The layout depends on kind: word 0 is the table id for kinds 0, 2 and 3; kind 0 also uses
    // words 2 and 3 for the doll; kind 1 takes its name from word 1 and its picture file from word
    // 3.
    const uintptr_t *data;
};

struct Picture {
    float w, h;
};
constexpr Picture kPictureSize[kGmUnlockKinds] = {{64, 64}, {52, 64}, {64, 64}, {64, 64}};

// One notice in a queue. OnInitialize reads the request, builds the texts and the picture and
// leaves the frame invisible. Start runs once two things are known: that it is this blurb's turn,
// and how long it lasts. The duration is known at once without a description, otherwise when the
// description has been decoded. kind stays at kGmUnlockKinds for a request that cannot be shown,
// and such a blurb hides itself when its turn comes.
class CGmUnlockBlurb : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmUnlockBlurb";
    static constexpr FrProc kBaseProc = UiCtlTipProc;

    // 0 means not known yet; OnInitialize or OnNotifyChild sets it, to at least kMinSeconds.
    float duration = 0.0f;
    uint32_t kind = kGmUnlockKinds;
    const uintptr_t *request = nullptr;

    // Keeps only the address. The words behind it are read in OnInitialize, which then clears
    // request so that nothing uses it later.
    void OnCreate(uintptr_t value) override {
        const uintptr_t *word = UiArg<kFrMsgAttached>(value);
        request = word ? reinterpret_cast<const uintptr_t *>(*word) : nullptr;
    }

    void OnInitialize() {
        const GmUnlockRequest r{request ? uint32_t(request[0]) : kGmUnlockKinds,
                                request ? reinterpret_cast<const uintptr_t *>(request[1]) : nullptr};
        request = nullptr;
        FrSetAlpha(frame, 0.0f);
        const HFrame title = Text(kTitle, 0x80300, 9);
        const HFrame name = Text(kName, 0x80300, 8);
        const HFrame description = Text(kDescription, 0x300, 0);
        if (name)
            FrSendMsg(name, kMlColour, reinterpret_cast<uintptr_t>(&kNameColour), nullptr);
        TextString nameText = nullptr, descriptionText = nullptr;
        if (!Resolve(r, &nameText, &descriptionText)) {
            // The record is the server's: nothing to show, the turn goes on.
            kind = kGmUnlockKinds;
            return;
        }
        kind = r.kind;
        if (name)
            FrSetUserData(name, kind);
        if (title)
            CtlTextMlSetText(title, TextEncodeId(kTitleText[kind]));
        if (name && nameText)
            CtlTextMlSetText(name, nameText);
        if (description && descriptionText && *descriptionText)
            CtlTextMlSetText(description, descriptionText);
        else
            duration = kMinSeconds;
        // Comes last because MakePicture uses kind and data without tests of its own; only a
        // request that passed Resolve may reach it.
        MakePicture(r);
    }

    void OnTick(const FrTickMsg &) override {
        // Passes the frame's current alpha on to the doll at each tick, so the doll fades with the
        // blurb.
        if (const HFrame doll = FrGetChild(frame, kPictureOf[0]); doll && kind == 0) {
            const float alpha = FrGetAlpha(frame);
            FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kDescription || n.code != kMlDecoded)
            return;
        if (duration == 0.0f) {
            CArray<char16_t> decoded{};
            CtlTextMlGetText(n.sender, &decoded);
            // The count less one leaves out the terminator. A text that takes 4 seconds to read
            // still gets 6, and one that takes 9.5 keeps 9.5.
            duration = std::fmax(kMinSeconds, GmNoticeReadingSeconds(decoded.count ? decoded.count - 1 : 0));
            ArrayDestroy(&decoded);
        }
        // A parent that does not answer counts as showing the blurb. If its turn has not come,
        // only the duration is kept, and kUiQueuedShown calls Start later.
        uint32_t current = 1;
        FrNotifyParent(frame, kUiQueueIsShown, 0, &current);
        if (current)
            Start();
    }

    void OnMouseDown(const FrMouseMsg &m) override {
        if (m.button == 0)
            FrDestroy(frame);
    }

    void OnTimer(const FrTimerMsg &t) override {
        if (t.id == kGmNoticeTimer)
            GmAgentDialogueHide(frame, true);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *out) {
        if (msg->id == kUiQueuedShown) {
            // With a valid kind and a duration of 0 nothing starts yet: the description is still
            // to be decoded, and OnNotifyChild calls Start after that.
            if (kind >= kGmUnlockKinds)
                GmAgentDialogueHide(frame, true);
            else if (duration != 0.0f)
                Start();
            return true;
        }
        if (msg->id == kUiQueuedCloseQuery) {
            if (out)
                *static_cast<uint32_t *>(out) = 0;
            GmAgentDialogueHide(frame, false);
            return true;
        }
        return false;
    }

    void OnArranged(const FrArrangedMsg &a) override {
        UiColumn c(a.clientWidth, a.clientHeight, false);
        if (kind < kGmUnlockKinds) {
            // The picture goes in first and takes the left side; the texts then share the
            // remaining width. A picture that has no frame takes no room.
            if (const HFrame picture = FrGetChild(frame, kPictureOf[kind])) {
                FrRectPlacement p{9, kPictureSize[kind].w, kPictureSize[kind].h, 0, 0, 0, 0};
                c.Place(picture, 148, &p);
            }
        }
        c.Inset(kFrPlaceLeft, 8.0f);
        c.Place(FrGetChild(frame, kTitle), 304);
        c.Inset(kFrPlaceTop, 2.0f);
        c.Place(FrGetChild(frame, kName), 304);
        c.Inset(kFrPlaceTop, FrGetFontHeight(frame));
        c.Place(FrGetChild(frame, kDescription), 96);
    }

    void OnMeasure(const FrMeasureRecord &m) override {
        if (!m.desired)
            return;
        const FrSize title = Measure(FrGetChild(frame, kTitle), m.width);
        const FrSize name = Measure(FrGetChild(frame, kName), m.width);
        float w = std::fmax(title.w, name.w), h = title.h + name.h + 4.0f;
        // The description wraps at the width of the title and name, but at no less than 200. With
        // a title of 120 by 16, a name of 150 by 20, a font of 16 and a description of 180 by 30,
        // the texts need 180 by 86; an item's picture makes that 240 by 86.
        const FrSize description = Measure(FrGetChild(frame, kDescription), std::fmax(w, 200.0f));
        w = std::fmax(w, description.w);
        h += FrGetFontHeight(frame) + description.h;
        if (kind < kGmUnlockKinds && FrGetChild(frame, kPictureOf[kind])) {
            w += kPictureSize[kind].w + 8.0f;
            h = std::fmax(h, kPictureSize[kind].h);
        }
        *m.desired = {w, h};
    }

private:
    HFrame Text(uint32_t id, uint32_t style, uint32_t font) {
        const HFrame t = FrCreate(frame, style, id, CtlTextMlProc, 0, nullptr);
        if (t) {
            FrSetMouseFlags(t, 0, ~0u);
            FrSetFont(t, font);
        }
        return t;
    }

    static FrSize Measure(HFrame child, float width) {
        FrSize size{0.0f, 0.0f};
        if (!child)
            return size;
        const FrSize available{width, 100000.0f};
        FrMeasure(&size, child, &available);
        return size;
    }

    // The texts of the record's kind; false (with a line) for a record
    // whose id lies outside its table.
    static bool Resolve(const GmUnlockRequest &r, TextString *name, TextString *description) {
        // kind indexes the tables in the rest of the class and data is read next, so both are
        // tested first.
        if (r.kind >= kGmUnlockKinds || !r.data) {
            LogPrintf(0, "GmUnlockBlurb: an unlock of kind %u without its record; no blurb", r.kind);
            return false;
        }
        const uint32_t id = uint32_t(r.data[0]);
        switch (r.kind) {
        case 0:
            if (id >= kHeroes)
                break;
            *name = TextEncodeId(ConstGetHero(id)->nameId);
            *description = TextEncodeId(ConstGetHero(id)->descriptionId);
            return true;
        case 1: {
            const auto *text = reinterpret_cast<const char16_t *>(r.data[1]);
            // An item comes with its name as text, not as an id. A missing or empty name is
            // allowed and leaves the line blank; one that is not encoded is refused. The result
            // still points into the record, so it must be used while that lives.
            if (text && *text && !TextIsEncoded(text))
                break;
            *name = text && *text ? text : nullptr;
            *description = nullptr;
            return true;
        }
        case 2:
            if (id >= kMissions)
                break;
            *name = TextEncodeId(ConstGetMission(id)->nameId);
            *description = TextEncodeId(ConstGetMission(id)->descriptionId);
            return true;
        default:
            if (id >= kSkills)
                break;
            *name = TextEncodeId(ConstGetSkill(id)->nameId);
            *description = TextEncodeId(ConstGetSkill(id)->descriptionId);
            return true;
        }
        LogPrintf(0, "GmUnlockBlurb: an unlock of kind %u names %u, past its table; no blurb", r.kind, id);
        return false;
    }

    void MakePicture(const GmUnlockRequest &r) {
        const uint32_t id = kPictureOf[r.kind];
        switch (r.kind) {
        case 0: {
            HModel model = nullptr;
            HComposite composite = CpsCreate(uint32_t(r.data[2]), uint32_t(r.data[3]), Vec3{0, 0, 0}, &model, nullptr);
            // CpsCreate also hands out the model, which is not needed here and is closed at once.
            HandleCloseClear(&model);
            const HFrame doll = composite ? FrCreate(frame, 0xd000, id, GmDollProc, 0, nullptr) : 0;
            if (doll) {
                FrPushProc(doll, UiCtlPanelProc, 1);
                FrSendMsg(doll, kGmDollMsgShow, reinterpret_cast<uintptr_t>(&composite), nullptr);
                const float alpha = FrGetAlpha(frame);
                FrSendMsg(doll, kGmDollMsgAlpha, reinterpret_cast<uintptr_t>(&alpha), nullptr);
                const GmDollPedestalColour white{0xFFFFFFFFu, 1};
                FrSendMsg(doll, kGmDollMsgPedestal, reinterpret_cast<uintptr_t>(&white), nullptr);
                const GmDollMouseRecord still{0, 0, kGmDollNoView};
                FrSendMsg(doll, kGmDollMsgMouse, reinterpret_cast<uintptr_t>(&still), nullptr);
                const GmDollViewRecord portrait{kGmDollPortraitView, 1};
                FrSendMsg(doll, kGmDollMsgView, reinterpret_cast<uintptr_t>(&portrait), nullptr);
                // Ticks serve only to pass the alpha to the doll, so they are requested only when
                // there is one.
                FrRegisterMsg(frame, kFrMsgTick);
            }
            // Reached with and without a doll, so the composite is closed either way.
            HandleCloseClear(&composite);
            return;
        }
        case 1: {
            const uint32_t file = uint32_t(r.data[3]);
            const HFrame image = file ? FrCreate(frame, 8192, id, CtlImgProc, 0, nullptr) : 0;
            HGrTexture texture = image ? CpsLoadUiTexture(file) : nullptr;
            // If the image frame exists but its texture does not load, the frame stays as a child
            // and the measure still keeps 52 by 64 for it.
            if (!texture)
                return;
            const uint32_t op = 7, stage = 18;
            HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
            HandleCloseClear(&texture);
            if (material) {
                const float extent[2] = {1, 1}, origin[2] = {0, 0}, natural[2] = {52, 64};
                CtlImgSetImage(image, material, extent, origin, natural);
                HandleCloseClear(&material);
            }
            return;
        }
        case 2: {
            const uint32_t map = uint32_t(r.data[0]);
            // map is a local, so the picture has to read it while it is being created.
            FrCreate(frame, 8192, id, UiMapPictureProc, reinterpret_cast<uintptr_t>(&map), nullptr);
            return;
        }
        default:
            if (const HFrame image = FrCreate(frame, 0, id, GmCtlSkImageProc, 0, nullptr)) {
                FrSetMouseFlags(image, 0, ~0u);
                FrSendMsg(image, kGmSkImageSkill, uint32_t(r.data[0]), nullptr);
            }
            return;
        }
    }

    void Start() {
        // One second is added to the duration, so the shortest value passed is 7.
        NoticeStart(frame, duration + 1.0f);
        const HFrame name = FrGetChild(frame, kName);
        CArray<char16_t> raw{};
        if (name)
            CtlTextMlGetRawText(name, &raw);
        // The chat line needs an encoded name. An item without a name leaves no text in raw, so
        // its blurb is shown without a chat line.
        if (kind < kGmUnlockKinds && raw.count > 1 && TextIsEncoded(raw.data))
            CommCliPostText(kChatChannel, TextEncodeIdParams(kChatText[kind], {{kTextParamFirstNested, raw.data}}));
        // The chat text is built from raw's data, so the array is released only after the line was
        // posted.
        ArrayDestroy(&raw);
        FrActivate(frame);
    }
};

}  // namespace gm_unlock

uintptr_t GmUnlockBlurbProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<gm_unlock::CGmUnlockBlurb, GmUnlockBlurbProc>(msg, value, out);
}
