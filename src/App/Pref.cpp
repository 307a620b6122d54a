// Client preferences: the store, its defaults, store steps, save schedule,
// the local file and the hardware probe. The blobs are in PrefBlob.cpp.
#include "App/PrefApi.h"

#include <cstring>
#include <vector>

#include "App/EvtApi.h"
#include "App/PrefNeighbours.h"
#include "App/PrefPriv.h"
#include "Base/rtl/ExeBase.h"
#include "Base/os/OsSys.h"
#include "Base/files/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Math.h"
#include "Base/files/Profile.h"
#include "Base/rtl/Str.h"
#include "Base/rtl/Time.h"
#include "Const/ConstApi.h"

namespace {

inline constexpr uint32_t kCodeFirst = 0xFFFFFFFDu;  // a mapped enumeration: its table's first value
// A default resolved when defaults are applied: the system's user language, passed through the
// row's own range rule. Like kCodeFirst it is a marker, so it must be tested before the default is
// taken as a plain value.
inline constexpr uint32_t kUserLanguage = 0xFFFFFFFCu;
inline constexpr uint32_t kSaveDelayMs[2] = {3000, 30000};  // everything else; window placements
// The largest uint32_t, so that in ScheduleSave the first real delay is smaller and replaces it.
inline constexpr uint32_t kNothingPending = 0xFFFFFFFFu;
inline constexpr uint32_t kLocalFileId = 3;
inline constexpr uint32_t kWindowRunOnly = 70;  // the one local window: no storage writes it

// A preference chosen from a short list. The store and the local file keep the position in the
// list, not the value, so reordering a list or inserting into it changes what existing files mean.
struct PrefValueDef {
    const char16_t *name;
    uint32_t count;
    // Only the first `count` entries are valid; the rest are zero filler and must not be searched.
    uint32_t values[5];
    uint32_t id;
    PrefStorage storage;
    uint32_t defaultValue;  // or kPrefNoDefault / kPrefProbe
};

// The row number is the public index. For UiScale the default 0 is a value, which PositionOf turns
// into position 1, because the list starts with 0xFFFFFFFF. All rows are local, and the loops that
// read and write the file rely on this: they do not test the storage.
constexpr PrefValueDef kValueDefs[kPrefValueCount] = {
    {u"CharSortOrder", 3, {0, 1, 2}, 7, kPrefLocal, kPrefNoDefault},
    {u"MultiSample", 5, {0, 1, 2, 3, 4}, 3, kPrefLocal, 0},
    {u"Reflections", 4, {0, 1, 2, 3}, 0, kPrefLocal, kPrefProbe},
    {u"ShaderQuality", 4, {0, 1, 2, 3}, 6, kPrefLocal, 3},
    {u"ShadowQuality", 5, {0, 1, 2, 3, 4}, 2, kPrefLocal, kPrefProbe},
    {u"TerrainQuality", 5, {0, 1, 2, 3, 4}, 1, kPrefLocal, kPrefProbe},
    {u"UiScale", 4, {0xFFFFFFFFu, 0, 1, 2}, 5, kPrefLocal, 0},
    {u"FpsLimit", 4, {0, 1, 2, 3}, 8, kPrefLocal, 0},
};

// As an upper bound it leaves only the lower one in force, since no uint32_t exceeds it.
constexpr uint32_t kMax = 0xFFFFFFFFu;

}  // namespace

// Email is compared without regard to case, so setting the same address in other capitals keeps
// the stored spelling and schedules no save.
const PrefStringDef kPrefStringDefs[kPrefStringCount] = {
    {u"Email", 0, 0, kPrefLocal},
    {u"SlotOrder", 1, 1, kPrefAccount},
    {u"SecurityCharacterName", 1, 2, kPrefLocal},
};

// Columns: name, strict, id, storage, range rule, minimum, maximum, default. The two names that
// occur twice are account rows with different ids; a local row needs a name of its own, because
// the name is its key in the file.
const PrefEnumDef kPrefEnumDefs[kPrefEnumCount] = {
    {u"AutoTournPartySort", 0, 27, kPrefAccount, kRangeCodeTable, 0, 0, kCodeFirst},
    {u"ChatState", 0, 16, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"ChatTab", 0, 14, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"DistrictLastVisitedLanguage", 0, 29, kPrefAccount, kRangeNone, 0, 0, 18},
    {u"DistrictLastVisitedLanguage", 0, 30, kPrefAccount, kRangeNone, 0, 0, 7},
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 31, kPrefAccount, kRangeNone, 0, 0, 18},
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 32, kPrefAccount, kRangeNone, 0, 0, 7},
    {u"FloaterScale", 1, 21, kPrefLocal, kRangeBounds, 0, 100, 50},
    {u"FullscreenGamma", 0, 15, kPrefLocal, kRangeBounds, 0, 229376, 0},
    {u"InventoryBag", 1, 12, kPrefLocal, kRangeBounds, 0, 5, 1},
    {u"Language", 1, 0, kPrefLocal, kRangeLanguage, 0, 0, kUserLanguage},
    {u"LanguageAudio", 1, 20, kPrefLocal, kRangeAudio, 0, 0, kUserLanguage},
    {u"LastDevice", 1, 13, kPrefLocal, kRangeBounds, 0, 65535, kPrefNoDefault},
    {u"Refresh", 0, 1, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"ScreenSizeX", 0, 2, kPrefLocal, kRangeBounds, 640, kMax, 1024},
    {u"ScreenSizeY", 0, 3, kPrefLocal, kRangeBounds, 480, kMax, 768},
    {u"SkillListFilterRarity", 0, 24, kPrefAccount, kRangeCodeTable, 0, 0, kCodeFirst},
    {u"SkillListSortMethod", 0, 25, kPrefAccount, kRangeCodeTable, 0, 0, kCodeFirst},
    {u"SkillListViewMode", 0, 26, kPrefAccount, kRangeCodeTable, 0, 0, kCodeFirst},
    {u"SoundQuality", 1, 17, kPrefLocal, kRangeBounds, 0, 4, 2},
    // The storage window's pages: 14 panes and the material page (14); a
    // bound of 7 kept any later page as 7.
    {u"StorageBagPage", 0, 23, kPrefLocal, kRangeBounds, 0, 14, kPrefNoDefault},
    {u"Territory", 0, 22, kPrefLocal, kRangeBounds, 0, 6, kPrefNoDefault},
    {u"TextureLod", 0, 4, kPrefLocal, kRangeBounds, 0, 2, kPrefProbe},
    {u"TexFilterMode", 0, 28, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"VolBackground", 1, 9, kPrefLocal, kRangeBounds, 0, 100, 75},
    {u"VolDialog", 1, 18, kPrefLocal, kRangeBounds, 0, 100, 75},
    {u"VolEffect", 1, 10, kPrefLocal, kRangeBounds, 0, 100, 75},
    {u"VolMusic", 1, 11, kPrefLocal, kRangeBounds, 0, 100, 75},
    {u"VolUi", 1, 19, kPrefLocal, kRangeBounds, 0, 100, 75},
    {u"Vote", 0, 33, kPrefAccount, kRangeAny, 0, 0, kPrefNoDefault},
    {u"WindowPosX", 0, 5, kPrefLocal, kRangeBounds, 0, 2147483647u, 0},
    {u"WindowPosY", 0, 6, kPrefLocal, kRangeBounds, 0, 2147483647u, 0},
    {u"WindowSizeX", 0, 7, kPrefLocal, kRangeBounds, 20, kMax, 1024},
    {u"WindowSizeY", 0, 8, kPrefLocal, kRangeBounds, 20, kMax, 768},
    {u"SealedSeed", 0, 34, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"SealedCount", 0, 35, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"CameraFov", 0, 36, kPrefLocal, kRangeBounds, 50, 100, 75},
    {u"CameraRotationSpeed", 0, 37, kPrefLocal, kRangeBounds, 25, 175, 100},
    {u"ScreenBorderless", 0, 38, kPrefLocal, kRangeAny, 0, 0, 0},
    {u"VolMaster", 1, 39, kPrefLocal, kRangeAny, 0, 0, 100},
    {u"ClockMode", 1, 40, kPrefAccount, kRangeBounds, 0, 2, 0},
};

