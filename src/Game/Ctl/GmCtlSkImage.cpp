// The skill image: the icon of one skill from the icon texture cache, drawn
// through a built-in material that lays the kind's border over it, and the
// overlay children its owner switches on and off. Beside it the recharge
// clock's geometry, the selection frame, the HUD's quad model and the skill
// list's preference values.
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/It/ItCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrGeo.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Ctl/GmCtlSkImageInt.h"
#include "Game/Ctl/GmItemApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiIconApi.h"

namespace {
namespace gmctl_skimage {

constexpr uint32_t kRenderClass = 6;
constexpr uint32_t kIconLayer = 5;
constexpr uint32_t kBorderAtlas = 265556, kDefaultIcon = 265559;
constexpr uint32_t kGreyColor = 0xC0404040;  // grey 64, alpha 192
constexpr uint32_t kMaterialFlags = 994;
constexpr uint32_t kBorderCount = 12;
constexpr uint32_t kCapsPrograms = 0x8000, kCapsFixedLight = 0x200;
// The atlas holds square cells, four to a row, so a row covers 224 of the 256 texels and the rest
// stays unused by BorderGeoset.
constexpr float kAtlasSide = 256, kCellSide = 56;

// ---------------------------------------------------------------------------
// Module state: made at the class start, closed at its end.
// ---------------------------------------------------------------------------
struct Module {
    HGrTexture grey = nullptr;
    HGrTexture atlas = nullptr;
    HGrMaterial defaults[2] = {nullptr, nullptr};  // normal, greyed
    HGrGeoset borders[kBorderCount] = {};
    // Set at the end of ClassStart and cleared in ClassEnd, which does nothing while it is 0.
    uint32_t started = 0;
};
Module g_module;
// Borrowed from GmCtlSkImageSetServices, not copied, and may be null; the readers test it before
// they use a member.
const GmCtlSkImageServices *g_services = nullptr;

// A service that was not supplied answers 0, which the callers treat as no agent or no state.
uint32_t Ask(uint32_t (*f)()) {
    return f ? f() : 0;
}
uint32_t Ask(uint32_t (*f)(uint32_t), uint32_t a) {
    return f ? f(a) : 0;
}

// Id 0 and ids above the maximum give null without a table lookup; the border, colour and
// requirement rules all accept null.
const SkillDef *Skill(uint32_t id) {
    return id && id <= kGmSkImageMaxSkill ? ConstGetSkill(id) : nullptr;
}

// The skill's material: the icon (coordinate set 0) times the model
// colour, then (greyed) the grey texture blended over it by its alpha, then
// the border atlas (set 1) by the border's alpha.
HGrMaterial SkillMaterial(HGrTexture icon, uint32_t greyed) {
    constexpr uint32_t kOpReplace = 0, kOpAlphaBlend = 7;
    constexpr uint32_t kIconStage = kGrStageCombineMul | kGrStageDrawColour | kGrStageDrawAlpha;
    // The grey layer goes in below the border, so greying darkens the icon and leaves the border's
    // colours as they are.
    if (greyed) {
        const HGrTexture textures[3] = {icon, g_module.grey, g_module.atlas};
        const uint32_t ops[3] = {kOpReplace, kOpAlphaBlend, kOpAlphaBlend};
        const uint32_t stages[3] = {kIconStage, 0, 0};
        // Icon and grey share coordinate set 0; the border atlas reads set 1, which BorderGeoset
        // fills with the cell's place in the atlas.
        const int32_t sets[3] = {0, 0, 1};
        return GrMaterialCreate(3, textures, ops, stages, sets, nullptr, kMaterialFlags, 0);
    }
    const HGrTexture textures[2] = {icon, g_module.atlas};
    const uint32_t ops[2] = {kOpReplace, kOpAlphaBlend};
    const uint32_t stages[2] = {kIconStage, 0};
    const int32_t sets[2] = {0, 1};
    return GrMaterialCreate(2, textures, ops, stages, sets, nullptr, kMaterialFlags, 0);
}

// Two coordinate pairs per vertex: the first for the icon, the second for the border atlas. The
// order must match the vertex format given to GrGeosetCreate.
struct BorderVertex {
    float x, y, z, u0, v0, u1, v1;
};

// Builds a unit square for one border. Border 0 uses cell 4, so x = 0 and y = 56: u runs from
// 0.5/256 to 55.5/256 and v from 56.5/256 to 111.5/256.
HGrGeoset BorderGeoset(uint32_t border) {
    const uint32_t k = GmCtlSkBorderCell(border);
    ASSERT(k < 16);
    const float x = kCellSide * float(k % 4), y = kCellSide * float(k / 4);
    // The half texel taken off each side keeps filtered sampling inside the cell, so a
    // neighbouring border does not bleed in.
    const float u0 = x / kAtlasSide + 0.5f / kAtlasSide, u1 = (x + kCellSide) / kAtlasSide - 0.5f / kAtlasSide;
    const float v0 = y / kAtlasSide + 0.5f / kAtlasSide, v1 = (y + kCellSide) / kAtlasSide - 0.5f / kAtlasSide;
    // The icon's coordinates stop a sixteenth short of its edges, which crops its rim under the
    // border. The y = 0 edge takes the larger v in both sets.
    const BorderVertex v[4] = {
        {0, 0, 0, 0.0625f, 0.9375f, u0, v1},
        {1, 0, 0, 0.9375f, 0.9375f, u1, v1},
        {0, 1, 0, 0.0625f, 0.0625f, u0, v0},
        {1, 1, 0, 0.9375f, 0.0625f, u1, v0},
    };
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    return GrGeosetCreate(4, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0 | (GR_FVF_TEX0 << 1)), v, 6, kIndices, 0);
}

// Makes what every skill image shares. The grey and atlas textures must exist before SkillMaterial
// runs, because it reads both from g_module.
void ClassStart() {
    ASSERT(!g_module.started);
    GmCtlTextureCache *cache = GmCtlTexCacheAddRef();
    ASSERT(!g_module.grey && !g_module.atlas);
    g_module.grey = GrBuildColorTexture(kGreyColor);
    g_module.atlas = GrTextureCreateFromFile(FileIdName(kBorderAtlas).name, 0x10);
    // With no device the caps count as 0, which leads into the DXT1 branch below.
    const uint32_t caps = GrDeviceExists() ? GrDeviceGetParam(nullptr, kGrParamCaps) : 0;
    // This comes before the first acquire, so the default icon is already requested under the
    // chosen format.
    if (!(caps & kCapsPrograms) || (caps & kCapsFixedLight)) {
        const GmCtlTexCacheFormat dxt1{kImgFmtDxt1, 64, 64};
        GmCtlTexCacheSetFormat(cache, &dxt1);
    }
    HGrTexture icon = nullptr;
    // Two things are taken here: a cache entry, held until ClassEnd releases it, and a texture
    // handle, closed below once both materials are made.
    GmCtlTexCacheAcquire(cache, kDefaultIcon, &icon);
    g_module.defaults[1] = SkillMaterial(icon, 1);
    g_module.defaults[0] = SkillMaterial(icon, 0);
    HandleCloseClear(&icon);
    for (uint32_t i = kBorderCount; i-- > 0;)
        g_module.borders[i] = BorderGeoset(i);
    g_module.started = 1;
}

// Undoes ClassStart, and a second call returns at once. The default icon goes back to the cache
// before the module's hold on the cache is released at the end.
void ClassEnd() {
    if (!g_module.started)
        return;
    HandleCloseClear(&g_module.grey);
    GmCtlTexCacheRelease(GmCtlTexCacheShared(), kDefaultIcon);
    HandleCloseClear(&g_module.defaults[0]);
    HandleCloseClear(&g_module.defaults[1]);
    HandleCloseClear(&g_module.atlas);
    for (HGrGeoset &g : g_module.borders)
        HandleCloseClear(&g);
    g_module.started = 0;
    GmCtlTexCacheReleaseModule();
}

// The order keys of the children by child id.
constexpr int32_t kOrderKey[kGmSkChildCount] = {8, 3, 14, 2, 11, 12, 10, 0, 13, 6, 9, 7, 4, 1, 5};
// Indexed by child id like kOrderKey, so a new child needs an entry at the same position in both
// tables.
constexpr FrProc kChildProc[kGmSkChildCount] = {
    GmCtlSkCornerMarkProc, GmCtlSkChargeProc, GmCtlSkCaptureProc,  GmCtlSkCountdownProc, GmCtlSkWashProc,
    GmCtlSkFrameProc,      GmCtlSkHotkeyProc, GmCtlSkPlaceholderProc, GmCtlSkGlowProc,   GmCtlSkAnimProc,
    GmCtlSkActiveMarkProc, GmCtlSkPlainProc,  GmCtlSkClockProc,    GmCtlSkBadgesProc,    GmCtlSkHaloProc,
};

// ---------------------------------------------------------------------------
// The per-frame object.
// ---------------------------------------------------------------------------
class CGmSkImage : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSkImage";

