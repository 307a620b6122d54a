// The agent name label: an agent's (or a party member's) name and its
// professions with the level, refreshed when the avatar, the level, the
// professions or the name data change, unless the owner froze it.
#include <algorithm>

#include "Base/rtl/ExeBase.h"
#include "Client/Char/ChCliAgentRec.h"
#include "Client/Char/ChCliQuery.h"
#include "Client/Gadget/GdCliApi.h"
#include "Const/ConstApi.h"
#include "Engine/Controls/CtlApi.h"
#include "Game/Hud/GmAgentStatusApi.h"
#include "Text/TextApi.h"
#include "Ui/Controls/UiCtlInstance.h"

namespace gm_name_label {

enum Child : int32_t { kChildName = 0, kChildProfession = 1 };
// The status panel in GmAgentStatus.cpp repeats these numbers in its own LabelMsg enum, 70 to 76
// in the same order, so a change here has to be made there too.
enum LabelMsg : uint32_t {
    kMsgAgent = 70,
    kMsgColour = 71,
    kMsgActive = 72,
    kMsgTextOption = 73,
    kMsgPlayer = 74,
    kMsgName = 75,
    kMsgProfessions = 76
};
// Style bits chosen by whoever creates the label. The status panel passes them as plain numbers:
// 0x1000 when it has no dots, 0x4000 when it is dim, 0x8000 when it takes any agent.
constexpr uint32_t kNoName = 0x2000, kHalfAlpha = 0x4000, kNoLevel = 0x1000, kAlwaysCharacter = 0x8000;
constexpr uint32_t kLineStyle = 0x2300, kLineOption = 16;
constexpr uint32_t kMsgTextColour = 77, kMsgTextOptionOfLine = 79;
constexpr uint32_t kCharacter = 219, kGadget = 512;
constexpr uint32_t kTextNone = 1, kTextOne = 825, kTextTwo = 826, kTextLevelOnly = 705;
constexpr float kGap = 6;
constexpr uint32_t kPlace = 0x86;

const GmNameLabelServices *g_services = nullptr;

// Keeps only what the label is bound to. Name() and Professions() rebuild one text line each from
// the current binding, so the handlers of UI messages only have to decide whether a message
// concerns this agent.
class CGmAgentNameLabel : public CUiCtl {
public:
    static constexpr const char *kProcName = "GmAgentNameLabel";

    uint32_t agent = 0;
    // Nonzero only when bound through kMsgPlayer. It then decides the name in place of agent, and
    // makes Character() true without asking for the type.
    uint32_t player = 0;
    // While set, Name() and Professions() do nothing, but kMsgName and kMsgProfessions still write
    // their text. Reset() clears it, so a new binding starts unfrozen.
    uint32_t frozen = 0;

    bool HasName() const { return !FrTestStyle(frame, kNoName); }

    void OnInitialize() {
        for (int32_t id : {kChildName, kChildProfession}) {
            // Without this child the name paths still run harmlessly, because SetLine() skips a
            // line it cannot find.
            if (id == kChildName && !HasName())
                continue;
            if (HFrame line = FrCreate(frame, kLineStyle, uint32_t(id), CtlTextMlProc, 0, nullptr)) {
                FrSetMouseFlags(line, 0, 0xFFFFFFFFu);
                FrSendMsg(line, kMsgTextOptionOfLine, kLineOption, nullptr);
            }
        }
        if (FrTestStyle(frame, kHalfAlpha))
            FrSetAlpha(frame, 0.5f);
        FrSetMouseFlags(frame, 0, 0xFFFFFFFFu);
        FrRegisterMsg(frame, UI_MSG_CONTROLLED_LOOK);
        FrRegisterMsg(frame, UI_MSG_CHAR_LEVEL);
        FrRegisterMsg(frame, UI_MSG_CHAR_PROFESSIONS);
        if (HasName())
            FrRegisterMsg(frame, UI_MSG_MINION_NAME);
    }

    void SetLine(int32_t id, const char16_t *text) {
        if (HFrame line = FrGetChild(frame, id))
            CtlTextMlSetText(line, text);
    }

