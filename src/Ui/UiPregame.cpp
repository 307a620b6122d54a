// The pre-game screen: the scene (environment models, lights, fog, wind,
// music), the roster of the account's characters with one on show on the
// pedestal, the character being created, and the camera of
// UiPregameCamera.cpp. Its pages (log-in, character select, play-style
// choice) are its children; it forwards what they report to the screen
// state machine or acts on it itself.
//
// The log-in page is the login frame, then character select, the play-style
// choice; the download indicator is a plain frame until the load screen
// brings it.
#include <cmath>
#include <cstring>
#include <string>

#include "Engine/Frame/FrNames.h"
#include "App/ParamApi.h"
#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/List.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Controls/CtlInstance.h"
#include "Client/Char/CharData.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Mdl/CpsApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Engine/Sound/SndApi.h"
#include "Net/download/DnApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiChModelApi.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiIndicatorApi.h"
#include "Ui/UiGameApi.h"
#include "Ui/UiCrPagesInt.h"
#include "Ui/UiLoginApi.h"
#include "Ui/UiPregameApi.h"
#include "Ui/UiPregameInt.h"

namespace {

// Keeps one object per frame, and OnFrameMessage leads every message to it. Attaching builds the
// scene and finds the standing place that characters, pedestal and camera share; the pages then
// fill the roster through OnChild, and the parent steers creation through OnUser. Tick advances
// lights, camera and models and decides whether the last picture may be repeated; Draw collects
// the models, renders them and records what Tick compares against. The roster index is the common
// key: shownSlot, newCharSlot, pendingSlot and each PendingLook hold one, so emptying the roster
// must go with resetting or cancelling them.
constexpr uint32_t kSceneFlags = 34, kFarFlags = 162;
constexpr uint32_t kPageStyle = 128;
constexpr uint32_t kMouseFlags = 38;
constexpr uint32_t kKeyFlags = 4;
constexpr uint32_t kFirstKey = 28, kLastKey = 31;
constexpr uint32_t kTimerLooks = 1, kTimerMusic = 2;
constexpr uint32_t kMusicFlags = 67, kMusicQueueFlags = 17, kSoundFlags = 65, kMissingFileFlags = 16;
constexpr uint32_t kFadeMs = 500;
constexpr uint32_t kClearColor = 0xFF231511;  // (35, 21, 17, 255)
constexpr float kFogStart = 1190.0f, kFogEnd = 13503.0f;
constexpr float kHazeStart = 4999.0f, kHazeEnd = 5000.0f;
constexpr float kPostSetting = 0.5f;
constexpr uint32_t kReflectionTarget = 3, kReflectionSlot = 5;
constexpr uint32_t kDeviceCaps = 19, kCapsVariant = 0x10000, kDeviceShader = 9;
constexpr uint32_t kDefaultColour = 14;
constexpr uint32_t kKindAlways = 14, kKindFlagged1 = 17, kKindFlagged2 = 19;
constexpr uint32_t kProfessionField = 3, kRaceField = 4;
const Vec3 kMarkerFallback{0.0f, 0.0f, -60.0f};

const uint8_t kMainColor[3] = {70, 73, 80};
const uint8_t kMainFirst[3] = {99, 77, 52};
const uint8_t kZone1Color[3] = {87, 146, 183};
const uint8_t kZone1First[3] = {139, 85, 43};
const Vec3 kZone1Direction{-0.26326299f, -0.80180198f, -0.17717700f};

// A unit vector from two angles in radians, an elevation of 0.278309 and a heading of 1. It comes
// to about (0.520, 0.809, 0.275). Build and Tick both call it, so the light keeps one direction.
Vec3 MainDirection() {
    const float a = 0.278309f;
    return Vec3{std::cos(a) * std::cos(1.0f), std::cos(a) * std::sin(1.0f), std::sin(a)};
}

// A slot without a model is free for BeginNew to take. An empty name marks a slot that FindName
// passes over, such as the character being created or a place that Add filled with nothing.
struct CharSlot {
    UiChModel *model = nullptr;
    char16_t name[kUiPregameNameUnits] = {};
};

// Clothing that waits for files still being downloaded. It refers to its character by roster index
// and not by model, so it must be cancelled before that slot is emptied or used for someone else.
struct PendingLook {
    CListLink link;
    uint32_t slot = 0;
    UiChSummary summary{};  // a copy, its items its own
};

// The length limit matters: a name that fills its array has no terminator, and an unbounded
// compare would run on into the next slot.
bool SameName(const char16_t *a, const char16_t *b) {
    return StrCompareW(a, b, kUiPregameNameUnits) == 0;
}

// At most 20 units, the rest zero.
void CopyName(char16_t *to, const char16_t *from) {
    // A null source gives an empty name, which BeginNew uses. "Ann" becomes three units and 17
    // zeros; a name of 20 units fills the array and leaves no room for a terminator, so readers
    // need a bound or a larger buffer.
    uint32_t i = 0;
    for (; from && i < kUiPregameNameUnits && from[i]; ++i)
        to[i] = from[i];
    for (; i < kUiPregameNameUnits; ++i)
        to[i] = 0;
}

// Every page has its screen's proc; a plain frame of the page's id stands
// for any other.
uintptr_t PlainPageProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return FrDefProc(msg, value, out);
}

#if VD_TEST_BUILD
// Indexed by page id, which is why the indicator's id has to stay the highest of the children.
// PageProc looks here first, so a replacement has to be set before its page is created.
FrProc g_pageForTest[kUiPregameChildIndicator + 1] = {};
#endif
FrProc PageProc(uint32_t id) {
#if VD_TEST_BUILD
    if (id <= kUiPregameChildIndicator && g_pageForTest[id])
        return g_pageForTest[id];
#endif
    switch (id) {
    case kUiPregameChildLogin:
        return ActFrLoginProc;
    case kUiPregameChildSelect:
        return UiChSelectFrameProc;
    case kUiPregameChildPlayStyle:
        return UiPlayStyleProc;
    case kUiPregameChildIndicator:
        return UiIndicatorProc;
    default:
        return PlainPageProc;
    }
}

// The screen's object, bound to its frame: one switch hears every message.
// Only one pre-game lives at a time (it switches the model system's material
// variant for as long as it lives).
class CUiPregame : public CCtlOwnDispatch<CUiPregame> {
public:
    static inline uint32_t s_live = 0;

