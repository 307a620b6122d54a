// The card pages of character creation - campaign, profession and sex - and
// the name page. Each writes the player's choice into the creation context
// and asks the screen to go on when a card is confirmed (a double click).
// A campaign the account does not own opens an advertisement instead; the
// sex cards show live portraits of the two previews where the device can
// render into textures, else fixed pictures.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/MdlApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlColumn.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiNameCreatorApi.h"
#include "Ui/UiCardSelectApi.h"
#include "Ui/UiCharCreateApi.h"
#include "Ui/UiCharCreateInt.h"
#include "Ui/UiCrPagesInt.h"

namespace ui_cr_pages {

// The cards are child 0 on the three card pages, so the helpers below can find them from the page
// frame alone.
constexpr uint32_t kCardsId = 0, kCardsStyle = 128, kCardsFont = 9;
constexpr uint32_t kFaceStage = 384;
// The card face's stage flags and the pages' material flags.
constexpr uint32_t kChapterFlags = 256, kProfessionFlags = 384;

// The static text's colour message takes the colour by address.
constexpr uint32_t kTextColourMsg = 74;
// The colour is a parameter held by value and its address is sent, so it is valid for the length
// of this send and no longer.
void SetTextColour(HFrame text, uint32_t colour) {
    FrSendMsg(text, kTextColourMsg, reinterpret_cast<uintptr_t>(&colour), nullptr);
}

// The word points to a cell holding the creation parameter, and that parameter is the context
// pointer. The pages keep it without owning it and test it for null before use.
CrContext *ContextOf(uintptr_t word) {
    return reinterpret_cast<CrContext *>(*reinterpret_cast<const uintptr_t *>(word));
}
HFrame MakeCards(HFrame page, const CardSelectParam &param) {
    // The old control goes first, because the new one takes the same child id. A rebuilt page thus
    // starts with no cards, and card indices count from 0 again.
    if (const HFrame old = FrGetChild(page, kCardsId))
        FrDestroy(old);
    // A copy on the stack whose address is the creation parameter; the control has to read it
    // while it is being created.
    CardSelectParam p = param;
    const HFrame cards = FrCreate(page, kCardsStyle, kCardsId, UiCardSelectProc, uintptr_t(&p), nullptr);
    FrSetFont(cards, kCardsFont);
    return cards;
}
// Adds a card with its face and label; the control keeps its own reference
// to the material.
void AddCard(HFrame cards, uint32_t index, bool selectable, HGrMaterial face, const float uv[4], uint32_t label) {
    // The add message carries no index. The caller's index must therefore equal the number of
    // cards added before, or the label below goes to a different card.
    const CardAddParam add{selectable ? 1u : 0u, face, uv[0], uv[1], uv[2], uv[3]};
    FrSendMsg(cards, kCardSelectMsgAdd, UiWord<kCardSelectMsgAdd>(&add), nullptr);
    // Label 0 means a card without text, and no text message is sent.
    if (label) {
        const TextString text = TextEncodeId(label);
        const CardTextParam t{index, 0, 0, text};
        FrSendMsg(cards, kCardSelectMsgText, UiWord<kCardSelectMsgText>(&t), nullptr);
    }
}
void SelectCard(HFrame cards, uint32_t index) {
    FrSendMsg(cards, kCardSelectMsgSelect, UiWord<kCardSelectMsgSelect>(index), nullptr);
}
// Card-select's chosen record {confirm, index}.
struct Chosen {
    uint32_t confirm;
    int32_t index;
};
// Sorts out the one notification that carries a choice. On false the output is left untouched, so
// callers must not read it then; data is tested because the two words are read through it.
bool ChosenOf(const FrNotifyRecord &n, Chosen *c) {
    if (n.childId != kCardsId || n.code != kCardSelectChosen || !n.data)
        return false;
    const auto *words = reinterpret_cast<const uint32_t *>(n.data);
    *c = Chosen{words[0], int32_t(words[1])};
    return true;
}
void RestartCards(HFrame page) {
    if (const HFrame cards = FrGetChild(page, kCardsId))
        FrSendMsg(cards, kCardSelectMsgRestart, 0, nullptr);
}

// ---------------------------------------------------------------------------
// The advertisement of a campaign the account does not own
// ---------------------------------------------------------------------------
constexpr uint32_t kAdPictures[kCrCampaigns] = {205458, 164433, 205460};
constexpr uint32_t kAdOk = 2, kAdPicture = 1, kAdSoon = 0, kAdUrl = 3;
constexpr uint32_t kAdLink = 11;

// A modal popup that lives until its Ok button is pressed. The campaign page creates it with the
// index of the refused card and does not wait for an answer.
class CrAdvertisement : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrAdvertisement";
    static constexpr FrProc kBaseProc = CtlDefGroupProc;
    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kFrStyleModal | kFrStylePopup;
    }

    void OnCreate(uintptr_t word) override { card = uint32_t(*reinterpret_cast<const uintptr_t *>(word)); }
    void OnInitialize() {
        const HFrame picture = FrCreate(frame, kCardsStyle, kAdPicture, CtlImgProc, 0, nullptr);
        // A card number outside the table shows the first picture and does not read past the
        // array.
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(kAdPictures[card < kCrCampaigns ? card : 0]).name, 0);
        const uint32_t op = 7, stage = 0;
        HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
        // The picture fills part of its texture: 0.7802734 of 1024 is 799 units across, while the
        // full 512 are used in height.
        const float extent[2] = {0.7802734f, 1.0f}, origin[2] = {0.0f, 0.0f}, natural[2] = {1024.0f, 512.0f};
        CtlImgSetImage(picture, material, extent, origin, natural);
        // Gives up the references made here once the picture control has been given the material.
        // Leaving them open would leak both with each advertisement shown.
        HandleCloseSafe(HandleOf(material));
        HandleCloseSafe(HandleOf(texture));
        CtlBtnSetText(FrCreate(frame, 0x26000, kAdOk, UiCtlBtnProc, 0, u"Ok"), TextEncodeId(23));
        const HFrame soon = FrCreate(frame, 0x4000, kAdSoon, CtlTextProc, 0, u"ComingSoon");
        SetTextColour(soon, 0xFFFFFFFFu);
        CtlTextSetText(soon, TextEncodeId(181));
        FrSetFont(soon, 8);
        FrSetOrder(soon, 1);
        const HFrame url = FrCreate(frame, 0, kAdUrl, UiCtlUrlProc, kAdLink, u"Url");
        FrSetFont(url, 8);
        FrSetOrder(url, 1);
        FrSetForm(frame, u"CharCreate-AdFactions");
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        // The popup destroys its own frame, so nothing that uses the object may be added after
        // this call.
        if (n.childId == kAdOk && n.code == kFrNotifyFirstControl)
            FrDestroy(frame);
    }

