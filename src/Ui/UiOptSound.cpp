// The options window's sound tab: the master volume and five category
// volumes, the sound quality, the device switches, the sound device's kind,
// a reset and the adaptive music's status icon. Every change reaches the
// sound system at once (the sliders while they are dragged) and the
// preferences.
#include "App/PrefApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Sound/SndApi.h"
#include "Img/ImgApi.h"
#include "Base/files/File.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiTipApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiOptionsInt.h"

namespace ui_opt_sound {

// Builds a column of sliders and check boxes whose changes go both to the sound system and to the
// preferences. The table kVolumes drives the volumes through creation, notification, layout,
// refresh and reset. Refresh sets the controls from the current state; Reset restores the sound
// system first, copies its values to the preferences and then calls Refresh. The music status is a
// child control that picks its icon once, when it is created.
enum : uint32_t {
    kHeader = 0,
    kBackground = 13,
    kText14 = 14,
    kText15 = 15,
    kQualityLabel = 16,
    kQuality = 17,
    kStereo = 18,
    kDeviceKind = 19,
    kHardware3d = 20,
    kEax = 21,
    kReset = 22,
    kMusicStatus = 23,
};
constexpr uint32_t kNotifyMoved = 7, kNotifyClicked = 6;
constexpr uint32_t kHeaderFont = 8;
constexpr uint32_t kLabelStyle = 0x300, kCheckStyle = 0x8300, kResetStyle = 0x220300;
constexpr uint32_t kMaster = ~0u;  // the master volume's "category"

// One volume's child ids, label text, sound category and preference. The ids 1 to 12 used below
// fill the gap between kHeader and kBackground, and must stay distinct because notifications and
// lookups go by them.
struct Volume {
    uint32_t label, slider, text, category, pref;
};
constexpr Volume kVolumes[] = {
    {1, 2, 78870, kMaster, kPrefEnumVolMaster},
    {3, 4, 1413, kUiSndMusic, kPrefEnumVolMusic},
    {5, 6, 1411, kUiSndBackground, kPrefEnumVolBackground},
    {7, 8, 1412, kUiSndEffects, kPrefEnumVolEffect},
    {9, 10, 38705, kUiSndDialogue, kPrefEnumVolDialog},
    {11, 12, 38706, kUiSndInterface, kPrefEnumVolUi},
};
constexpr uint32_t kDefaultMaster = 100;
constexpr uint32_t kDeviceKindTexts[5] = {83471, 83472, 83473, 83474, 83475};
constexpr uint32_t kTextDeviceKind = 83470;

// The adaptive music's status: the cell of the 128 x 128 image and its tip.
struct MusicState {
    uint32_t status;
    int32_t cell;
    uint32_t tip;
};
// The 128 x 128 image holds four cells of 64 x 64, and the second value is a cell number, not the
// status itself: status 2 shows cell 3.
constexpr MusicState kMusicStates[] = {{1, 1, 481}, {2, 3, 482}, {3, 0, 483}};
constexpr uint32_t kMusicImage = 153578;
constexpr FrCellSize kMusicCell{64, 64}, kMusicImageSize{128, 128};
constexpr uint32_t kMusicIconStyle = 0x280, kMusicMouseFlags = 16;

float Percent(uint32_t p) {
    return float(p) * 0.01f;
}
uint32_t ToPercent(float level) {
    return uint32_t(level * 100.0f + 0.5f);
}

// The status is read once, at creation. If it matches no row of the table, no icon is created, and
// the missing child 0 is what OnMeasure takes as the sign to ask for no room.
class MusicStatus : public CUiCtl {
public:
    static constexpr const char *kProcName = "DlgOptSoundMusicStatus";

    void OnInitialize() {
        const uint32_t status = SndGetMusicLibraryState();
        for (const MusicState &s : kMusicStates) {
            if (s.status != status)
                continue;
            const FileIdName art(kMusicImage);
            HFrameImageList list = FrImgListCreateGrid(kImgFmtArgb8888, 7, 3, &kMusicCell, &kMusicImageSize, art.name, 4);
            const HFrame icon = FrCreate(frame, kMusicIconStyle, 0, CtlImageListProc, 0, u"MusicStatusIcon");
            FrSetMouseFlags(icon, kMusicMouseFlags, 0);
            CtlImageListSetImage(icon, list, s.cell);
            if (list)
                HandleClose(HandleOf(list));
            const TextString tip = TextEncodeId(s.tip);
            // The size is in bytes and counts the terminator: a tip of 10 units is 22 bytes.
            FrSetTip(icon, 0, UiTipProcText, tip, (StrLenW(tip) + 1) * sizeof(char16_t));
        }
    }
    void OnArranged(const FrArrangedMsg &a) override {
        if (const HFrame icon = FrGetChild(frame, 0)) {
            const FrPoint at{0.0f, 0.0f};
            const FrSize size{a.clientWidth, a.clientHeight};
            FrSetRect(icon, &at, &size);
        }
    }
    // The image's size, or nothing without a status to show.
    void OnMeasure(const FrMeasureRecord &m) override {
        if (m.desired)
            *m.desired = FrGetChild(frame, 0) ? FrSize{float(kMusicCell.width), float(kMusicCell.height)} : FrSize{0.0f, 0.0f};
    }
};

class Sound : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgOptSound";

