// The options window's graphics tab: display mode and resolution, refresh
// rate, interface scale, multisampling and one overall quality slider, with
// the advanced panel (each quality setting on its own, the frame-rate
// limit, gamma and automatic detection) inside it. Display changes go to
// the graphics device at once; one that changes the full-screen mode must
// be kept within 15 seconds or it is taken back. Every choice is stored in
// the preferences as it is made.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/EvtApi.h"
#include "App/ParamApi.h"
#include "App/PrefApi.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/ExeBase.h"
#include "Const/ConstApi.h"
#include "Dlg/DlgApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Engine/Controls/CtlDisplay.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Map/MapApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInstance.h"
#include "Ui/Controls/UiCtlSkinApi.h"
#include "Ui/Controls/UiMsgDlgApi.h"
#include "Ui/UiInt.h"
#include "Ui/UiOptionsInt.h"

namespace ui_opt_graphics {

constexpr uint32_t kFull = kGrModeFullScreen, kWindowed = kGrModeWindowed;
constexpr float kRowGap = 3.0f;
constexpr uint32_t kHeaderFont = 8;
// Codes 6 and above depend on the sender: 6 means "applied" from the advanced panel and "chosen"
// from a drop-down list, so OnNotifyChild must look at the child id before the code.
enum : uint32_t { kNotifySize = 4, kNotifyApplied = 6, kNotifyChosen = 6, kNotifyMoved = 7, kNotifyReleased = 8 };
// Notifications of the countdown box, named after the label slots 4 and 6 that ShowCountdown fills
// with the revert and keep texts.
enum : uint32_t { kNotifyBox4 = 9, kNotifyBox6 = 11 };
// Sent by Graphics::SetQuality to the advanced panel and answered in Advanced::OnMessage.
constexpr uint32_t kMsgReload = 70;
constexpr uint32_t kActivationShown = 3;

// ---------------------------------------------------------------------------
// The graphics tab
// ---------------------------------------------------------------------------
// One display-mode entry of the resolution list; its rates are a run of the
// tab's rate array.
struct DlgOptGrMode {
    uint32_t mode;        // 0 full screen, 2 windowed
    uint32_t borderless;  // 0..2, windowed entries only
    uint32_t width, height;
    // For entry e the rates are rates[firstRate] up to rates[firstRate + rateCount - 1]. FillRates
    // asserts that the run isn't empty, which is why even a windowed entry owns one rate, 0.
    uint32_t firstRate, rateCount;
};

// The capability bits must all be present in the device's caps for the entry to be offered. With
// caps 0xC00 the values 0, 1 and 2 pass and 3 and 4 don't. The first entry asks for no bits and so
// passes whatever the caps are, which gives RefreshMultiSample an item 0 to fall back on.
struct MultiSample {
    uint32_t value, capability, text;
};
constexpr MultiSample kMultiSamples[] = {
    {0, 0, 1360}, {1, 0x400, 1361}, {2, 0x800, 1362}, {3, 0x1000, 1363}, {4, 0x2000, 100268},
};
// The value is signed but travels through the list as uint32_t, so -1 is held as 0xFFFFFFFF and
// cast back to int32_t when it is read.
struct Scale {
    uint32_t text;
    int32_t value;
};
constexpr Scale kScales[] = {{1397, -1}, {1396, 0}, {1398, 1}, {1399, 2}};
constexpr uint32_t kWindowedTexts[3] = {1351, 78864, 100267};
constexpr uint32_t kTextFullScreen = 1352, kTextRate = 1354, kTextRateDefault = 1355;

// The quality slider's rows: everything one position sets.
struct Quality {
    // textureLod runs against the others: the higher rows use 0, the lowest row 1. The last two
    // rows share terrain 3, so StoredQuality needs reflections and shadows to tell them apart.
    uint32_t terrain, reflections, shader, filter, shadows, textureLod, postProcess, playerResolution;
};
constexpr Quality kQualities[4] = {
    {1, 0, 1, 0, 1, 1, 0, 0},
    {2, 1, 2, 0, 2, 0, 0, 0},
    {3, 2, 3, 0, 3, 0, 1, 0},
    {3, 3, 3, 1, 4, 0, 1, 1},
};
constexpr uint32_t kFlagPlayerResolution = 82;

// The ids are the ones Layout passes to Child, so a label renumbered here must be renumbered there
// too.
struct Label {
    uint32_t id;
    const char16_t *name;
    uint32_t text, style;
};
constexpr Label kLabels[] = {
    {10, u"TxtHeader", 1349, 0},        {1, u"TxtResolution", 1350, 0}, {2, u"TxtRefresh", 1353, 0},
    {3, u"TxtMultiSample", 1364, 0},    {7, u"TxtScale", 1395, 0},      {4, u"TxtQualityLabel", 1357, 0},
    {5, u"TxtQualityLow", 1358, 0},     {6, u"TxtQualityHigh", 1359, kCtlTextRight},
};
enum : uint32_t { kHeader = 10, kMinLabelColumn = 300 };
constexpr uint32_t kErrorBoxStyle = 0x88020, kCountdownStyle = 0x20;
constexpr uint32_t kTextError = 1356, kTextErrorButton = 23, kTextCountdown = 1373, kTextRevert = 30,
                   kTextKeep = 1374, kTextRevertFailed = 60;
constexpr uint32_t kCountdownSeconds = 15;
// Bits, not alternatives: a changed full-screen size that the device then refuses sets both, and
// Apply tests the failure first.
enum : uint32_t { kApplyFailed = 1, kApplyConfirm = 2 };

// Parameters are held separately for the full-screen and the windowed mode, so the full-screen
// size can be read and set while a window is active.
uint32_t Param(uint32_t set, uint32_t param) {
    return GrDeviceGetModeParam(nullptr, set, param);
}
uint32_t Active() {
    return GrDeviceGetMode(nullptr);
}

// "W x H" for the full-screen items.
std::u16string SizeText(uint32_t width, uint32_t height) {
    // The text holds nothing but digits, spaces and an x, so widening it char by char gives
    // correct UTF-16.
    const std::string s = std::to_string(width) + " x " + std::to_string(height);
    return std::u16string(s.begin(), s.end());
}

// The slider's position from the stored map preferences. Terrain detail
// may hold anything the preference allows (0 to 4): below 2 reads as the
// lowest position, above 3 as the highest the terrain sets.
int32_t StoredQuality() {
    // Each row of kQualities reads back as its own position: terrain 1 gives 0, terrain 2 gives 1,
    // terrain 3 gives 2, and reflections 3 with shadows 4 lift the last row to 3. Mixed settings
    // from the advanced panel land on the nearest rule: terrain 1 with post-processing on reads as
    // 2.
    const uint32_t terrain = MapGetPref(kUiMapPrefTerrain);
    int32_t position = terrain <= 1 ? 0 : terrain == 2 ? 1 : 2;
    if (UiOptPostProcessOn())
        position = std::max(position, 2);
    // This overrides the terrain: reflections 3 and shadows 4 read as position 3 even when terrain
    // is 0.
    if (MapGetPref(kUiMapPrefReflection) == 3 && AvGetShadowLevel(nullptr) == 4)
        position = 3;
    return position;
}

// The lists' current selections are what ApplySelections puts on the device, and each list's user
// word holds the last accepted position for Revert. The advanced panel is a child: SetQuality
// tells it to reload, and it notifies back with kNotifyApplied after its own changes.
class Graphics : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgOptGr";