    uint32_t greyed = 0;
    // Null until BuildLook makes it; DropLook clears it whenever the icon or the greying changes.
    HGrMaterial material = nullptr;
    HGrModel model = nullptr;
    uint32_t skill = 0;
    // Nonzero exactly while this image holds one cache entry for the file; SetSkill and the
    // destructor release it by this value.
    uint32_t iconFile = 0;
    // The owner's wish for the plain overlay. The child itself exists only while EvaluateOverlays
    // finds nothing that outranks it.
    uint32_t plain = 0;
    uint32_t agent = 0;

    ~CGmSkImage() {
        HandleCloseClear(&model);
        HandleCloseClear(&material);
        if (iconFile)
            GmCtlTexCacheRelease(GmCtlTexCacheShared(), iconFile);
    }

    void OnInitialize() {
        // Only a watching image listens to the game. OnUiMessage asserts the same style bit, so
        // the two must stay in step.
        if (FrTestStyle(frame, kGmSkImageWatch)) {
            for (UiMsg code : {UI_MSG_CHAR_STATE_BITS, UI_MSG_CHAR_STATUS_DOT, UI_MSG_SELECTION_CHANGED,
                               UI_MSG_ITEM_EQUIPPED, UI_MSG_ITEM_UNEQUIPPED})
                FrRegisterMsg(frame, code);
        }
        EvaluateRequirements();
    }

    // Hands the rules both style bits in one word; they test kGmSkImageKindBorder and
    // kGmSkImageWatch separately.
    uint32_t Style() const { return FrTestStyle(frame, kGmSkImageKindBorder | kGmSkImageWatch); }

    HFrame Child(uint32_t id) const { return FrGetChild(frame, int32_t(id)); }

    // Makes a child without looking for an existing one; a caller that wants at most one checks
    // Child first. Returns 0 when the frame can't be made.
    HFrame Create(uint32_t id, uintptr_t param = 0, uint32_t style = 128) {
        const HFrame child = FrCreate(frame, style, id, kChildProc[id], param, nullptr);
        if (!child)
            return 0;
        FrSetOrder(child, kOrderKey[id]);
        FrSetMouseFlags(child, 0, 0xFFFFFFFFu);
        FrSize size{};
        FrGetRects(frame, nullptr, &size, nullptr, nullptr);
        // Placed at once, because OnArranged reaches only the children that exist when the parent
        // is laid out.
        Place(id, child, size);
        return child;
    }