    // Without an agent or a registered service the type is 0, which matches neither kCharacter nor
    // kGadget.
    uint32_t Type() const { return g_services && g_services->agentType && agent ? g_services->agentType(agent) : 0; }
    bool Character() const { return player || FrTestStyle(frame, kAlwaysCharacter) || Type() == kCharacter; }

    void Name() {
        if (frozen || !HasName())
            return;
        const char16_t *name = nullptr;
        // A player's name needs no agent, so this test comes before the one for agent 0.
        if (player)
            name = ChCliPlayerGetDisplayName(player);
        else if (!agent)
            return;
        else if (Character())
            name = ChCliAgentGetName(agent);
        else if (Type() == kGadget)
            name = GdCliGadgetGetName(agent);
        // A null or empty name leaves the line as it was. After a Reset() that is the kTextNone
        // text, on a later refresh the last name found.
        if (name && *name)
            SetLine(kChildName, name);
    }

    void Professions() {
        if (frozen)
            return;
        // The name may still be shown in this case: a player whose agent id is 0 has a name but
        // gets no profession line.
        if (!agent || !Character()) {
            SetLine(kChildProfession, TextEncodeId(kTextNone));
            return;
        }
        uint32_t p = 0, s = 0;
        if (g_services && g_services->professions)
            g_services->professions(agent, &p, &s);
        // -1 means that the level is left out. A level of 0 from the service is not the same thing
        // and is still shown.
        const int32_t level =
            FrTestStyle(frame, kNoLevel) || !g_services || !g_services->level ? -1 : int32_t(g_services->level(agent));
        SetLine(kChildProfession, GmAgentNameLabelProfessionText(p, s, level));
    }

    void Reset() {
        agent = player = frozen = 0;
        SetLine(kChildName, TextEncodeId(kTextNone));
        SetLine(kChildProfession, TextEncodeId(kTextNone));
    }

    // Measures the profession line first and offers the name what remains. With a width of 200 and
    // professions 60 wide, the name is offered 200 - 60 - 6 = 134; if it takes 80, the label asks
    // for 60 + 6 + 80 = 146. The height is that of the taller line.
    void OnMeasure(const FrMeasureRecord &m) override {
        FrSize out{0, 0};
        float w = m.width;
        for (int32_t id : {kChildProfession, kChildName}) {
            HFrame line = FrGetChild(frame, id);
            if (!line || !FrIsVisible(line))
                continue;
            FrSize s{};
            // w drops below 0 when the professions and the gap use up the width, so it is clamped
            // before it is offered to the name.
            const FrSize available{std::max(w, 0.0f), m.height};
            FrMeasure(&s, line, &available);
            out.w += s.w;
            out.h = std::max(out.h, s.h);
            w -= s.w + kGap;
            if (id == kChildProfession)
                out.w += kGap;
        }
        if (m.desired)
            *m.desired = out;
    }

    void OnArranged(const FrArrangedMsg &a) override {
        // The parent's rectangle has its top above its bottom, so the height is top minus bottom,
        // less 1 and never negative: 20 gives 19. The same rectangle then serves both lines,
        // professions first, as in OnMeasure().
        FrRectF r{0, 0, a.right - a.left, std::max(a.top - a.bottom - 1, 0.0f)};
        FrRectPlacement place{};
        if (HFrame line = FrGetChild(frame, kChildProfession))
            FrRectPlace(line, kPlace, &r, &place);
        FrRectInset(kFrPlaceLeft, &r, kGap);
        if (HFrame line = FrGetChild(frame, kChildName))
            FrRectPlace(line, kPlace, &r, &place);
    }