    // The order matters: RefreshFromDevice looks values up in the lists, so they must be filled
    // first, and Accept then records those selections so that a Revert after the first change has
    // something to return to.
    void OnInitialize() {
        // 1. The children.
        for (const Label &l : kLabels)
            UiOptLabel(frame, l.id, l.text, l.style, l.name);
        FrSetFont(FrGetChild(frame, kHeader), kHeaderFont);
        resolution = UiOptDrop(frame, kUiOptGrResolution, u"DropResolution");
        refresh = UiOptDrop(frame, kUiOptGrRefresh, u"DropRefresh");
        multiSample = UiOptDrop(frame, kUiOptGrMultiSample, u"DropMultiSample");
        scale = UiOptDrop(frame, kUiOptGrScale, u"DropScale");
        quality = UiOptSlider(frame, kUiOptGrQuality, 0, 3, u"SliderQuality");
        advanced = FrCreate(frame, 0, kUiOptGrAdvanced, DlgOptAdvProc, 0, u"Advanced");
        // 2. The lists, then the device's state, remembered.
        FillMultiSample();
        for (const Scale &s : kScales)
            UiOptDropAdd(scale, TextEncodeId(s.text), uint32_t(s.value));
        // Needs the scale items added just before, because it selects the current size by finding
        // its value among them.
        UpdateScale();
        FillModes();
        RefreshFromDevice();
        Accept();
        // DlgOptGrProc acts on the input-mode and screen-size messages itself and passes them on;
        // the language message goes straight to the shared control procedure.
        for (uint32_t id : {uint32_t(kFrMsgInputModeChanged), uint32_t(kFrMsgLanguage), uint32_t(kFrMsgScreenSize)})
            FrRegisterMsg(frame, id);
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        // A child that changes its size asks for a new layout. The id limit keeps the countdown
        // box, which is no part of the column, from triggering one.
        if (n.childId < kUiOptGrCountdown && n.code == kNotifySize) {
            RelayoutSoon();
            return;
        }
        switch (n.childId) {
        case kUiOptGrAdvanced:
            // The panel has already written to the device and the preferences, so the lists and
            // the slider here are just read again; nothing is applied a second time.
            if (n.code == kNotifyApplied)
                RefreshFromDevice();
            break;
        case kUiOptGrCountdown:
            if (n.code == kNotifyBox6)
                Accept();
            else if (n.code == kNotifyBox4)
                Revert();
            break;
        case kUiOptGrResolution:
            if (n.code == kNotifyChosen) {
                // The rate list must belong to the new entry before Apply reads it. FillRates also
                // selects position 0, so a newly chosen full-screen size starts at its lowest
                // rate.
                FillRates(UiOptDropSelected(resolution));
                Apply();
            }
            break;
        case kUiOptGrRefresh:
        case kUiOptGrMultiSample:
            if (n.code == kNotifyChosen)
                Apply();
            break;
        case kUiOptGrQuality:
            if (n.code == kNotifyMoved)
                SetQuality(int32_t(uint32_t(n.data)));
            break;
        case kUiOptGrScale:
            if (n.code == kNotifyChosen) {
                // The notification carries the item's position, not its value. The cast restores
                // the sign of the smallest scale, stored as 0xFFFFFFFF.
                const auto value = int32_t(UiOptDropValue(scale, uint32_t(n.data)));
                FrSetUiSize(value);
                PrefSetValue(kPrefValueUiScale, uint32_t(value));
            }
            break;
        default:
            break;
        }
    }

    void OnArranged(const FrArrangedMsg &a) override {
        RefreshFromDevice();
        // While the countdown box is up the new selections are still on trial. Accepting them here
        // would overwrite the positions that Revert goes back to.
        if (!FrGetChild(frame, kUiOptGrCountdown))
            Accept();
        CUiColumnCtl::OnArranged(a);
    }