    void Place(uint32_t id, HFrame child, const FrSize &size) {
        const FrPoint at{0, 0};
        // The hotkey keeps its own size in the bottom right corner; every other child covers the
        // whole image.
        if (id != kGmSkChildHotkey) {
            FrSetRect(child, &at, &size);
            return;
        }
        FrRectF inside{0, 0, size.w, size.h};
        FrRectPlace(child, kFrPlaceBottom | kFrPlaceRight, &inside, nullptr);
    }

    // Makes the child exist exactly when on; 1 when that changed anything.
    uint32_t Present(uint32_t id, uint32_t on) {
        const HFrame child = Child(id);
        if (on && !child)
            return Create(id) ? 1 : 0;
        // Callers use the answer to decide whether the overlays must be weighed again, so a failed
        // creation above counts as no change.
        if (!on && child) {
            FrDestroy(child);
            return 1;
        }
        return 0;
    }

    // Throws the look away without rebuilding it. The invalidated layer brings on a draw, and
    // OnDraw calls BuildLook, so several changes before one draw cost a single rebuild.
    void DropLook() {
        HandleCloseClear(&model);
        HandleCloseClear(&material);
        FrInvalidateLayers(frame, 1u << kIconLayer);
    }

    // Moves the image to another skill. Both the border and the icon depend on the skill, so model
    // and material go together.
    void SetSkill(uint32_t s) {
        if (s == skill)
            return;
        skill = s;
        DropLook();
        // The placeholder was made for the old icon file; OnDraw makes a new one if the new file
        // is absent too.
        Present(kGmSkChildPlaceholder, 0);
        if (iconFile) {
            GmCtlTexCacheRelease(GmCtlTexCacheShared(), iconFile);
            // Cleared so that a skill without an icon does not leave the destructor an entry that
            // was already released.
            iconFile = 0;
        }
        // A skill the table names no icon for has none: the default look, no
        // cache entry, nothing to wait for.
        if (s && (iconFile = UiSkillIconFileId(s)) != 0)
            GmCtlTexCacheAcquire(GmCtlTexCacheShared(), iconFile, nullptr);
        // The countdown's colour follows the skill's kind. One that exists is recoloured here; one
        // made later gets its colour when kGmSkImageCountdown creates it.
        if (HFrame countdown = Child(kGmSkChildCountdown))
            FrSendMsg(countdown, kGmSkCountdownColor, GmCtlSkKindColor(Style(), Skill(skill)), nullptr);
        EvaluateRequirements();
    }