    bool OnMessage(const FrameMsg *msg, uintptr_t value, void *) {
        switch (msg->id) {
        case kMsgAgent:
            // Clearing comes first so that nothing of the old binding survives; a value of 0
            // therefore just empties the label.
            Reset();
            if (value) {
                agent = uint32_t(value);
                Name();
                Professions();
            }
            return true;
        case kMsgColour:
            for (int32_t id : {kChildName, kChildProfession})
                if (HFrame line = FrGetChild(frame, id); line && value)
                    FrSendMsg(line, kMsgTextColour, value, nullptr);
            return true;
        case kMsgActive: {
            const uint32_t was = frozen;
            frozen = value ? 0 : 1;
            // Only the change from frozen to active refreshes, to catch up on updates skipped in
            // between. Repeating the active message costs nothing.
            if (was && !frozen) {
                Name();
                Professions();
            }
            return true;
        }
        case kMsgTextOption:
            for (int32_t id : {kChildName, kChildProfession})
                if (HFrame line = FrGetChild(frame, id))
                    FrSendMsg(line, kMsgTextOptionOfLine, value, nullptr);
            return true;
        case kMsgPlayer:
            Reset();
            if (value) {
                player = uint32_t(value);
                // The agent id is looked up once, at binding time. The UI messages below are
                // matched against this stored id.
                agent = ChCliPlayerGetAgentId(player);
                Name();
                Professions();
            }
            return true;
        case kMsgName:
            if (const char16_t *name = UiArg<kGmNameLabelMsgName>(value))
                SetLine(kChildName, name);
            return true;
        case kMsgProfessions:
            if (const GmNameLabelProfessions *p = UiArg<kGmNameLabelMsgProfessions>(value))
                SetLine(kChildProfession, GmAgentNameLabelProfessionText(p->primary, p->secondary, p->level));
            return true;
        case UI_MSG_CONTROLLED_LOOK:
            // Here the message value is itself the agent id, while the other UI messages carry a
            // pointer to a record. The test for a nonzero agent keeps an unbound label from
            // matching an id of 0.
            if (agent && UiArg<UI_MSG_CONTROLLED_LOOK>(value) == agent) {
                Name();
                Professions();
            }
            return false;
        case UI_MSG_CHAR_LEVEL:
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_LEVEL>(value); w && agent && w[0] == agent)
                Professions();
            return false;
        case UI_MSG_CHAR_PROFESSIONS:
            if (const uint32_t *w = UiArg<UI_MSG_CHAR_PROFESSIONS>(value); w && agent && w[0] == agent)
                Professions();
            return false;
        case UI_MSG_MINION_NAME:
            if (const ChCliMinionNameMsg *n = UiArg<UI_MSG_MINION_NAME>(value); n && agent && n->agentId == agent)
                Name();
            return false;
        default:
            return false;
        }
    }
};

}  // namespace gm_name_label

// Picks the text by what is known: two professions, one, the level alone, or nothing. For p = 1, s
// = 0, level = 20 it is kTextOne with the nested name and 20 as parameter 1; for p = s = 0 and
// level = -1 it is kTextNone.
const char16_t *GmAgentNameLabelProfessionText(uint32_t p, uint32_t s, int32_t level) {
    using namespace gm_name_label;
    const auto name = [](uint32_t x) { return TextEncodeId(ConstProfessionGetAltNameId(x)); };
    const bool withLevel = level >= 0;
    // The second profession is tested first, so a nonzero s selects the two-name text even when p
    // is 0.
    if (s) {
        if (withLevel)
            return TextEncodeIdParams(
                kTextTwo, {{kTextParamFirstNested, name(p)}, {kTextParamFirstNested + 1, name(s)}, {1, level}});
        return TextEncodeIdParams(kTextTwo, {{kTextParamFirstNested, name(p)}, {kTextParamFirstNested + 1, name(s)}});
    }
    if (p)
        return withLevel ? TextEncodeIdParams(kTextOne, {{kTextParamFirstNested, name(p)}, {1, level}})
                         : TextEncodeIdParams(kTextOne, {{kTextParamFirstNested, name(p)}});
    return withLevel ? TextEncodeIdParams(kTextLevelOnly, {{1, level}}) : TextEncodeId(kTextNone);
}

// Only the pointer is kept, so the table must outlive its use by the labels. Null is accepted:
// types then read as 0 and the level is left out.
void GmNameLabelSetServices(const GmNameLabelServices *services) {
    gm_name_label::g_services = services;
}

uintptr_t GmAgentNameLabelProc(const FrameMsg *msg, uintptr_t value, void *out) {
    return UiCtlInstance<gm_name_label::CGmAgentNameLabel>::Proc(msg, value, out);
}