private:
    uint32_t card = 0;
};

// ---------------------------------------------------------------------------
// The campaign page
// ---------------------------------------------------------------------------
constexpr uint32_t kChapterCards[kCrCampaigns] = {164429, 164431, 205456};
constexpr uint32_t kAdvertisement = 1;
const CardSelectParam kChapterParam{0.5f, 0.5f, 0.0f, 0.5f, 1.0f, 5};
constexpr float kWholeCard[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Card i stands for chapter i + 1 in both directions: Build adds the cards in that order and
// OnNotifyChild adds 1 to the chosen index. The cards are built anew when the set of owned
// campaigns changes.
class CrChapter : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrChapter";

    void OnCreate(uintptr_t word) override { cr = ContextOf(word); }
    void OnInitialize() {
        Build();
        FrRegisterMsg(frame, UI_MSG_CHAPTERS_CHANGED);
    }
    void OnShowChanged(uintptr_t shown) override {
        if (shown)
            RestartCards(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        Chosen c{};
        if (ChosenOf(n, &c)) {
            ASSERTMSG(c.index >= 0, "CrChapter: a choice without a card");
            if (c.index < 0 || !cr)
                return;
            // The choice is stored before the screen is asked to go on, so the next step already
            // finds the new chapter. Card 0 stores chapter 1.
            CrSetChapter(cr, uint32_t(c.index) + 1);
            if (c.confirm)
                FrNotifyParent(frame, kCrNotifyNext, 0, nullptr);
            return;
        }
        // The card was added as not selectable, so the context keeps its chapter. Here data is
        // taken as the card's index itself, not as an address, and goes straight into the
        // advertisement. One left open is replaced, since both would have the same id.
        if (n.childId == kCardsId && n.code == kCardSelectRefused) {
            if (const HFrame old = FrGetChild(frame, kAdvertisement))
                FrDestroy(old);
            FrCreate(frame, 0, kAdvertisement, UiCtlInstance<CrAdvertisement>::Proc, n.data, u"Advertisement");
            FrSetForm(frame, u"CharCreate-Chapter");
        }
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == UI_MSG_CHAPTERS_CHANGED)
            Build();
        return false;
    }

private:
    void Build() {
        if (!cr)
            return;
        const HFrame cards = MakeCards(frame, kChapterParam);
        // The mission client's masks, through the creation's services.
        const CrServices &services = CrServicesGet();
        // Bit i stands for campaign i, and bit 0 is not looked at. Player-versus-player characters
        // use a separate mask.
        const uint32_t mask = CrIsPvp(cr) ? services.chapterMaskD() : services.chapterMask();
        uint32_t selected = 0;
        for (uint32_t i = 1; i <= kCrCampaigns; ++i) {
            const bool owned = (mask >> i) & 1;
            const HGrMaterial face = UiCardFaceMaterial(kChapterCards[i - 1], !owned, kFaceStage, kChapterFlags);
            AddCard(cards, i - 1, owned, face, kWholeCard, ConstChapterGetCardNameId(i));
            HandleCloseSafe(HandleOf(face));
            // The last owned campaign wins. With mask 6, bits 1 and 2, campaigns 1 and 2 can be
            // chosen, selected ends as 1 and chapter 2 is stored. A mask without any of these bits
            // leaves 0, so chapter 1 is stored.
            if (owned)
                selected = i - 1;
        }
        SelectCard(cards, selected);
        // Selecting the card and storing the chapter are separate steps, which keeps the context
        // in agreement with the page before the player has clicked. A rebuild does this too and so
        // replaces an earlier choice.
        CrSetChapter(cr, selected + 1);
    }

    CrContext *cr = nullptr;
};