    // Fills in whichever of material and model is missing, so it is cheap when nothing changed. A
    // part that could not be made stays null and is tried again on the next call.
    void BuildLook() {
        if (!material) {
            if (iconFile) {
                HGrTexture icon = nullptr;
                GmCtlTexCacheGetTexture(GmCtlTexCacheShared(), iconFile, &icon);
                material = SkillMaterial(icon, greyed);
                // Closes the local texture handle; the cache entry behind iconFile stays held.
                HandleCloseClear(&icon);
            } else if (HGrMaterial d = g_module.defaults[greyed ? 1 : 0]) {
                // Duplicated so that DropLook and the destructor can close this handle like one of
                // their own while the shared default stays open.
                material = HandleAs<HGrMaterial>(HandleDuplicate(HandleOf(d)));
            }
        }
        if (!model) {
            // GmCtlSkBorderIndex answers 0 to 11, which fits the twelve borders made at class
            // start.
            const HHandle geometry = HandleOf(g_module.borders[GmCtlSkBorderIndex(Style(), Skill(skill))]);
            if (geometry && material) {
                model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
                if (model)
                    GrModelSetRenderClass(model, kRenderClass);
            }
        }
    }

    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & (1u << kIconLayer)))
            return;
        BuildLook();
        if (model) {
            GrTransLoadIdentity(GR_TRANS_MODEL);
            // The geometry is a unit square, so the frame's size is the scale: a 64 by 48 frame
            // uses 64, 48, 1. A resize therefore needs no new model.
            GrTransScale(GR_TRANS_MODEL, Vec3{p.width, p.height, 1});
            GrModelSetTransform(model, 0);
            FrAddModels(frame, 1, &model, kIconLayer);
        }
        // Checked on each draw of the icon layer. The Child test keeps repeated draws from
        // stacking placeholders while the file is absent.
        if (iconFile && !FileIdExists(nullptr, iconFile, 0) && !Child(kGmSkChildPlaceholder))
            Create(kGmSkChildPlaceholder, iconFile);
    }

    // Which of the overlapping overlays show.
    void EvaluateOverlays() {
        // The bits record what is present: 2 wash, 8 clock, 4 animation, 1 charge, 0x10 unmet
        // badges. Order is rank, since each step looks at the bits set before it. With wash and
        // clock both there, only the wash shows and flags ends at 2.
        uint32_t flags = 0;
        if (HFrame wash = Child(kGmSkChildWash)) {
            FrShow(wash, 1);
            flags = 2;
        }
        if (HFrame clock = Child(kGmSkChildClock)) {
            FrShow(clock, flags == 0);
            if (flags == 0)
                flags = 8;
        }
        if (HFrame anim = Child(kGmSkChildAnimation)) {
            FrShow(anim, flags == 0);
            if (flags == 0)
                flags = 4;
        }
        if (HFrame charge = Child(kGmSkChildCharge)) {
            // Wash and animation hide the charge, but the clock does not: clock and charge show
            // together and give 8 | 1 = 9.
            const bool show = !(flags & (2 | 4));
            FrShow(charge, show);
            if (show)
                flags |= 1;
        }
        // The badges are never hidden here; an unmet requirement only keeps the plain overlay
        // away.
        if (HFrame badges = Child(kGmSkChildBadges)) {
            uint32_t unmet = 0;
            FrSendMsg(badges, kGmSkBadgesUnmet, 0, &unmet);
            if (unmet)
                flags |= 0x10;
        }
        // Plain exists only when it is wanted and no bit is set, so a lone clock is enough to
        // remove it.
        Present(kGmSkChildPlain, plain && flags == 0);
    }

    // Fills in the live part of the state. The caller must set s->skill first, because the held
    // weapon is looked up only for a skill with weapon bits.
    void ReadGameState(GmSkReqState *s) const {
        s->controlled = ChCliGetControlledAgentId();
        const uint32_t target = g_services ? Ask(g_services->selectedAgent) : 0;
        // With no target, or one that is not valid, targetValid stays 0 and GmCtlSkRequirements
        // counts any target demand as unmet.
        if (target && Ask(g_services->agentValid, target)) {
            s->targetValid = 1;
            s->targetMode = Ask(g_services->charMode, target);
            s->targetCondition = Ask(g_services->charCondition, target);
            s->targetFlags = Ask(g_services->charFlags, target);
        }
        s->observing = MsCliIsObserving();
        // While observing, the rules skip the weapon test, so the inventory need not be read.
        if (!s->skill || !s->skill->attackBits || s->observing)
            return;
        const uint32_t inventory = GmItemGetAgentInventory(agent);
        uint32_t shown = 0;
        // Without an inventory or item, heldType stays 0, which the rules map to no weapon at all.
        if (const uint32_t item = inventory ? ItCliAgentGetEquippedItem(inventory, 0, &shown) : 0)
            if (const ItCliItemData *data = ItCliItemGetData(item))
                s->heldType = data->holdKind;
    }

    // Recomputes the badges from skill, agent, style and game state, then makes, updates or
    // removes the badge child. It runs whenever one of those inputs changes.
    void EvaluateRequirements() {
        GmSkReqState s{};
        s.style = Style();
        s.agent = agent;
        s.skill = Skill(skill);
        // Without an agent no badge but the kind's can show: the game state
        // is not asked (an image outside the game has none to ask).
        if (agent)
            ReadGameState(&s);
        const GmSkBadges b = GmCtlSkRequirements(s);
        // 6, 6 and 9 are the values for no badge in the three places, so the child has nothing to
        // draw and is removed.
        if (b.category == 6 && b.target == 6 && b.weapon == 9) {
            if (Present(kGmSkChildBadges, 0))
                EvaluateOverlays();
            return;
        }
        HFrame badges = Child(kGmSkChildBadges);
        if (!badges)
            badges = Create(kGmSkChildBadges);
        uint32_t changed = 0;
        if (badges)
            FrSendMsg(badges, kGmSkBadgesSet, reinterpret_cast<uintptr_t>(&b), &changed);
        // The badge child says through changed whether the new set differs; only then can the
        // unmet bit that EvaluateOverlays reads have moved.
        if (changed)
            EvaluateOverlays();
    }

    // A child made or destroyed by a flag, the overlays decided again when
    // it changed and the child is one of those they weigh.
    void Flag(uint32_t id, uintptr_t on, bool weighs) {
        if (Present(id, on != 0) && weighs)
            EvaluateOverlays();
    }

    // 77 and 84: {remaining, total} or null.
    static float Remaining(const float *pair) { return pair ? pair[0] : 0; }

    // Handles the owner's requests and returns true for those it knows; anything else goes on to
    // OnUiMessage.
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *out) {
        switch (msg->id) {
        case kGmSkImageCapture:
            Create(kGmSkChildCapture);
            return true;
        case kGmSkImageCloneModel: {
            // The image may not have been drawn yet, so the look is built here on demand.
            BuildLook();
            auto *record = static_cast<GmSkImageModelOut *>(out);
            ASSERT(record);
            // The receiver gets its own clone, so a later DropLook does not take its model away.
            // The rectangle is the unit square the geometry is built in.
            record->model = model ? GrModelClone(model) : nullptr;
            record->rect[0] = 0, record->rect[1] = 0, record->rect[2] = 1, record->rect[3] = 1;
            return true;
        }
        case kGmSkImageAgent:
            if (uint32_t(value) != agent) {
                agent = uint32_t(value);
                EvaluateRequirements();
            }
            return true;
        case kGmSkImageCharge: {
            const uint32_t *pair = UiArg<kGmSkImageCharge>(value);
            const uint32_t current = pair ? pair[0] : 0, maximum = pair ? pair[1] : 0;
            // A full or absent charge removes the child: 4 of 4 and null (0 of 0) both go to the
            // else branch. As the numbers are unsigned, passing this test also means maximum is at
            // least 1, so the division is defined; 3 of 4 gives 0.75.
            if (current < maximum) {
                if (!Child(kGmSkChildCharge) && Create(kGmSkChildCharge))
                    EvaluateOverlays();
                float fraction = float(current) / float(maximum);
                // Looked up again rather than taken from Create, which covers both an older child
                // and a creation that failed.
                if (HFrame charge = Child(kGmSkChildCharge))
                    FrSendMsg(charge, kGmSkChargeFraction, reinterpret_cast<uintptr_t>(&fraction), nullptr);
            } else if (Present(kGmSkChildCharge, 0)) {
                EvaluateOverlays();
            }
            return true;
        }
        case kGmSkImageChargeFlash: {
            ASSERTMSG(value, "Clearing the adrenaline timer on a skill image is currently not supported. Bug "
                             "Quellan about this.");
            HFrame charge = Child(kGmSkChildCharge);
            // With no charge child there is nothing to flash and the answer is 0.
            const uintptr_t answer = charge ? FrSendMsg(charge, kGmSkChargeFlash, value, nullptr) : 0;
            if (out)
                *static_cast<uintptr_t *>(out) = answer;
            return true;
        }
        case kGmSkImageCorner:
            Present(kGmSkChildCorner, value != 0);
            return true;
        case kGmSkImageGrey:
            // Compares truth values, so going from 1 to 2 does not throw the look away. The
            // material has to be rebuilt because greying adds a texture layer to it.
            if ((value != 0) != (greyed != 0)) {
                greyed = value != 0;
                DropLook();
            }
            return true;
        case kGmSkImageCountdown:
            if (Remaining(UiArg<kGmSkImageCountdown>(value)) > 0) {
                HFrame countdown = Child(kGmSkChildCountdown);
                // A new countdown is given its colour before its first value; an existing one
                // already has it.
                if (!countdown && (countdown = Create(kGmSkChildCountdown)) != 0)
                    FrSendMsg(countdown, kGmSkCountdownColor, GmCtlSkKindColor(Style(), Skill(skill)), nullptr);
                if (countdown)
                    FrSendMsg(countdown, kGmSkCountdownValue, value, nullptr);
            } else {
                Present(kGmSkChildCountdown, 0);
            }
            return true;
        case kGmSkImageWash:
            Flag(kGmSkChildWash, value, true);
            return true;
        case kGmSkImageFrame:
            Flag(kGmSkChildFrame, value, false);
            return true;
        case kGmSkImageHotkey: {
            ASSERTMSG(value <= kGmSkImageNoKey, "GmCtlSkImage: a key id above 117");
            // This one id means no key and removes the child; any other id is handed to the hotkey
            // child, which is made first if needed.
            if (value == kGmSkImageNoKey) {
                Present(kGmSkChildHotkey, 0);
                return true;
            }
            HFrame hotkey = Child(kGmSkChildHotkey);
            if (!hotkey)
                hotkey = Create(kGmSkChildHotkey, 0, 256);
            if (hotkey)
                FrSendMsg(hotkey, kGmSkHotkeyKey, value, nullptr);
            return true;
        }
        case kGmSkImageGlow:
            Flag(kGmSkChildGlow, value, false);
            return true;
        case kGmSkImageAnimation:
            Flag(kGmSkChildAnimation, value, true);
            return true;
        case kGmSkImageActive:
            Flag(kGmSkChildActive, value, false);
            return true;
        case kGmSkImageRecharge:
            if (Remaining(UiArg<kGmSkImageRecharge>(value)) > 0) {
                HFrame clock = Child(kGmSkChildClock);
                // The overlays are weighed only when the clock appears, since a new value for an
                // existing clock does not change which overlays show.
                if (!clock && (clock = Create(kGmSkChildClock)) != 0)
                    EvaluateOverlays();
                if (clock)
                    FrSendMsg(clock, kGmSkClockValue, value, nullptr);
            } else if (Present(kGmSkChildClock, 0)) {
                EvaluateOverlays();
            }
            return true;
        case kGmSkImageHalo:
            Flag(kGmSkChildHalo, value, false);
            return true;
        case kGmSkImagePlain:
            if ((value != 0) != (plain != 0)) {
                // Stored before the evaluation, which reads plain to decide whether the child
                // exists.
                plain = value != 0;
                EvaluateOverlays();
            }
            return true;
        case kGmSkImageSkill:
            ASSERTMSG(value <= kGmSkImageMaxSkill, "GmCtlSkImage: a skill id above 3421");
            SetSkill(uint32_t(value));
            return true;
        default:
            break;
        }
        return OnUiMessage(msg->id, value);
    }

    bool OnUiMessage(uint32_t code, uintptr_t value) {
        switch (code) {
        case UI_MSG_CHAR_STATE_BITS: {
            ASSERT(FrTestStyle(frame, kGmSkImageWatch));
            const uint32_t *words = UiArg<UI_MSG_CHAR_STATE_BITS>(value);
            // State bits of agents other than the selected one can't change the target badge, so
            // they are skipped.
            if (words && g_services && words[0] == Ask(g_services->selectedAgent))
                EvaluateRequirements();
            return true;
        }
        case UI_MSG_CHAR_STATUS_DOT:
        case UI_MSG_SELECTION_CHANGED:
            ASSERT(FrTestStyle(frame, kGmSkImageWatch));
            EvaluateRequirements();
            return true;
        case UI_MSG_ITEM_EQUIPPED:
        case UI_MSG_ITEM_UNEQUIPPED: {
            ASSERT(FrTestStyle(frame, kGmSkImageWatch));
            const uint32_t *words = code == UI_MSG_ITEM_EQUIPPED ? UiArg<UI_MSG_ITEM_EQUIPPED>(value)
                                                                 : UiArg<UI_MSG_ITEM_UNEQUIPPED>(value);
            // Reacts only when the event names this image's agent's inventory and its third word
            // is 0; the first word is the inventory id.
            if (agent && words && words[0] == GmItemGetAgentInventory(agent) && words[2] == 0)
                EvaluateRequirements();
            return true;
        }
        default:
            return false;
        }
    }

    void OnNotifyChild(FrNotifyRecord &n) {
        // The clock reports its own end. It is destroyed first because EvaluateOverlays goes by
        // which children exist, and a clock still found there would keep the animation hidden.
        if (n.childId == kGmSkChildClock && n.code == kGmSkNotifyClockDone) {
            FrDestroy(n.sender);
            EvaluateOverlays();
        }
    }

    // Places all children again with the new client size; the list of ids has gaps, as most
    // children exist only on demand.
    void OnArranged(const FrArrangedMsg &a) {
        const FrSize size{a.clientWidth, a.clientHeight};
        for (uint32_t id = 0; id < kGmSkChildCount; ++id)
            if (HFrame child = Child(id))
                Place(id, child, size);
    }
};

}  // namespace gmctl_skimage
}  // namespace

