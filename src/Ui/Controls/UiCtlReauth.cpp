// Four small pieces the game's windows reuse: the re-authentication prompt,
// the map picture, the tool-tip button and the account-feature queries.
#include <algorithm>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Client/Acct/AcctCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Net/download/DnApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSharedInt.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"

namespace {
namespace uictl_reauth {

constexpr uint32_t kAllMouseFlags = ~0u;
constexpr uint32_t kMouseDefault = kFrMouseLeft | kFrMouseHover;  // 17

// ---------------------------------------------------------------------------
// Shared queries
// ---------------------------------------------------------------------------
constexpr UiSharedQueries kProgramQueries = {AcctCliGetFeatureAvailable, GuCliGuildGetEmblem, GuCliGetOwnGuildId};
// Never null: the setter at the end of the file puts the program's own table back when it is given
// null, so the query functions call through this pointer unchecked.
const UiSharedQueries *g_queries = &kProgramQueries;

// ---------------------------------------------------------------------------
// Re-authentication prompt
// ---------------------------------------------------------------------------
enum : uint32_t { kReauthButton = 0, kReauthText = 1, kReauthDialog = 2 };
constexpr uint32_t kReauthButtonStyle = 0x324000, kReauthTextStyle = 0x24000;
constexpr uint32_t kReauthButtonText = 485, kReauthTextText = 484;

// Places both children by fractions of the client area. In a 400 x 200 client the text gets 300 x
// 100 at (50, 90). A child that cannot be found is skipped.
void ReauthArrange(HFrame frame, const FrArrangedMsg &a) {
    const float w = a.clientWidth, h = a.clientHeight;
    if (const HFrame text = FrGetChild(frame, kReauthText)) {
        const FrPoint at{0.125f * w, 0.45f * h};
        const FrSize size{0.75f * w, 0.5f * h};
        FrSetRect(text, &at, &size);
    }
    // Unlike the text, the button keeps its own measured size and is only centred: 100 wide in a
    // 400 wide client puts it at x 150.
    if (const HFrame button = FrGetChild(frame, kReauthButton)) {
        const FrSize available{w, h};
        FrSize size{};
        FrMeasure(&size, button, &available);
        const FrPoint at{(w - size.w) / 2, 0.25f * h};
        FrSetRect(button, &at, &size);
    }
}

// ---------------------------------------------------------------------------
// Map picture
// ---------------------------------------------------------------------------
constexpr uint32_t kMapZeroPicture = 164483;
constexpr uint32_t kMapImageStyle = 0x80, kMapCaptionStyle = 0xA4080;
constexpr uint32_t kMapCaptionText = 691, kMapCaptionFont = 8, kMapCaptionColor = 0xFFE6E6E6;
constexpr uint32_t kMapNoPanel = 0x1000, kMapNoCaption = 0x2000;
constexpr uint32_t kMapStage = 0x192, kMapMaterialFlags = 0x3E0, kMapMissing = 0xFFFF00FF;
constexpr uint32_t kMapDownloadPriority = 16;

// Builds a one-texture material; the caller owns the returned handle and closes it. File 0 gives a
// flat texture of the colour kMapMissing instead of a picture.
HGrMaterial MapMaterial(uint32_t file) {
    const uint32_t op = 7, stage = kMapStage;
    HGrTexture texture = nullptr;
    if (file) {
        // The download is requested before the texture is opened by name, so a file that is not
        // here yet is already on its way.
        DnQueueFiles(1, &file, kMapDownloadPriority);
        texture = GrTextureCreateFromFile(FileIdName(file).name, 0);
    } else {
        texture = GrBuildColorTexture(kMapMissing);
    }
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kMapMaterialFlags, 0);
    // Only this function's texture handle ends here. The material is used after this point, so it
    // must not rely on this handle staying open.
    if (texture)
        HandleClose(HandleOf(texture));
    return material;
}

class CUiMapPicture : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiMapPicture";

    void OnCreate(uintptr_t param) override {
        // Two steps of indirection: the parameter points at the creation value, and that value is
        // itself a pointer to the map id, which may be null.
        const auto *map = reinterpret_cast<const uint32_t *>(*reinterpret_cast<const uintptr_t *>(param));
        // Child 0 is the picture. It must exist before Show runs, because Show finds it by that
        // id.
        const HFrame image = FrCreate(frame, kMapImageStyle, 0, CtlImgProc, 0, nullptr);
        FrSetOrder(image, 1);
        if (!FrTestStyle(frame, kMapNoPanel))
            FrPushProc(image, UiCtlPanelProc, kUiPanelOverlay);
        if (!FrTestStyle(frame, kMapNoCaption)) {
            const HFrame caption =
                FrCreate(frame, kMapCaptionStyle, 1, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(kMapCaptionText)), nullptr);
            FrSetFont(caption, kMapCaptionFont);
            UiSkinSetTextColour(caption, kMapCaptionColor);
        }
        // A null pointer or 877 leaves the image without a picture until message 70 names a map.
        if (map && *map != kUiMapPictureNone)
            Show(*map);
        FrSetMouseFlags(frame, 0, kAllMouseFlags);
    }
    // The side is the smaller of the two offered lengths: 300 x 200 asks for 200 x 200.
    void OnMeasure(const FrMeasureRecord &m) override {
        const float side = std::min(m.width, m.height);
        if (m.desired)
            *m.desired = FrSize{side, side};
    }
    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != kUiMapPictureMsgShow)
            return false;
        const uint32_t map = UiArg<kUiMapPictureMsgShow>(value);
        // An id of 877 or more asserts. If execution goes on, the old picture stays and the
        // message still counts as handled.
        ASSERTMSG(map < kUiMapPictureNone, "UiMapPicture: no such map");
        if (map < kUiMapPictureNone)
            Show(map);
        return true;
    }