// {name, id, storage, default (kPrefNoDefault: none, kPrefProbe: the hardware probe)}
extern const PrefFlagDef kPrefFlagDefs[kPrefFlagCount] = {
    {nullptr, 72, kPrefAccount, 0},  // 0
    {nullptr, 73, kPrefAccount, 0},  // 1
    {nullptr, 17, kPrefAccount, 0},  // 2
    {nullptr, 16, kPrefAccount, 0},  // 3
    {nullptr, 31, kPrefAccount, 0},  // 4
    {nullptr, 35, kPrefAccount, 0},  // 5
    {nullptr, 18, kPrefAccount, 0},  // 6
    {nullptr, 19, kPrefAccount, 0},  // 7
    {nullptr, 20, kPrefAccount, 0},  // 8
    {nullptr, 21, kPrefAccount, 0},  // 9
    {nullptr, 22, kPrefAccount, 0},  // 10
    {nullptr, 36, kPrefCharacter, 1},  // 11
    {nullptr, 58, kPrefCharacter, 1},  // 12
    {nullptr, 10, kPrefCharacter, 1},  // 13
    {nullptr, 11, kPrefCharacter, 1},  // 14
    {nullptr, 12, kPrefCharacter, 1},  // 15
    {nullptr, 13, kPrefCharacter, 1},  // 16
    {nullptr, 48, kPrefAccount, kPrefNoDefault},  // 17
    {nullptr, 76, kPrefAccount, 1},  // 18
    {u"LanguageAudioMatchText", 49, kPrefLocal, 1},  // 19
    {u"AutoHideUi", 40, kPrefLocal, kPrefNoDefault},  // 20
    {nullptr, 9, kPrefAccount, 1},  // 21
    {nullptr, 5, kPrefAccount, 0},  // 22
    {nullptr, 3, kPrefAccount, 1},  // 23
    {nullptr, 47, kPrefAccount, 1},  // 24
    {nullptr, 38, kPrefAccount, kPrefNoDefault},  // 25
    {nullptr, 37, kPrefAccount, kPrefNoDefault},  // 26
    {nullptr, 63, kPrefAccount, kPrefNoDefault},  // 27
    {nullptr, 64, kPrefAccount, kPrefNoDefault},  // 28
    {nullptr, 65, kPrefAccount, kPrefNoDefault},  // 29
    {nullptr, 66, kPrefAccount, kPrefNoDefault},  // 30
    {nullptr, 67, kPrefAccount, kPrefNoDefault},  // 31
    {nullptr, 68, kPrefAccount, kPrefNoDefault},  // 32
    {nullptr, 69, kPrefAccount, kPrefNoDefault},  // 33
    {nullptr, 70, kPrefAccount, kPrefNoDefault},  // 34
    {nullptr, 71, kPrefAccount, kPrefNoDefault},  // 35
    {nullptr, 30, kPrefAccount, 0},  // 36
    {nullptr, 79, kPrefAccount, 0},  // 37
    {nullptr, 53, kPrefAccount, 0},  // 38
    {nullptr, 54, kPrefAccount, 0},  // 39
    {nullptr, 55, kPrefAccount, 0},  // 40
    {nullptr, 56, kPrefAccount, 0},  // 41
    {nullptr, 57, kPrefAccount, 0},  // 42
    {nullptr, 52, kPrefAccount, 0},  // 43
    {u"PostProcess", 1, kPrefLocal, kPrefProbe},  // 44
    {u"EmailAddress", 15, kPrefLocal, 1},  // 45
    {u"Windowed", 2, kPrefLocal, kPrefNoDefault},  // 46
    {nullptr, 4, kPrefAccount, 1},  // 47
    {nullptr, 6, kPrefCharacter, 1},  // 48
    {nullptr, 7, kPrefCharacter, 0},  // 49
    {nullptr, 77, kPrefAccount, 1},  // 50
    {nullptr, 43, kPrefAccount, 0},  // 51
    {nullptr, 42, kPrefAccount, 0},  // 52
    {nullptr, 50, kPrefAccount, 0},  // 53
    {u"SoundEax", 34, kPrefLocal, 0},  // 54
    {u"SoundGlobalFocus", 39, kPrefLocal, 0},  // 55
    {u"SoundHardware3d", 33, kPrefLocal, 0},  // 56
    {nullptr, 60, kPrefAccount, 1},  // 57
    {nullptr, 75, kPrefAccount, 1},  // 58
    {nullptr, 14, kPrefAccount, 1},  // 59
    {nullptr, 78, kPrefAccount, 0},  // 60
    {nullptr, 25, kPrefAccount, 1},  // 61
    {nullptr, 26, kPrefAccount, 1},  // 62
    {nullptr, 27, kPrefAccount, 1},  // 63
    {nullptr, 28, kPrefAccount, 1},  // 64
    {u"VerticalSync", 29, kPrefLocal, 1},  // 65
    {nullptr, 8, kPrefAccount, 0},  // 66
    {u"WarnOnUrlLaunchGeneric", 61, kPrefLocal, 1},  // 67
    {u"WarnOnUrlLaunchWiki", 62, kPrefLocal, 1},  // 68
    {nullptr, 41, kPrefAccount, kPrefNoDefault},  // 69
    {nullptr, 74, kPrefAccount, 1},  // 70
    {u"MarketplaceDelistWarning", 80, kPrefLocal, 1},  // 71
    {u"MarketplaceOverdraftWarning", 81, kPrefLocal, 1},  // 72
    {u"SealedC0", 82, kPrefLocal, 1},  // 73
    {u"SealedC1", 83, kPrefLocal, 1},  // 74
    {u"SealedC2", 84, kPrefLocal, 1},  // 75
    {u"SealedC3", 85, kPrefLocal, 1},  // 76
    {u"SealedC4", 86, kPrefLocal, 1},  // 77
    {u"SoundOptimizeStereo", 87, kPrefLocal, 0},  // 78
    {nullptr, 88, kPrefAccount, 1},  // 79
    {u"PortalAuth", 89, kPrefLocal, kPrefNoDefault},  // 80
    {u"DisablePortal", 90, kPrefLocal, kPrefNoDefault},  // 81
    {u"PlayerResolution", 91, kPrefLocal, 0},  // 82
    {u"WindowedFullscreen", 92, kPrefLocal, 0},  // 83
    {u"NoLod", 93, kPrefLocal, 0},  // 84
    {nullptr, 94, kPrefAccount, 0},  // 85
    {nullptr, 95, kPrefAccount, 0},  // 86
    {nullptr, 96, kPrefAccount, 0},  // 87
    {nullptr, 97, kPrefAccount, 0},  // 88
    {nullptr, 98, kPrefAccount, 0},  // 89
    {nullptr, 99, kPrefAccount, 0},  // 90
    {nullptr, 100, kPrefAccount, 0},  // 91
    {nullptr, 101, kPrefAccount, kPrefNoDefault},  // 92
};
// Columns: id, storage, flags. Callers use the row number, not the id: row 0 has id 49, and row 93
// has id 94. Bit 0 of the flags says whether the window is shown by default.
extern const PrefWindowDef kPrefWindowDefs[kPrefWindowCount] = {
    {49, kPrefAccount, 1}, {50, kPrefAccount, 1}, {55, kPrefAccount, 1}, {44, kPrefAccount, 1},
    {3, kPrefAccount, 1}, {58, kPrefAccount, 1}, {103, kPrefAccount, 1}, {0, kPrefAccount, 1},
    {77, kPrefAccount, 1}, {78, kPrefAccount, 1}, {7, kPrefAccount, 1}, {82, kPrefAccount, 1},
    {5, kPrefAccount, 1}, {48, kPrefAccount, 1}, {56, kPrefAccount, 1}, {76, kPrefAccount, 1},
    {54, kPrefAccount, 1}, {53, kPrefAccount, 1}, {57, kPrefAccount, 1}, {59, kPrefAccount, 1},
    {10, kPrefAccount, 1}, {6, kPrefAccount, 1}, {60, kPrefAccount, 1}, {4, kPrefAccount, 1},
    {45, kPrefAccount, 1}, {61, kPrefAccount, 1}, {29, kPrefAccount, 1}, {62, kPrefAccount, 1},
    {11, kPrefAccount, 1}, {13, kPrefAccount, 1}, {12, kPrefAccount, 1}, {8, kPrefAccount, 1},
    {63, kPrefAccount, 1}, {9, kPrefAccount, 1}, {1, kPrefAccount, 1}, {14, kPrefAccount, 1},
    {15, kPrefAccount, 1}, {28, kPrefAccount, 1}, {18, kPrefAccount, 1}, {19, kPrefAccount, 1},
    {20, kPrefAccount, 1}, {90, kPrefAccount, 1}, {21, kPrefAccount, 1}, {22, kPrefAccount, 1},
    {23, kPrefAccount, 1}, {47, kPrefAccount, 1}, {24, kPrefAccount, 1}, {25, kPrefAccount, 1},
    {80, kPrefAccount, 1}, {26, kPrefAccount, 1}, {27, kPrefAccount, 1}, {68, kPrefAccount, 0},
    {69, kPrefAccount, 0}, {70, kPrefAccount, 0}, {31, kPrefAccount, 0}, {17, kPrefAccount, 0},
    {39, kPrefAccount, 0}, {81, kPrefAccount, 0}, {32, kPrefAccount, 0}, {33, kPrefAccount, 0},
    {93, kPrefAccount, 0}, {89, kPrefAccount, 0}, {34, kPrefAccount, 0}, {42, kPrefAccount, 0},
    {35, kPrefAccount, 0}, {46, kPrefAccount, 0}, {36, kPrefAccount, 0}, {91, kPrefAccount, 0},
    {51, kPrefAccount, 0}, {65, kPrefAccount, 0}, {66, kPrefLocal, 0}, {85, kPrefAccount, 0},
    {30, kPrefAccount, 0}, {16, kPrefAccount, 0}, {84, kPrefAccount, 0}, {86, kPrefAccount, 0},
    {87, kPrefAccount, 0}, {88, kPrefAccount, 0}, {79, kPrefAccount, 0}, {37, kPrefAccount, 0},
    {64, kPrefAccount, 0}, {38, kPrefAccount, 0}, {92, kPrefAccount, 0}, {52, kPrefAccount, 0},
    {83, kPrefAccount, 0}, {71, kPrefAccount, 0}, {72, kPrefAccount, 0}, {73, kPrefAccount, 0},
    {74, kPrefAccount, 0}, {75, kPrefAccount, 0}, {40, kPrefAccount, 0}, {67, kPrefAccount, 0},
    {43, kPrefAccount, 0}, {94, kPrefCharacter, 0}, {95, kPrefAccount, 0}, {96, kPrefAccount, 0},
    {97, kPrefAccount, 0}, {98, kPrefAccount, 0}, {99, kPrefAccount, 0}, {100, kPrefAccount, 0},
    {101, kPrefAccount, 0}, {102, kPrefAccount, 0},
};

