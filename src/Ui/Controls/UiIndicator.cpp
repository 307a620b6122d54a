// The connection indicator and the clock. The indicator redraws its icon
// only when the latency level changes, and reads the latency once a second;
// its tick only follows the background download, whose display is shared by
// every indicator: the first that sees background work starts it, the one
// whose image goes out ends it.
#include <algorithm>

#include "App/PrefApi.h"
#include "App/UiMsgApi.h"
#include "Base/files/File.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Gr/GrApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiIndicatorApi.h"
#include "Ui/Controls/UiTipApi.h"

namespace ui_indicator {

// Also the starting level: OnDraw draws nothing from this value up, so a new indicator stays blank
// until a latency is read.
constexpr uint32_t kNoLevel = 3;
constexpr uint32_t kLevelSlowMs = 250, kLevelBadMs = 750;
constexpr float kSide = 16.0f;
constexpr uint32_t kMouseSet = 16, kMouseClear = 40;
constexpr uint32_t kIconFile = 8976, kImageFile = 277147;
constexpr uint32_t kImageOp = 7, kImageFlags = 384;
// A picture of the interface: one level, never reduced by the texture detail.
constexpr uint32_t kPictureTextureFlags = GR_TEX_NO_LOD_SKIP | GR_TEX_NO_MIPS;
constexpr uint32_t kImageStyle = 0;
constexpr float kTimerSeconds = 1.0f;
constexpr float kShowAfterChange = 3.0f;
constexpr uint32_t kPlaceImage = 2;
// The tip's texts.
constexpr uint32_t kTextSeparator = 2, kTextFrameRate = 47357, kTextLatency = 47339, kTextServer = 47338;
constexpr uint32_t kTextAmount = 8, kTextKilobytes = 47336, kTextMegabytes = 47337;
constexpr uint32_t kTipAnchor = 3, kTipAlignment = 12;
constexpr uint32_t kAddressUnits = 33;  // 32 characters
constexpr uint32_t kKilobytesShownMax = 1000;
// The clock.
constexpr uint32_t kClockTextStyle = 0xa4000, kClockFont = 11, kClockTextFlags = 24;
constexpr uint32_t kPlaceClock = 98;
constexpr uint32_t kPrefClockMode = 40;
constexpr uint32_t kClockLocal = 1, kClockServer = 2;
constexpr uint32_t kTimeLocalAlready = 8;

const UiIndicatorServices kNoServices = {};
// Never null, so S() needs no check; single members may be null and are tested at each call.
const UiIndicatorServices *g_services = &kNoServices;
const UiIndicatorServices &S() {
    return *g_services;
}

// The state all indicators share.
struct Shared {
    uint32_t allowed = 1;
    uint32_t display = 0;  // the background download display runs
    // Held from the class's init message to its shutdown message, not by any one indicator.
    HFrameImageList icons = nullptr;
};
Shared g_shared;

uint32_t Amount() {
    return S().amount ? S().amount() : 0;
}
uint32_t BackgroundWork() {
    return S().backgroundWork ? S().backgroundWork() : 0;
}
// Reached from an image going out and from the permission being withdrawn. The flag is cleared
// before trackEnd is called, so a second call finds nothing to end and the tracking ends once.
void EndDisplay() {
    if (!g_shared.display)
        return;
    g_shared.display = 0;
    if (S().trackEnd)
        S().trackEnd();
}

// Works at two paces: the one-second timer reads the latency and rebuilds the tip, while the tick
// follows the download and decides whether child 0, the image, shows.
class Indicator : public CCtl {
public:
    static constexpr const char *kProcName = "UiIndicator";