// ---------------------------------------------------------------------------
// The profession page
// ---------------------------------------------------------------------------
constexpr uint32_t kProfessionCards[10] = {164455, 164451, 164447, 164449, 164445,
                                           164443, 164441, 164453, 205464, 205462};
constexpr uint32_t kDescriptions[10] = {425, 428, 429, 430, 431, 432, 426, 427, 31546, 31547};
// Texture coordinates of the part shown: the face ends at about 0.9 of the width and 0.88 of the
// height. The campaign and sex cards use the whole texture.
constexpr float kProfessionCard[4] = {0.0f, 0.0f, 0.8984375f, 0.8769531f};
constexpr uint32_t kDescription = 1, kName = 2;
constexpr float kDescriptionTop = 68.0f;
constexpr uint32_t kNameParam = 10;

// In these languages the page shows the profession's name as a line of its own; in the others the
// text is still set, but its frame is hidden.
bool NameLineLanguage(uint32_t language) {
    return language == 1 || language == 6 || language == 7 || language == 8;
}

// The chapter decides which professions get a card, so a card's index is not a profession number.
// The list translates between them and is rebuilt together with the cards.
class CrProfession : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrProfession";

    void OnCreate(uintptr_t word) override { cr = ContextOf(word); }
    void OnInitialize() {
        const HFrame description = FrCreate(frame, 0x24100, kDescription, CtlTextProc, 0, nullptr);
        FrPushProc(description, UiCtlTipProc, 0);
        const HFrame name = FrCreate(frame, 0x24000, kName, CtlTextProc, 0, u"Name");
        FrSetFont(name, 8);
        FrPushProc(name, UiCtlTipProc, 0);
        // Runs after the two text frames exist, because SetTexts finds them by id and would
        // silently set nothing otherwise.
        Build();
        SetTexts();
        FrSetForm(frame, u"CharCreate-Profession");
        FrShow(name, NameLineLanguage(TextGetLanguage()) ? 1 : 0);
        FrRegisterMsg(frame, CR_MSG_SEX);
        FrRegisterMsg(frame, CR_MSG_CHAPTER);
        FrRegisterMsg(frame, CR_MSG_PROFESSION);
        FrRegisterMsg(frame, kFrMsgLanguage);
    }
    void OnLanguage(const FrLanguageMsg &l) override {
        // Takes the language from the message and not from TextGetLanguage, which OnInitialize
        // uses for the first setting.
        if (const HFrame name = FrGetChild(frame, kName))
            FrShow(name, NameLineLanguage(l.language) ? 1 : 0);
    }
    void OnShowChanged(uintptr_t shown) override {
        if (shown)
            RestartCards(frame);
    }
    void OnArranged(const FrArrangedMsg &a) override {
        const HFrame description = FrGetChild(frame, kDescription);
        if (!description)
            return;
        FrSize size{};
        // Half the page's width and a height so large that it does not limit, so long text wraps
        // instead of being cut. On a page 1000 wide, text measured as 480 by 40 lands at x 260 and
        // y 28: its upper edge stays at 68 however many lines it has.
        const FrSize available{a.clientWidth / 2.0f, 100000.0f};
        FrMeasure(&size, description, &available);
        const FrPoint at{(a.clientWidth - size.w) / 2.0f, kDescriptionTop - size.h};
        FrSetRect(description, &at, &size);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        Chosen c{};
        if (!ChosenOf(n, &c) || !cr)
            return;
        ASSERTMSG(c.index >= 0 && uint32_t(c.index) < list.count, "CrProfession: a card past the list");
        // Repeats the assert's condition, so a bad index is dropped even where the assert lets the
        // program go on.
        if (c.index < 0 || uint32_t(c.index) >= list.count)
            return;
        // If professions 1, 2, 3, 4 and 6 are offered, card 4 gives profession 6.
        CrSelectProfession(cr, list.data[c.index]);
        if (c.confirm)
            FrNotifyParent(frame, kCrNotifyNext, 0, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        // Sex and chapter rebuild the cards. A changed profession renews the texts alone, so the
        // card control and the player's place in it are left as they are.
        if (msg->id == CR_MSG_SEX || msg->id == CR_MSG_CHAPTER)
            Build();
        else if (msg->id == CR_MSG_PROFESSION)
            SetTexts();
        return false;
    }

private:
    void Build() {
        if (!cr)
            return;
        const CardSelectParam param{0.33297f, 1.3f, 0.0f, 0.98898f, 1.0f, CrGetChapter(cr) == 1 ? 8u : 10u};
        const HFrame cards = MakeCards(frame, param);
        // Emptied along with the cards; entries left from the previous build would shift the
        // translation from card to profession.
        ArrayTruncate(&list, 0);
        // The card of the profession the server confirmed, profession 1's
        // when the chapter does not offer it.
        int32_t selected = -1, first = -1;
        for (uint32_t p = 1; p <= 10; ++p) {
            if (!CrProfessionAvailable(cr, p))
                continue;
            const HGrMaterial face = UiCardFaceMaterial(kProfessionCards[p - 1], false, kFaceStage, kProfessionFlags);
            // list.count is the index this card is about to get, so the push has to wait until the
            // card is added and both comparisons below have used the same number.
            AddCard(cards, list.count, true, face, kProfessionCard, ConstProfessionGetLabelId(p));
            HandleCloseSafe(HandleOf(face));
            if (p == 1)
                first = int32_t(list.count);
            if (p == CrGetProfession(cr))
                selected = int32_t(list.count);
            ArrayPush(&list, p);
        }
        if (selected < 0)
            selected = first;
        // When neither the confirmed profession nor profession 1 is offered, no card is selected
        // from here.
        if (selected >= 0)
            SelectCard(cards, uint32_t(selected));
    }
    void SetTexts() {
        if (!cr)
            return;
        const uint32_t p = CrGetProfession(cr);
        // Guards the table lookup below. A value outside 1 to 10 leaves the texts that are already
        // shown.
        if (p < 1 || p > 10)
            return;
        const TextString name = TextEncodeId(ConstProfessionGetNameId(p));
        if (const HFrame n = FrGetChild(frame, kName))
            CtlTextSetText(n, name);
        if (const HFrame d = FrGetChild(frame, kDescription))
            CtlTextSetText(
                d, TextEncodeIdParams(kDescriptions[p - 1], {{kNameParam, static_cast<const char16_t *>(name)}}));
    }

    CrContext *cr = nullptr;
    // Profession numbers in card order: entry i belongs to card i.
    CArray<uint32_t> list{10};
};