private:
    // Replaces the picture of child 0. A map without a picture file gets the flat colour from
    // MapMaterial, so an earlier map's picture does not linger. The handle made here is closed
    // once the image control has been given the material.
    void Show(uint32_t map) {
        HGrMaterial material = MapMaterial(UiMapPictureFile(map));
        const float extent[2] = {1.0f, 1.0f}, origin[2] = {0.0f, 0.0f}, natural[2] = {256.0f, 256.0f};
        CtlImgSetImage(FrGetChild(frame, 0), material, extent, origin, natural);
        if (material)
            HandleClose(HandleOf(material));
    }
};

// ---------------------------------------------------------------------------
// Tool-tip button
// ---------------------------------------------------------------------------
constexpr uint32_t kTipButtonStyleBits = 0x280, kTipButtonOwnStyle = 0xFFF;
constexpr float kTipButtonInsetLess = 2.0f;

// ---------------------------------------------------------------------------
// Account features
// ---------------------------------------------------------------------------
struct FeatureKind {
    // Only the first count ids are read; the 0 in a one-id row is filler, not feature 0.
    int32_t ids[2];
    uint32_t count;
    uint32_t name;
};
// The row's position is the kind, so reordering the rows changes what the callers' kind numbers
// mean.
constexpr FeatureKind kFeatureKinds[kUiAccountFeatureKinds] = {
    {{5, 0}, 1, 2076}, {{36, 0}, 1, 78987}, {{4, 0}, 1, 2077}, {{44, 2}, 2, 2074}, {{45, 3}, 2, 2075},
};

// Asserts on a bad kind and also reports it, so that callers can answer 0 if execution continues.
bool KindValid(uint32_t kind) {
    ASSERTMSG(kind < kUiAccountFeatureKinds, "UiAccountFeature: no such kind");
    return kind < kUiAccountFeatureKinds;
}

}  // namespace uictl_reauth
}  // namespace

uintptr_t UiReauthProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_reauth;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgAttached:
        // The prompt keeps nothing but its frame: the data word marks it made.
        ASSERTMSG(!*msg->procData, "UiReauth: made twice");
        *msg->procData = 1;
        FrCreate(frame, kReauthButtonStyle, kReauthButton, UiCtlBtnProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kReauthButtonText)), nullptr);
        FrCreate(frame, kReauthTextStyle, kReauthText, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeId(kReauthTextText)), nullptr);
        break;
    case kFrMsgDetached:
        ASSERTMSG(*msg->procData, "UiReauth: ended without being made");
        *msg->procData = 0;
        break;
    case kFrMsgNotifyChild: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code != kCtlNotifyClicked)
            break;
        // The button and the dialog report with the same code; the child id tells them apart.
        const HFrame button = FrGetChild(frame, kReauthButton);
        // The child test keeps a second dialog from being made while one still exists, even if the
        // button is already enabled again.
        if (n->childId == kReauthButton && !FrGetChild(frame, kReauthDialog)) {
            // Disabled before the dialog is made, so a report arriving during the creation would
            // still end with the button enabled.
            FrEnable(button, 0);
            UiErrorAuthDlgCreate(frame, kReauthDialog);
        } else if (n->childId == kReauthDialog) {
            FrEnable(button, 1);
        }
        break;
    }
    case kFrMsgArranged:
        ReauthArrange(frame, *UiArg<kFrMsgArranged>(value));
        break;
    default:
        break;
    }
    (void)out;
    return 0;
}

uint32_t UiMapPictureFile(uint32_t map) {
    using namespace uictl_reauth;
    ASSERTMSG(map < kUiMapPictureNone, "UiMapPicture: no such map");
    if (map >= kUiMapPictureNone)
        return 0;
    // Map 0 has a fixed picture and is answered before the mission table is consulted.
    if (map == 0)
        return kMapZeroPicture;
    const MissionDef *def = ConstGetMission(map);
    return def ? def->imageFile : 0;
}