    void OnInitialize() {
        FrSetMouseFlags(frame, kMouseSet, kMouseClear);
        // Starts from the present amount, so that what was downloaded before this indicator
        // existed does not count as a change at its first tick.
        m_last = Amount();
        FrRegisterMsg(frame, kFrMsgTick);
        const uint32_t op = kImageOp;
        HGrTexture texture = GrTextureCreateFromFile(FileIdName(kImageFile).name, kPictureTextureFlags);
        // A texture that cannot be loaded leaves the material null; the child is created all the
        // same.
        HGrMaterial material =
            texture ? GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, kImageFlags, 0) : nullptr;
        if (texture)
            HandleClose(HandleOf(texture));
        const CtlImgImage image{material, {1, 1}, {0, 0}, {kSide, kSide}};
        // Created hidden to agree with m_imageShown, which starts false: OnTick calls FrShow only
        // when the two states differ.
        if (const HFrame child = FrCreate(frame, kImageStyle, 0, CtlImgProc, reinterpret_cast<uintptr_t>(&image), nullptr))
            FrShow(child, 0);
        if (material)
            HandleClose(HandleOf(material));
        FrSetTimer(frame, 0, kTimerSeconds);
        BuildTip();
    }

    void OnTimer(const FrTimerMsg &t) {
        if (t.id != 0)
            return;
        // Each firing arms the next one; without this line the readings would not go on.
        FrSetTimer(frame, 0, kTimerSeconds);
        // With no latency service both values stay 0, which UiIndicatorLevel reports as kNoLevel.
        if (S().latency)
            S().latency(&m_current, &m_average);
        BuildTip();
    }

    // The image shows while the amount changes, while background work remains, and until 3 seconds
    // have passed since the last change or the start. For example, if the last bytes arrive and no
    // work is left, the image stays until m_seconds reaches 3.0, then goes out and the display
    // ends.
    void OnTick(const FrTickMsg &tick) {
        m_seconds += tick.raw;
        // Both stay false when the permission is off or no display runs, which takes a showing
        // image out at this tick.
        bool show = false;
        bool changed = false;
        if (g_shared.allowed) {
            if (!g_shared.display && BackgroundWork()) {
                g_shared.display = 1;
                // Back to 0, below kShowAfterChange, so the image comes on at this same tick even
                // if the amount has not moved yet.
                m_seconds = 0;
                if (S().trackBegin)
                    S().trackBegin();
            }
            // Not an else branch: the indicator that has just started the display goes on here,
            // and the others join a display they did not start.
            if (g_shared.display) {
                const uint32_t amount = Amount();
                changed = amount != m_last;
                // BackgroundWork is asked last, only when neither a change nor the 3 seconds
                // already keep the image up.
                show = changed || m_seconds < kShowAfterChange || BackgroundWork();
                if (changed) {
                    m_last = amount;
                    m_seconds = 0;
                }
            }
        }
        // Acts on the change of state only. An indicator whose image was never shown therefore
        // cannot end a display that another one started.
        if (show != m_imageShown) {
            m_imageShown = show;
            if (const HFrame image = FrGetChild(frame, 0))
                FrShow(image, show);
            if (!show)
                EndDisplay();
        }
        // The tip's amount follows at once instead of waiting for the next timer.
        if (changed)
            BuildTip();
    }

    void OnDraw(const FrDrawParams &d) {
        // m_level is also the cell number in the shared list, so the test against kNoLevel must
        // come before the draw.
        if (!(d.layers & 1) || m_level >= kNoLevel || !g_shared.icons)
            return;
        const FrQuadRect rect{0, 0, d.width, d.height};
        FrAddImgListImage(frame, &rect, g_shared.icons, m_level, 0, nullptr);
    }

