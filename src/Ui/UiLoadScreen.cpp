// The load screen: it stands over every other screen while the map's
// content is downloaded and loaded, and fades out once the player's agent is
// reported. The downloader is asked for its progress every tick, but the
// texts are rebuilt at most ten times a second and only when the
// downloader's counter moved: the tick runs every frame of a map load.
//
// The background is a snapshot of the map when the same map is loaded
// again (the player sees where they stand while it reloads), else the
// region's loading picture. The snapshot needs a loaded map, a device that
// renders into textures and a screen with a size; without any of them the
// picture is shown, whatever the mission client's flag says.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/exe/ExeApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Img/ImgApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiArtApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlProgressApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiLoadScreenApi.h"

namespace ui_load {

enum : uint32_t {
    kChildBand = 0,
    kChildServer = 1,
    kChildBar = 2,
    kChildMission = 3,
    kChildStatus = 4,
    kChildTime = 5,
    kChildBackground = 6,
    kChildDecoration = 8,
};
// State bits.
constexpr uint32_t kShown = 0x1, kFinishing = 0x2;

constexpr uint32_t kStyleBand = 0x100, kStyleServer = 0, kStyleBar = 0x2100, kStyleMission = 0x24000;
constexpr uint32_t kStyleStatus = 0x80100, kStyleTime = 0x8100, kStyleBackground = 0x2080;
constexpr uint32_t kStyleDecoration = 0x80;
constexpr uint32_t kFontServer = 2, kFontMission = 8;
constexpr uint32_t kColourServer = 0xFF7F7F7F, kColourMission = 0xFFFFFFFF;
constexpr uint32_t kTextFlags = 8;
constexpr uint32_t kBarStyleMsg = 82, kBarStyle = 1, kBarPercentMsg = 75;
constexpr uint32_t kBandFile = 205453;
constexpr float kBandRecord[3][2] = {{1, 1}, {0, 0}, {8, 32}};  // extent, origin, natural size
constexpr uint32_t kAllMouseFlags = 0xFFFFFFFF;

// The device's frame limit held while the screen stands.
constexpr uint32_t kFrameLimit = 60;
constexpr uint32_t kModeSets[] = {kGrModeFullScreen, kGrModeWindowed};

// The snapshot.
constexpr uint32_t kMapNoSnapshot = 855;
constexpr uint32_t kCapsRenderToTexture = 0x80000;
constexpr float kSnapshotFieldOfView = 1.3089969f;  // 75 degrees
constexpr float kSnapshotFar = 48000.0f;
constexpr uint32_t kSnapshotSideMax = 1024;
// The loading picture: stored 1024 x 512, shown as 1024 x 768, sampled half
// a texel inside its edges.
constexpr float kPictureWidth = 1024, kPictureHeight = 512, kPictureShownHeight = 768;
// The pictures' material, built as the frame system builds its texture
// quads: the texture faded by the draw colour's alpha, clamped at its
// edges, over the scene without depth and fog. (The word 132626 taken as
// this engine's material flags writes only alpha and tests depth: neither
// picture nor band would show.)
constexpr uint32_t kMaterialOp = 7;
constexpr uint32_t kMaterialStage = kGrStageCombineMul | kGrStageDrawAlpha | kGrStageClampU | kGrStageClampV;
constexpr uint32_t kMaterialFlags =
    kGrMatNoDepthTest | kGrMatNoDepthWrite | kGrMatTwoSided | kGrMatNoFog | kGrMatNoMultiSample;
// Pictures of the interface: one level, never reduced by the texture detail.
constexpr uint32_t kPictureTextureFlags = GR_TEX_NO_LOD_SKIP | GR_TEX_NO_MIPS;

// The texts.
constexpr uint32_t kTextServer = 8, kTextServerParam = 7;
constexpr uint32_t kTextConnecting = 680, kTextKilobytes = 681, kTextMegabytes = 682;
constexpr uint32_t kTextExpanding = 683, kTextLoading = 684, kTextFailed = 685;
constexpr uint32_t kTextTime = 686, kTextUnknown = 1;
constexpr uint32_t kKilobytesShownMax = 1000;
constexpr uint32_t kUpdateMs = 100;
constexpr uint32_t kAddressUnits = 33;  // 32 characters

// The placement, in shares of the screen.
constexpr float kBarWidth = 0.8f, kBarY = 0.020833334f, kBandHeight = 0.13020833f, kTextGap = 4.0f;
constexpr float kFadeSeconds = 1.5f;
constexpr uint32_t kFadeDestroy = 1;

constexpr uint32_t kPictures[] = {
    134761, 134767, 134771, 134773, 134769, 134763, 134775, 134765, 164522, 164516, 164520, 164518, 205497, 205495,
    205491, 205493, 205499, 283969, 283975, 283971, 283973, 293929, 337363, 337357, 337361, 337359, 369352,
};
static_assert(std::size(kPictures) == 27);

const UiLoadServices kNoServices = {};
const UiLoadServices *g_services = &kNoServices;
const UiLoadServices &S() {
    return *g_services;
}

// One load screen at a time.
uint32_t g_screens = 0;

uint32_t NextPowerOfTwo(uint32_t side) {
    uint32_t p = 4;  // a texture's least side
    while (p < side && p < kSnapshotSideMax)
        p <<= 1;
    return p;
}

HGrMaterial MaterialOf(HGrTexture texture) {
    if (!texture)
        return nullptr;
    const uint32_t op = kMaterialOp;
    const uint32_t stage = kMaterialStage;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kMaterialFlags, 0);
    HandleClose(HandleOf(texture));
    return material;
}

