// The developer keys and diagnostics of the game view. They exist only
// while the mission client reports the instance's developer flag, which the
// server sets; what they do is local (debug switches, log lines, a monitor
// in the chat) but for two chat commands the server may refuse.
#include <bit>
#include <cmath>

#include "App/PrefApi.h"
#include "Base/files/File.h"
#include "Avatar/AvatarApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Comm/CommCliApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/PostProc.h"
#include "Game/View/GmCamApi.h"
#include "Game/View/GmViewInt.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlSkinApi.h"

namespace gm_dev {

// The dispatcher compares modifiers for equality with kDevModifiers, so a press with one more
// modifier held is not a developer key. The two flag sets mark two registrations of the same key:
// a hotkey is removed here with the flags it was added with.
constexpr uint32_t kDevKeyFlags = 41, kQuickKeyFlags = 5, kDevModifiers = 6;
// Only the registration walks this table; what a key does is decided in the switch of
// GmViewOnDevKey, so a new key needs an entry in both places.
constexpr uint32_t kDevKeys[] = {65, 68, 69, 70, 75, 76, 79, 80, 82, 83, 84, 86, 90,
                                 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 26, 27};
constexpr uint32_t kKeyQuick = 68;
constexpr uint32_t kPrefConcise = 50;
constexpr uint32_t kPointKindWalk = 1;
constexpr uint32_t kChildAnimMonitor = 0, kChildSoundDialog = 16, kChildText = 17;
constexpr uint32_t kSoundDialogStyle = 32, kSoundDialogFlags = 65;
constexpr uint32_t kChatChannelNotice = 10, kChatChannelSkills = 5, kTextLiteral = 8, kTextParamLiteral = 7,
                   kTextSomeone = 3;
constexpr uint32_t kMapPrefDebug = 0;
constexpr float kPresetFade = 1.0f, kPickLength = 25000;
// Chat commands: "/.write", "/.hotkey 1 4"; the examine command holds
// "/.examine " and the longest id with its terminator.
constexpr uint32_t kCommandChars = 50, kExamineChars = 10 + 10 + 1;

// Held by pointer and not copied: the table handed to GmViewSetDevHooks has to stay alive for as
// long as it is set.
const GmViewDevHooks *g_hooks = nullptr;
GmViewDevState g_state{0, 0, 1, -1};

// With no table set this gives an empty one, so callers test the single entry they want and never
// the table itself.
const GmViewDevHooks &H() {
    static constexpr GmViewDevHooks kNone{};
    return g_hooks ? *g_hooks : kNone;
}

// A developer operation of a floor that has none yet: said in the log, so
// the key is seen to arrive.
void Missing(const char *name) {
    LogPrintf(0, "GmView: the developer operation %s is not registered yet", name);
}
// Serves only the hooks without arguments; those that take some make the same test at their own
// call.
void Run(void (*op)(), const char *name) {
    if (op)
        op();
    else
        Missing(name);
}

void Send(const char16_t *line, uint32_t agent) {
    if (H().chatCommand)
        H().chatCommand(line, agent);
    else
        Missing("CommCliSendText");
}

// The command is passed as an argument and not as the format, so a percent sign in it stays text.
// The line lives on the stack and is good only until the hook returns.
void SendCommand(const char16_t *command) {
    char16_t line[kCommandChars];
    StrPrintfW(line, kCommandChars, u"%s", command);
    Send(line, 0);
}

void PostNotice(const char16_t *literal) {
    CommCliPostText(kChatChannelNotice, TextEncodeIdParams(kTextLiteral, {{kTextParamLiteral, literal}}));
}

// Walks -1, 0, 1 and so on to the last preset, then back to -1, which stands for no effect. With
// nine presets the press after 8 makes p 9, which fades the effect out and stores -1; the next
// press shows preset 0 again.
void StepPreset() {
    int32_t &p = g_state.preset;
    p += 1;
    if (p >= int32_t(kGmScreenEffectPresets)) {
        p = -1;
        PostProcFadeOut(kPresetFade);
        return;
    }
    GmViewApplyScreenEffect(uint32_t(p), 1.0f);
}

// Steps the remembered index around the map's points with wrap at both ends: with 5 points, -1
// from 0 gives 4 and +1 from 4 gives 0. The count is asked on each press, so an index left from a
// map with more points, say 12, falls back to 0 instead of reaching past the end.
void WalkPoint(int32_t step) {
    const uint32_t count = H().mapPointCount ? H().mapPointCount(kPointKindWalk) : 0;
    if (!count) {
        // A map without such points is no error and stays silent; only the absent hook is logged.
        if (!H().mapPointCount)
            Missing("MapGetPointCount");
        return;
    }
    int32_t &i = g_state.walkPoint;
    i += step;
    if (i < 0)
        i = int32_t(count) - 1;
    else if (i >= int32_t(count))
        i = 0;
    if (H().walkToMapPoint)
        H().walkToMapPoint(uint32_t(i));
    else
        Missing("GmWalkToMapPoint");
}

// Looks for an open child before it looks at the procedure, so an open window can be closed even
// when its hook is no longer set.
void ToggleChild(HFrame view, uint32_t id, FrProc proc, uint32_t style, const char16_t *name, const char *owner) {
    if (const HFrame open = FrGetChild(view, int32_t(id))) {
        FrDestroy(open);
        return;
    }
    if (!proc) {
        Missing(owner);
        return;
    }
    const HFrame made = FrCreate(view, style, id, proc, 0, name);
    if (made && id == kChildSoundDialog)
        FrPushProc(made, UiCtlDlgProc, kSoundDialogFlags);
}

// Flips the monitor flag and registers or unregisters the messages to match. The five ids are the
// ones GmViewPostSkillEvent has a verb for; an id added here without a case there would post
// nothing.
void SkillMonitor(HFrame view) {
    uint32_t &flags = GmViewS().flags;
    const bool on = (flags & kGmViewSkillMonitor) == 0;
    for (uint32_t id : {UI_MSG_SKILL_ACTIVATION_CANCEL, UI_MSG_SKILL_ACTIVATION_STOP, UI_MSG_AGENT_STAT_48,
                        UI_MSG_SKILL_ACTIVATION_END, UI_MSG_SKILL_ACTIVATION_BEGIN}) {
        if (on)
            FrRegisterMsg(view, id);
        else
            FrUnregisterMsg(view, id);
    }
    flags = on ? flags | kGmViewSkillMonitor : flags & ~uint32_t(kGmViewSkillMonitor);
}

// The square root's inverse as the pick has always taken it: one Newton
// step from the bit-pattern guess (within 0.2 percent).
float FastInverseSqrt(float x) {
    const float half = 0.5f * x;
    // Valid only for a positive, finite x, which the pick checks first. For x = 4 the guess is
    // about 0.4831 and the step brings it to about 0.4992, where the exact result is 0.5.
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<uint32_t>(x) >> 1));
    return y * (1.5f - half * y * y);
}

}  // namespace gm_dev