    void OnInitialize() {
        FrSetFont(UiOptLabel(frame, kHeader, 1410, 0, nullptr), kHeaderFont);
        for (const Volume &v : kVolumes) {
            UiOptLabel(frame, v.label, v.text, kLabelStyle, nullptr);
            UiOptSlider(frame, v.slider, 0, 100, nullptr);
        }
        UiOptButton(frame, kBackground, kCheckStyle, 50543, nullptr);
        UiOptLabel(frame, kText14, 1414, kLabelStyle, nullptr);
        UiOptLabel(frame, kText15, 50541, kLabelStyle, nullptr);
        UiOptLabel(frame, kQualityLabel, 50542, kLabelStyle, nullptr);
        UiOptSlider(frame, kQuality, 0, 4, nullptr);
        UiOptButton(frame, kHardware3d, kCheckStyle, 38707, nullptr);
        UiOptButton(frame, kEax, kCheckStyle, 38708, nullptr);
        UiOptButton(frame, kStereo, kCheckStyle, 83476, nullptr);
        const uint32_t kind = SndGetSpeakerConfig();
        // Kinds 1 to 4 pick their own text and any other value falls back to entry 0: kind 3 gives
        // 83474, kind 9 gives 83471.
        const TextString kindText = TextEncodeId(kDeviceKindTexts[kind >= 1 && kind <= 4 ? kind : 0]);
        FrCreate(frame, kLabelStyle, kDeviceKind, CtlTextProc,
                 reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextDeviceKind, {{10, kindText}})), nullptr);
        UiOptButton(frame, kReset, kResetStyle, 22, nullptr);
        const HFrame status = FrCreate(frame, 0, kMusicStatus, UiCtlInstance<MusicStatus>::Proc, 0, u"DirectSongStatus");
        FrSetOrder(status, 1);
        // Must follow the creation of the controls, because it finds them by id.
        Refresh();
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // A slider's value is a whole percent, which the sound system gets as a fraction and the
        // preference as it is: 55 becomes 0.55 and 55. The master has its own call because its
        // category, ~0u, is a marker that means nothing to SndSetVolume. Other codes from these
        // sliders reach the switch, which ignores them.
        for (const Volume &v : kVolumes) {
            if (n.childId == v.slider && n.code == kNotifyMoved) {
                const uint32_t p = uint32_t(n.data);
                if (v.category == kMaster)
                    SndSetMasterVolume(Percent(p));
                else
                    SndSetVolume(v.category, Percent(p));
                PrefSetEnum(v.pref, p);
                return;
            }
        }
        const bool toggled = n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked;
        // This is 0 for unrelated codes too, so the cases must test toggled before they use it.
        const uint32_t on = n.code == kCtlNotifyChecked ? 1 : 0;
        switch (n.childId) {
        case kQuality:
            if (n.code == kNotifyMoved) {
                SndSetQuality(int32_t(uint32_t(n.data)));
                PrefSetEnum(kPrefEnumSoundQuality, uint32_t(n.data));
            }
            break;
        case kBackground:
            // Checked: the sound stops while the program is in the background.
            if (toggled) {
                SndSetPlayInBackground(!on);
                // The preference holds the opposite of the check box: checked stores 0. That is
                // the same sense as SndGetPlayInBackground, which Reset stores directly.
                PrefSetFlag(kPrefFlagSoundGlobalFocus, !on);
            }
            break;
        case kHardware3d:
            if (toggled) {
                // EAX needs hardware 3-D; its own flag stays as it was.
                const HFrame eax = Child(kEax);
                FrEnable(eax, on && SndHasEax() ? 1 : 0);
                if (!on)
                    UiOptSetCheck(eax, 0);
                SndSetHardware3d(on);
                PrefSetFlag(kPrefFlagSoundHardware3d, on);
            }
            break;
        case kEax:
            if (toggled) {
                SndSetEnvironmentEffects(on);
                PrefSetFlag(kPrefFlagSoundEax, on);
            }
            break;
        case kStereo:
            if (toggled) {
                SndSetSpeakerOverride(on);
                PrefSetFlag(kPrefFlagSoundOptimizeStereo, on);
            }
            break;
        case kReset:
            if (n.code == kNotifyClicked)
                Reset();
            break;
        default:
            break;
        }
    }