using namespace gmctl_skimage;

// The shared textures, materials and borders are made before the class message reaches the
// instance code, and released the same way at shutdown.
uintptr_t GmCtlSkImageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgClassInit)
        ClassStart();
    else if (msg->id == kFrMsgClassShutdown)
        ClassEnd();
    return CtlInstance<CGmSkImage>::Proc(msg, value, out);
}

// The pointer is kept, so the table must outlive its use here. Null is accepted and makes targets
// read as absent.
void GmCtlSkImageSetServices(const GmCtlSkImageServices *services) {
    g_services = services;
}

// ---------------------------------------------------------------------------
// The rules.
// ---------------------------------------------------------------------------
uint32_t GmCtlSkBorderCell(uint32_t border) {
    // Maps a border number to its atlas cell, counted along rows of four: border 6 is cell 2 in
    // the first row, border 10 is cell 10 in the third.
    static constexpr uint32_t kCells[kBorderCount] = {4, 5, 6, 7, 8, 9, 2, 3, 0, 1, 10, 11};
    ASSERT(border < kBorderCount);
    return kCells[border];
}

// Borders come in pairs, and flag bit 4 selects the second of a pair. Type 6 with profession 10
// and that flag gives 10 + 1 = 11. Without the kind style the answer is 8 or 9, and without a
// skill it is 8.
uint32_t GmCtlSkBorderIndex(uint32_t style, const SkillDef *skill) {
    if (!skill)
        return 8;
    const uint32_t x = (skill->flags & 4) ? 1 : 0;
    if (!(style & kGmSkImageKindBorder))
        return 8 + x;
    switch (skill->type) {
    case 4:
        return 4 + x;
    case 6:
        return (skill->profession == 10 ? 10 : 2) + x;
    case 8:
        return x;
    default:
        return 6 + x;
    }
}