    // Adds the clipping style to whatever the frame asked for, and leaves queries that carry no
    // style alone.
    static void OnQueryBase(FrProcQuery &query) {
        if (query.style)
            *query.style |= kFrStyleClipClient;
    }
    uintptr_t OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out);

    HGrLight mainLight = nullptr;
    HGrTexture reflectionTarget = nullptr;
    HModel environment = nullptr, standMarker = nullptr, variant[2] = {}, reflecting = nullptr, pedestal = nullptr;
    HModel farModel = nullptr, back1 = nullptr, back2 = nullptr;
    UiPregameCamera camera;
    float windTime = 0.0f;
    // What the last drawing drew from: the camera, the character on show,
    // the reflection's target, the models of its lists; moved: the lists
    // differed from the drawing before or their updates changed something.
    struct Shown {
        Vec3 eye{}, target{};
        float fov = 0.0f;
        int32_t slot = -1;
        HGrTexture reflection = nullptr;
        uint64_t lists = 0;
        bool moved = true;
    };
    Shown shown;
    static bool SameVec(const Vec3 &a, const Vec3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
    // Roster index of the character being created, or -1. Its model sits in the roster like the
    // others, so it is updated and released with them.
    int32_t newCharSlot = -1;
    Vec3 standPos{}, standDir{};
    // The slot on the pedestal, and the one ShowPage puts aside while the select page is hidden;
    // -1 means none.
    int32_t shownSlot = -1, savedShownSlot = -1;
    CArray<CharSlot> roster{5};
    // The slot for which the player asked to create a character. OpenPlayStyle sets it and
    // BeginNew tries it first.
    int32_t pendingSlot = -1;
    CList<PendingLook> pendingLooks{offsetof(PendingLook, link)};
    HGrLightZone lightZone = nullptr;
    HGrLight zoneLight1 = nullptr, zoneLight2 = nullptr;
    // Scratch lists, filled and emptied again within one Tick or one Draw. drawList2 takes the
    // reflecting model alone.
    CArray<HGrModel> drawList{64}, drawList2{64};
    HSound sound = nullptr, music = nullptr;  // kept playing while the screen lives

    // ----------------------------------------------------------------- pages
    HFrame Child(uint32_t id) const { return FrGetChild(frame, id); }
    HFrame CreatePage(uint32_t id, uintptr_t param) {
        return FrCreate(frame, kPageStyle, id, PageProc(id), param, nullptr);
    }
    void DestroyChild(uint32_t id) {
        if (HFrame c = Child(id))
            FrDestroy(c);
    }
    // The order of the tests settles overlaps. The play-style page is made while the hidden select
    // page still exists, so it is asked first. After a log-in the old login frame is still fading
    // when select appears, so select is asked before login. A page being destroyed counts as gone
    // for play style and login.
    uint32_t PageCode() const {
        if (HFrame c = Child(kUiPregameChildPlayStyle); c && !FrIsDestroying(c))
            return kUiPregamePagePlayStyle;
        if (Child(kUiPregameChildSelect))
            return kUiPregamePageSelect;
        if (HFrame c = Child(kUiPregameChildLogin))
            return FrIsDestroying(c) ? kUiPregamePageNone : kUiPregamePageLogin;
        return kUiPregamePageNone;
    }
    void AddKeys() {
        for (uint32_t k = kFirstKey; k <= kLastKey; ++k)
            FrAddHotkey(frame, k, kKeyFlags);
    }
    void RemoveKeys() {
        for (uint32_t k = kFirstKey; k <= kLastKey; ++k)
            FrRemoveHotkey(frame, k, kKeyFlags);
    }

    // ---------------------------------------------------------------- camera
    UiChModel *SlotModel(int32_t slot) const {
        return slot >= 0 && uint32_t(slot) < roster.count ? roster.data[slot].model : nullptr;
    }
    // The shown character wins; without one the camera frames the character being created. That is
    // why creation can run with shownSlot at -1 and still have a subject for the camera.
    UiChModel *FocusModel() const { return SlotModel(shownSlot >= 0 ? shownSlot : newCharSlot); }
    void Recompute(bool composite) {
        UiPregameCameraRecompute(&camera, frame, standPos, FocusModel(), composite);
    }
    void SetMode(uint32_t m) {
        UiPregameCameraSetModeTargets(&camera, m);
        Recompute(true);
    }

    // ----------------------------------------------------------------- scene
    void Build(uintptr_t param) {
        // The order counts from here on. The models must be loaded before the standing place can
        // be read, and the standing place must be known before a page is made, because ShowSelect
        // sets the camera from it and Add places characters on it.
        SndStopAll(kFadeMs);
        FrSetCacheFlag(frame, 0);
        FrRegisterMsg(frame, kFrMsgRender);
        FrSetMouseFlags(frame, kMouseFlags, 0);
        ModelViewChanged(0, 0, 0, 0, 1, 0);
        const auto load = [](uint32_t id, uint32_t flags) {
            return ModelCreate(FileIdName(id).name, Vec3{}, flags, nullptr);
        };
        environment = load(kUiPregameEnvironment, kSceneFlags);
        standMarker = load(kUiPregameStandMarker, kSceneFlags);
        variant[0] = load(kUiPregameVariantA, kSceneFlags);
        variant[1] = load(kUiPregameVariantB, kSceneFlags);
        reflecting = load(kUiPregameReflecting, kSceneFlags);
        pedestal = load(kUiPregamePedestal, kSceneFlags);
        farModel = load(kUiPregameFarModel, kFarFlags);
        back1 = load(kUiPregameBack1, kSceneFlags);
        back2 = load(kUiPregameBack2, kSceneFlags);

        // A light made with one colour and given a first colour keeps the
        // colour it was made with as its second.
        mainLight = GrLightCreate(0, kMainColor, 0.8f);
        const Vec3 mainDir = MainDirection();
        GrLightSetDirection(mainLight, &mainDir, 0);
        GrLightSetSecondaryColor(mainLight, kMainColor, 0.8f);
        GrLightSetColor(mainLight, kMainFirst, 0.35f);
        lightZone = GrLightZoneCreate(0);
        zoneLight1 = GrLightCreateInZone(lightZone, 0, kZone1Color, 0.55355400f);
        GrLightSetSecondaryColor(zoneLight1, kZone1Color, 0.55355400f);
        GrLightSetColor(zoneLight1, kZone1First, 0.50350398f);
        GrLightSetDirection(zoneLight1, &kZone1Direction, 0);
        zoneLight2 = GrLightCreateInZone(lightZone, 0, kMainColor, 0.61821842f);
        GrLightSetDirection(zoneLight2, &mainDir, 0);

        PostProcReset();
        PostProcSetBloom(kPostSetting);

        // The environment is updated once with no time passing before its link is read below. The
        // models this collects are not drawn, so the list is emptied straight away.
        ModelUpdate(environment, &drawList, 0.0f, 0);
        ArrayTruncate(&drawList, 0);
        CArray<Vec3> positions, directions;
        if (environment && ModelIsLoaded(environment))
            ModelGetLinkLocations(environment, kUiPregameStandLink, &positions, &directions);
        // Without an environment or its link everything stands at the origin with a zero
        // direction; nothing later reads the link again.
        standPos = positions.count ? positions.data[0] : Vec3{};
        standDir = directions.count ? Flat(directions.data[0]) : Vec3{};
        if (pedestal)
            ModelSetPosition(pedestal, standPos, standDir);

        // The machine passes the account name (a string, maybe empty) when it
        // opens the log-in, nothing when the player stays logged in: an empty
        // name (no account stored yet, the first start) still shows the
        // log-in, which a character select without an account could never
        // leave.
        if (param)
            CreatePage(kUiPregameChildLogin, param);
        else
            ShowSelect();
        // Made after the first page, so it exists whichever page opened. Its proc also comes from
        // PageProc, which lets a test replace it.
        const HFrame indicator = FrCreate(frame, 0, kUiPregameChildIndicator, PageProc(kUiPregameChildIndicator), 0, u"DnStat");
        FrSetOrder(indicator, 1);
        FrSetForm(frame, u"UiPregame");

        // Only asks for the music file. The timer set below looks for it at once and then once a
        // second until it is there.
        const uint32_t music = kUiPregameMusic;
        DnQueueFiles(1, &music, kMusicQueueFlags);
        sound = SndPlay(FileIdName(kUiPregameSound).name, kSoundFlags);
        FrSetTimer(frame, kTimerMusic, 0.0f);

        const uint32_t fog = kClearColor;
        GrDeviceSetFog(nullptr, &fog, kFogStart, kFogEnd);
        GrDeviceSetHaze(nullptr, kHazeStart, kHazeEnd);
        // These two screen messages come in through OnUser, next to the messages the parent sends.
        FrRegisterMsg(frame, UI_MSG_TRAVEL_CANCELLED);
        FrRegisterMsg(frame, UI_MSG_LEAVE_REQUEST);
    }

    // Drops the height and brings the rest to length one, so that characters stand upright. (3, 4,
    // 5) becomes (0.6, 0.8, 0). A vertical direction has nothing left and gives zero, which avoids
    // a division by zero.
    static Vec3 Flat(Vec3 d) {
        d.z = 0.0f;
        return Vec3LengthSq(d) > 0.0f ? Vec3GetNormalized(d) : Vec3{};
    }

    // Waiting looks go first, since they name roster slots, and the zone's lights are closed
    // before the zone. HandleCloseClear also clears each member, so no stale handle stays behind.
    // reflectionTarget is not closed here, as it holds what PostProcGetTarget last answered.
    void Teardown() {
        FreeAllLooks();
        for (HModel *m : {&farModel, &environment, &standMarker, &variant[0], &variant[1], &reflecting, &pedestal,
                          &back1, &back2})
            HandleCloseClear(m);
        HandleCloseClear(&zoneLight1);
        HandleCloseClear(&zoneLight2);
        HandleCloseClear(&lightZone);
        ReleaseRoster();
        HandleCloseClear(&mainLight);
        HandleCloseClear(&sound);
        HandleCloseClear(&music);
    }

    // ------------------------------------------------------------------ flow
    void ShowSelect() {
        FrPostUi<UI_MSG_RATING_NOTICE_START>();
        AddKeys();
        CreatePage(kUiPregameChildSelect, 0);
        SetMode(3);
    }
    void LoginDone() {
        // A select page left from before would share its child id with the one ShowSelect creates.
        DestroyChild(kUiPregameChildSelect);
        if (HFrame login = Child(kUiPregameChildLogin)) {
            // The login frame stays for a quarter of a second to fade out, so it is disabled first
            // and takes no input on the way.
            FrEnable(login, 0);
            FrFadeAlpha(login, 1, 1.0f, 0.0f, 0.25f);
        }
        ShowSelect();
    }
    // Undoes the logged-in state from the inside out. The looks and the shown slot are dropped
    // while the roster still exists, newCharSlot is cleared before its model is released, and the
    // camera mode is set last, when FocusModel finds nothing and cannot hand a released model to
    // the camera.
    void ReturnToLogin() {
        FrKillTimer(frame, kTimerLooks);
        FreeAllLooks();
        RemoveKeys();
        DestroyChild(kUiPregameChildSelect);
        ShowSlot(-1);
        newCharSlot = -1;
        ReleaseRoster();
        GcLogout();
        CreatePage(kUiPregameChildLogin, 0);
        SetMode(0);
        FrPostUi<UI_MSG_RATING_NOTICE_STOP>();
    }
    // The select page is hidden and not destroyed, so ReturnToSelect can bring it back with its
    // own selection. The index is kept in pendingSlot for BeginNew, because nothing is created
    // until the parent reports that creation has opened.
    void OpenPlayStyle(uint32_t index) {
        HFrame select = Child(kUiPregameChildSelect);
        if (select)
            FrEnable(select, 0);
        ASSERTMSG(index < roster.count, "UiPregame 1403");
        pendingSlot = int32_t(index);
        if (select)
            FrShow(select, 0);
        CreatePage(kUiPregameChildPlayStyle, 0);
        SetMode(0);
        ShowSlot(-1);
    }
    void ReturnToSelect() {
        DestroyChild(kUiPregameChildPlayStyle);
        AddKeys();
        if (HFrame select = Child(kUiPregameChildSelect)) {
            // The select page remembers which slot it has chosen, but the roster may have changed
            // meanwhile. An index out of range therefore shows nobody.
            const int32_t slot = int32_t(FrSendMsg(select, kUiChSelectMsgSlot, 0, nullptr));
            ShowSlot(slot >= 0 && uint32_t(slot) < roster.count ? slot : -1);
            if (UiChModel *m = SlotModel(shownSlot))
                UiChModelMakeCurrent(m);
            FrShow(select, 1);
            FrEnable(select, 1);
        }
        SetMode(3);
    }
    // Takes a slot for the new character. If the wanted one is occupied, the lowest free one is
    // used: with slot 2 wanted and taken, and slots 1 and 4 free, it takes 1. A repeated call
    // hides the pages again but keeps the character already begun.
    void BeginNew() {
        if (pendingSlot < 0)
            return;
        for (uint32_t id : {kUiPregameChildPlayStyle, kUiPregameChildSelect})
            if (HFrame c = Child(id)) {
                FrEnable(c, 0);
                FrShow(c, 0);
            }
        if (newCharSlot >= 0)
            return;
        ASSERTMSG(uint32_t(pendingSlot) < roster.count, "UiPregame 1085");
        int32_t slot = pendingSlot;
        if (roster.data[slot].model) {
            slot = -1;
            for (uint32_t i = 0; i < roster.count && slot < 0; ++i)
                if (!roster.data[i].model)
                    slot = int32_t(i);
            ASSERTMSG(slot >= 0, "UiPregame 1099");
            if (slot < 0)
                return;
        }
        newCharSlot = slot;
        UiChModel *m = UiChModelCreate();
        // The roster's own reference, given back by UiChModelRelease in DiscardNew or
        // ReleaseRoster.
        UiChModelAddRef(m);
        UiChModelMakeCurrent(m);
        Stand(m);
        roster.data[slot].model = m;
        // Clears a name left in the slot, so that FindName cannot match the unfinished character.
        CopyName(roster.data[slot].name, nullptr);
        // The new character is not shown until the parent sends kUiPregameMsgShowNew; the camera
        // already frames it through FocusModel.
        ShowSlot(-1);
    }
    void DiscardNew() {
        // With the play-style page still there, going back from creation returns to it and drops
        // the half-made character. Its waiting looks are cancelled before the model is released,
        // and the slot itself stays in the roster as a free one.
        if (HFrame page = Child(kUiPregameChildPlayStyle)) {
            FrShow(page, 1);
            FrEnable(page, 1);
            if (newCharSlot >= 0) {
                CancelLooks(uint32_t(newCharSlot));
                if (UiChModel *&m = roster.data[newCharSlot].model) {
                    UiChModelRelease(m);
                    m = nullptr;
                }
                newCharSlot = -1;
            }
        } else {
            ReturnToSelect();
        }
        ShowSlot(-1);
    }
    // Hiding the select page also takes its character off the pedestal, and showing it puts the
    // same one back. The saved index is cleared before it is used, and ReleaseRoster clears it
    // too, so an emptied roster is never asked for an old slot.
    void ShowPage(uint32_t show) {
        switch (PageCode()) {
        case kUiPregamePageLogin:
            FrShow(Child(kUiPregameChildLogin), show);
            break;
        case kUiPregamePagePlayStyle:
            FrShow(Child(kUiPregameChildPlayStyle), show);
            break;
        case kUiPregamePageSelect:
            if (show) {
                const int32_t saved = savedShownSlot;
                savedShownSlot = -1;
                ShowSlot(saved);
            } else {
                savedShownSlot = shownSlot;
                ShowSlot(-1);
            }
            FrShow(Child(kUiPregameChildSelect), show);
            break;
        default:
            break;
        }
    }

    // ---------------------------------------------------------------- roster
    void Stand(UiChModel *m) {
        UiChModelSetPlacement(m, standPos, standDir);
        UiChModelRandomizeNextIdle(m);
    }
    // Gives back one reference per filled slot, then forgets both shown indexes. It leaves the
    // waiting looks and newCharSlot alone, so callers that need them gone clear them themselves,
    // as ReturnToLogin does.
    void ReleaseRoster() {
        for (uint32_t i = 0; i < roster.count; ++i)
            if (roster.data[i].model)
                UiChModelRelease(roster.data[i].model);
        ArrayTruncate(&roster, 0);
        shownSlot = savedShownSlot = -1;
    }
    // Finds the first slot with that name, or -1 for a null or unknown name. Unnamed slots are
    // skipped, so an empty name finds nobody.
    int32_t FindName(const char16_t *name) const {
        if (!name)
            return -1;
        for (uint32_t i = 0; i < roster.count; ++i)
            if (roster.data[i].name[0] && SameName(roster.data[i].name, name))
                return int32_t(i);
        return -1;
    }
    void Add(const UiPregameCharAdd *add) {
        CharSlot slot;
        if (!add || !add->summary || !add->model) {
            // An empty slot still takes its place, so that roster indexes keep step with the calls
            // that added them. Such a slot is also what BeginNew fills.
            ArrayPush(&roster, slot);
            return;
        }
        const UiChSummary &s = *add->summary;
        // The roster takes a reference of its own, separate from whatever the sender holds.
        UiChModelAddRef(add->model);
        slot.model = add->model;
        CopyName(slot.name, add->name);
        ArrayPush(&roster, slot);
        const uint32_t index = roster.count - 1;
        Stand(slot.model);
        // Stays 0 when the summary could not be read, so the character gets the appearance that 0
        // decodes to instead of unreadable values. The extra unit in the buffer ends a name that
        // fills all 20.
        uint32_t appearance = 0;
        if (add->parsed) {
            appearance = s.appearance;
        } else {
            char16_t name[kUiPregameNameUnits + 1] = {};
            memcpy(name, slot.name, sizeof slot.name);
            LogPrintfW(2, u"Character summary invalid for '%s'.  Please log in with this character to correct the problem.",
                       name);
        }
        if (CharAppearanceDecodeField(kRaceField, appearance) <= 2)
            UiChModelSetAppearance(slot.model, appearance);
        // Comes after the appearance, because ApplyEquipment reads the profession out of it when
        // it has to choose a default outfit.
        ApplyEquipment(index, s);
    }
    void Remove(const char16_t *name) {
        const int32_t i = FindName(name);
        if (i < 0)
            return;
        CharSlot &slot = roster.data[i];
        ASSERTMSG(slot.model, "UiPregame: a named slot without a model");
        if (slot.model)
            UiChModelRelease(slot.model);
        // The slot is emptied but stays in the array, so the indexes of the characters behind it
        // do not shift. With slot 1 of 0 to 3 removed, the character in 3 is still in 3 and slot 1
        // is free.
        slot = CharSlot{};
        CancelLooks(uint32_t(i));
        if (shownSlot == i)
            shownSlot = -1;
    }
    // The roster's names as the road reads them, at every change.
    void LogRoster() const {
        std::string names;
        for (uint32_t i = 0; i < roster.count; ++i) {
            // A name may fill its 20 units without a terminator.
            char16_t name[kUiPregameNameUnits + 1] = {};
            memcpy(name, roster.data[i].name, sizeof roster.data[i].name);
            // Four bytes for each of the 21 units, which is enough for any UTF-8 result and its
            // terminator.
            char utf8[4 * (kUiPregameNameUnits + 1)] = {};
            StrToUtf8(utf8, name, sizeof utf8);
            names += (names.empty() ? "" : ", ") + std::string(utf8);
        }
        LogPrintf(1, "Ui: roster %s", names.c_str());
    }

    void Rename(const UiPregameRename *r) {
        if (!r)
            return;
        const int32_t i = FindName(r->oldName);
        ASSERTMSG(i >= 0, "UiPregame 1497");
        if (i >= 0)
            CopyName(roster.data[i].name, r->newName);
    }
    void Empty() {
        // Each slot's look is cancelled before the roster goes, otherwise the timer would later
        // look for a model in a slot that no longer exists.
        for (uint32_t i = 0; i < roster.count; ++i)
            CancelLooks(i);
        ReleaseRoster();
    }
    // The one place that changes who is shown and moves the camera along with it. Showing the same
    // slot again does nothing. shownSlot is set before Recompute because FocusModel reads it
    // there.
    void ShowSlot(int32_t s) {
        ASSERTMSG(s == -1 || (s >= 0 && uint32_t(s) < roster.count), "UiPregame 777");
        if (s == shownSlot)
            return;
        shownSlot = s;
        if (UiChModel *m = SlotModel(s))
            PlaceMarker(m);
        Recompute(false);
    }
    // Puts the marker at the character's own link, so it has to be placed again when the body
    // changes size. A model without the link gets the fallback place and a direction along y; a
    // link without a direction keeps that same default.
    void PlaceMarker(UiChModel *m) {
        CArray<Vec3> positions, directions;
        UiChModelGetLinkLocations(m, kUiChModelMarkerLink, &positions, &directions);
        Vec3 at = kMarkerFallback, dir{0.0f, 1.0f, 0.0f};
        if (positions.count) {
            at = positions.data[0];
            dir = directions.count ? Flat(directions.data[0]) : dir;
        }
        if (standMarker)
            ModelSetPosition(standMarker, at, dir);
    }

    // ------------------------------------------------------------- equipment
    // Whether the archive lacks files that the summary's items need; with
    // queue set, each missing one is queued for download.
    static bool MissingFiles(const UiChSummary &s, bool queue) {
        CArray<uint32_t> ids, files;
        for (uint32_t i = 0; i < s.items.count; ++i)
            if (CpsIsItemComposite(s.items.data[i].id))
                ArrayPush(&ids, s.items.data[i].id);
        if (ids.count)
            CpsManifestAdd(ids.count, ids.data, &files);
        bool missing = false;
        for (uint32_t i = 0; i < files.count && (queue || !missing); ++i)
            if (!FileExistsByName(nullptr, FileIdName(files.data[i]).name)) {
                if (queue)
                    DnQueueFiles(1, &files.data[i], kMissingFileFlags);
                missing = true;
            }
        return missing;
    }
    // Puts on what belongs to the classes from kKindAlways up to kCpsClassNone. The two flagged
    // classes also need charFlag3, so an item of class 17 is skipped when that is off, and one of
    // class 13 is skipped in any case. A model without its composite has nothing to dress.
    static void PutOn(UiChModel *m, const UiChSummary &s) {
        if (!m->composite)
            return;
        for (uint32_t i = 0; i < s.items.count; ++i) {
            const UiChSummaryItem &e = s.items.data[i];
            const uint32_t kind = CpsGetCompositeClass(e.id);
            if ((kind == kKindFlagged1 || kind == kKindFlagged2) && !s.charFlag3)
                continue;
            if (kind >= kKindAlways && kind < kCpsClassNone)
                UiChModelSetItem(m, e.id, e.dye, e.extra);
        }
    }
    // Dresses the character at once if every file is there. Otherwise it queues the files, keeps a
    // copy of the summary for OnLooksTimer and puts on a default outfit meanwhile, so that nobody
    // stands undressed during the download.
    void ApplyEquipment(uint32_t index, const UiChSummary &s) {
        UiChModel *m = roster.data[index].model;
        if (!MissingFiles(s, true)) {
            PutOn(m, s);
            return;
        }
        auto *look = new PendingLook;
        look->slot = index;
        look->summary = s;
        // Checked before the push: the timer is started with the first waiting look, and later
        // looks join the one already running.
        if (ListIsEmpty(&pendingLooks))
            FrSetTimer(frame, kTimerLooks, 1.0f);
        ListPushBack(&pendingLooks, look);
        // The outfit's campaign is the summary's own if it has one, else the one its profession
        // belongs to, else 1. The profession is checked against the count first, since a bad value
        // must not reach the lookup.
        uint32_t campaign = s.campaign;
        const uint32_t profession = CharAppearanceDecodeField(kProfessionField, m->appearance);
        if (!campaign && profession < kCpsProfessionCount)
            campaign = ConstProfessionGetChapter(profession);
        if (!campaign)
            campaign = 1;
        const uint32_t corrected = UiChModelSetDefaultEquipment(m, campaign, kDefaultColour);
        if (corrected & kUiChModelCampaignReplaced)
            LogPrintf(2, "UiPregame: slot %u: campaign %u has no default outfit; campaign 1 dresses it", index,
                      campaign);
        if (corrected & kUiChModelProfessionUnknown)
            LogPrintf(2, "UiPregame: slot %u: profession %u has no default outfit", index, profession);
    }
    void OnLooksTimer() {
        for (PendingLook *look = ListFirst(&pendingLooks); look;) {
            // Taken before the look can be deleted below, as its link goes with it.
            PendingLook *next = ListNext(&pendingLooks, look);
            if (!MissingFiles(look->summary, false)) {
                UiChModel *m = SlotModel(int32_t(look->slot));
                ASSERTMSG(m, "UiPregame 1999");
                if (m) {
                    // The default outfit is taken off first, or its pieces would stay in the
                    // places that the real equipment leaves empty.
                    if (m->composite)
                        UiChModelClearItems(m);
                    PutOn(m, look->summary);
                }
                ListUnlink(&pendingLooks, look);
                delete look;
            }
            look = next;
        }
        // Set again only while something waits, so the check runs once a second and ends by itself
        // after the last look.
        if (!ListIsEmpty(&pendingLooks))
            FrSetTimer(frame, kTimerLooks, 1.0f);
    }
    // One look at most is removed, and that is enough: only Add makes a look, for the slot it has
    // just appended. The break right after the delete matters, as the loop's step would otherwise
    // read the freed entry.
    void CancelLooks(uint32_t slot) {
        for (PendingLook *look = ListFirst(&pendingLooks); look; look = ListNext(&pendingLooks, look))
            if (look->slot == slot) {
                ListUnlink(&pendingLooks, look);
                delete look;
                break;
            }
        if (ListIsEmpty(&pendingLooks))
            FrKillTimer(frame, kTimerLooks);
    }
    // Leaves the timer alone. ReturnToLogin kills it beforehand, and a tick that finds the list
    // empty does nothing.
    void FreeAllLooks() {
        while (PendingLook *look = ListFirst(&pendingLooks)) {
            ListUnlink(&pendingLooks, look);
            delete look;
        }
    }

    // ------------------------------------------------------------ tick, draw
    void Tick(float t) {
        // Only the full height is compared: the probes of the other body
        // sizes wait for a change.
        if (UiChModel *m = FocusModel()) {
            const float full = UiChModelGetHeight(m);
            // A difference of up to one unit is let pass, so small changes do not move the camera.
            // With 70 remembered, 70.8 is ignored and 71.5 places the marker and frames the
            // character anew.
            if (std::fabs(full - camera.focusFull) > 1.0f) {
                PlaceMarker(m);
                Recompute(false);
            }
        }
        const Vec3 mainDir = MainDirection();
        GrLightSetDirection(mainLight, &mainDir, 0);
        GrLightSetColor(mainLight, kMainFirst, 0.35f);
        GrLightSetSecondaryColor(mainLight, kMainColor, 0.8f);
        UiPregameCameraTick(&camera, t);
        CpsUpdate(0);
        ModelAdvanceTime(t);
        PostProcSetBloom(kPostSetting);
        PostProcUpdate(t);
        // Every character is updated, shown or not, so one that is brought to the pedestal is
        // already current. The models gathered here only receive the light zone; the list is
        // emptied because Draw collects its own.
        for (uint32_t i = 0; i < roster.count; ++i)
            if (UiChModel *m = roster.data[i].model) {
                UiChModelApplyHighlight(m);
                UiChModelUpdate(m, t, &drawList);
            }
        if (drawList.count)
            GrModelSetLightZone(drawList.count, drawList.data, lightZone);
        ArrayTruncate(&drawList, 0);
        // The scene's picture repeats while nothing that draws it moved: the
        // camera, the character on show, the models the last two drawings
        // drew and their updates (any other change to what the scene draws,
        // a light, a texture, a model's state, reaches the frame system by
        // itself).
        Vec3 eye, target;
        // Written to locals, so that camera.eye and camera.target keep the values of the last
        // drawing until Draw replaces them.
        UiPregameCameraPose(&camera, false, standPos, &eye, &target);
        // Every value is compared exactly with what Draw recorded. A single difference, or a
        // post-process that is still changing, asks for a new picture.
        const bool still = !shown.moved && SameVec(eye, shown.eye) && SameVec(target, shown.target) &&
                           camera.fov.current == shown.fov && shownSlot == shown.slot &&
                           PostProcGetTarget(kReflectionTarget) == shown.reflection && PostProcIsSteady();
        FrSetDrawStill(frame, still ? 1 : 0);
    }

    // Sets the view matrix and tells the model system the same eye and direction, so that the two
    // agree for the models handled next.
    void Camera(const Vec3 &eye, const Vec3 &target) {
        GrTransLoadIdentity(GR_TRANS_VIEW);
        GrTransLookAt(GR_TRANS_VIEW, eye, target, kUiPregameUp);
        const Vec3 d = Vec3Sub(target, eye);
        ModelViewChanged(eye.x, eye.y, eye.z, d.x, d.y, d.z);
    }

    void Draw(float t) {
        windTime += t;
        // Two sines of unrelated speed turn the wind about. Only the direction is taken from them,
        // as the strength is fixed at 5.6: at time 0 the vector is (0, 0.124, 0), which gives a
        // wind of (0, 5.6, 0).
        const Vec3 wind{std::sin(2.223f * windTime), std::sin(3.223f * windTime + 0.1243123f), 0.0f};
        ModelSetWind(Vec3LengthSq(wind) > 0.0f ? Vec3MulScalar(Vec3GetNormalized(wind), 5.6f) : Vec3{});
        UiPregameCameraPose(&camera, false, standPos, &camera.eye, &camera.target);
        SndSetListener(camera.eye, Vec3Sub(camera.target, camera.eye));
        GrDeviceFlush(nullptr);
        // Both matrices are replaced below, so they are saved here and popped in reverse order at
        // the end.
        GrTransPush(GR_TRANS_PROJECTION);
        GrTransPush(GR_TRANS_VIEW);
        UiPregameSetProjection(frame, camera.fov.current);
        HGrTexture target = PostProcGetTarget(kReflectionTarget);
        // The target can change between drawings, so it is asked for each time and set on the
        // reflecting model only when it differs.
        if (target != reflectionTarget) {
            reflectionTarget = target;
            if (reflecting)
                ModelSetTexture(reflecting, kReflectionSlot, target);
        }
        Camera(camera.eye, camera.target);
        // Changes the updates make to what is drawn (an animation, the
        // wind in cloth, a model built).
        uint32_t marks = 0;
        const auto update = [&](HModel m, CArray<HGrModel> *list) {
            if (m) {
                // Counts the changes one update causes by the stamp before and after it. The
                // unsigned difference stays right even if the stamp wraps around in between.
                const uint32_t before = GrChangeStamp();
                ModelUpdate(m, list, t, 0);
                marks += GrChangeStamp() - before;
            }
        };
        update(environment, &drawList);
        // Without a target there is nothing to reflect into, and the second list stays empty.
        if (reflectionTarget)
            update(reflecting, &drawList2);
        update(back1, &drawList);
        update(back2, &drawList);
        // The second variant needs both the capability bit and a shader value of at least 2. With
        // the bit set and a value of 1 the first variant is drawn.
        const bool second = (GrDeviceGetParam(nullptr, kDeviceCaps) & kCapsVariant) &&
                            GrDeviceGetParam(nullptr, kDeviceShader) >= 2;
        update(variant[second ? 1 : 0], &drawList);
        // Pedestal and marker are drawn only under a character. While nobody is shown the scene
        // has neither, even if a new character is already in the roster.
        if (UiChModel *m = SlotModel(shownSlot)) {
            update(pedestal, &drawList);
            update(standMarker, &drawList);
            const uint32_t before = GrChangeStamp();
            UiChModelGetDrawList(m, &drawList);
            marks += GrChangeStamp() - before;
        }
        if (drawList.count)
            GrModelGroup(drawList.count, drawList.data);
        if (drawList2.count)
            GrModelGroup(drawList2.count, drawList2.data);
        // Remembers where the near models end, so that the far model can be grouped by itself
        // under the second view.
        const uint32_t grouped = drawList.count;
        update(farModel, &drawList);
        // The far model is seen from the same height and in the same direction but without the
        // sideways movement, so it never seems to come nearer. An eye of (100, 50, -60) looking at
        // (0, 0, -40) becomes (0, 0, -60) looking at (-100, -50, -40); both look along (-100, -50,
        // 20).
        Camera(Vec3{0.0f, 0.0f, camera.eye.z},
               Vec3Sub(camera.target, Vec3{camera.eye.x, camera.eye.y, 0.0f}));
        if (drawList.count > grouped)
            GrModelGroup(drawList.count - grouped, drawList.data + grouped);
        // Folds the handles of both lists, in order and with their counts, into one number. Two
        // drawings can then be compared without keeping the lists, and a model added, removed,
        // swapped or moved to the other list alters the result.
        uint64_t lists = 0;
        for (const CArray<HGrModel> *l : {&drawList, &drawList2}) {
            for (uint32_t i = 0; i < l->count; ++i)
                lists = lists * 1000003u + reinterpret_cast<uintptr_t>(l->data[i]);
            lists = lists * 1000003u + l->count;
        }
        // Compared with the previous value before that is overwritten on the next line.
        shown.moved = marks != 0 || lists != shown.lists;
        shown.lists = lists;
        shown.eye = camera.eye;
        shown.target = camera.target;
        shown.fov = camera.fov.current;
        shown.slot = shownSlot;
        shown.reflection = reflectionTarget;
        const uint32_t clear = kClearColor;
        PostProcRender(&drawList, &drawList2, 1, &clear);
        // Emptied only after the rendering, which reads both lists; Tick and the next Draw expect
        // to find them empty.
        ArrayTruncate(&drawList, 0);
        ArrayTruncate(&drawList2, 0);
        GrTransPop(GR_TRANS_VIEW, 1);
        GrTransPop(GR_TRANS_PROJECTION, 1);
    }

    // ---------------------------------------------------------------- input
    static bool MouseAllowed() { return UiGetScreenState() != kUiScreenStore; }
    void OnButton(const FrMouseMsg *m) {
        if (!m || !MouseAllowed())
            return;
        // Only the turning and zooming buttons are captured, and only if still held when the
        // message is handled. Capturing one already let go would leave the scene holding the
        // mouse.
        if ((m->button == kUiPregameTurnButton || m->button == kUiPregameZoomButton) &&
            FrIsMouseButtonDown(m->button))
            FrCaptureMouse(m->button);
    }

    // ------------------------------------------------------- notifications
    void OnChild(const FrNotifyRecord *n) {
        // The codes change on the way, since each page numbers its reports for itself: the
        // log-in's 7 goes up as 6, while the select page's 6 goes up as 7. The page's own out
        // pointer is passed along, so the parent's answer lands directly with the page.
        const auto forward = [&](uint32_t code, uintptr_t data) { FrNotifyParent(frame, code, data, n->out); };
        switch (n->childId) {
        case kUiPregameChildLogin:
            if (n->code == 6)
                forward(11, n->data);
            else if (n->code == 7)
                forward(6, n->data);
            else if (n->code == 8)
                forward(9, 0);
            break;
        case kUiPregameChildSelect:
            switch (n->code) {
            case 6:
                forward(7, 0);
                break;
            case kUiPregameSelectAdd:
                Add(reinterpret_cast<const UiPregameCharAdd *>(n->data));
                // Logged after the change, as after the other reports that alter the roster, so
                // the last line in the log shows the present state.
                LogRoster();
                break;
            case kUiPregameSelectCreate:
                OpenPlayStyle(uint32_t(n->data));
                break;
            case kUiPregameSelectEmpty:
                Empty();
                LogRoster();
                break;
            case kUiPregameSelectRemove:
                Remove(reinterpret_cast<const char16_t *>(n->data));
                LogRoster();
                break;
            case kUiPregameSelectLogout:
                ReturnToLogin();
                break;
            case 12:
                forward(10, n->data);
                break;
            case kUiPregameSelectRename:
                Rename(reinterpret_cast<const UiPregameRename *>(n->data));
                LogRoster();
                break;
            case 14:
                forward(12, n->data);
                break;
            case kUiPregameSelectShow:
                // A name that is not in the roster gives -1, which clears the pedestal.
                ShowSlot(FindName(reinterpret_cast<const char16_t *>(n->data)));
                break;
            case 16:
                forward(13, n->data);
                break;
            default:
                break;
            }
            break;
        case kUiPregameChildPlayStyle:
            // Next with no style chosen (an account allowed neither) has
            // nothing to create.
            if (n->code == 6)
                ReturnToSelect();
            else if (n->code == 7 && int32_t(n->data) >= 0)
                forward(14, n->data);
            break;
        default:
            break;
        }
    }

    uintptr_t OnUser(uint32_t id, uintptr_t value, void *out) {
        switch (id) {
        case kUiPregameMsgBackFromCreation:
            DiscardNew();
            break;
        case kUiPregameMsgCreationOpened:
            BeginNew();
            break;
        case kUiPregameMsgFocusHeight: {
            // The answer stays 0 without a new character, or when its height range is still empty
            // because it has not been measured. Otherwise it is the height the camera was last set
            // up with.
            float answer = 0.0f;
            if (UiChModel *m = SlotModel(newCharSlot)) {
                float range[2] = {0.0f, 0.0f}, full = 0.0f;
                UiChModelGetHeightRange(m, range, &full);
                if (range[0] != 0.0f || range[1] != 0.0f)
                    answer = camera.focusFull;
            }
            if (out)
                *static_cast<float *>(out) = answer;
            break;
        }
        case kUiPregameMsgScreenSpan:
            if (out)
                UiPregameCameraScreenSpan(&camera, frame, standPos, SlotModel(newCharSlot), static_cast<float *>(out));
            break;
        case kUiPregameMsgAppearance: {
            UiChModel *m = SlotModel(newCharSlot);
            ASSERTMSG(m, "UiPregame 1186");
            if (!m)
                break;
            UiChModelSetAppearance(m, UiArg<kUiPregameMsgAppearance>(value));
            // The new body is composed and updated with no time passing before it is measured,
            // otherwise the camera and the pedestal would be fitted to the old one.
            CpsUpdate(0);
            UiChModelUpdate(m, 0.0f, nullptr);
            // In modes 1 and 2 the camera stays as it is while the appearance changes.
            if (camera.mode != 1 && camera.mode != 2)
                Recompute(false);
            if (pedestal)
                ModelSetScale(pedestal, UiChModelGetScale(m));
            break;
        }
        case kUiPregameMsgAppearancePart: {
            UiChModel *m = SlotModel(newCharSlot);
            const uint32_t *part = UiArg<kUiPregameMsgAppearancePart>(value);
            ASSERTMSG(m, "UiPregame 1211");
            // {item, equipment slot}: one piece of the new character's outfit
            // (0 takes it off); a model still without its composite has
            // nothing to dress.
            if (m && part && part[1] < kUiChModelSlots && m->composite && m->model)
                UiChModelSetSlotItem(m, part[0], part[1]);
            break;
        }
        case kUiPregameMsgShowNew:
            // Without a new character newCharSlot is -1, so a request to show it shows nobody.
            ShowSlot(UiArg<kUiPregameMsgShowNew>(value) ? newCharSlot : -1);
            break;
        case kUiPregameMsgNewSlot:
            if (out)
                *static_cast<int32_t *>(out) = newCharSlot;
            break;
        case kUiPregameMsgScreenState:
            if (out)
                *static_cast<uint32_t *>(out) = PageCode();
            break;
        case kUiPregameMsgAutoLogin:
            ASSERTMSG(!Child(kUiPregameChildSelect), "UiPregame 1291");
            // The options' log-in runs through the login dialog's own steps.
            if (const UiPregameAutoLogin *login = UiArg<kUiPregameMsgAutoLogin>(value))
                ActFrLoginSubmitPassword(Child(kUiPregameChildLogin), login->password);
            break;
        case kUiPregameMsgLoginDone:
            LoginDone();
            break;
        case kUiPregameMsgCameraMode:
            SetMode(UiArg<kUiPregameMsgCameraMode>(value));
            break;
        case kUiPregameMsgStoreClosed:
            if (HFrame select = Child(kUiPregameChildSelect))
                FrSendMsg(select, kUiPregameSelectStoreClosed, 0, nullptr);
            break;
        case kUiPregameMsgEnable:
            ShowPage(UiArg<kUiPregameMsgEnable>(value));
            break;
        case UI_MSG_TRAVEL_CANCELLED: {
            const uint32_t leave[2] = {0, 0};
            FrPostUi<UI_MSG_LEAVE_REQUEST>(leave);
            break;
        }
        case UI_MSG_LEAVE_REQUEST: {
            const uint32_t *leave = UiArg<UI_MSG_LEAVE_REQUEST>(value);
            // Only a first word other than 0 ends the session here. The message posted above for a
            // cancelled travel carries 0 and so passes by.
            if (!leave || !leave[0])
                break;
            // The play-style page has to be closed before the way back to the log-in, which itself
            // removes only the select page.
            if (PageCode() == kUiPregamePagePlayStyle) {
                DestroyChild(kUiPregameChildSelect);
                ReturnToSelect();
            }
            ReturnToLogin();
            break;
        }
        default:
            break;
        }
        return 0;
    }
};