protected:
    // Measuring and placing run through the same calls, so the reported size comes from the same
    // rows that are later placed. The order of the calls is the order from top to bottom.
    void Layout(float width, float height, FrSize *desired) override {
        UiColumn c(width, height, desired != nullptr);
        const float gap = FrGetFontHeight(frame) / 2.0f;
        UiOptLine(c, Child(kHeader), gap);
        for (const Volume &v : kVolumes) {
            UiOptLine(c, Child(v.label), 0.0f);
            UiOptLine(c, Child(v.slider), gap);
        }
        UiOptLine(c, Child(kBackground), 0.0f);
        UiOptLine(c, Child(kText14), 0.0f);
        UiOptLine(c, Child(kText15), gap);
        UiOptLine(c, Child(kQualityLabel), 0.0f);
        UiOptLine(c, Child(kQuality), gap);
        UiOptLine(c, Child(kHardware3d), 0.0f);
        UiOptLine(c, Child(kEax), 0.0f, 20.0f);
        UiOptLine(c, Child(kStereo), gap);
        UiOptLine(c, Child(kDeviceKind), gap);
        // The button's own width is passed as the label width, so the music icon starts right
        // after it.
        UiOptRow(c, Child(kReset), Child(kMusicStatus), UiOptWidest(frame, &kResetId, 1), 0.0f);
        if (desired)
            *desired = c.Size();
    }

private:
    // UiOptWidest takes a pointer to ids, and an enumerator has no address, so the id needs this
    // constant.
    static constexpr uint32_t kResetId = kReset;

    void Refresh() {
        // 1. The sliders.
        UiOptSetSlider(Child(2), int32_t(std::min(PrefGetEnum(kPrefEnumVolMaster), 100u)));
        for (const Volume &v : kVolumes)
            if (v.category != kMaster)
                UiOptSetSlider(Child(v.slider), int32_t(ToPercent(SndGetVolume(v.category))));
        UiOptSetSlider(Child(kQuality), int32_t(std::min(SndGetQuality(), 4u)));
        // 2..5. The switches.
        UiOptSetCheck(Child(kBackground), !SndGetPlayInBackground());
        // With the setting on but no support in the device, the box is shown clear and disabled,
        // and the setting itself is left alone.
        const bool hardware = SndGetHardware3d() && SndHasHardware3d();
        FrEnable(Child(kHardware3d), SndHasHardware3d() ? 1 : 0);
        UiOptSetCheck(Child(kHardware3d), hardware);
        // EAX follows the hardware setting: with that off, the box is disabled and clear even if
        // the effects are still switched on in the sound system.
        FrEnable(Child(kEax), SndGetHardware3d() && SndHasEax() ? 1 : 0);
        UiOptSetCheck(Child(kEax), SndGetHardware3d() && SndGetEnvironmentEffects() ? 1 : 0);
        FrEnable(Child(kStereo), 1);
        UiOptSetCheck(Child(kStereo), SndGetSpeakerOverride());
    }

    // The sound system is reset before the preferences are written, because their values are read
    // back from it, the master volume excepted. Refresh comes last, since it takes the master
    // volume from the preference written here.
    void Reset() {
        SndResetSettings();
        SndSetMasterVolume(1.0f);
        PrefSetFlag(kPrefFlagSoundOptimizeStereo, SndGetSpeakerOverride());
        PrefSetFlag(kPrefFlagSoundHardware3d, SndGetHardware3d());
        PrefSetFlag(kPrefFlagSoundEax, SndGetEnvironmentEffects());
        PrefSetFlag(kPrefFlagSoundGlobalFocus, SndGetPlayInBackground());
        // The loop below skips the master, so its value is written here; 100 percent must match
        // the 1.0f set above.
        PrefSetEnum(kPrefEnumVolMaster, kDefaultMaster);
        for (const Volume &v : kVolumes)
            if (v.category != kMaster)
                PrefSetEnum(v.pref, ToPercent(SndGetVolume(v.category)));
        PrefSetEnum(kPrefEnumSoundQuality, SndGetQuality());
        Refresh();
    }
};

}  // namespace ui_opt_sound

uintptr_t DlgOptSoundProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_sound::Sound>::Proc(msg, value, out);
}