namespace {

// Override for one mapped enumeration, found by the row's id and not by its index.
struct MappedEntry {
    uint32_t id, code;
};

// All preference state. Setters and loaders both go through the store steps, which compare, write,
// optionally schedule a save and, for some kinds, send a message. Later a timer or a flush writes
// out a whole storage. The code takes no lock around any of it.
struct Store {
    // Positions in the lists of kValueDefs, not the values themselves.
    uint32_t selections[kPrefValueCount];
    char16_t strings[kPrefStringCount][kPrefStringMax];
    uint32_t flags[kPrefFlagCount];
    // Set at the very start of PrefLoad and tested by CheckLoaded.
    uint32_t loaded;
    uint32_t enums[kPrefEnumCount];
    PrefWindowRecord windows[kPrefWindowCount];
    // Bit per storage: firstChange holds the time of an unsaved change. While the bit is clear,
    // that time must not be used.
    uint32_t firstChangeMask;
    uint32_t keys[kPrefKeyCount];
    // An id without an entry has a code equal to its stored value, which is how PrefGetEnumCode
    // reads a miss.
    std::vector<MappedEntry> mapped;  // sorted by id: codes that differ from the stored value
    uint32_t firstChange[3];
    // The shortest delay in milliseconds asked for since the last save of that storage, or
    // kNothingPending.
    uint32_t pending[3];
    // Bit per storage: there is something to write. RunSave writes nothing when the bit is clear,
    // so a timer that fires late does no harm.
    uint32_t scheduledMask;
};
Store g_store;

// Declared ahead because the timer is added and removed by this function together with the storage
// number.
void SaveTimer(EvtInfo *info, const void *payload);

uint32_t RealNow() {
    return TimeGetMs();
}
void RealTimerAdd(uint32_t storage, float seconds) {
    EvtTimerAdd(SaveTimer, storage, seconds);
}
void RealTimerRemove(uint32_t storage) {
    EvtTimerRemove(SaveTimer, storage);
}
constexpr PrefSaveHooks kRealHooks = {RealNow, RealTimerAdd, RealTimerRemove};
// The clock and timers go through this pointer so that a test can drive the save schedule without
// waiting.
const PrefSaveHooks *g_hooks = &kRealHooks;

// Guards the public calls: before PrefLoad the store holds zeros, not defaults, and the save state
// is not set up.
void CheckLoaded() {
    ASSERTMSG(g_store.loaded, "preferences used before they were loaded");
}

// Turns a value into its list position. A value the list lacks gives position 0: for UiScale, 7
// becomes position 0, which reads back as 0xFFFFFFFF.
uint32_t PositionOf(const PrefValueDef &def, uint32_t value) {
    for (uint32_t i = 0; i < def.count; ++i) {
        if (def.values[i] == value)
            return i;
    }
    return 0;
}

// The pair lives in this call's frame, so a receiver that needs it later must copy it.
void Broadcast(uint32_t code, uint32_t index, uint32_t value) {
    const uint32_t data[2] = {index, value};
    FrSendUiMsg(code, data, 0);
}

// The message points at the live record in the store, so the new record must be written before
// this call, and later changes show through the same pointer.
void BroadcastWindow(uint32_t window) {
    const PrefWindowMsg data = {window, &g_store.windows[window]};
    FrSendUiMsg(UI_MSG_PREF_WINDOW, &data, 0);
}

// Joins several changes into one save, counting the delay from the first of them. A flag set at
// 1000 ms arms a 3000 ms timer; another at 2000 ms has used 1000 ms, so the timer is armed again
// with 2000 ms and still ends at 4000 ms. Steady changes therefore cannot put a save off for ever.
void ScheduleSave(uint32_t storage, uint32_t delayIndex) {
    ASSERT(storage <= kPrefLocal);
    const uint32_t now = g_hooks->now();
    uint32_t elapsed = 0;
    if (!(g_store.firstChangeMask & (1u << storage))) {
        g_store.firstChangeMask |= 1u << storage;
        g_store.firstChange[storage] = now;
    } else {
        // Unsigned subtraction gives the right interval even when the millisecond clock has
        // wrapped between the two readings.
        elapsed = now - g_store.firstChange[storage];
    }
    // Signed 64-bit, because more time may have passed than the delay allows. With a window change
    // at 0 ms and a flag change at 10000 ms, 3000 - 10000 is negative and becomes 0: the save is
    // due at once. In uint32_t it would wrap to a huge delay.
    const int64_t remaining = static_cast<int64_t>(kSaveDelayMs[delayIndex]) - static_cast<int64_t>(elapsed);
    const uint32_t r = remaining < 0 ? 0 : static_cast<uint32_t>(remaining);
    // The shorter delay wins: a window change with up to 30 seconds to go does not lengthen a
    // 3-second wait already asked for.
    if (r < g_store.pending[storage])
        g_store.pending[storage] = r;
    // Remove before add, so that one timer per storage is left running.
    g_hooks->timerRemove(storage);
    g_hooks->timerAdd(storage, static_cast<float>(g_store.pending[storage]) * 0.001f);
    g_store.scheduledMask |= 1u << storage;
}

// Forgets unsaved changes without writing them. It leaves the timer alone, so a caller that may
// have one armed removes it first. firstChange needs no clearing, because its mask bit says
// whether it counts.
void ResetSaveState(uint32_t storage) {
    g_store.pending[storage] = kNothingPending;
    g_store.firstChangeMask &= ~(1u << storage);
    g_store.scheduledMask &= ~(1u << storage);
}

void WriteLocalFile();

// Writes one storage if a save is scheduled, then starts a clean period in which the next change
// counts as the first again. Reached from the timer, from PrefFlushLocal and from the test hook.
void RunSave(uint32_t storage) {
    ASSERTMSG(storage <= kPrefLocal, "preference save of an unknown storage");
    // The state below is reset even when this bit is clear; only the write is skipped.
    if (g_store.scheduledMask & (1u << storage)) {
        if (storage == kPrefLocal)
            WriteLocalFile();
        else
            PrefBlobWrite(storage);
    }
    g_store.pending[storage] = kNothingPending;
    g_store.firstChange[storage] = g_hooks->now();
    g_store.firstChangeMask &= ~(1u << storage);
    g_store.scheduledMask &= ~(1u << storage);
}

void SaveTimer(EvtInfo *, const void *payload) {
    // The argument is the storage number that was given when the timer was added.
    RunSave(static_cast<const EvtTimerFired *>(payload)->argument);
}

// Enumerations: ranges and the code tables of the mapped ones.
uint32_t ApplyRange(const PrefEnumDef &def, uint32_t value) {
    switch (def.range) {
    case kRangeBounds:
        // A value outside the bounds becomes the minimum, not the nearest bound: CameraFov (50 to
        // 100) turns 120 into 50, and a volume of 150 becomes 0.
        return value < def.min || value > def.max ? def.min : value;
    case kRangeLanguage:
        // 0 to 10 and 17 are taken as given; any other number, such as 12, is replaced by the
        // system's language.
        if (value != 17 && value > 10)
            value = OsGetUserLanguage();
        // Tested after the replacement, because the system's language may itself lack text; 0 is
        // the last resort.
        return LangIsTextLanguage(value) ? value : 0;
    case kRangeAudio:
        // An unusable audio language is replaced by one derived from the system's language, not
        // from the stored text language.
        return LangIsAudioLanguage(value) ? value : LangAudioForLanguage(OsGetUserLanguage());
    default:
        return value;
    }
}

// True for kRangeAny too, although ApplyRange returns such values unchanged. Mapped rows are left
// out because their legal values come from the code table.
bool HasRangeFunction(const PrefEnumDef &def) {
    return def.range != kRangeNone && def.range != kRangeCodeTable;
}

// The table is a row of {stored value, code} pairs and the count is in pairs, so pair i is at 2 *
// i and 2 * i + 1. It must have at least one pair, since the first serves as default and as
// fallback.
void CodeTable(uint32_t index, const uint32_t **table, uint32_t *count) {
    UiPrefEnumCodes(index, table, count);
    ASSERTMSG(*table && *count, "a mapped preference without a code table");
}

// The stored value must be in the table. No range rule is applied to mapped rows, so a caller that
// sets one has to pass a value the table knows.
uint32_t CodeOf(uint32_t index, uint32_t stored) {
    const uint32_t *t;
    uint32_t n;
    CodeTable(index, &t, &n);
    for (uint32_t i = 0; i < n; ++i)
        if (t[2 * i] == stored)
            return t[2 * i + 1];
    FATAL("a mapped preference holds a value its code table lacks");
}

uint32_t StoredOf(uint32_t index, uint32_t code) {
    const uint32_t *t;
    uint32_t n;
    CodeTable(index, &t, &n);
    for (uint32_t i = 0; i < n; ++i)
        if (t[2 * i + 1] == code)
            return t[2 * i];
    // Unlike CodeOf, an unknown code is tolerated here and gives the table's first stored value.
    return t[0];
}

// Brings the override list in line with the value now in the store, so enums must be written
// first. With pairs {0, 4} and {1, 1}, storing 0 puts in an entry with code 4, and storing 1 takes
// it out again, because code and value agree.
void UpdateMapped(uint32_t index) {
    const uint32_t id = kPrefEnumDefs[index].id;
    const uint32_t stored = g_store.enums[index];
    const uint32_t code = CodeOf(index, stored);
    auto &m = g_store.mapped;
    size_t at = 0;
    // Stops at the first id not below the wanted one: either the entry itself or the place where
    // an insert keeps the list sorted.
    while (at < m.size() && m[at].id < id)
        ++at;
    const bool present = at < m.size() && m[at].id == id;
    if (code != stored) {
        if (present)
            m[at].code = code;
        else
            m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), MappedEntry{id, code});
    } else if (present) {
        m.erase(m.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// Coordinates are compared as whole numbers, so 10.2 and 10.4 count as equal and such a move is
// neither stored, saved nor announced. The flags must match exactly.
bool WindowsEqual(const PrefWindowRecord &a, const PrefWindowRecord &b) {
    return a.flags == b.flags && MathRoundToInt(a.c1) == MathRoundToInt(b.c1) &&
           MathRoundToInt(a.c2) == MathRoundToInt(b.c2) && MathRoundToInt(a.c3) == MathRoundToInt(b.c3) &&
           MathRoundToInt(a.c4) == MathRoundToInt(b.c4);
}

PrefWindowRecord DefaultWindow(uint32_t window) {
    // Bit 0 is the shown state and bit 1 becomes bit 0 of a placement's flags. A table flag of 1
    // gives 3, and 0 gives 2; all coordinates start at 0.
    return PrefWindowRecord{(kPrefWindowDefs[window].flags & 1) ? 3u : 2u, 0, 0, 0, 0};
}

// Takes a list position, which callers must have checked or got from PositionOf. The message
// carries that position too, not the value. With `save` false the change is still announced but
// causes no write, as defaults and loading need.
void StoreSelection(uint32_t index, uint32_t selection, bool save) {
    if (g_store.selections[index] == selection)
        return;
    g_store.selections[index] = selection;
    if (save)
        ScheduleSave(kValueDefs[index].storage, 0);
    Broadcast(UI_MSG_PREF_VALUE, index, selection);
}

uint32_t UserLanguageFor(uint32_t index) {
    return ApplyRange(kPrefEnumDefs[index], OsGetUserLanguage());
}

// Rows marked kPrefNoDefault or kPrefProbe are left as they are: zero on the first load, and the
// current value on a later reset.
void ApplyEnumDefault(uint32_t index) {
    const PrefEnumDef &def = kPrefEnumDefs[index];
    if (def.defaultValue == kCodeFirst) {
        const uint32_t *t;
        uint32_t n;
        CodeTable(index, &t, &n);
        IPref::StoreEnum(index, t[0], false);
    } else if (def.defaultValue == kUserLanguage) {
        IPref::StoreEnum(index, UserLanguageFor(index), false);
    } else if (def.defaultValue != kPrefNoDefault && def.defaultValue != kPrefProbe) {
        IPref::StoreEnum(index, def.defaultValue, false);
    }
}

// Resets one storage without scheduling a save. Flags without a default, such as row 17, keep
// their current value.
void ApplyStorageDefaults(PrefStorage storage) {
    for (uint32_t i = 0; i < kPrefFlagCount; ++i) {
        const PrefFlagDef &def = kPrefFlagDefs[i];
        if (def.storage == storage && def.defaultValue != kPrefNoDefault && def.defaultValue != kPrefProbe)
            IPref::StoreFlag(i, def.defaultValue, false);
    }
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == storage)
            ApplyEnumDefault(i);
    for (uint32_t i = 0; i < kPrefStringCount; ++i)
        if (kPrefStringDefs[i].storage == storage && storage != kPrefLocal)
            IPref::StoreString(i, u"", false);
    // The key bindings belong to the account storage, so they are reset together with it.
    if (storage == kPrefAccount)
        IPref::StoreKeys(ConstKeyGetDefaultBindings(), false);
}

void ApplyLocalDefaults() {
    // The language rules first: the probe and the rest do not depend on them,
    // but the order is the one saved files were made with.
    ApplyEnumDefault(kPrefEnumLanguage);
    ApplyEnumDefault(kPrefEnumLanguageAudio);
    // Row 19 goes with the language group and is skipped in the flag loop further down.
    IPref::StoreFlag(19, kPrefFlagDefs[19].defaultValue, false);
    PrefHardwareResults probe;
    // Runs before the general loops, which pass over rows marked kPrefProbe; these five results
    // are what fills those rows.
    PrefProbeHardware(0, &probe);
    // The probe yields a value, while the store wants a position, hence PositionOf.
    StoreSelection(kPrefValueReflections, PositionOf(kValueDefs[kPrefValueReflections], probe.reflections), false);
    StoreSelection(kPrefValueTerrainQuality, PositionOf(kValueDefs[kPrefValueTerrainQuality], probe.terrainQuality),
                   false);
    StoreSelection(kPrefValueShadowQuality, PositionOf(kValueDefs[kPrefValueShadowQuality], probe.shadowQuality),
                   false);
    IPref::StoreFlag(44, probe.postProcess, false);
    IPref::StoreEnum(kPrefEnumTextureLod, probe.textureLod, false);
    for (uint32_t i = 0; i < kPrefFlagCount; ++i) {
        const PrefFlagDef &def = kPrefFlagDefs[i];
        if (i != 19 && def.storage == kPrefLocal && def.defaultValue != kPrefNoDefault && def.defaultValue != kPrefProbe)
            IPref::StoreFlag(i, def.defaultValue, false);
    }
    for (uint32_t i = 0; i < kPrefValueCount; ++i) {
        const PrefValueDef &def = kValueDefs[i];
        if (def.defaultValue != kPrefNoDefault && def.defaultValue != kPrefProbe)
            StoreSelection(i, PositionOf(def, def.defaultValue), false);
    }
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == kPrefLocal && i != kPrefEnumLanguage && i != kPrefEnumLanguageAudio)
            ApplyEnumDefault(i);
}

