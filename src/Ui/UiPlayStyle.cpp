// The play-style page: the first choice of a new character, a roleplaying
// or a player-versus-player character, as two cards of the card-select
// control. A style the account's content does not allow shows a grey card
// and, while hovered, a fading explanation.
#include "Engine/Frame/FrNames.h"
#include "Base/files/File.h"
#include "Client/Mission/MsnApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Gr/GrMat.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCrPagesInt.h"

namespace ui_play_style {

// Builds the page once in OnInitialize, then runs on notifications. One index, 0 or 1, ties
// together the rows of kCardRows, the flags in allowed and the cards in the select control, so the
// three must keep the same order. Hovering a card goes through Hovered to its explanation;
// choosing a card or pressing Next goes through GoOn, which asks the control for its selection and
// reports it to the parent. UiCardFaceMaterial stands outside the class and makes the card
// pictures.
enum : uint32_t {
    kTitle = 1,
    kCards = 2,
    kBack = 3,
    kNext = 4,
    kPvmRestrict = 5,
    kPvpRestrict = 6,
};
constexpr uint32_t kTitleStyle = 0x24000, kBackStyle = 0x22000, kNextStyle = 0x24000, kRestrictStyle = 0x24000;
constexpr uint32_t kCardsStyle = 128, kCardsFont = 9;
constexpr uint32_t kTextTitle = 379, kTextBack = 27, kTextNext = 28;
constexpr uint32_t kCardStage = 384, kCardFlags = 256;
constexpr float kFadeSeconds = 0.5f;
constexpr const char16_t *kForm = u"CharCreate-PvpPvm";
const CardSelectParam kCardParam{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};

// One card: its picture file, its label's text id, and the child id, text id and frame name of the
// explanation that Hovered makes for it.
struct Card {
    uint32_t picture, label, restrictChild, restrictText;
    const char16_t *restrictName;
};
constexpr Card kCardRows[2] = {
    {164471, 380, kPvmRestrict, 384, u"TxtPvmRestrict"},
    {164473, 382, kPvpRestrict, 85988, u"TxtPvpRestrict"},
};

class CUiPlayStyle : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiPlayStyle";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;

    void OnInitialize() {
        // Read once, here. Hovered relies on these flags later, so a change of the account's
        // content shows only on a newly made page.
        allowed[0] = MsCliGetChapterMask() != 0;
        allowed[1] = MsCliGetChapterMaskD() != 0;
        CtlBtnSetText(FrCreate(frame, kBackStyle, kBack, UiCtlBtnProc, 0, u"Back"), TextEncodeId(kTextBack));
        CtlBtnSetText(FrCreate(frame, kNextStyle, kNext, UiCtlBtnProc, 0, u"Next"), TextEncodeId(kTextNext));
        const HFrame title = FrCreate(frame, kTitleStyle, kTitle, UiCtlTitleProc, 0, u"Title");
        CtlTextSetText(title, TextEncodeId(kTextTitle));
        FrSetOrder(title, 1);
        CardSelectParam param = kCardParam;
        const HFrame cards = FrCreate(frame, kCardsStyle, kCards, UiCardSelectProc, uintptr_t(&param), nullptr);
        FrSetOrder(cards, -1);
        FrSetFont(cards, kCardsFont);
        for (uint32_t i = 0; i < 2; ++i) {
            const HGrMaterial face = UiCardFaceMaterial(kCardRows[i].picture, !allowed[i], kCardStage, kCardFlags);
            // The first word is 0 for a style that is not allowed, the same condition that greys
            // the face.
            const CardAddParam add{allowed[i] ? 1u : 0u, face, 0.0f, 0.0f, 1.0f, 1.0f};
            FrSendMsg(cards, kCardSelectMsgAdd, UiWord<kCardSelectMsgAdd>(&add), nullptr);
            // UiCardFaceMaterial hands its material to the caller, so the handle is closed here
            // once the card has been added.
            HandleCloseSafe(HandleOf(face));
            const TextString label = TextEncodeId(kCardRows[i].label);
            const CardTextParam text{i, 0, 0, label};
            FrSendMsg(cards, kCardSelectMsgText, UiWord<kCardSelectMsgText>(&text), nullptr);
        }
        // The first allowed style starts selected: with only the second allowed this gives 1. With
        // neither it gives -1 and no selection is sent.
        const int32_t first = allowed[0] ? 0 : allowed[1] ? 1 : -1;
        if (first >= 0)
            FrSendMsg(cards, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(uint32_t(first)), nullptr);
        FrSetForm(frame, kForm);
    }