// Splits the skills by the same types as GmCtlSkBorderIndex, so a new type needs a case in both
// for border and countdown to agree. The top byte is alpha, full in every case.
uint32_t GmCtlSkKindColor(uint32_t style, const SkillDef *skill) {
    if (!skill)
        return 0xFFFFFFFFu;
    if (!(style & kGmSkImageKindBorder))
        return 0xFFC3C1BBu;
    switch (skill->type) {
    case 4:
        return 0xFFE93DB5u;
    case 6:
        return skill->profession == 10 ? 0xFFBE9F49u : 0xFFA8D438u;
    case 8:
        return 0xFFDFB13Eu;
    default:
        return 0xFF4E9C49u;
    }
}

// Works from its argument alone and asks the game nothing. Categories and targets use 6 for no
// badge, weapons use 9.
GmSkBadges GmCtlSkRequirements(const GmSkReqState &s) {
    const SkillDef *d = s.skill;
    GmSkBadges b{6, 6, 9, 0};
    // 1. The category.
    if (d) {
        // The attack kinds 1 to 3 win over the skill type; the type counts only for the rest. Kind
        // 0 with type 25 gives category 5.
        switch (d->attackKind) {
        case 1: b.category = 1; break;
        case 2: b.category = 2; break;
        case 3: b.category = 0; break;
        default:
            b.category = d->type == 4 ? 4 : d->type == 6 ? 3 : d->type == 25 ? 5 : 6;
            break;
        }
    }
    // 2. The target badge and whether the target meets it.
    uint32_t targetUnmet = 0;
    const uint32_t r = d ? (d->stateBits & 0x1F) : 0;
    // Target demands are judged only for the agent under the player's control; for any other the
    // target badge stays 6 and nothing is unmet.
    if (s.agent && s.agent == s.controlled && r) {
        uint32_t met = 0;
        // A target in another mode meets nothing, so each demanded bit then counts as unmet.
        if (s.targetValid && (s.targetMode == 2 || s.targetMode == 3)) {
            if (s.targetCondition == 3)
                met |= 1;
            if (s.targetCondition == 1)
                met |= 2;
            if (s.targetCondition == 2)
                met |= 4;
            if (s.targetFlags & 0x80)
                met |= 8;
            if (s.targetFlags & 0x800)
                met |= 0x10;
            met &= r;
        }
        // One badge stands for all demands, picked in the order 2, 4, 1, 8, 0x10, while unmet
        // looks at every bit. With r = 0x0A and only condition 1 true, the badge is 1 and bit 8
        // still makes it unmet.
        b.target = (r & 2) ? 1 : (r & 4) ? 2 : (r & 1) ? 0 : (r & 8) ? 3 : 4;
        targetUnmet = (r & ~met) ? 1 : 0;
    }
    // 3. The weapon badge and whether the held weapon meets it.
    uint32_t weaponUnmet = 0;
    const uint32_t q = d ? d->attackBits : 0;
    if (s.agent && d && q) {
        // The two groups are tested before single bits, which would otherwise catch them: 0xB9
        // contains bit 1 and would end as badge 0. A value of 0xFF holds both groups and gets 4.
        if ((q & 0xB9) == 0xB9)
            b.weapon = 4;
        else if ((q & 0x46) == 0x46)
            b.weapon = 5;
        else if (q & 1)
            b.weapon = 0;
        else if (q & 2)
            b.weapon = 1;
        else if (q & 8)
            b.weapon = 2;
        else if (q & 0x10)
            b.weapon = 3;
        else if (q & 0x20)
            b.weapon = 6;
        else if (q & 0x40)
            b.weapon = 7;
        else if (q & 0x80)
            b.weapon = 8;
        // Bits above the low eight leave the badge at 9, and then the weapon is not judged.
        if (b.weapon != 9 && !s.observing) {
            // Turns the held item's type into one bit of the same layout as q, so a single AND
            // decides. With q = 0x46, type 5 gives 2 and fits; type 2 gives 1 and does not.
            uint32_t held = 0;
            switch (s.heldType) {
            case 2: held = 1; break;
            case 5: held = 2; break;
            case 15: held = 0x10; break;
            case 22:
            case 26: held = 4; break;
            case 27: held = 0x80; break;
            case 32: held = 8; break;
            case 35: held = 0x20; break;
            case 36: held = 0x40; break;
            default: held = 0; break;
            }
            weaponUnmet = (q & held) ? 0 : 1;
        }
    }
    // 4. What the style shows of them.
    if (s.style & kGmSkImageWatch) {
        if (!targetUnmet)
            b.target = 6;
        if (!weaponUnmet)
            b.weapon = 9;
        b.unmet = targetUnmet | weaponUnmet;
    } else {
        b.weapon = 9;
        b.unmet = 0;
    }
    return b;
}