// Reading and writing both take the name from here, so they refer to the same file.
void LocalFileName(char16_t name[3]) {
    FileIdToName(kLocalFileId, name);
}

constexpr const char16_t *kSection = u"Prefs";

// Lays the saved values over the defaults, so it must run after them: the current store value is
// the fallback for each key the file lacks. Nothing is scheduled, because what was just read needs
// no writing back.
void ReadLocalFile() {
    HProfile profile = ProfileCreate();
    char16_t name[3];
    LocalFileName(name);
    // Without a readable file the defaults stay in force.
    if (!ProfileLoad(profile, name)) {
        HandleClose(HandleOf(profile));
        return;
    }
    for (uint32_t i = 0; i < kPrefFlagCount; ++i)
        if (kPrefFlagDefs[i].storage == kPrefLocal)
            IPref::StoreFlag(i, ProfileGetUint(profile, kSection, kPrefFlagDefs[i].name, g_store.flags[i], 0), false);
    for (uint32_t i = 0; i < kPrefValueCount; ++i) {
        const uint32_t selection = ProfileGetUint(profile, kSection, kValueDefs[i].name, g_store.selections[i], 0);
        // A damaged file may name a position the list lacks: position 0 then.
        StoreSelection(i, selection < kValueDefs[i].count ? selection : 0, false);
    }
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == kPrefLocal)
            IPref::StoreEnumFromCode(i, ProfileGetUint(profile, kSection, kPrefEnumDefs[i].name, PrefGetEnumCode(i), 0),
                                     false);
    for (uint32_t i = 0; i < kPrefStringCount; ++i)
        if (kPrefStringDefs[i].storage == kPrefLocal)
            IPref::StoreString(i, ProfileGetString(profile, kSection, kPrefStringDefs[i].name, g_store.strings[i], 0),
                               false);
    HandleClose(HandleOf(profile));
}