    // The window is shown again: multisampling may have changed meanwhile.
    void OnActivated() { RefreshMultiSample(); }
    // Whether the scale list is enabled depends on the screen size, so it is worked out again when
    // that changes.
    void OnScreenSize() { UpdateScale(); }

protected:
    void Layout(float width, float height, FrSize *desired) override {
        // One sequence of rows serves both uses: with desired given the column's size is handed
        // back, without it the call is a plain layout pass.
        UiColumn c(width, height, desired != nullptr);
        const uint32_t labels[] = {1, 2, 3, 4, 7};
        // The label column is at least 300 wide and grows with longer texts: a widest label of 340
        // gives 340, one of 200 still gives 300. The low and high captions, 5 and 6, aren't
        // measured.
        const float column = std::max(float(kMinLabelColumn), UiOptWidest(frame, labels, 5));
        UiOptLine(c, Child(kHeader), kRowGap);
        UiOptRow(c, Child(1), Child(2), column, kRowGap);
        UiOptRow(c, resolution, refresh, column, kRowGap);
        // Captions and lists sit in separate rows, so the left and right order here must match the
        // scale and multisampling row below.
        UiOptRow(c, Child(7), Child(3), column, kRowGap);
        UiOptRow(c, scale, multiSample, column, kRowGap);
        UiOptLine(c, Child(4), kRowGap);
        UiOptRow(c, Child(5), Child(6), column, kRowGap);
        UiOptLine(c, quality, kRowGap);
        UiOptLine(c, advanced, kRowGap);
        if (desired)
            *desired = c.Size();
    }

private:
    void FillMultiSample() {
        const uint32_t caps = GrDeviceGetParam(nullptr, kGrParamCaps);
        UiOptDropClear(multiSample);
        for (const MultiSample &m : kMultiSamples)
            if ((caps & m.capability) == m.capability)
                UiOptDropAdd(multiSample, TextEncodeId(m.text), m.value);
    }

    void UpdateScale() {
        const uint32_t active = Active();
        // Both limits are exclusive: 1024 x 768 enables the list, while 800 x 600 and 1024 x 600
        // leave it disabled. An automatic interface size disables it at any resolution.
        const bool large = Param(active, kGrParamWidth) > 800 && Param(active, kGrParamHeight) > 600;
        FrEnable(scale, large && !FrGetUiSizeAuto() ? 1 : 0);
        UiOptDropSelect(scale, UiOptDropFind(scale, uint32_t(FrGetUiSize())));
    }