    void OnDraw(const FrDrawParams &d) override {
        if (d.layers & (1u << kUiArtBandLayer))
            UiArtDrawBandAt(frame, d.width, d.height - 64.0f, nullptr);
    }

    void OnShowChanged(uintptr_t shown) override {
        if (shown)
            if (const HFrame cards = FrGetChild(frame, kCards))
                FrSendMsg(cards, kCardSelectMsgRestart, 0, nullptr);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        switch (n.childId) {
        case kCards: {
            const auto *words = reinterpret_cast<const uint32_t *>(n.data);
            // The record's data is read as two words, a flag and a card index, so a notification
            // without data is dropped before either is touched.
            if (!words)
                return;
            if (n.code == kCardSelectHovered)
                Hovered(words[0] != 0, words[1]);
            else if (n.code == kCardSelectChosen && words[0])
                GoOn();
            return;
        }
        case kBack:
            if (n.code != kFrNotifyFirstControl)
                return;
            // Disabled before the parent hears of it, so that a second click cannot report Back
            // again. Next leaves the page enabled, since the parent may ignore a choice of -1 and
            // the player then stays here.
            FrEnable(frame, 0);
            UiPlaySound(FileIdName(kCrClickSound).name, 0);
            FrNotifyParent(frame, kUiPlayStyleBack, 0, nullptr);
            return;
        case kNext:
            if (n.code != kFrNotifyFirstControl)
                return;
            UiPlaySound(FileIdName(kCrClickSound).name, 0);
            GoOn();
            return;
        default:
            return;
        }
    }

private:
    // The explanation of a style the account cannot choose: made when first
    // wanted, faded in while its card is hovered and out when it is left.
    void Hovered(bool hovered, uint32_t index) {
        // An index past the two rows would read outside both arrays. An allowed style has nothing
        // to explain.
        if (index > 1 || allowed[index])
            return;
        const Card &c = kCardRows[index];
        HFrame text = FrGetChild(frame, int32_t(c.restrictChild));
        if (!hovered) {
            if (text)
                FrFadeAlpha(text, 0, 1.0f, 0.0f, kFadeSeconds);
            return;
        }
        uint32_t fadeFlags = 0;
        // Made on the first hover and kept, so later hovers only fade the same frame. The form is
        // set again because this named child did not exist when OnInitialize set it.
        if (!text) {
            text = FrCreate(frame, kRestrictStyle, c.restrictChild, CtlTextProc, 0, c.restrictName);
            FrPushProc(text, UiCtlTipProc, 0);
            CtlTextSetText(text, TextEncodeId(c.restrictText));
            FrSetForm(frame, kForm);
            fadeFlags = 4;
        }
        FrFadeAlpha(text, fadeFlags, 0.0f, 1.0f, kFadeSeconds);
    }
    void GoOn() {
        // Stays -1 when the cards are missing, and the parent reads the value back as a signed
        // number.
        int32_t selected = -1;
        if (const HFrame cards = FrGetChild(frame, kCards))
            FrSendMsg(cards, kCardSelectMsgSelected, 0, &selected);
        FrNotifyParent(frame, kUiPlayStyleChosen, uintptr_t(selected), nullptr);
    }

    bool allowed[2] = {};
};

}  // namespace ui_play_style

uintptr_t UiPlayStyleProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame tree (the road's captures and input) names the frame.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(UiPlayStyleProc, ui_play_style::CUiPlayStyle::kProcName);
    return UiCtlInstance<ui_play_style::CUiPlayStyle>::Proc(msg, value, out);
}

// Makes a one-stage material from a picture file; the caller owns the result and must close it.
// The count of 1 is why the addresses of single values serve as arrays here. A missing texture
// skips the grey adjustment, and the local texture handle is closed once the material call is
// done.
HGrMaterial UiCardFaceMaterial(uint32_t fileId, bool grey, uint32_t stageFlags, uint32_t materialFlags) {
    constexpr uint32_t kKeepImage = 64;
    HGrTexture texture = GrTextureCreateFromFile(FileIdName(fileId).name, kKeepImage);
    if (grey && texture)
        GrTextureAdjustColors(texture, 0.0f, 1.0f, 0.0f, 0.3f, 0.8f);
    const uint32_t op = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, materialFlags, 0);
    HandleCloseSafe(HandleOf(texture));
    return material;
}