// Writes each local flag, value, enumeration and string into a fresh profile, not just what
// changed. Window records are not written here.
void WriteLocalFile() {
    HProfile profile = ProfileCreate();
    // StoreFlag keeps the caller's number, so it is reduced to 0 or 1 for the file.
    for (uint32_t i = 0; i < kPrefFlagCount; ++i)
        if (kPrefFlagDefs[i].storage == kPrefLocal)
            ProfileSetUint(profile, kSection, kPrefFlagDefs[i].name, g_store.flags[i] ? 1 : 0, 0);
    for (uint32_t i = 0; i < kPrefValueCount; ++i)
        ProfileSetUint(profile, kSection, kValueDefs[i].name, g_store.selections[i], 0);
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].storage == kPrefLocal)
            ProfileSetUint(profile, kSection, kPrefEnumDefs[i].name, g_store.enums[i], 0);
    for (uint32_t i = 0; i < kPrefStringCount; ++i)
        if (kPrefStringDefs[i].storage == kPrefLocal)
            ProfileSetString(profile, kSection, kPrefStringDefs[i].name, g_store.strings[i], 0);
    char16_t name[3];
    LocalFileName(name);
    if (!ProfileSave(profile, name))
        LogPrintf(2, "Failed to write preferences file to archive.");
    HandleClose(HandleOf(profile));
}

}  // namespace