// ---------------------------------------------------------------------------
// The sex page
// ---------------------------------------------------------------------------
constexpr uint32_t kSexPictures[2] = {164467, 164465};
constexpr uint32_t kSexLabels[2] = {421, 420};
constexpr uint32_t kTargetWidth = 256, kTargetHeight = 512;
constexpr uint32_t kDeviceCaps = 19, kCapsTargets = 0x80000;
constexpr uint32_t kAnchorLink = 36543;
constexpr uint32_t kClearAll = 3;
constexpr float kPortraitFov = 0.3126f, kPortraitFar = 1000.0f;
// The up vector is -z, so a positive z offset lies lower in the picture. The eye is 1.4 and the
// aimed point 0.7 below the anchor, and the camera looks slightly upwards from a distance of about
// 67.
const Vec3 kEyeOffset{0.0f, 67.06707f, 1.401402f};
const Vec3 kTargetOffset{0.0f, 0.0f, 0.700701f};
const Vec3 kUp{0.0f, 0.0f, -1.0f};
const CardSelectParam kSexParam{0.4f, 0.8f, -0.2f, 0.0f, 1.0f, 4};

// The two targets every sex page draws its previews into, made by the
// first page that wants them and kept for the program's frames.
struct SexTargets {
    HGrTexture texture[2] = {};
    HGrMaterial material[2] = {};
    // The device's reset count when the targets were made. A different count at drawing time means
    // they belong to the time before a reset and must be made again.
    uint32_t resets = 0;
};
SexTargets g_targets;