    void OnArranged(const FrArrangedMsg &a) {
        if (const HFrame image = FrGetChild(frame, 0)) {
            FrRectF r{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlace(image, kPlaceImage, &r, nullptr);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) {
        if (m.desired)
            *m.desired = FrSize{kSide, kSide};
    }

    uint32_t Level() const { return m_level; }

private:
    // Builds the tip from the parts that are known and, on the way, sets the level that OnDraw
    // uses. Called at the start, at each timer and when the amount changes.
    void BuildTip() {
        CArray<char16_t> tip(256);
        // The first part encodes into the empty array; each later one is appended after two
        // separators.
        auto part = [&tip](uint32_t id, TextParams params) {
            if (tip.Count()) {
                TextArrayAppendId(&tip, kTextSeparator);
                TextArrayAppendId(&tip, kTextSeparator);
            }
            if (tip.Count())
                TextArrayAppendIdParams(&tip, id, params);
            else
                TextArrayEncodeIdParams(&tip, id, params);
        };
        // 1. The frame rate.
        part(kTextFrameRate, {{1, GrPerfGetCounter(kGrPerfFrames, kGrPerfWindow)}});
        // 2. The latency and the level it gives.
        if (m_current || m_average)
            part(kTextLatency, {{1, m_current}, {2, m_average}});
        // The level is settled here, so the icon and the latency in the tip come from the same
        // reading. Only a new level invalidates the frame.
        const uint32_t level = UiIndicatorLevel(m_current, m_average);
        if (level != m_level) {
            m_level = level;
            FrInvalidate(frame);
        }
        // 3. The game server.
        char16_t address[kAddressUnits] = {};
        if (S().serverAddress && S().serverAddress(address, kAddressUnits)) {
            // Ends the text inside the buffer whatever the service wrote.
            address[kAddressUnits - 1] = 0;
            part(kTextServer, {{7, static_cast<const char16_t *>(address)}});
        }
        // 4. The amount downloaded.
        if (m_last) {
            // Below 1000 the kilobytes are shown whole; from there on megabytes with one decimal,
            // cut and not rounded. 1572864 bytes give 1536 kilobytes, so the parameters are 1536 /
            // 1000 = 1 and (1536 / 100) % 10 = 5.
            const uint32_t kilobytes = m_last / 1024;
            const char16_t *amount =
                kilobytes < kKilobytesShownMax
                    ? TextEncodeIdParams(kTextKilobytes, {{1, kilobytes}})
                    : TextEncodeIdParams(kTextMegabytes, {{1, kilobytes / 1000}, {2, (kilobytes / 100) % 10}});
            part(kTextAmount, {{10, amount}});
        }
        if (!tip.Count()) {
            FrClearTip(frame);
            return;
        }
        // The size is passed in bytes, hence the factor for the 16-bit characters.
        FrSetTip(frame, 0, UiTipProcText, tip.data, tip.Count() * sizeof(char16_t));
        const FrPoint at{0, 0};
        FrSetTipParams(frame, kTipAnchor, kTipAlignment, &at);
    }

    uint32_t m_current = 0, m_average = 0;
    // The amount last seen; OnTick compares against it, and 0 leaves the amount out of the tip.
    uint32_t m_last = 0;
    bool m_imageShown = false;
    uint32_t m_level = kNoLevel;
    // Seconds since the last change of the amount or since this indicator started the display.
    float m_seconds = 0;
};

// One text child, rewritten by Show at each timer and when the clock preference changes.
class Clock : public CCtl {
public:
    static constexpr const char *kProcName = "UiClock";

    // No time is written here: the first text comes with the first timer or preference change.
    void OnInitialize() {
        const HFrame text = FrCreate(frame, kClockTextStyle, 0, CtlTextProc, 0, nullptr);
        FrSetFont(text, kClockFont);
        CtlMsg75Set(text, kClockTextFlags);
        FrRegisterMsg(frame, UI_MSG_PREF_ENUM);
        FrSetTimer(frame, 0, kTimerSeconds);
    }

    void OnTimer(const FrTimerMsg &t) {
        if (t.id == 0)
            Show();
    }

    void OnArranged(const FrArrangedMsg &a) {
        if (const HFrame text = FrGetChild(frame, 0)) {
            FrRectF r{0, 0, a.clientWidth, a.clientHeight};
            FrRectPlace(text, kPlaceClock, &r, nullptr);
        }
    }
    void OnMeasure(const FrMeasureRecord &m) { UiMeasureTakeAll(m); }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        if (msg->id != UI_MSG_PREF_ENUM)
            return false;
        const uint32_t *change = UiArg<UI_MSG_PREF_ENUM>(value);
        // The message only tells which preference changed; Show reads the value itself.
        if (change && change[0] == kPrefClockMode)
            Show();
        return false;
    }

private:
    void Show() {
        // Armed before anything can return, and in the hidden mode too, so the clock goes on
        // checking. A call from OnMessage also restarts the second from that moment.
        FrSetTimer(frame, 0, kTimerSeconds);
        const HFrame text = FrGetChild(frame, 0);
        if (!text)
            return;
        const uint32_t os = OsTimeFormatFlags();
        uint32_t flags = os & kOsTimeLeadingZero;
        // The 24-hour flag wins when the system reports both; the leading zero is carried over
        // independently.
        if (os & kOsTime24Hour)
            flags |= kOsTime24Hour;
        else if (os & kOsTimeAmPm)
            flags |= kOsTimeAmPm;
        const uint32_t mode = PrefGetEnum(kPrefClockMode);
        if (mode == kClockLocal) {
            CtlTextSetText(text, ConstTimeFormatStamp(flags, TimeGetFileTime()));
            FrShow(text, 1);
        } else if (mode == kClockServer && S().serverTime) {
            // The server's time is local already, and the extra flag tells the formatter so.
            // Without a serverTime service this mode falls through to the hidden text.
            CtlTextSetText(text, ConstTimeFormatStamp(flags | kTimeLocalAlready, S().serverTime()));
            FrShow(text, 1);
        } else {
            FrShow(text, 0);
        }
    }
};

}  // namespace ui_indicator