// ---------------------------------------------------------------------------
// Store steps
// ---------------------------------------------------------------------------
namespace IPref {

// Finds a row by storage and id together, or gives -1. Account id 72 is row 0, while the same id
// asked for in the local storage is not found. Callers must test for -1 before using it as an
// index.
int32_t FlagRow(uint32_t storage, uint32_t id) {
    for (uint32_t i = 0; i < kPrefFlagCount; ++i)
        if (kPrefFlagDefs[i].id == id && kPrefFlagDefs[i].storage == storage)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t EnumRow(uint32_t storage, uint32_t id) {
    for (uint32_t i = 0; i < kPrefEnumCount; ++i)
        if (kPrefEnumDefs[i].id == id && kPrefEnumDefs[i].storage == storage)
            return static_cast<int32_t>(i);
    return -1;
}

// The result is the window number the other functions take: character id 94 gives 93.
int32_t WindowRow(uint32_t storage, uint32_t id) {
    for (uint32_t i = 0; i < kPrefWindowCount; ++i)
        if (kPrefWindowDefs[i].id == id && kPrefWindowDefs[i].storage == storage)
            return static_cast<int32_t>(i);
    return -1;
}

void StoreFlag(uint32_t index, uint32_t value, bool save) {
    // Compared as true or false: going from 1 to 5 is no change, and the store keeps the 1.
    if ((g_store.flags[index] != 0) == (value != 0))
        return;
    g_store.flags[index] = value;
    if (save)
        ScheduleSave(kPrefFlagDefs[index].storage, 0);
    Broadcast(UI_MSG_PREF_FLAG, index, value);
}

// Sends no message, unlike flags, values and windows; code that shows the text has to read it
// again.
void StoreString(uint32_t index, const char16_t *text, bool save) {
    // Compares only as many units as a slot can hold. A longer text whose beginning is already
    // stored thus counts as equal, and is not saved again each time it is set.
    const bool equal = kPrefStringDefs[index].withCase
                           ? StrCompareW(g_store.strings[index], text, kPrefStringMax - 1) == 0
                           : StrCompareNoCaseW(g_store.strings[index], text, kPrefStringMax - 1) == 0;
    if (equal)
        return;
    StrCopyW(g_store.strings[index], text, kPrefStringMax);
    if (save)
        ScheduleSave(kPrefStringDefs[index].storage, 0);
}

// Sends no message itself; PrefSetEnum does that, so loading and defaults change enumerations
// silently.
void StoreEnum(uint32_t index, uint32_t value, bool save) {
    const PrefEnumDef &def = kPrefEnumDefs[index];
    // The range comes before the comparison: an illegal value that is corrected to the current one
    // is then no change and causes no save.
    if (HasRangeFunction(def))
        value = ApplyRange(def, value);
    if (g_store.enums[index] == value)
        return;
    g_store.enums[index] = value;
    if (def.range == kRangeCodeTable)
        UpdateMapped(index);
    if (save)
        ScheduleSave(def.storage, 0);
}

// For values that arrive as codes. Rows without a code table pass straight through.
void StoreEnumFromCode(uint32_t index, uint32_t code, bool save) {
    if (kPrefEnumDefs[index].range == kRangeCodeTable)
        code = StoredOf(index, code);
    StoreEnum(index, code, save);
}

void StoreWindow(uint32_t window, const PrefWindowRecord *record, bool save) {
    if (WindowsEqual(g_store.windows[window], *record))
        return;
    g_store.windows[window] = *record;
    // Delay 1 is the 30-second one, so a stream of placement changes leads to few writes.
    if (save)
        ScheduleSave(kPrefWindowDefs[window].storage, 1);
    BroadcastWindow(window);
}

// Takes a full table of kPrefKeyCount entries. Passing the store's own array, as
// PrefGetKeyBindings returns it, is harmless: it compares equal and is not copied onto itself.
void StoreKeys(const uint32_t *table, bool save) {
    if (std::memcmp(g_store.keys, table, sizeof(g_store.keys)) != 0) {
        std::memcpy(g_store.keys, table, sizeof(g_store.keys));
        if (save)
            ScheduleSave(kPrefAccount, 0);
    }
    // Sent even when nothing changed, so that the receiver gets the bindings at start-up whatever
    // the store held before.
    FrSetKeyBindings(kPrefKeyCount, g_store.keys);
}

void ResetWindowNoSave(uint32_t window) {
    const PrefWindowRecord def = DefaultWindow(window);
    StoreWindow(window, &def, false);
}

const PrefWindowRecord *WindowRecord(uint32_t window) {
    return &g_store.windows[window];
}

}  // namespace IPref

// ---------------------------------------------------------------------------
// Public operations
// ---------------------------------------------------------------------------
void PrefLoad() {
    if (g_store.loaded)
        return;
    // Set before the work, because ReadLocalFile calls PrefGetEnumCode, which asserts that the
    // store is loaded.
    g_store.loaded = 1;
    // Must come before any scheduled save: zeroed pending delays would beat every real delay and
    // make the first save due at once.
    for (uint32_t s = 0; s < 3; ++s)
        ResetSaveState(s);
    for (uint32_t w = 0; w < kPrefWindowCount; ++w)
        IPref::ResetWindowNoSave(w);
    ApplyStorageDefaults(kPrefAccount);
    ApplyStorageDefaults(kPrefCharacter);
    // Local defaults come after the account and character ones, and the file last, so that saved
    // values win.
    ApplyLocalDefaults();
    ReadLocalFile();
}

// Returns the account and character storages to their defaults and drops their unsaved changes.
// Local flags, values, enumerations and strings stay, as does any save scheduled for them; windows
// are reset in all storages.
void PrefResetDefaults() {
    CheckLoaded();
    for (uint32_t s = kPrefAccount; s <= kPrefCharacter; ++s) {
        // The timer goes first, then the state it would have acted on.
        g_hooks->timerRemove(s);
        ResetSaveState(s);
    }
    for (uint32_t w = 0; w < kPrefWindowCount; ++w)
        IPref::ResetWindowNoSave(w);
    ApplyStorageDefaults(kPrefAccount);
    ApplyStorageDefaults(kPrefCharacter);
}

// Writes waiting local changes now. Calling it before PrefLoad, or with nothing waiting, does
// nothing. The armed timer stays, but finds its bit clear unless another change has come in, and
// that change arms it afresh.
void PrefFlushLocal() {
    if (!g_store.loaded || !(g_store.scheduledMask & (1u << kPrefLocal)))
        return;
    RunSave(kPrefLocal);
}

uint32_t PrefGetFlag(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefFlagCount);
    // The number as it was set, not reduced to 0 or 1; test it against zero.
    return g_store.flags[index];
}