// The decoration strip along the screen's upper edge, under the mouse's
// notice.
uintptr_t DecorationProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgDraw) {
        const FrDrawParams *d = UiArg<kFrMsgDraw>(value);
        if (d->layers & 1)
            UiArtDrawLoadDecoration(msg->frame, FrRectF{0, 0, d->width, d->height}, 0);
    }
    return FrDefProc(msg, value, out);
}

class LoadScreen : public CUiCtl {
public:
    static constexpr const char *kProcName = "UiLoadScreen";

    LoadScreen() {
        ASSERTMSG(g_screens == 0, "LdFrame: a second load screen");
        ++g_screens;
    }
    ~LoadScreen() { --g_screens; }

    void OnCreate(uintptr_t word) override {
        const auto *m = reinterpret_cast<const MsCliLoadScreenMsg *>(*reinterpret_cast<const uintptr_t *>(word));
        if (m)
            m_create = *m;
    }

    void OnInitialize() {
        // 1, 2.
        FrSetMouseFlags(frame, 0, kAllMouseFlags);
        m_savedLimit = GrDeviceGetModeParam(nullptr, kGrModeWindowed, kGrParamFrameLimit);
        for (uint32_t set : kModeSets)
            GrDeviceSetModeParam(nullptr, set, kGrParamFrameLimit, kFrameLimit);
        // 3, 4.
        if (const HFrame server = FrCreate(frame, kStyleServer, kChildServer, CtlTextProc, 0, u"ServerIp")) {
            FrSetFont(server, kFontServer);
            CtlMsg74Set(server, reinterpret_cast<uintptr_t>(&kColourServer));
            FrSetOrder(server, 2);
            FrShow(server, 0);
        }
        m_state = kShown;
        // 5.
        Background();
        // 6.
        FrRegisterMsg(frame, kFrMsgTick);
        if (S().queueStartManifest)
            S().queueStartManifest();
        m_counter = 0;
        m_lastUpdate = Now() - kUpdateMs;
        if (S().trackBegin)
            S().trackBegin(m_create.loadScreenWord);
        // 7.
        const MissionDef *mission = Mission();
        const HFrame name = FrCreate(frame, kStyleMission, kChildMission, CtlTextProc,
                                     reinterpret_cast<uintptr_t>(mission ? TextEncodeId(mission->nameId) : nullptr),
                                     u"Mission");
        FrSetFont(name, kFontMission);
        CtlMsg74Set(name, reinterpret_cast<uintptr_t>(&kColourMission));
        FrSetOrder(name, 1);
        const HFrame bar = FrCreate(frame, kStyleBar, kChildBar, UiCtlProgressStyledProc, 0, nullptr);
        FrSendMsg(bar, kBarStyleMsg, kBarStyle, nullptr);
        FrSetOrder(bar, 1);
        for (uint32_t id : {kChildStatus, kChildTime}) {
            const HFrame text = FrCreate(frame, id == kChildStatus ? kStyleStatus : kStyleTime, id, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(kTextConnecting)), nullptr);
            CtlMsg75Set(text, kTextFlags);
            FrSetOrder(text, 1);
        }
        const HFrame decoration = FrCreate(frame, kStyleDecoration, kChildDecoration, DecorationProc, 0, nullptr);
        FrSetMouseFlags(decoration, 0, kAllMouseFlags);
        const FileIdName bandFile(kBandFile);
        const CtlImgImage band{MaterialOf(GrTextureCreateFromFile(bandFile.name, kPictureTextureFlags)),
                               {kBandRecord[0][0], kBandRecord[0][1]},
                               {kBandRecord[1][0], kBandRecord[1][1]},
                               {kBandRecord[2][0], kBandRecord[2][1]}};
        FrCreate(frame, kStyleBand, kChildBand, CtlImgProc, reinterpret_cast<uintptr_t>(&band), nullptr);
        if (band.material)
            HandleClose(HandleOf(band.material));
        FrSetForm(frame, u"Loading");
    }

    void OnDestroy() override {
        for (uint32_t set : kModeSets)
            GrDeviceSetModeParam(nullptr, set, kGrParamFrameLimit, m_savedLimit);
        if (S().trackEnd)
            S().trackEnd();
        FrUnregisterMsg(frame, kFrMsgTick);
    }

    void OnTick(const FrTickMsg &) override {
        if ((m_state & (kShown | kFinishing)) != kShown)
            return;
        // 1. The game server's address, once known.
        const HFrame server = FrGetChild(frame, kChildServer);
        if (server && !FrIsVisible(server) && S().serverAddress) {
            char16_t address[kAddressUnits] = {};
            if (S().serverAddress(address, kAddressUnits)) {
                address[kAddressUnits - 1] = 0;
                CtlTextSetText(server, TextEncodeIdParams(kTextServer, {{kTextServerParam, address}}));
                FrShow(server, 1);
            }
        }
        // 2. The progress.
        if (!S().poll)
            return;
        UiLoadProgress p{};
        S().poll(&p);
        const uint32_t now = Now();
        if (now - m_lastUpdate < kUpdateMs || p.counter == m_counter)
            return;
        m_counter = p.counter;
        m_lastUpdate = now;
        if (const HFrame bar = FrGetChild(frame, kChildBar))
            FrSendMsg(bar, kBarPercentMsg, std::min(p.percent, 100u), nullptr);
        if (const HFrame status = FrGetChild(frame, kChildStatus))
            CtlTextSetText(status, UiLoadStatusText(p.state, p.bytes, p.rate));
        if (const HFrame time = FrGetChild(frame, kChildTime))
            CtlTextSetText(time, UiLoadTimeText(p.left));
    }

    void OnArranged(const FrArrangedMsg &a) override {
        const float w = a.clientWidth, h = a.clientHeight;
        // 1. The bar.
        const HFrame bar = FrGetChild(frame, kChildBar);
        FrSize barSize{};
        const FrSize barRoom{w * kBarWidth, 100000.0f};
        FrMeasure(&barSize, bar, &barRoom);
        const FrPoint barAt{(w - barSize.w) / 2, h * kBarY};
        FrSetRect(bar, &barAt, &barSize);
        const float above = barAt.y + barSize.h + kTextGap;
        // 2. The status just above it.
        const FrSize room{w, h};
        const HFrame status = FrGetChild(frame, kChildStatus);
        FrSize statusSize{};
        FrMeasure(&statusSize, status, &room);
        const FrPoint statusAt{barAt.x, above};
        FrSetRect(status, &statusAt, &statusSize);
        // 3. The time at the bar's right end, unless it would cover the
        // status.
        const HFrame time = FrGetChild(frame, kChildTime);
        FrSize timeSize{};
        FrMeasure(&timeSize, time, &room);
        const float barRight = barAt.x + barSize.w;
        if (barAt.x + statusSize.w <= barRight - timeSize.w) {
            const FrPoint timeAt{barRight - timeSize.w, above};
            FrSetRect(time, &timeAt, &timeSize);
            FrShow(time, 1);
        } else {
            FrShow(time, 0);
        }
        // 4. The band along the bottom.
        const FrPoint origin{0, 0};
        const FrSize band{w, h * kBandHeight};
        FrSetRect(FrGetChild(frame, kChildBand), &origin, &band);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kUiLoadScreenMsgFinish)
            return false;
        m_state |= kFinishing;
        if (m_state & kShown)
            FrFadeAlpha(frame, kFadeDestroy, 1.0f, 0.0f, kFadeSeconds);
        return true;
    }