HGrMaterial FaceOf(HGrTexture texture, uint32_t flags) {
    const uint32_t op = 0, stage = kFaceStage;
    return GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, flags, 0);
}
// Materials go before the textures they were made from. The handles are cleared as well, so a
// second call finds nothing left, and an empty texture[0] tells a new page to make the targets.
void ReleaseTargets() {
    for (uint32_t i = 0; i < 2; ++i) {
        HandleCloseClear(&g_targets.material[i]);
        HandleCloseClear(&g_targets.texture[i]);
    }
}
// Both targets or none: one that cannot be bound releases both.
bool MakeTargets() {
    ReleaseTargets();
    // Finishes what is queued before the render target is changed.
    GrDeviceFlush(nullptr);
    bool ok = true;
    for (uint32_t i = 0; i < 2 && ok; ++i) {
        g_targets.texture[i] = GrTextureCreateTarget(ImgSize{kTargetWidth, kTargetHeight}, 1);
        // Binding each texture and flushing is the test itself: a target counts as usable when it
        // exists and the flush succeeds. The first failure ends the loop.
        GrDeviceSetRenderTarget(nullptr, g_targets.texture[i], 1);
        ok = g_targets.texture[i] && GrDeviceFlush(nullptr);
    }
    // Runs on success and failure alike and before any release, so the device is not left drawing
    // into one of these textures.
    GrDeviceSetRenderTarget(nullptr, nullptr, 1);
    GrDeviceFlush(nullptr);
    if (!ok) {
        LogPrintf(2, "CrSex: the preview targets could not be made; the cards show their pictures");
        ReleaseTargets();
        return false;
    }
    for (uint32_t i = 0; i < 2; ++i)
        g_targets.material[i] = FaceOf(g_targets.texture[i], kProfessionFlags);
    // Stored on success only. After a failure the page that asked stops using targets, so it does
    // not try again at each frame.
    g_targets.resets = GrDeviceGetResetCount(nullptr);
    return true;
}