void GmViewSetDevHooks(const GmViewDevHooks *hooks) {
    gm_dev::g_hooks = hooks;
}

GmViewDevState GmViewDevGetState() {
    return gm_dev::g_state;
}

void GmViewRegisterDevKeys(HFrame view) {
    using namespace gm_dev;
    if (!MsCliGetInstanceFlagC())
        return;
    for (uint32_t key : kDevKeys)
        FrAddHotkey(view, key, kDevKeyFlags);
    FrRegisterMsg(view, UI_MSG_AGENT_ANIMATION);
}

uint32_t GmViewOnDevKey(HFrame view, uint32_t key, uint32_t modifiers) {
    using namespace gm_dev;
    // The instance flag is asked again at each press, so keys registered earlier do nothing once
    // it is gone. A result of 0 leaves the key unhandled.
    if (!MsCliGetInstanceFlagC() || modifiers != kDevModifiers)
        return 0;
    const GmViewDevHooks &h = H();
    switch (key) {
    case 26:
        WalkPoint(-1);
        return 1;
    case 27:
        WalkPoint(1);
        return 1;
    case 33:
        Run(h.mapToggleDebugA, "MapToggleDebugA");
        return 1;
    case 34:
        g_state.modelDetail ^= 1;
        // Both calls take the same value, so forced highest detail and suppressed impostors go on
        // and off together.
        ModelForceHighestLod(g_state.modelDetail != 0);
        ModelSuppressImpostors(g_state.modelDetail != 0);
        return 1;
    case 35:
        Run(h.modelToggleDebug, "ModelToggleDebug");
        return 1;
    case 36:
        ToggleChild(view, kChildSoundDialog, h.soundDialogProc, kSoundDialogStyle, nullptr, "DlgDevSoundProc");
        return 1;
    case 37:
        ToggleChild(view, kChildText, h.textProc, 0, u"DevText", "DlgDevTextProc");
        // The form is set only when the press has left the child there, not when it closed it.
        if (FrGetChild(view, int32_t(kChildText)))
            FrSetForm(view, u"GmView-Dialog");
        return 1;
    case 38:
        StepPreset();
        return 1;
    case 39:
        Run(h.mapDevOperation, "MapDevOperation");
        return 1;
    case 40:
        g_state.graphicsToggle ^= 1;
        if (h.dynamicGeometry)
            h.dynamicGeometry(g_state.graphicsToggle);
        else
            Missing("GrDynSetEnabled");
        return 1;
    case 41:
        SendCommand(u"/.write");
        return 1;
    case 42:
        GmViewPickProp(GmViewS().hover.x, GmViewS().hover.y);
        return 1;
    case 65:
        AvLogSaved();
        return 1;
    case kKeyQuick:
        // The flag marks the key as held: further presses before the release must not flip the
        // preference back.
        if (!(GmViewS().flags & kGmViewConciseQuick)) {
            LogPrintf(0, "Engaging quick-toggle of concise skill descriptions.");
            PrefSetFlag(kPrefConcise, PrefGetFlag(kPrefConcise) ? 0 : 1);
            GmViewS().flags |= kGmViewConciseQuick;
            // Registered without the priority flag the release comes here too.
            FrRemoveHotkey(view, kKeyQuick, kDevKeyFlags);
            FrAddHotkey(view, kKeyQuick, kQuickKeyFlags);
        }
        return 1;
    case 69:
        return 1;
    case 70:
        GmCamSetModeRequest(kGmCamRequestFly, GmCamGetModeRequest(kGmCamRequestFly) ? 0 : 1);
        // This drops the view's developer keys as well, so each key the view still needs has to
        // come back through GmViewRegisterKeys.
        FrRemoveAllHotkeys(view);
        GmViewRegisterKeys(view);
        return 1;
    case 75:
        Run(h.mapToggleDebugB, "MapToggleDebugB");
        return 1;
    case 76:
        SkillMonitor(view);
        return 1;
    case 79:
        Run(h.mapDebugOperation, "MapDebugOperation");
        return 1;
    case 80:
        if (h.mapSetDebugColour) {
            // Static, so the pointer given to the hook stays valid after the call.
            static constexpr uint8_t kColour[4] = {0, 0, 255, 96};
            h.mapSetDebugColour(kColour);
        } else {
            Missing("MapSetDebugColour");
        }
        return 1;
    case 83:
        Run(h.agentTrackDump, "AgTrackDump");
        return 1;
    case 84:
        if (h.walkToHover)
            h.walkToHover(GmViewS().hover.x, GmViewS().hover.y);
        else
            Missing("GmWalkSendCursorPoint");
        return 1;
    case 86:
        // Any value other than 1 becomes 1, and 1 becomes 0.
        MapSetPref(kMapPrefDebug, MapGetPref(kMapPrefDebug) == 1 ? 0 : 1);
        MapShowOcclusionPlanes();
        return 1;
    case 90:
        SendCommand(u"/.hotkey 1 4");
        return 1;
    default:
        return 0;
    }
}