uintptr_t CUiPregame::OnFrameMessage(const FrameMsg *msg, uintptr_t value, void *out) {
    CUiPregame *p = this;
    switch (msg->id) {
    case kFrMsgAttached: {
        // One screen at a time: the material variant switched on here is global and switched off
        // on detaching, so a second screen would lose it when the first one goes.
        ASSERTMSG(!s_live, "UiPregame 2148");
        ++s_live;
        // Set up before Build, since opening the select page there already sets a camera mode.
        UiPregameCameraInit(&camera);
        ModelSetMaterialVariant(1);
        const uintptr_t *param = UiArg<kFrMsgAttached>(value);
        // The value points to the creation parameter. Zero there makes Build open character
        // select, anything else the log-in.
        Build(param ? *param : 0);
        return FrDefProc(msg, value, out);
    }
    case kFrMsgDetached:
        ASSERTMSG(s_live, "UiPregame 2149");
        // The models are released while the variant they were loaded under is still set; only then
        // is it put back.
        Teardown();
        ModelSetMaterialVariant(0);
        --s_live;
        return FrDefProc(msg, value, out);
    case kFrMsgEnableChanged:
        // Passes the state on to each child that exists. It relies on the ids running without a
        // gap from 0 up to the indicator.
        for (uint32_t id = 0; id <= kUiPregameChildIndicator; ++id)
            if (HFrame c = p->Child(id))
                FrEnable(c, uint32_t(value));
        break;
    case kFrMsgMouseDown:
        p->OnButton(UiArg<kFrMsgMouseDown>(value));
        break;
    case kFrMsgMouseLook:
        if (const FrMouseMsg *m = UiArg<kFrMsgMouseLook>(value); m && CUiPregame::MouseAllowed())
            UiPregameCameraMove(&p->camera, m->x, m->y, m->captured);
        break;
    case kFrMsgWheel:
        if (const FrMouseMsg *m = UiArg<kFrMsgWheel>(value); m && CUiPregame::MouseAllowed())
            UiPregameCameraWheel(&p->camera, float(int32_t(m->button)));
        break;
    case kFrMsgNotifyChild:
        p->OnChild(UiArg<kFrMsgNotifyChild>(value));
        break;
    case kFrMsgCachedDraw:
        if (const FrCachedDrawMsg *d = UiArg<kFrMsgCachedDraw>(value))
            p->Draw(d->fraction);
        break;
    case kFrMsgArranged:
        // The frame has a new size, and the camera's framing depends on the frame.
        p->Recompute(true);
        break;
    case kFrMsgTimer:
        if (const FrTimerMsg *t = UiArg<kFrMsgTimer>(value)) {
            if (t->id == kTimerLooks) {
                p->OnLooksTimer();
            } else if (t->id == kTimerMusic) {
                // Once the file has arrived the music starts and the timer is not set again; until
                // then it asks once a second. The handle is kept so that Teardown can close it.
                if (FileExistsByName(nullptr, FileIdName(kUiPregameMusic).name)) {
                    HandleCloseClear(&p->music);
                    p->music = SndPlay(FileIdName(kUiPregameMusic).name, kMusicFlags);
                } else {
                    FrSetTimer(p->frame, kTimerMusic, 1.0f);
                }
            }
        }
        break;
    case kFrMsgRender:
        if (const FrRenderMsg *r = UiArg<kFrMsgRender>(value))
            p->Tick(r->fraction);
        break;
    default:
        // Messages of the screen's own end here with 0 and do not reach the default proc, unlike
        // the ones handled above.
        if (msg->id >= kFrMsgFirstUser)
            return p->OnUser(msg->id, value, out);
        break;
    }
    return FrDefProc(msg, value, out);
}

}  // namespace