    // Three windowed entries, then one full-screen entry for each size of
    // true colour of at least 800 x 600, by width then height, its rates
    // ascending once each.
    void FillModes() {
        modes.clear();
        rates.clear();
        UiOptDropClear(resolution);
        // These take positions 0 to 2, and ApplySelections uses the position itself as the
        // borderless value. They must stay first and in this order.
        for (uint32_t b = 0; b < 3; ++b) {
            modes.push_back({kWindowed, b, 0, 0, uint32_t(rates.size()), 1});
            rates.push_back(0);
            UiOptDropAdd(resolution, TextEncodeId(kWindowedTexts[b]), b);
        }
        // Modes are collected per size first, because the enumeration may report one size several
        // times, at other depths or rates, in any order.
        struct Group {
            uint32_t width, height;
            std::vector<uint32_t> rates;
        };
        std::vector<Group> groups;
        const uint32_t type = GrDeviceGetType(nullptr);
        uint32_t w = 0, h = 0, bits = 0, rate = 0;
        for (uint32_t i = 0; GrDeviceEnumModes(type, 0, i, &w, &h, &bits, &rate); ++i) {
            // Depths of 24 bits and up pass. A size reported at 60 Hz in both 24 and 32 bits
            // therefore ends up as one group with a single 60.
            if (bits <= 23 || w <= 799 || h <= 599)
                continue;
            auto g = std::find_if(groups.begin(), groups.end(), [&](const Group &x) { return x.width == w && x.height == h; });
            // insert may move the vector's storage, so the iterator is taken from its result.
            if (g == groups.end())
                g = groups.insert(groups.end(), Group{w, h, {}});
            if (std::find(g->rates.begin(), g->rates.end(), rate) == g->rates.end())
                g->rates.push_back(rate);
        }
        std::sort(groups.begin(), groups.end(), [](const Group &a, const Group &b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
        for (Group &g : groups) {
            std::sort(g.rates.begin(), g.rates.end());
            const auto index = uint32_t(modes.size());
            // firstRate is the length of the rate array before this group's rates are appended, so
            // the push has to come before the insert. With 800 x 600 at 60 and 75 and 1024 x 768
            // at 60, entry 3 gets first rate 3 and count 2, entry 4 gets first rate 5 and count 1.
            modes.push_back({kFull, 0, g.width, g.height, uint32_t(rates.size()), uint32_t(g.rates.size())});
            rates.insert(rates.end(), g.rates.begin(), g.rates.end());
            const std::u16string size = SizeText(g.width, g.height);
            // Items are added in the order of modes, so a list position is also an index into
            // modes; the other methods index with it directly.
            UiOptDropAdd(resolution, TextEncodeIdParams(kTextFullScreen, {{7, size.c_str()}}), index);
        }
    }

    void FillRates(int32_t entry) {
        // Cleared before the check, so a position of -1 or one past the end leaves an empty list
        // rather than another entry's rates.
        UiOptDropClear(refresh);
        if (entry < 0 || size_t(entry) >= modes.size())
            return;
        const DlgOptGrMode &e = modes[size_t(entry)];
        ASSERTMSG(e.rateCount > 0, "DlgOptGr: a display mode without refresh rates");
        for (uint32_t i = 0; i < e.rateCount; ++i) {
            const uint32_t r = rates[e.firstRate + i];
            // Rate 0 stands for the default and gets its own text instead of a number.
            UiOptDropAdd(refresh, r ? TextEncodeIdParams(kTextRate, {{1, r}}) : TextEncodeId(kTextRateDefault), r);
        }
        // Position 0 is just a starting point: RefreshFromDevice and Revert select their own rate
        // after this call.
        UiOptDropSelect(refresh, 0);
        FrEnable(refresh, e.mode == kFull ? 1 : 0);
    }

    void RefreshMultiSample() {
        const uint32_t active = Active();
        const int32_t item = UiOptDropFind(multiSample, Param(active, kGrParamMultiSample));
        // A value the caps didn't admit to the list isn't found, and item 0 is shown instead.
        UiOptDropSelect(multiSample, item >= 0 ? item : 0);
        // Disabled in full screen while the dialogs parameter is set, the same parameter that
        // keeps ApplySelections from writing multisampling to the full-screen mode.
        FrEnable(multiSample, active == kFull && Param(kFull, kGrParamDialogs) != 0 ? 0 : 1);
    }

    void RefreshFromDevice() {
        // 1. The active mode's entry and rate.
        const uint32_t active = Active();
        const uint32_t border = Param(active, kGrParamBorderless);
        const uint32_t w = Param(active, kGrParamWidth), h = Param(active, kGrParamHeight);
        // Entry 0, the first windowed one, is shown when nothing matches, for example for a
        // full-screen size below 800 x 600, which FillModes leaves out.
        int32_t entry = 0;
        for (size_t i = 0; i < modes.size(); ++i) {
            const DlgOptGrMode &e = modes[i];
            // Width and height count for full screen only; windowed entries carry 0 x 0 and differ
            // by the borderless value alone.
            if (e.mode == active && e.borderless == border && (active == kWindowed || (e.width == w && e.height == h))) {
                entry = int32_t(i);
                break;
            }
        }
        UiOptDropSelect(resolution, entry);
        // The rates depend on the entry, so the list is rebuilt before the device's rate is looked
        // up in it. A rate that isn't listed falls back to position 0.
        FillRates(entry);
        const int32_t rate = UiOptDropFind(refresh, Param(active, kGrParamRefresh));
        UiOptDropSelect(refresh, rate >= 0 ? rate : 0);
        // 2. Multisampling.
        RefreshMultiSample();
        // 3. The quality slider, without a notification.
        UiOptSetSlider(quality, StoredQuality());
    }

    // Writes one row of kQualities both to the running systems and to the preferences, so the
    // settings hold now and at the next start. The frame-rate limit, vertical sync and gamma
    // aren't part of a row and keep their values.
    void SetQuality(int32_t position) {
        ASSERTMSG(position >= 0 && position <= 3, "DlgOptGr: a quality position outside 0..3");
        if (position < 0 || position > 3)
            return;
        const Quality &q = kQualities[position];
        MapSetPref(kUiMapPrefTerrain, q.terrain);
        MapSetPref(kUiMapPrefReflection, q.reflections);
        PrefSetValue(kPrefValueTerrainQuality, q.terrain);
        PrefSetValue(kPrefValueReflections, q.reflections);
        PrefSetValue(kPrefValueShaderQuality, q.shader);
        PrefSetValue(kPrefValueShadowQuality, q.shadows);
        UiOptSetBothSets(kGrParamShaderQuality, q.shader);
        UiOptSetBothSets(kGrParamTexFilter, q.filter);
        PrefSetEnum(kPrefEnumTexFilterMode, q.filter);
        UiOptSetBothSets(kGrParamTextureLod, q.textureLod);
        PrefSetEnum(kPrefEnumTextureLod, q.textureLod);
        UiOptSetShadows(q.shadows);
        UiOptSetPostProcess(q.postProcess);
        PrefSetFlag(kPrefFlagPostProcess, q.postProcess);
        PrefSetFlag(kFlagPlayerResolution, q.playerResolution);
        // Must come last: the panel fills its controls from the device, map and preference values
        // written above and would show the old ones if told earlier.
        FrSendMsg(advanced, kMsgReload, 0, nullptr);
    }

    // The selections onto the device: the failure and confirm flags. Every
    // setting is read before the first is changed: reading applies what is
    // pending.
    uint32_t ApplySelections() {
        // Used for both directions: Apply calls it with the player's new choice, Revert with the
        // accepted positions put back into the lists.
        const int32_t selected = UiOptDropSelected(resolution);
        ASSERTMSG(selected >= 0, "DlgOptGr: no resolution selected");
        // Leaves before anything on the device is touched, and with no flag set.
        if (selected < 0 || size_t(selected) >= modes.size())
            return 0;
        const DlgOptGrMode &e = modes[size_t(selected)];
        const int32_t item = UiOptDropSelected(refresh);
        const uint32_t rate = item >= 0 ? UiOptDropValue(refresh, uint32_t(item)) : 0;
        const int32_t ms = UiOptDropSelected(multiSample);
        ASSERTMSG(ms >= 0, "DlgOptGr: no multisampling selected");
        const uint32_t samples = ms >= 0 ? UiOptDropValue(multiSample, uint32_t(ms)) : 0;
        const uint32_t active = Active();
        // The old size and rate come from the full-screen set whatever mode is active, since that
        // is the set written below. The old multisampling comes from the active mode.
        const uint32_t width = Param(kFull, kGrParamWidth), height = Param(kFull, kGrParamHeight),
                       oldRate = Param(kFull, kGrParamRefresh), border = Param(kWindowed, kGrParamBorderless),
                       oldSamples = Param(active, kGrParamMultiSample), dialogs = Param(kFull, kGrParamDialogs);
        uint32_t result = 0;
        if (e.mode == kFull) {
            if (width != e.width) {
                GrDeviceSetModeParam(nullptr, kFull, kGrParamWidth, e.width);
                result |= kApplyConfirm;
            }
            if (height != e.height) {
                GrDeviceSetModeParam(nullptr, kFull, kGrParamHeight, e.height);
                result |= kApplyConfirm;
            }
            // The size is kept for the next start as the rate is.
            PrefSetEnum(kPrefEnumScreenSizeX, e.width);
            PrefSetEnum(kPrefEnumScreenSizeY, e.height);
            if (oldRate != rate) {
                GrDeviceSetModeParam(nullptr, kFull, kGrParamRefresh, rate);
                // Preferences are written before the player confirms. Revert runs this method
                // again with the old selections, which is what writes the old values back.
                PrefSetEnum(kPrefEnumRefresh, rate);
                result |= kApplyConfirm;
            }
        } else {
            // Of the windowed entries the position is the borderless value. Changing it sets no
            // confirm flag, so it is accepted at once.
            const uint32_t borderless = selected < 3 ? uint32_t(selected) : 0;
            if (border != borderless) {
                GrDeviceSetModeParam(nullptr, kWindowed, kGrParamBorderless, borderless);
                PrefSetEnum(kPrefEnumScreenBorderless, borderless);
            }
        }
        // Comes after the size and rate, so the full-screen set already holds the chosen values
        // when the mode is switched. Going to full screen needs confirming even if that set was
        // unchanged; going to a window doesn't.
        if (e.mode != active) {
            GrDeviceSetMode(nullptr, e.mode);
            // Remembered for the next start either way.
            PrefSetFlag(kPrefFlagWindowed, e.mode == kWindowed ? 1 : 0);
            if (e.mode == kFull)
                result |= kApplyConfirm;
        }
        if (samples != oldSamples) {
            // The windowed set is written in either mode, the full-screen set just when its
            // dialogs parameter is 0. A multisampling change alone asks for no confirmation.
            GrDeviceSetModeParam(nullptr, kWindowed, kGrParamMultiSample, samples);
            if (dialogs == 0)
                GrDeviceSetModeParam(nullptr, kFull, kGrParamMultiSample, samples);
            PrefSetValue(kPrefValueMultiSample, samples);
        }
        if (!GrDeviceApplySettings(nullptr))
            result |= kApplyFailed;
        return result;
    }

    void Apply() {
        const uint32_t result = ApplySelections();
        // Failure goes first because the confirm bit may be set as well, and a change the device
        // refused must not be offered for keeping.
        if (result & kApplyFailed) {
            Revert();
            if (FrIsValid(frame))
                ShowError();
        } else if (result & kApplyConfirm) {
            ShowCountdown();
        } else {
            Accept();
        }
    }

    // The selections that hold, in each list's user word.
    void Accept() {
        // These are list positions, not values. They stay meaningful because the resolution and
        // multisampling lists are filled once, in OnInitialize; the refresh position counts within
        // the accepted resolution's rates.
        FrSetUserData(resolution, uint32_t(UiOptDropSelected(resolution)));
        FrSetUserData(refresh, uint32_t(UiOptDropSelected(refresh)));
        // The multisampling too: a refused resolution does not take the
        // player's multisampling away.
        FrSetUserData(multiSample, uint32_t(UiOptDropSelected(multiSample)));
    }

    void Revert() {
        const auto entry = int32_t(FrGetUserData(resolution));
        UiOptDropSelect(resolution, entry);
        // The saved refresh position belongs to this entry's rates, so the list must be refilled
        // before it is selected.
        FillRates(entry);
        UiOptDropSelect(refresh, int32_t(FrGetUserData(refresh)));
        UiOptDropSelect(multiSample, int32_t(FrGetUserData(multiSample)));
        // Just the failure flag is looked at: going back to full screen sets the confirm flag too,
        // but must not open another countdown. If the accepted settings fail as well there is no
        // state left to return to, so the player is told and the event loop is stopped.
        if (ApplySelections() & kApplyFailed) {
            AlertShow(ConstTxtEmbGet(kTextRevertFailed), 0);
            EvtStop();
        }
    }

    void ShowError() {
        // A second failure while the box is still open keeps the one already there.
        if (FrGetChild(frame, kUiOptGrErrorBox))
            return;
        const HFrame box = UiMsgBoxCreate(frame, kUiOptGrErrorBox, kErrorBoxStyle, TextEncodeId(kTextError));
        if (box)
            UiMsgBoxSetLabel(box, 5, kTextErrorButton);
    }

    void ShowCountdown() {
        // A new choice made during the countdown restarts it. Nothing is accepted in between, so
        // with A accepted, then B, then C chosen, reverting goes back to A and not to B.
        if (const HFrame old = FrGetChild(frame, kUiOptGrCountdown))
            FrDestroy(old);
        const HFrame box = FrCreate(frame, kCountdownStyle, kUiOptGrCountdown, DlgTimeoutProc,
                                    reinterpret_cast<uintptr_t>(TextEncodeId(kTextCountdown)), nullptr);
        if (!box)
            return;
        FrPushProc(box, UiCtlDlgProc, 0);
        UiMsgBoxSetLabel(box, 4, kTextRevert);
        UiMsgBoxSetLabel(box, 6, kTextKeep);
        FrSetTimer(box, kCountdownSeconds, 0.0f);
    }

    HFrame resolution = 0, refresh = 0, multiSample = 0, scale = 0, quality = 0, advanced = 0;
    // Index equals position in the resolution list. Filled once by FillModes.
    std::vector<DlgOptGrMode> modes;
    // The runs of all entries, back to back; the first three are the windowed entries' zeros.
    std::vector<uint32_t> rates;
};

// ---------------------------------------------------------------------------
// The advanced panel
// ---------------------------------------------------------------------------
enum : uint32_t { kChangeGamma = 1, kChangeShader = 2, kChangeTexture = 4, kChangeVsync = 8, kChangeAll = 15 };
// The split at kTerrain matters: labels, check boxes, the button and the interface line lie below
// 15, lists and the gamma slider from 15 up. OnNotifyChild treats size notices from the lower ids
// as a reason to lay out again.
enum : uint32_t {
    kAdvHeader = 0,
    kTerrain = 15,
    kReflections = 16,
    kTexture = 17,
    kShadows = 18,
    kShader = 19,
    kFps = 20,
    kGamma = 21,
    kForceFilter = 8,
    kPostProcess = 9,
    kVsync = 10,
    kPlayerRes = 11,
    kNoLod = 12,
    kInterface = 13,
    kAutoDetect = 14,
};
struct Item {
    uint32_t text, value;
};
// count must equal the length of items, since OnInitialize walks that many. The label id is also
// used by Layout, where label 7 is gamma and has no row here.
struct Row {
    uint32_t label, list;
    const char16_t *labelName, *listName;
    uint32_t text;
    const Item *items;
    uint32_t count;
};
// The item values are what gets stored, so the order on screen is free: texture detail lists 2, 1,
// 0. Terrain starts at 1, which is why Reload clamps the stored value.
constexpr Item kTerrainItems[] = {{1389, 1}, {1390, 2}, {1391, 3}};
constexpr Item kReflectionItems[] = {{1384, 0}, {1385, 1}, {1386, 2}, {1387, 3}};
constexpr Item kTextureItems[] = {{1407, 2}, {1408, 1}, {1409, 0}};
constexpr Item kShadowItems[] = {{1401, 0}, {1402, 1}, {1403, 2}, {1404, 3}, {100274, 4}};
constexpr Item kShaderItems[] = {{44169, 1}, {44170, 2}, {44171, 3}};
constexpr Item kFpsItems[] = {{1360, 0}, {78866, 1}, {78867, 2}, {78868, 3}};
constexpr Row kRows[] = {
    {1, kTerrain, u"TxtTerrainQlty", u"CboTerrainQlty", 1388, kTerrainItems, 3},
    {2, kReflections, u"TxtReflectQlty", u"CboReflectQlty", 1383, kReflectionItems, 4},
    {3, kTexture, u"TxtTextureQlty", u"CboTextureQlty", 1406, kTextureItems, 3},
    {4, kShadows, u"TxtShadowQlty", u"CboShadowQlty", 1400, kShadowItems, 5},
    {5, kShader, u"TxtShaderQlty", u"CboShaderQlty", 44168, kShaderItems, 3},
    {6, kFps, u"TxtFps", u"CboFpsLimit", 78865, kFpsItems, 4},
};
struct Check {
    uint32_t id;
    const char16_t *name;
    uint32_t text;
};
constexpr Check kChecks[] = {
    {kForceFilter, u"ChkForceFiltering", 73189}, {kPostProcess, u"ChkPostProcess", 1365},
    {kVsync, u"ChkVsync", 1369},                 {kPlayerRes, u"ChkPlayerResolution", 94122},
    {kNoLod, u"ChkNoLod", 78869},
};
constexpr uint32_t kLabelStyle = kCtlTextMiddle;
constexpr uint32_t kLabelColor = 0xFFFFEAB8;
constexpr uint32_t kButtonStyle = 0x220000;
constexpr uint32_t kTextHeaderAdv = 1366, kTextGamma = 1368, kTextAutoDetect = 1367, kTextTitle = 1349;
constexpr uint32_t kTextInterface = 1370, kTextBackEnd2 = 1371, kTextBackEnd3 = 1372;
constexpr int32_t kGammaMax = 1000, kGammaDetected = 166;
constexpr uint32_t kFlagNoLod = 84;
constexpr float kMaxLabelColumn = 300.0f, kLabelPad = 25.0f, kRowMargin = 5.0f;

// Gamma from 0.5 to 3.5 over the slider's 0..1000, in 16.16 fixed point.
uint32_t GammaOf(int32_t position) {
    // Position 0 gives 32768 (0.5) and 1000 gives 229376 (3.5). Rounding down twice, here and in
    // GammaPosition, means a round trip isn't exact: 65536 reads as position 166, which converts
    // back to 65404.
    return uint32_t(std::floor((3.0 * position * 0.001 + 0.5) * 65536.0));
}
int32_t GammaPosition(uint32_t stored) {
    // A stored 0 counts as unset and reads as gamma 1.0, position 166. Values outside 0.5 to 3.5
    // are clamped to the slider's ends.
    const double g = stored ? stored / 65536.0 : 1.0;
    return std::clamp(int32_t(std::floor((g - 0.5) / 3.0 * 1000.0)), 0, kGammaMax);
}

// The controls are the working state. Reload fills them from the device, map and preferences;
// Apply writes them back and then notifies the graphics tab. AutoDetect sets the controls and goes
// through the same Apply.
class Advanced : public CUiOptTab {
public:
    static constexpr const char *kProcName = "DlgOptAdv";

    void OnInitialize() {
        const uint32_t type = GrDeviceGetType(nullptr);
        // Decided once, before the check boxes are set up. It disables the post-processing box,
        // keeps it cleared and stops Apply from writing that setting.
        postPossible = type == kDdiTypeDx9;
        FrSetNonclientText(frame, TextEncodeId(kTextTitle));
        FrSetFont(UiOptLabel(frame, kAdvHeader, kTextHeaderAdv, 0, u"TxtHeader"), kHeaderFont);
        for (const Row &r : kRows) {
            const HFrame label = UiOptLabel(frame, r.label, r.text, kLabelStyle, r.labelName);
            // The colour is passed by address; kLabelColor is a namespace-scope constant, so the
            // pointer stays valid after the call. The frame-rate label, 6, is left without it.
            if (r.label != 6)
                FrSendMsg(label, 74, reinterpret_cast<uintptr_t>(&kLabelColor), nullptr);
            const HFrame list = UiOptDrop(frame, r.list, r.listName);
            for (uint32_t i = 0; i < r.count; ++i)
                UiOptDropAdd(list, TextEncodeId(r.items[i].text), r.items[i].value);
        }
        FrSendMsg(UiOptLabel(frame, 7, kTextGamma, kLabelStyle, u"TxtGamma"), 74, reinterpret_cast<uintptr_t>(&kLabelColor), nullptr);
        UiOptSlider(frame, kGamma, 0, kGammaMax, u"SliderGamma");
        for (const Check &c : kChecks)
            UiOptCheck(frame, c.id, c.text, c.name);
        FrEnable(Child(kPostProcess), postPossible ? 1 : 0);
        UiOptButton(frame, kAutoDetect, kButtonStyle, kTextAutoDetect, u"BtnAutoDetect");
        if (type == kDdiTypeDx8 || type == kDdiTypeDx9) {
            const TextString name = TextEncodeId(type == kDdiTypeDx8 ? kTextBackEnd2 : kTextBackEnd3);
            FrCreate(frame, 0, kInterface, CtlTextProc,
                     reinterpret_cast<uintptr_t>(TextEncodeIdParams(kTextInterface, {{10, name}})), u"TxtInterface");
        }
        // The frame-rate limit is the command line's while it sets one.
        if (ParamGetInt(kParamFps))
            FrEnable(Child(kFps), 0);
        // Needs the lists filled and the check boxes and slider created, because it selects by
        // value among them.
        Reload();
        FrRegisterMsg(frame, kFrMsgLanguage);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t, void *) {
        if (msg->id != kMsgReload)
            return false;
        Reload();
        return true;
    }

    void OnNotifyChild(FrNotifyRecord &n) override {
        if (n.childId < kTerrain && n.code == kNotifySize) {
            RelayoutSoon();
            return;
        }
        // Checked and unchecked are handled alike because Apply reads the boxes' state itself.
        const bool toggled = n.code == kCtlNotifyChecked || n.code == kCtlNotifyUnchecked;
        switch (n.childId) {
        case kForceFilter:
        case kPostProcess:
        case kPlayerRes:
        case kNoLod:
            if (toggled)
                Apply();
            break;
        case kVsync:
            if (toggled)
                Apply(kChangeVsync);
            break;
        case kAutoDetect:
            if (n.code == kCtlNotifyClicked)
                AutoDetect();
            break;
        case kTerrain:
        case kReflections:
        case kShadows:
        case kFps:
            if (n.code == kNotifyChosen)
                Apply();
            break;
        case kTexture:
            if (n.code == kNotifyChosen)
                Apply(kChangeTexture);
            break;
        case kShader:
            if (n.code == kNotifyChosen)
                Apply(kChangeShader);
            break;
        case kGamma:
            if (n.code == kNotifyMoved)
                Apply(kChangeGamma);
            break;
        default:
            break;
        }
    }

protected:
    void Layout(float width, float height, FrSize *desired) override {
        UiColumn c(width, height, desired != nullptr);
        const uint32_t labels[] = {1, 2, 3, 4, 5, 6, 7};
        // The reverse of the graphics tab's rule: here 300 is the upper limit. A widest label of
        // 200 gives 225, one of 290 gives 300.
        const float column = std::min(UiOptWidest(frame, labels, 7) + kLabelPad, kMaxLabelColumn);
        UiOptLine(c, Child(kAdvHeader), kRowMargin);
        for (const Row &r : kRows)
            UiOptRow(c, Child(r.label), Child(r.list), column, kRowMargin);
        UiOptRow(c, Child(7), Child(kGamma), column, kRowMargin);
        for (uint32_t id : {kVsync, kPostProcess, kForceFilter, kNoLod, kPlayerRes, kAutoDetect, kInterface})
            UiOptLine(c, Child(id), kRowGap);
        if (desired)
            *desired = c.Size();
    }

private:
    // A value the list doesn't offer leaves the selection as it was, so callers that want the
    // nearest item clamp first, as Reload does.
    void Select(uint32_t list, uint32_t value) {
        const HFrame drop = Child(list);
        const int32_t item = UiOptDropFind(drop, value);
        if (item >= 0)
            UiOptDropSelect(drop, item);
    }
    uint32_t Value(uint32_t list) const {
        const HFrame drop = Child(list);
        const int32_t item = UiOptDropSelected(drop);
        // 0 is returned both for an item of value 0 and for no selection; callers can't tell the
        // two apart.
        return item >= 0 ? UiOptDropValue(drop, uint32_t(item)) : 0;
    }
    uint32_t Checked(uint32_t id) const { return UiOptChecked(Child(id)); }

    void Reload() {
        // A stored limit above 3 shows the last item instead of matching none.
        Select(kFps, std::min(PrefGetValue(kPrefValueFpsLimit), 3u));
        Select(kShader, GrDeviceGetParam(nullptr, kGrParamShaderQuality));
        Select(kShadows, AvGetShadowLevel(nullptr));
        // The terrain list offers 1 to 3; a stored 0 or 4 shows its nearest.
        Select(kTerrain, std::clamp(MapGetPref(kUiMapPrefTerrain), 1u, 3u));
        Select(kReflections, MapGetPref(kUiMapPrefReflection));
        Select(kTexture, GrDeviceGetParam(nullptr, kGrParamTextureLod));
        UiOptSetCheck(Child(kForceFilter), GrDeviceGetParam(nullptr, kGrParamTexFilter));
        UiOptSetCheck(Child(kPostProcess), postPossible && UiOptPostProcessOn() ? 1 : 0);
        UiOptSetCheck(Child(kPlayerRes), PrefGetFlag(kFlagPlayerResolution));
        UiOptSetCheck(Child(kVsync), GrDeviceGetParam(nullptr, kGrParamVerticalSync));
        UiOptSetCheck(Child(kNoLod), PrefGetFlag(kFlagNoLod));
        UiOptSetSlider(Child(kGamma), GammaPosition(GrDeviceGetModeParam(nullptr, kFull, kGrParamGamma)));
    }

    void Apply(uint32_t change = 0) {
        // Shader, texture, vertical sync and gamma are written just when their bit is set; the
        // remaining settings are written from the controls on each call. For gamma this keeps
        // other changes from moving the value: a stored 65536 would come back from the slider as
        // 65404.
        changes |= change;
        // 1. The frame-rate limit, stored even while the command line's holds.
        PrefSetValue(kPrefValueFpsLimit, Value(kFps));
        UiSetFrameCap(0);
        // 2. Shader quality.
        if (changes & kChangeShader) {
            UiOptSetBothSets(kGrParamShaderQuality, Value(kShader));
            PrefSetValue(kPrefValueShaderQuality, Value(kShader));
        }
        // 3. Shadows.
        const uint32_t shadows = Value(kShadows);
        // The level is set again only when it differs from the one in force, but the preference is
        // stored either way.
        if (shadows != AvGetShadowLevel(nullptr))
            UiOptSetShadows(shadows);
        PrefSetValue(kPrefValueShadowQuality, shadows);
        // 4, 5. Terrain and reflections; the map applies them as they are set.
        MapSetPref(kUiMapPrefTerrain, Value(kTerrain));
        PrefSetValue(kPrefValueTerrainQuality, Value(kTerrain));
        MapSetPref(kUiMapPrefReflection, Value(kReflections));
        PrefSetValue(kPrefValueReflections, Value(kReflections));
        // 6. Level of detail.
        MapSetPref(kUiMapPrefHighDetail, Checked(kNoLod));
        PrefSetFlag(kFlagNoLod, Checked(kNoLod));
        // 7. Texture detail.
        if (changes & kChangeTexture) {
            UiOptSetBothSets(kGrParamTextureLod, Value(kTexture));
            PrefSetEnum(kPrefEnumTextureLod, Value(kTexture));
        }
        // 8. Forced filtering.
        UiOptSetBothSets(kGrParamTexFilter, Checked(kForceFilter));
        PrefSetEnum(kPrefEnumTexFilterMode, Checked(kForceFilter));
        // 9. Post-processing, only where the back end can.
        if (postPossible) {
            // Elsewhere the box is cleared and disabled. Writing it there would store "off" over
            // the preference although the player chose nothing.
            UiOptSetPostProcess(Checked(kPostProcess));
            PrefSetFlag(kPrefFlagPostProcess, Checked(kPostProcess));
        }
        // 10, 11. Vertical sync.
        if (changes & kChangeVsync) {
            UiOptSetBothSets(kGrParamVerticalSync, Checked(kVsync));
            PrefSetFlag(kPrefFlagVerticalSync, Checked(kVsync));
        }
        // 12. Gamma.
        if (changes & kChangeGamma) {
            const uint32_t gamma = GammaOf(UiOptSliderValue(Child(kGamma)));
            UiOptSetBothSets(kGrParamGamma, gamma);
            PrefSetEnum(kPrefEnumFullscreenGamma, gamma);
        }
        // 13. Player resolution.
        PrefSetFlag(kFlagPlayerResolution, Checked(kPlayerRes));
        // 14. The graphics tab reads the device again.
        changes = 0;
        // Reaches Graphics::OnNotifyChild, which moves the quality slider to match. It comes last
        // so that the tab reads the finished state.
        FrNotifyParent(frame, kNotifyApplied, 0, nullptr);
    }

    void AutoDetect() {
        // Zeroed first, so a field the probe doesn't fill reads as 0.
        PrefHardwareResults r{};
        PrefProbeHardware(1, &r);
        Select(kShadows, r.shadowQuality);
        Select(kTerrain, r.terrainQuality);
        Select(kReflections, r.reflections);
        Select(kTexture, r.textureLod);
        UiOptSetCheck(Child(kForceFilter), r.sixth);
        UiOptSetCheck(Child(kPostProcess), postPossible ? r.postProcess : 0);
        UiOptSetCheck(Child(kVsync), 1);
        UiOptSetCheck(Child(kPlayerRes), 0);
        UiOptSetCheck(Child(kNoLod), 0);
        UiOptSetSlider(Child(kGamma), kGammaDetected);
        // One call after the controls are set writes the whole result together; the full mask is
        // needed because the four flagged settings would be skipped otherwise.
        Apply(kChangeAll);
    }

    bool postPossible = false;
    // kChange bits gathered for the current Apply and cleared before it notifies the parent.
    uint32_t changes = 0;
};

}  // namespace ui_opt_graphics

uintptr_t DlgOptGrProc(const FrameMsg *msg, uintptr_t value, void *out) {
    using namespace ui_opt_graphics;
    // Acts on these two messages first and still forwards them below, so the shared control
    // procedure sees them as well.
    if (msg->id == kFrMsgInputModeChanged || msg->id == kFrMsgScreenSize) {
        // The instance may not exist when a message arrives, in which case the message is just
        // passed on.
        if (Graphics *self = CtlInstanceOf<Graphics>(msg->frame)) {
            if (msg->id == kFrMsgScreenSize)
                self->OnScreenSize();
            else if (const FrInputModeMsg *m = UiArg<kFrMsgInputModeChanged>(value); m && m->mode == kActivationShown)
                self->OnActivated();
        }
    }
    return UiCtlInstance<Graphics>::Proc(msg, value, out);
}

uintptr_t DlgOptAdvProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<ui_opt_graphics::Advanced>::Proc(msg, value, out);
}