uint32_t GmViewOnDevKeyUp(HFrame view, uint32_t key) {
    using namespace gm_dev;
    // Modifiers are not looked at: the player may let go of them before the key, and the toggle
    // must still end. The flag ties this to a press that really engaged it.
    if (key != kKeyQuick || !(GmViewS().flags & kGmViewConciseQuick))
        return 0;
    LogPrintf(0, "Disengaging quick-toggle of concise skill descriptions.");
    // Flips the current value rather than restoring a saved one: 0 became 1 at the press and
    // becomes 0 here. A change made while the key was held would be flipped too.
    PrefSetFlag(kPrefConcise, PrefGetFlag(kPrefConcise) ? 0 : 1);
    GmViewS().flags &= ~uint32_t(kGmViewConciseQuick);
    FrRemoveHotkey(view, kKeyQuick, kQuickKeyFlags);
    // The developer registration returns only while the instance still has its flag.
    if (MsCliGetInstanceFlagC())
        FrAddHotkey(view, kKeyQuick, kDevKeyFlags);
    return 1;
}

void GmViewPickProp(float x, float y) {
    using namespace gm_dev;
    // Two points under the same screen position at depths 0 and 1: the ray starts at the first and
    // runs towards the second.
    const Vec3 a = GrTransMapPoint(0, x, y), b = GrTransMapPoint(1, x, y);
    Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
    // Between maps (the key pressed as a map goes) there is nothing to hit.
    if (!MapIsLoaded() || !(squared > 0) || !std::isfinite(squared)) {
        LogPrintfW(0, u"No prop intersection found");
        return;
    }
    const float k = FastInverseSqrt(squared);
    d = {d.x * k, d.y * k, d.z * k};
    float length = kPickLength;
    float fraction = 1;
    // Ground in the way shortens the ray, so a prop behind it is not reported: a hit at fraction
    // 0.2 cuts 25000 to 5000, the limit MapPickProp is then given.
    if (MapIntersectTerrain(a, Vec3{a.x + d.x * length, a.y + d.y * length, a.z + d.z * length}, &fraction))
        length *= fraction;
    uint32_t prop = 0;
    if (!MapPickProp(a, d, &length, &prop)) {
        LogPrintfW(0, u"No prop intersection found");
        return;
    }
    const char16_t *name = MapGetPropName(prop);
    // An id of 0 covers both a prop without a name and a name that gives no file id; the log then
    // shows the name, or nothing.
    const uint32_t id = name ? FileIdFromName(name) : 0;
    if (id)
        LogPrintfW(0, u"Intersection with prop file 0x%x found", id);
    else
        LogPrintfW(0, u"Intersection with prop file \"%s\" found", name ? name : u"");
}