// Keeps two preview models, one per sex, and draws them into the shared targets whose materials
// are the card faces. The pictures are loaded in any case, so the page can change over to them
// when the targets are lost.
class CrSex : public CUiCtl {
public:
    static constexpr const char *kProcName = "CrSex";

    CrSex() {
        UiCharModelLightsAcquire();
        for (uint32_t i = 0; i < 2; ++i) {
            preview[i] = UiChModelCreate();
            // This reference is the one the destructor gives back. The lights are likewise
            // acquired once and released once per page.
            UiChModelAddRef(preview[i]);
        }
    }
    ~CrSex() {
        for (uint32_t i = 0; i < 2; ++i) {
            UiChModelRelease(preview[i]);
            HandleCloseSafe(HandleOf(fallback[i]));
        }
        UiCharModelLightsRelease();
    }

    void OnCreate(uintptr_t word) override { cr = ContextOf(word); }
    void OnInitialize() {
        // The order of the tests matters: without the capability bit MakeTargets is not called,
        // and targets made by an earlier page are reused. If those date from before a device
        // reset, OnRender notices it by the count.
        useTargets = (GrDeviceGetParam(nullptr, kDeviceCaps) & kCapsTargets) && (g_targets.texture[0] || MakeTargets());
        for (uint32_t i = 0; i < 2; ++i) {
            HGrTexture texture = GrTextureCreateFromFile(FileIdName(kSexPictures[i]).name, 0);
            // The material is made from the texture, after which this page's own texture reference
            // is closed. The material is kept until the destructor.
            fallback[i] = FaceOf(texture, kProfessionFlags);
            HandleCloseSafe(HandleOf(texture));
        }
        const HFrame cards = MakeCards(frame, kSexParam);
        for (uint32_t i = 0; i < 2; ++i)
            AddCard(cards, i, true, useTargets ? g_targets.material[i] : fallback[i], kWholeCard, kSexLabels[i]);
        if (cr)
            SelectCard(cards, CrGetSex(cr));
        // Needs the cards to exist, because it enables them by index as well as dressing the
        // previews.
        Refresh();
        FrRegisterMsg(frame, kFrMsgRender);
        FrRegisterMsg(frame, CR_MSG_PROFESSION);
    }
    void OnShowChanged(uintptr_t shown) override {
        if (shown)
            RestartCards(frame);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        Chosen c{};
        // The index becomes the sex directly, so anything other than 0 or 1 is dropped here.
        if (!ChosenOf(n, &c) || !cr || c.index < 0 || c.index > 1)
            return;
        CrSetSex(cr, uint32_t(c.index));
        if (c.confirm)
            FrNotifyParent(frame, kCrNotifyNext, 0, nullptr);
    }
    void OnRender(const FrRenderMsg &r) override {
        if (!useTargets || !FrIsShown(frame))
            return;
        if (GrDeviceGetResetCount(nullptr) != g_targets.resets) {
            // If the targets cannot be made again, the cards get their pictures and this page
            // stays with them from then on.
            if (!MakeTargets()) {
                useTargets = false;
                SetMaterials(fallback);
                return;
            }
            // The cards still hold the materials of the old targets and would not show what is
            // drawn from now on.
            SetMaterials(g_targets.material);
        }
        for (uint32_t i = 0; i < 2; ++i)
            Draw(i, r.fraction);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id == CR_MSG_PROFESSION)
            Refresh();
        return false;
    }