// ---------------------------------------------------------------------------
// The recharge clock.
// ---------------------------------------------------------------------------
namespace {
namespace gmctl_clock {

constexpr float kTurn = 6.2831855f;
// One stretch of the turn: the angle it ends at, the tangent of that angle, and the rectangle edge
// the hand points at within it.
struct Sector {
    float limit, tangent;
    uint32_t edge;
};
// The angle starts at the middle of the edge at r[3] and moves towards r[2]. On a square, the
// first four end points are the corners and the last is the starting point again. The limits must
// rise, as GmClockFan takes the first one above its angle.
constexpr Sector kSectors[5] = {
    {0.78539819f, 1, 3}, {2.3561945f, -1, 2}, {3.9269910f, 1, 1}, {5.4977875f, -1, 0}, {6.2831855f, 0, 3},
};

// One material serves all clocks; clocks counts the live ones so that the last to go closes it.
struct ClockModule {
    HGrMaterial material = nullptr;
    uint32_t clocks = 0;
};
ClockModule g_clock;

struct ClockVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

// Finds where a ray from the centre with tangent g meets the given edge. Edges 1 and 3 multiply by
// g and edges 0 and 2 divide by it; each is used where the tangent suits, so a ray at a quarter
// turn, with its huge tangent, lands mid-edge on edge 2.
void EdgePoint(const float r[4], uint32_t edge, float g, float *x, float *y) {
    const float d = (r[2] - r[0]) / 2, e = (r[3] - r[1]) / 2;
    const float cx = r[0] + d;
    switch (edge) {
    case 0: *x = r[0], *y = r[1] + e - d / g; return;
    case 1: *x = cx - e * g, *y = r[1]; return;
    case 2: *x = r[2], *y = r[1] + e + d / g; return;
    case 3: *x = cx + e * g, *y = r[3]; return;
    default: FATAL("GmClock: an edge above 3");
    }
}

// The corner a sector ends at: the edge point for its end tangent.
void Corner(const float r[4], const Sector &s, float *x, float *y) {
    EdgePoint(r, s.edge, s.tangent, x, y);
}

// Turns elapsed time into an angle and writes the fan into the vertex buffer. A duration of 0
// counts as a full turn, for which the fan is empty and the function returns before locking.
void Rebuild(GmClock *clock) {
    // Room for the longest fan: five sectors, three points each, two numbers per point.
    float xy[30];
    const float angle = clock->duration > 0 ? clock->elapsed / clock->duration * kTurn : kTurn;
    const uint32_t n = GmClockFan(clock->rect, angle, xy);
    if (!n || !clock->vertices)
        return;
    auto *v = static_cast<ClockVertex *>(GrDynasetLockVertices(clock->vertices, n));
    // All vertices are white and sample the same texel, so the look comes from the material alone.
    for (uint32_t i = 0; i < n; ++i)
        v[i] = ClockVertex{xy[2 * i], xy[2 * i + 1], 0, 0xFFFFFFFFu, 0.5f, 0.5f};
    // The clock's rectangle goes along as the two corners of the space the vertices lie in.
    GrDynasetUnlockVertices(clock->vertices, Vec3{clock->rect[0], clock->rect[1], 0},
                            Vec3{clock->rect[2], clock->rect[3], 0});
}

}  // namespace gmctl_clock
}  // namespace

using namespace gmctl_clock;

// Writes the part of the turn still to come, from angle a to the end, as triangles from the
// centre, and returns the point count. For a 0, 0, 64, 64 rectangle at half a turn it starts in
// sector 2 at (32, 0), passes (0, 0) and (0, 64), ends at (32, 64) and returns 9. xy must hold 30
// floats.
uint32_t GmClockFan(const float r[4], float a, float *xy) {
    ASSERTMSG(r[0] <= r[2] && r[1] <= r[3], "GmClock: an inverted rectangle");
    uint32_t first = 0;
    // An angle equal to a limit belongs to the next sector, so a full turn runs past the last one
    // and gives no points.
    while (first < 5 && !(kSectors[first].limit > a))
        ++first;
    if (first == 5)
        return 0;
    const float d = (r[2] - r[0]) / 2, e = (r[3] - r[1]) / 2;
    const float cx = r[0] + d, cy = r[1] + e;
    uint32_t n = 0;
    auto put = [&](float x, float y) {
        xy[2 * n] = x;
        xy[2 * n + 1] = y;
        ++n;
    };
    float px = 0, py = 0, qx = 0, qy = 0;
    EdgePoint(r, kSectors[first].edge, std::tan(a), &px, &py);
    Corner(r, kSectors[first], &qx, &qy);
    // The first triangle is cut short, from the hand to the end of its sector; the loop below adds
    // the whole sectors after it.
    put(cx, cy), put(px, py), put(qx, qy);
    for (uint32_t s = first + 1; s < 5; ++s) {
        float sx = 0, sy = 0;
        Corner(r, kSectors[s], &sx, &sy);
        put(cx, cy), put(qx, qy), put(sx, sy);
        // The end of this triangle is the start of the next, which leaves no gap between them.
        qx = sx, qy = sy;
    }
    return n;
}

// Must come before the other clock calls and be paired with GmClockFree, because it counts the
// clock. Nothing is drawn into the buffer yet: the rectangle is empty until GmClockBuildModel
// supplies one.
void GmClockInit(GmClock *clock, float duration) {
    clock->elapsed = 0;
    clock->rect[0] = clock->rect[1] = clock->rect[2] = clock->rect[3] = 0;
    clock->duration = duration;
    clock->vertices = GrDynasetCreate(GrFvf(GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEX0), 0);
    if (g_clock.clocks++ == 0)
        g_clock.material = GrBuildColorMaterial(0xA0000000u, 992, 0);
}