uintptr_t UiPregameFrameProc(const FrameMsg *msg, uintptr_t value, void *out) {
    // The frame tree (the road's captures and input) names the frame.
    static const bool named = (FrNameProc(UiPregameFrameProc, "UiPregame"), true);
    (void)named;
    return CtlInstanceProc<CUiPregame>(msg, value, out);
}

#if VD_TEST_BUILD
// Answers -1 for a null frame or one without a screen object, the same value as for nobody shown.
int32_t UiPregameShownSlotForTest(HFrame pregame) {
    const CUiPregame *p = pregame ? CtlInstanceOf<CUiPregame>(pregame) : nullptr;
    return p ? p->shownSlot : -1;
}

const UiPregameCamera *UiPregameCameraForTest(HFrame pregame) {
    const CUiPregame *p = pregame ? CtlInstanceOf<CUiPregame>(pregame) : nullptr;
    return p ? &p->camera : nullptr;
}

// Ids beyond the table are ignored. A null proc brings the real page back, and a page that already
// exists keeps the proc it was made with.
void UiPregameSetPageForTest(uint32_t id, FrProc proc) {
    if (id <= kUiPregameChildIndicator)
        g_pageForTest[id] = proc;
}

Vec3 UiPregameStandForTest(HFrame pregame) {
    const CUiPregame *p = pregame ? CtlInstanceOf<CUiPregame>(pregame) : nullptr;
    return p ? p->standPos : Vec3{};
}
#endif