private:
    void SetMaterials(const HGrMaterial *materials) {
        const HFrame cards = FrGetChild(frame, kCardsId);
        for (uint32_t i = 0; cards && i < 2; ++i) {
            const CardMaterialParam m{i, materials[i]};
            FrSendMsg(cards, kCardSelectMsgMaterial, UiWord<kCardSelectMsgMaterial>(&m), nullptr);
        }
    }
    void Refresh() {
        if (!cr)
            return;
        // The campaign counts from 0 and the chapter from 1: campaign 2 becomes chapter 3. A
        // chapter of 0, not chosen yet, is treated as 1 so that there is equipment to show.
        uint32_t chapter = CrIsPvp(cr) ? CrGetCampaign(cr) + 1 : CrGetChapter(cr);
        if (!chapter)
            chapter = 1;
        const HFrame cards = FrGetChild(frame, kCardsId);
        for (uint32_t i = 0; i < 2; ++i) {
            // Both previews get the same chapter and the head slot's colour; what differs is the
            // appearance word made for each sex.
            UiChModelSetAppearance(preview[i], CrGetWordForSex(cr, i));
            UiChModelSetDefaultEquipment(preview[i], chapter, CrGetSlotColour(cr, 0));
            if (cards)
                FrSendMsg(cards, kCardSelectMsgEnable, UiWord<kCardSelectMsgEnable>(i), nullptr);
        }
    }
    // The preview of sex i from the front at its anchor's height, into its
    // target.
    void Draw(uint32_t i, float elapsed) {
        CArray<Vec3> anchors{4}, directions{4};
        UiChModelGetLinkLocations(preview[i], kAnchorLink, &anchors, &directions);
        // A model that reports no such link is viewed around the origin.
        const Vec3 anchor = anchors.count ? anchors.data[0] : Vec3{0.0f, 0.0f, 0.0f};
        // The three matrices are saved here and restored in reverse order at the end. A return
        // added in between would leave the stacks unbalanced for whatever is drawn next.
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_MODEL);
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, Vec3Add(anchor, kEyeOffset), Vec3Add(anchor, kTargetOffset), kUp);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransPerspective(GR_TRANS_PROJECTION, GR_FOV_VERTICAL, kPortraitFov, kPortraitFar,
                           float(kTargetWidth) / float(kTargetHeight));
        // Computed from the view and projection just loaded, so it must stay after them. The model
        // code is then told the portrait's eye point and direction in place of the previous
        // camera's.
        const Vec3 from = GrTransMapPoint(0, 0.0f, 0.0f), along = GrTransScreenDirection(0.0f, 0.0f);
        ModelViewChanged(from.x, from.y, from.z, along.x, along.y, along.z);
        GrTransLoadIdentity(GR_TRANS_MODEL);
        // One list serves both previews and is filled anew for each; without this the second card
        // would also draw the first card's models.
        ArrayTruncate(&drawList, 0);
        UiChModelUpdate(preview[i], elapsed, &drawList);
        if (drawList.count) {
            UiCharModelApplyLights(drawList.count, drawList.data);
            GrModelGroup(drawList.count, drawList.data);
        }
        // Sends off work queued for the previous target before the switch, so that it does not end
        // up in the portrait.
        GrDeviceFlush(nullptr);
        GrDeviceSetRenderTarget(nullptr, g_targets.texture[i], 1);
        const uint32_t clear = 0;
        // Done even when there is nothing to draw, so an empty preview does not keep the last
        // frame's image.
        GrDeviceClear(nullptr, kClearAll, &clear);
        if (drawList.count)
            GrDeviceRenderModels(nullptr, drawList.count, drawList.data, 0);
        // Goes back to the default target, and the flush completes the portrait before the cards
        // are drawn with it.
        GrDeviceSetRenderTarget(nullptr, nullptr, 1);
        GrDeviceFlush(nullptr);
        GrTransPop(GR_TRANS_MODEL, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
    }

    CrContext *cr = nullptr;
    UiChModel *preview[2] = {};
    HGrMaterial fallback[2] = {};
    CArray<HGrModel> drawList{16};
    bool useTargets = false;
};

uintptr_t SexProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The targets outlive single pages and no destructor frees them; they are released here, when
    // the whole class shuts down.
    if (msg->id == kFrMsgClassShutdown)
        ReleaseTargets();
    return UiCtlInstance<CrSex>::Proc(msg, value, out);
}