// Closing the material with the last clock lets a later GmClockInit make it afresh, since the
// count is back at 0.
void GmClockFree(GmClock *clock) {
    HandleCloseClear(&clock->vertices);
    ASSERT(g_clock.clocks != 0);
    if (--g_clock.clocks == 0)
        HandleCloseClear(&g_clock.material);
}

// Keeps a copy of the rectangle, which later GmClockSet and GmClockAdvance calls need to rebuild
// the fan. The caller owns the returned model; null means the buffer or material is not there.
HGrModel GmClockBuildModel(GmClock *clock, const float rect[4]) {
    std::memcpy(clock->rect, rect, sizeof clock->rect);
    Rebuild(clock);
    if (!clock->vertices || !g_clock.material)
        return nullptr;
    const HHandle geometry = HandleOf(clock->vertices);
    HGrModel model = GrModelCreate(1, &geometry, &g_clock.material, nullptr, nullptr);
    if (model) {
        // The vertices already lie in the rectangle's own coordinates, so the model needs no
        // scale, unlike the skill image's unit square.
        GrTransLoadIdentity(GR_TRANS_MODEL);
        GrModelSetTransform(model, 0);
        GrModelSetRenderClass(model, kRenderClass);
    }
    return model;
}

// Elapsed may equal the duration, which is a finished clock, but may not exceed it. Both are
// stored before Rebuild reads them.
void GmClockSet(GmClock *clock, float elapsed, float duration) {
    ASSERTMSG(elapsed <= duration, "GmClock: elapsed above the duration");
    clock->elapsed = elapsed;
    clock->duration = duration;
    Rebuild(clock);
}

uint32_t GmClockAdvance(GmClock *clock, float seconds) {
    // Capped at the duration, so the angle does not pass a full turn: 9.9 plus 0.2 of 10 stays at
    // 10 and the function returns 0 for finished.
    clock->elapsed = std::min(clock->elapsed + seconds, clock->duration);
    Rebuild(clock);
    return clock->elapsed < clock->duration ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The selection frame.
// ---------------------------------------------------------------------------
namespace {
namespace gmctl_selection {

class CGmSelection : public CCtl {
public:
    static constexpr const char *kProcName = "GmCtlSelection";
    // Holds the frame and the two mark bits that OnMessage sets and OnDraw reads.
    GmCtlSelection record{};

    void OnCreate(uintptr_t) {
        record.frame = frame;
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
    }
    void OnDraw(const FrDrawParams &p) {
        if (!(p.layers & 1))
            return;
        const FrRectF r{p.local[0], p.local[1], p.local[2], p.local[3]};
        // Bit 1 and bit 2 go to the border as separate switches; with neither set nothing is
        // drawn.
        if (record.marks)
            UiArtDrawBorder(frame, r, 0, record.marks & 2 ? 1 : 0, record.marks & 1, nullptr);
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != 70 && msg->id != 71)
            return false;
        // Message 70 owns bit 1 and message 71 bit 2, so each can be switched without touching the
        // other. With marks at 3, message 70 with value 0 leaves 2.
        const uint32_t bit = msg->id == 70 ? 1 : 2;
        const uint32_t marks = value ? (record.marks | bit) : (record.marks & ~bit);
        // Repeating a state asks for no redraw.
        if (marks != record.marks) {
            record.marks = marks;
            FrInvalidate(frame);
        }
        return true;
    }
};

}  // namespace gmctl_selection
}  // namespace

uintptr_t GmCtlSelectionProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstance<gmctl_selection::CGmSelection>::Proc(msg, value, out);
}

// ---------------------------------------------------------------------------
// The HUD's quad and the skill list's preference values.
// ---------------------------------------------------------------------------
HGrModel GmCtlSkBuildQuadModel(const float r[4], HGrMaterial material, const float origin[2], const float size[2]) {
    // The material stays the caller's; this function closes only the geoset it makes.
    ASSERT(material);
    struct V {
        float x, y, z, u, v;
    };
    const float u = origin[0], v = origin[1], w = size[0], h = size[1];
    // The r[1] edge takes the larger v: with origin (0, 0.25) and size (0.5, 0.25) it reads v =
    // 0.5 and the r[3] edge 0.25.
    const V vertices[4] = {
        {r[0], r[1], 0, u, v + h},
        {r[2], r[1], 0, u + w, v + h},
        {r[0], r[3], 0, u, v},
        {r[2], r[3], 0, u + w, v},
    };
    static constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
    HGrGeoset geoset = GrGeosetCreate(4, GrFvf(GR_FVF_POSITION | GR_FVF_TEX0), vertices, 6, kIndices, 0);
    if (!geoset)
        return nullptr;
    const HHandle geometry = HandleOf(geoset);
    HGrModel model = GrModelCreate(1, &geometry, &material, nullptr, nullptr);
    // Runs before the model test, so the geoset handle is closed even when no model was made.
    HandleClose(geometry);
    if (model)
        GrModelSetRenderClass(model, kRenderClass);
    return model;
}

// Returns a static table the caller must not free. Enumerations 16 and 18 share one table; an
// unknown one gives null with a count of 0. The count pointer is written on every path, so it
// can't be null.
const GmCtlPrefPair *GmCtlSkListPrefValues(uint32_t enumeration, uint32_t *count) {
    static constexpr GmCtlPrefPair kRarity[3] = {{2, 2}, {0, 0}, {1, 1}};
    static constexpr GmCtlPrefPair kSort[8] = {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
    switch (enumeration) {
    case 16:
    case 18:
        *count = 3;
        return kRarity;
    case 17:
        *count = 8;
        return kSort;
    default:
        *count = 0;
        return nullptr;
    }
}