void GmViewToggleExamine(HFrame) {
    using namespace gm_dev;
    if (!MsCliGetInstanceFlagC())
        return;
    uint32_t &flags = GmViewS().flags;
    // Read before the flip, since the notice is worded by the state being left.
    const bool was = (flags & kGmViewExamine) != 0;
    flags ^= kGmViewExamine;
    PostNotice(was ? u"Examine mode disabled." : u"Examine mode enabled.");
}

void GmViewSendExamine(uint32_t agent) {
    using namespace gm_dev;
    char16_t line[kExamineChars];
    StrPrintfW(line, kExamineChars, u"/.examine %u", agent);
    Send(line, agent);
}

void GmViewExamineSelected(HFrame) {
    if (MsCliGetInstanceFlagC())
        GmViewSendExamine(AvGetSelectedAgent());
}

void GmViewShowAnimMonitor(HFrame view, uintptr_t value) {
    using namespace gm_dev;
    // The message is handed on only to a monitor made by this call; one already open is left as it
    // is.
    if (FrGetChild(view, int32_t(kChildAnimMonitor)))
        return;
    if (!H().animMonitorProc) {
        Missing("GmAnim");
        return;
    }
    const HFrame monitor = FrCreate(view, 0, kChildAnimMonitor, H().animMonitorProc, 0, u"AnimMonitor");
    if (!monitor)
        return;
    FrSetForm(view, u"GmView");
    // The monitor did not exist when the message arrived, so it is given the message directly.
    FrSendMsg(monitor, UI_MSG_AGENT_ANIMATION, value, nullptr);
}

// Builds one chat line from name, verb and skill as encoded text. The payload's first word is the
// agent, its second the skill; an unknown code or an empty payload posts nothing.
void GmViewPostSkillEvent(uint32_t code, uintptr_t value) {
    using namespace gm_dev;
    const char16_t *verb = nullptr;
    const uint32_t *words = nullptr;
    switch (code) {
    case UI_MSG_SKILL_ACTIVATION_CANCEL:
        verb = u" canceled ", words = UiArg<UI_MSG_SKILL_ACTIVATION_CANCEL>(value);
        break;
    case UI_MSG_SKILL_ACTIVATION_STOP:
        verb = u" executed ", words = UiArg<UI_MSG_SKILL_ACTIVATION_STOP>(value);
        break;
    case UI_MSG_AGENT_STAT_48:
        verb = u" used ", words = UiArg<UI_MSG_AGENT_STAT_48>(value);
        break;
    case UI_MSG_SKILL_ACTIVATION_END:
        verb = u" was interrupted while using ", words = UiArg<UI_MSG_SKILL_ACTIVATION_END>(value);
        break;
    case UI_MSG_SKILL_ACTIVATION_BEGIN:
        verb = u" is warming up ", words = UiArg<UI_MSG_SKILL_ACTIVATION_BEGIN>(value);
        break;
    default:
        break;
    }
    if (!verb || !words)
        return;
    const uint32_t agent = words[0], skill = words[1];
    TextWords text{64};
    // The name is used only for an agent that passes the test and has an encoded name; otherwise
    // the line begins with the kTextSomeone text.
    const char16_t *name = AgAgentTestFlag(agent) ? ChCliAgentGetName(agent) : nullptr;
    if (name && TextIsEncoded(name))
        TextArrayConcat(&text, name);
    else
        TextArrayEncodeId(&text, kTextSomeone);
    TextArrayConcat(&text, TextEncodeIdParams(kTextLiteral, {{kTextParamLiteral, verb}}));
    const SkillDef *def = skill < kConstSkillCount ? ConstGetSkill(skill) : nullptr;
    TextArrayConcat(&text, TextEncodeId(def ? def->nameId : kTextSomeone));
    const ChCliChatTextMsg line{kChatChannelSkills, text.data};
    FrPostUi<UI_MSG_CHAT_TEXT>(&line);
    // The message points into this array, so it may be freed only after the post has returned.
    ArrayDestroy(&text);
}