void PrefSetFlag(uint32_t index, uint32_t value) {
    CheckLoaded();
    ASSERT(index < kPrefFlagCount);
    IPref::StoreFlag(index, value, true);
}

uint32_t PrefGetValue(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefValueCount);
    const PrefValueDef &def = kValueDefs[index];
    const uint32_t selection = g_store.selections[index];
    // The position is checked again, so a bad one reads as the first list entry and not past the
    // array.
    return def.values[selection < def.count ? selection : 0];
}

void PrefSetValue(uint32_t index, uint32_t value) {
    CheckLoaded();
    ASSERT(index < kPrefValueCount);
    StoreSelection(index, PositionOf(kValueDefs[index], value), true);
}

const char16_t *PrefGetString(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefStringCount);
    // Points into the store: the text changes with the next set, so copy it to keep it.
    return g_store.strings[index];
}

void PrefSetString(uint32_t index, const char16_t *text) {
    CheckLoaded();
    ASSERT(index < kPrefStringCount);
    ASSERT(text != nullptr);
    IPref::StoreString(index, text, true);
}

uint32_t PrefGetEnum(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefEnumCount);
    return g_store.enums[index];
}

void PrefSetEnum(uint32_t index, uint32_t value) {
    CheckLoaded();
    ASSERT(index < kPrefEnumCount);
    const PrefEnumDef &def = kPrefEnumDefs[index];
    // For a strict row an illegal value is the caller's error: VolMusic set to 150 would become 0,
    // so it is logged and ends in FATAL. A row that is not strict, such as CameraFov, is corrected
    // silently. Loading does not pass here, so a damaged file cannot trigger this.
    if (def.strict && HasRangeFunction(def)) {
        const uint32_t clamped = ApplyRange(def, value);
        if (clamped != value) {
            LogPrintf(2, "Pref: Client value out of range (pref: %u, value: %u, clamped: %u)", index, value, clamped);
            FATAL("a strict preference was given a value outside its range");
        }
    }
    IPref::StoreEnum(index, value, true);
    // Announced even when the value did not change, and read from the store so that receivers get
    // the corrected value.
    Broadcast(UI_MSG_PREF_ENUM, index, g_store.enums[index]);
}

// The outward form of PrefGetEnum: the two differ only for a mapped row that has an entry in the
// override list.
uint32_t PrefGetEnumCode(uint32_t index) {
    CheckLoaded();
    ASSERT(index < kPrefEnumCount);
    if (kPrefEnumDefs[index].range == kRangeCodeTable)
        for (const MappedEntry &e : g_store.mapped)
            if (e.id == kPrefEnumDefs[index].id)
                return e.code;
    return g_store.enums[index];
}

void PrefGetWindow(uint32_t window, PrefWindowRecord *out) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    *out = g_store.windows[window];
}

void PrefSetWindow(uint32_t window, const PrefWindowRecord *record) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    IPref::StoreWindow(window, record, true);
}

uint32_t PrefGetWindowShown(uint32_t window) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    return g_store.windows[window].flags & 1;
}

void PrefSetWindowShown(uint32_t window, uint32_t shown) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    // Works on a copy. Changing the store directly would make StoreWindow see equal records and
    // skip both the save and the message.
    PrefWindowRecord r = g_store.windows[window];
    r.flags = shown ? (r.flags | 1u) : (r.flags & ~1u);
    IPref::StoreWindow(window, &r, true);
}

void PrefResetWindow(uint32_t window) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    // The same default as ResetWindowNoSave, but here the reset is a user-visible change and is
    // scheduled for saving.
    const PrefWindowRecord def = DefaultWindow(window);
    IPref::StoreWindow(window, &def, true);
}

uint32_t PrefIsWindowDefault(uint32_t window) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    // Uses the rounded comparison, so a window moved by a fraction that rounds to 0 still counts
    // as default.
    return WindowsEqual(g_store.windows[window], DefaultWindow(window)) ? 1 : 0;
}

const uint32_t *PrefGetKeyBindings() {
    CheckLoaded();
    return g_store.keys;
}

void PrefSetKeyBindings(uint32_t count, const uint32_t *table) {
    CheckLoaded();
    // The table is copied whole, so a caller with another number of keys would be read past its
    // end.
    ASSERT(count == kPrefKeyCount);
    IPref::StoreKeys(table, true);
}

// Login regions 5 and 6 force level 3 whatever the flags say. Otherwise flag 2 means level 2, and
// flag 3 chooses between 0 (set) and 1 (clear). Both flags default to 0, so the starting level is
// 1.
uint32_t PrefGetChatFilterLevel() {
    CheckLoaded();
    const int32_t region = IPref::LoginRegion();
    if (region == 5 || region == 6)
        return 3;
    if (g_store.flags[2])
        return 2;
    if (!g_store.flags[3])
        return 1;
    return 0;
}

// Level 0 sets flag 3, level 2 sets flag 2, and level 1 clears both. Any other level also clears
// both and reads back as 1 outside the forced regions.
void PrefSetChatFilterLevel(uint32_t level) {
    CheckLoaded();
    PrefSetFlag(2, level == 2 ? 1 : 0);
    PrefSetFlag(3, level == 0 ? 1 : 0);
}