uintptr_t UiIndicatorProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ui_indicator;
    switch (msg->id) {
    case kFrMsgClassInit:
        if (!g_shared.icons) {
            // An image of 64 x 16 holds four cells of 16 x 16, of which the levels use 0 to 2.
            const FrCellSize cell{16, 16}, image{64, 16};
            g_shared.icons = FrImgListCreateGrid(kImgFmtArgb8888, 7, 0, &cell, &image, FileIdName(kIconFile).name, 4);
        }
        break;
    case kFrMsgClassShutdown:
        if (g_shared.icons)
            HandleClose(HandleOf(g_shared.icons));
        // Cleared so that OnDraw skips the icon and a later class init loads the list again.
        g_shared.icons = nullptr;
        break;
    default:
        break;
    }
    return CtlInstanceProc<Indicator>(msg, value, out);
}

uintptr_t UiClockProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return CtlInstanceProc<ui_indicator::Clock>(msg, value, out);
}

// Keeps the pointer and not a copy: the table must outlive its use here.
void UiIndicatorSetServices(const UiIndicatorServices *services) {
    ui_indicator::g_services = services ? services : &ui_indicator::kNoServices;
}

void UiIndicatorSetDownloadAllowed(uint32_t allowed) {
    ui_indicator::g_shared.allowed = allowed;
    // The tracking ends at once; each image still showing goes out at its indicator's next tick,
    // where EndDisplay finds nothing left to do.
    if (!allowed)
        ui_indicator::EndDisplay();
}

uint32_t UiIndicatorDownloadAllowed() {
    return ui_indicator::g_shared.allowed;
}

uint32_t UiIndicatorDisplayRunning() {
    return ui_indicator::g_shared.display;
}

uint32_t UiIndicatorLevel(uint32_t current, uint32_t average) {
    using namespace ui_indicator;
    if (!current && !average)
        return kNoLevel;
    // Only the current latency picks the level; the average merely counts as knowing something.
    // 300 and 100 give level 1, 0 and 400 give level 0.
    return current < kLevelSlowMs ? 0 : current < kLevelBadMs ? 1 : 2;
}

uint32_t UiIndicatorGetLevel(HFrame indicator) {
    const ui_indicator::Indicator *i = CtlInstanceOf<ui_indicator::Indicator>(indicator);
    // A frame without an instance answers as one with no latency known.
    return i ? i->Level() : ui_indicator::kNoLevel;
}