private:
    static uint32_t Now() { return S().now ? S().now() : ExeTimeGetMs(); }

    // The map's record; null for an id past the table (the id comes from
    // the server's travel answer).
    const MissionDef *Mission() const {
        if (m_create.mapId < kUiMapNone)
            return ConstGetMission(m_create.mapId);
        LogPrintf(2, "LdFrame: map %u has no record; the first loading picture is shown", m_create.mapId);
        return nullptr;
    }

    void Background() {
        if (const HFrame old = FrGetChild(frame, kChildBackground))
            FrDestroy(old);
        float w = 0, h = 0;
        FrGetScreenSize(&w, &h);
        CtlImgImage image{};
        if (m_create.mapId != kMapNoSnapshot && m_create.sameMap && S().mapLoaded && S().mapLoaded() &&
            S().drawMapOverview && (GrDeviceGetParam(nullptr, kGrParamCaps) & kCapsRenderToTexture) && w >= 1 &&
            h >= 1)
            image = Snapshot(w, h);
        if (!image.material) {
            const MissionDef *mission = Mission();
            const FileIdName picture(UiLoadPictureFile(mission ? mission->region : uint32_t(-1)));
            image = CtlImgImage{MaterialOf(GrTextureCreateFromFile(picture.name, kPictureTextureFlags)),
                                {1 - 1.5f / kPictureWidth, 1 - 1.5f / kPictureHeight},
                                {0.5f / kPictureWidth, 0.5f / kPictureHeight},
                                {kPictureWidth, kPictureShownHeight}};
        }
        const HFrame background =
            FrCreate(frame, kStyleBackground, kChildBackground, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr);
        FrSetOrder(background, -1);
        if (image.material)
            HandleClose(HandleOf(image.material));
    }

    // The map drawn from its overview camera into the back buffer, read back
    // and made a texture of the next powers of two. No material when any
    // step fails.
    CtlImgImage Snapshot(float screenW, float screenH) {
        const uint32_t w = uint32_t(screenW / FrGetPixelSize()), h = uint32_t(screenH / FrGetPixelSize());
        if (!w || !h)
            return {};
        GrTransPush(GR_TRANS_VIEW);
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransLoadIdentity(GR_TRANS_PROJECTION);
        GrTransPerspective(GR_TRANS_PROJECTION, GR_FOV_HORIZONTAL, kSnapshotFieldOfView, kSnapshotFar,
                           float(w) / float(h));
        const uint32_t drawn = S().drawMapOverview();
        const uint32_t flushed = drawn && GrDeviceFlush(nullptr);
        GrTransPop(GR_TRANS_PROJECTION, 1);
        GrTransPop(GR_TRANS_VIEW, 1);
        if (!flushed) {
            LogPrintf(2, "LdFrame: the map's snapshot could not be drawn; the loading picture is shown");
            return {};
        }
        CArray<uint32_t> pixels(w * h);
        ArraySetCount(&pixels, w * h, 0u);
        const DdiReadBackSize size{w, h};
        GrDeviceReadBack(nullptr, kImgFmtArgb8888, &size, pixels.data);
        const ImgSize from{w, h}, to{NextPowerOfTwo(w), NextPowerOfTwo(h)};
        ImgImage scaled = ImgCreate(kImgFmtArgb8888, to, 1, nullptr);
        if (!scaled)
            return {};
        ImgScale(scaled[0], to, reinterpret_cast<const uint8_t *>(pixels.data), from, 0.5f);
        const HGrTexture texture = GrTextureCreate(scaled, kImgFmtArgb8888, to, 1, GR_TEX_TAKE_IMAGE | kPictureTextureFlags);
        return CtlImgImage{MaterialOf(texture), {1, 1}, {0, 0}, {screenW, screenH}};
    }

    MsCliLoadScreenMsg m_create{kUiMapNone, 0, 0};
    uint32_t m_state = 0;
    uint32_t m_counter = 0;
    uint32_t m_lastUpdate = 0;
    uint32_t m_savedLimit = 0;
};

}  // namespace ui_load