// Turns capability bits, the numbers a and b and the video memory into starting quality levels.
// With 64 MB, all three bits set, a = 2 and b = 1 it gives reflections 2, terrain 3, shadows 2,
// post-processing 1, sixth 1 and texture level 0.
void PrefProbeFromCaps(const PrefHardwareCaps *caps, PrefHardwareResults *out) {
    const uint32_t c = caps->caps;
    const uint32_t a = caps->a, b = caps->b;
    // Half a megabyte is added before the shift to round to the nearest one: 31.5 MB counts as 32
    // and so passes the `>= 32` test below.
    const uint64_t mb = (caps->videoMemory + 524288u) >> 20;
    const bool bit100 = c & 0x100, bit8000 = c & 0x8000, bit800000 = c & 0x800000;
    out->reflections = bit100 && mb >= 32 ? (b < 1 ? 1 : b == 1 ? 2 : 3) : 0;
    // Exactly 32 MB is enough for reflections but not for level 3 here, which needs more than 32
    // and the 0x8000 bit; from 16 MB up it is 2, if the 0x100 bit is set and a or b is nonzero.
    out->terrainQuality = mb >= 16 && bit100 && (a || b) ? (mb > 32 && bit8000 ? 3 : 2) : 1;
    out->shadowQuality = mb > 32 && b >= 1 ? 2 : 1;
    out->postProcess = bit8000 && mb >= 64 && bit800000 && a >= 1 ? 1 : 0;
    out->sixth = bit8000 && bit800000 && a >= 2 ? 1 : 0;
    // Runs the other way from the rest: less memory gives a higher number, so 8 MB gives 2, 16 MB
    // gives 1 and 17 MB gives 0.
    out->textureLod = mb <= 8 ? 2 : mb <= 16 ? 1 : 0;
}

namespace {
PrefDeviceQuery g_deviceQuery;
PrefSessionServices g_session;
}

// The struct is copied, so the caller's need not outlive the call. Null clears the callbacks, and
// the two functions below then use their fallbacks.
void PrefSetSessionServices(const PrefSessionServices *services) {
    g_session = services ? *services : PrefSessionServices{};
}

int32_t IPref::LoginRegion() {
    // Without a session the region is 0, which does not force a chat filter level.
    return g_session.loginRegion ? g_session.loginRegion() : 0;
}

void IPref::UploadAccountBlob(uint32_t size, const void *bytes) {
    if (g_session.uploadAccountBlob)
        g_session.uploadAccountBlob(size, bytes);
    else
        LogPrintf(0, "Preferences: account blob of %u bytes kept locally (no session)", size);
}

// Must be set before PrefLoad to affect the defaults, since the probe runs during the load.
void PrefSetDeviceQuery(PrefDeviceQuery query) {
    g_deviceQuery = query;
}

void PrefProbeHardware(uint32_t devicePresent, PrefHardwareResults *out) {
    PrefHardwareCaps caps{};
    const uint32_t fromDevice = g_deviceQuery ? g_deviceQuery(devicePresent, &caps) : 0;
    // Without an answer from a device, a and b are taken as 1. When no query is set the rest stays
    // zero, which gives reflections 0, terrain 1, shadows 1, no post-processing and texture level
    // 2.
    if (!fromDevice)
        caps.a = caps.b = 1;
    PrefProbeFromCaps(&caps, out);
}

// Moves flag bits 1, 2, 3, 4 and 5 of the record to bits 0, 1, 4, 3 and 2 of the placement: 0x2A
// becomes 21. Bit 0, the shown state, has no place there and is left out. Note the crossed
// coordinates: c4 is y1 and c2 is y2.
void PrefWindowToPlacement(const PrefWindowRecord *record, FrPlacement *out) {
    *out = FrPlacement{};
    const uint32_t f = record->flags;
    out->flags = ((f >> 1) & 1) << 0 | ((f >> 2) & 1) << 1 | ((f >> 3) & 1) << 4 | ((f >> 4) & 1) << 3 |
                 ((f >> 5) & 1) << 2;
    out->x1 = record->c1;
    out->y1 = record->c4;
    out->x2 = record->c3;
    out->y2 = record->c2;
}

// The exact reverse of the mapping above; change both together. It only fills `out`: the store
// changes when the caller hands the result to PrefSetWindow.
void PrefWindowFromPlacement(uint32_t window, const FrPlacement *placement, PrefWindowRecord *out) {
    CheckLoaded();
    ASSERT(window < kPrefWindowCount);
    *out = g_store.windows[window];
    const uint32_t a = placement->flags;
    // The shown bit is taken from the stored record, because a placement does not carry it; 21
    // gives back 0x2A plus that bit.
    out->flags = (out->flags & 1u) | ((a >> 0) & 1) << 1 | ((a >> 1) & 1) << 2 | ((a >> 2) & 1) << 5 |
                 ((a >> 3) & 1) << 4 | ((a >> 4) & 1) << 3;
    out->c1 = placement->x1;
    out->c4 = placement->y1;
    out->c3 = placement->x2;
    out->c2 = placement->y2;
}

void PrefLoadAccountBlob(uint32_t size, const void *blob) {
    CheckLoaded();
    // An empty blob must come with a null pointer.
    ASSERT(!(size == 0 && blob != nullptr));
    PrefBlobRead(kPrefAccount, size, blob);
    // Sent again after the read, so that the receiver holds the bindings now in the store.
    FrSetKeyBindings(kPrefKeyCount, g_store.keys);
}

void PrefLoadCharacterBlob(uint32_t size, const void *blob) {
    CheckLoaded();
    ASSERT(!(size == 0 && blob != nullptr));
    // Row 93 is the one window kept per character. It is hidden before the read, so that the shown
    // state of the previous character does not carry over when the blob says nothing about it. Its
    // position stays, and no save is scheduled.
    PrefWindowRecord r = g_store.windows[93];
    r.flags &= ~1u;
    IPref::StoreWindow(93, &r, false);
    PrefBlobRead(kPrefCharacter, size, blob);
}

// ---------------------------------------------------------------------------
// Test hooks
// ---------------------------------------------------------------------------
#if VD_TEST_BUILD
void PrefSetSaveHooksForTest(const PrefSaveHooks *hooks) {
    g_hooks = hooks ? hooks : &kRealHooks;
}

void PrefFireSaveTimerForTest(uint32_t storage) {
    // Acts as if the timer had fired, without touching the timer itself.
    RunSave(storage);
}

uint32_t PrefScheduledMaskForTest() {
    return g_store.scheduledMask;
}

void PrefSetValueForTest(uint32_t index, uint32_t value) {
    ASSERT(index < kPrefValueCount);
    // Goes past the load check, the save schedule and the message.
    g_store.selections[index] = PositionOf(kValueDefs[index], value);
}

void PrefSetEnumForTest(uint32_t index, uint32_t value) {
    ASSERT(index < kPrefEnumCount);
    // Writes the raw number: no range rule is applied and the override list is not updated, so for
    // a mapped row PrefGetEnumCode may still give the earlier code.
    g_store.enums[index] = value;
}

void PrefResetForTest() {
    // Clears the loaded mark as well, so the next PrefLoad runs in full. The device query and the
    // session services are held outside the store and keep their settings.
    g_store = Store{};
    g_hooks = &kRealHooks;
}
#endif