uintptr_t UiMapPictureProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_reauth;
    return UiCtlInstance<CUiMapPicture>::Proc(msg, value, out);
}

uintptr_t UiCtlTipButtonProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace uictl_reauth;
    const HFrame frame = msg->frame;
    switch (msg->id) {
    case kFrMsgQueryBase:
        UiArg<kFrMsgQueryBase>(value)->baseProc = UiCtlTipProc;
        break;
    case kFrMsgAttached: {
        // Bits 12 and up of this frame's style pass to the button; the low twelve are replaced by
        // the button's fixed ones. Style 0x24105 gives 0x24280.
        const uint32_t style = (FrTestStyle(frame, ~kTipButtonOwnStyle)) | kTipButtonStyleBits;
        const HFrame button = FrCreate(frame, style, 0, UiCtlBtnProc, *UiArg<kFrMsgAttached>(value), nullptr);
        FrSetProcFlags(button, UiCtlBtnProc, 1, 0);
        break;
    }
    case kFrMsgEnableChanged: {
        const HFrame button = FrGetChild(frame, 0);
        FrEnable(button, uint32_t(value));
        // The frame and its button switch together; otherwise the surrounding frame would go on
        // taking the mouse while the button is disabled.
        for (const HFrame f : {frame, button}) {
            if (value)
                FrSetMouseFlags(f, kMouseDefault, 0);
            else
                FrSetMouseFlags(f, 0, kAllMouseFlags);
        }
        break;
    }
    case kFrMsgInsets: {
        // The base runs first to fill in the insets, which are then reduced by 2 on each side: 6
        // becomes 4. Returning here matters, since the call at the end would run the base again
        // over the adjusted values.
        const uintptr_t r = FrDefProc(msg, value, out);
        if (auto *in = static_cast<FrInsets *>(out)) {
            in->left -= kTipButtonInsetLess;
            in->bottom -= kTipButtonInsetLess;
            in->right -= kTipButtonInsetLess;
            in->top -= kTipButtonInsetLess;
        }
        return r;
    }
    // The button alone decides the size; the base proc is not asked.
    case kFrMsgMeasure: {
        const FrMeasureRecord *m = UiArg<kFrMsgMeasure>(value);
        if (m && m->desired) {
            const FrSize available{m->width, m->height};
            FrMeasure(m->desired, FrGetChild(frame, 0), &available);
        }
        return 0;
    }
    case kFrMsgNotifyChild: {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        // Lower codes are not repeated to the owner. Higher ones go up with their data and out
        // pointer unchanged, so the owner can answer through them.
        if (n->code > kFrNotifyMouseDown)
            FrNotifyParent(frame, n->code, n->data, n->out);
        break;
    }
    default:
        // The button's result is returned directly and the base proc never sees these messages.
        if (msg->id >= kFrMsgFirstUser)
            return FrSendMsg(FrGetChild(frame, 0), msg->id, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

// Searches the used ids of each row: 44 and 2 both give kind 3. An id found nowhere, 0 included,
// gives kUiAccountFeatureKinds, which the count and name functions do not accept, so callers must
// test for it first.
uint32_t UiAccountFeatureKindOf(uint32_t featureId) {
    using namespace uictl_reauth;
    for (uint32_t kind = 0; kind < kUiAccountFeatureKinds; ++kind) {
        const FeatureKind &k = kFeatureKinds[kind];
        for (uint32_t i = 0; i < k.count; ++i) {
            if (uint32_t(k.ids[i]) == featureId)
                return kind;
        }
    }
    return kUiAccountFeatureKinds;
}

// Adds up the kind's features: 4 available of feature 44 and 1 of feature 2 make 5 for kind 3.
uint32_t UiAccountFeatureGetCount(uint32_t kind) {
    using namespace uictl_reauth;
    if (!KindValid(kind))
        return 0;
    const FeatureKind &k = kFeatureKinds[kind];
    uint32_t sum = 0;
    for (uint32_t i = 0; i < k.count; ++i)
        sum += g_queries->featureAvailable(k.ids[i]);
    return sum;
}

uint32_t UiAccountFeatureGetName(uint32_t kind) {
    using namespace uictl_reauth;
    return KindValid(kind) ? kFeatureKinds[kind].name : 0;
}

const GuildEmblem *UiSharedGuildEmblem(uint32_t guildIndex) {
    using namespace uictl_reauth;
    return g_queries->guildEmblem(guildIndex);
}

uint32_t UiSharedOwnGuild() {
    using namespace uictl_reauth;
    return g_queries->ownGuild();
}

#if VD_TEST_BUILD
// The table is kept by pointer, not copied, so it must outlive its use here; null brings back the
// program's queries.
void UiSharedSetQueriesForTest(const UiSharedQueries *queries) {
    using namespace uictl_reauth;
    g_queries = queries ? queries : &kProgramQueries;
}
#endif