// ---------------------------------------------------------------------------
// The name page
// ---------------------------------------------------------------------------
constexpr uint32_t kNameLabel = 0, kNameEntry = 1;
constexpr uint32_t kNameLabelStyle = 768, kNameLabelFont = 7, kNameLabelText = 359;
constexpr uint32_t kNameLabelColour = 0xFFFFEAB8;
constexpr uint32_t kNameSound = 175334;
// Placement flags for the column; Layout uses one for the label and one for the entry field below
// it.
constexpr uint32_t kLabelPlace = 276, kEntryPlace = 304;
constexpr float kNameGap = 4.0f;

class CrName : public CUiColumnCtl {
public:
    static constexpr const char *kProcName = "CrName";
    static constexpr FrProc kBaseProc = UiArtPanelProc;

    void OnCreate(uintptr_t word) override { cr = ContextOf(word); }
    void OnInitialize() {
        const HFrame label = FrCreate(frame, kNameLabelStyle, kNameLabel, CtlTextProc, 0, nullptr);
        FrSetFont(label, kNameLabelFont);
        SetTextColour(label, kNameLabelColour);
        CtlTextSetText(label, TextEncodeId(kNameLabelText));
        // Passed by address from the stack, so the name control has to read it during creation.
        const uint32_t kind = kUiNameKindCharacter;
        const HFrame entry = FrCreate(frame, 0, kNameEntry, UiNameCreatorProc, uintptr_t(&kind), nullptr);
        FrSetFocus(entry);
    }
    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId != kNameEntry || n.code != kUiNameNotifyChecked || !cr)
            return;
        UiPlaySound(FileIdName(kNameSound).name, 0);
        uint32_t verdict = 0;
        // Asks the control that sent the notification. The verdict starts at 0, so an unanswered
        // question counts as 0, and it is this verdict, not the text, that goes to CrSetName. The
        // sound plays whatever the answer.
        FrSendMsg(n.sender, kUiNameMsgValid, 0, &verdict);
        CrSetName(cr, verdict);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kCrNameMsgCopy)
            return false;
        const CrNameCopy *copy = UiArg<kCrNameMsgCopy>(value);
        const HFrame entry = FrGetChild(frame, kNameEntry);
        // Copies the text into the caller's buffer, with units passed along as its size. A missing
        // buffer, a size of 0 or a missing entry leaves the buffer untouched, yet the message is
        // still reported as handled.
        if (copy && copy->name && copy->units && entry)
            FrSendMsg(entry, kUiNameMsgText, copy->units, copy->name);
        return true;
    }

private:
    void Layout(float width, float height, FrSize *desired) override {
        // Serves measuring and arranging with the same steps: with desired given, the column works
        // out a size and returns it, otherwise it places the frames. The order of the calls is the
        // order on the page, with a gap of 4 between label and entry.
        UiColumn c(width, height, desired != nullptr);
        c.Place(FrGetChild(frame, kNameLabel), kLabelPlace);
        c.Inset(kFrPlaceTop, kNameGap);
        c.Place(FrGetChild(frame, kNameEntry), kEntryPlace);
        if (desired)
            *desired = c.Size();
    }

    CrContext *cr = nullptr;
};

}  // namespace ui_cr_pages

uintptr_t CrChapterProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ui_cr_pages::CrChapter, CrChapterProc>(msg, value, out);
}
uintptr_t CrProfessionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ui_cr_pages::CrProfession, CrProfessionProc>(msg, value, out);
}
uintptr_t CrSexProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The other pages get their name through UiCtlNamedProc. This one goes through SexProc for the
    // shutdown step, so its name is set by hand when the class starts.
    if (msg->id == kFrMsgClassInit)
        FrNameProc(CrSexProc, ui_cr_pages::CrSex::kProcName);
    return ui_cr_pages::SexProc(msg, value, out);
}
uintptr_t CrNameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlNamedProc<ui_cr_pages::CrName, CrNameProc>(msg, value, out);
}