const FrProc UiLoadScreenProc = UiCtlInstance<ui_load::LoadScreen>::Proc;

void UiLoadSetServices(const UiLoadServices *services) {
    ui_load::g_services = services ? services : &ui_load::kNoServices;
}

uint32_t UiLoadPictureFile(uint32_t region) {
    return region < std::size(ui_load::kPictures) ? ui_load::kPictures[region] : ui_load::kPictures[0];
}

const char16_t *UiLoadStatusText(uint32_t state, uint32_t bytes, uint32_t rate) {
    using namespace ui_load;
    const uint32_t kilobytes = bytes / 1024;
    const uint32_t perSecond = uint32_t((uint64_t(rate) + 512) / 1024);
    switch (state) {
    case 0:
        return TextEncodeId(kTextConnecting);
    case 2:
        if (kilobytes < kKilobytesShownMax)
            return TextEncodeIdParams(kTextKilobytes, {{1, kilobytes}, {2, perSecond}});
        return TextEncodeIdParams(kTextMegabytes, {{1, kilobytes / 1000}, {2, (kilobytes / 100) % 10}, {3, perSecond}});
    case 3:
        return TextEncodeId(kTextExpanding);
    case 4:
        return TextEncodeId(kTextLoading);
    case 5:
        return TextEncodeId(kTextFailed);
    default:
        ASSERTMSG(false, "LdFrame: the downloader reported an unknown state");
        return TextEncodeId(kTextConnecting);
    }
}

const char16_t *UiLoadTimeText(int32_t left) {
    using namespace ui_load;
    if (left < 0)
        return TextEncodeId(kTextUnknown);
    return TextEncodeIdParams(kTextTime, {{1, uint32_t(left)}});
}
