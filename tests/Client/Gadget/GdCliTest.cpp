// The gadget client against the loopback game server's own table of the
// gadget layouts: every message reaches its handler in its shape; scripts
// of server messages and agent events show in the definitions, the gadget
// names, the avatar calls, the UI messages and the prop commands; hostile
// fields (unknown agents and team keys, indices past the tables) change
// nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Base/rtl/Prop.h"
#include "Client/Av/AvApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Gadget/GdCliInt.h"
#include "Const/ConstApi.h"
#include "GamePeerBoundary.h"
#include "GamePeerGadgetTable.h"
#include "TestSupport/TestSupport.h"

namespace {

// What the client did, one line an effect, in order.
std::vector<std::string> *g_gdTrace = nullptr;
// GdRun adds an id before the created event and erases it after the removed event. The agentType
// fake looks here first, so an id held in both sets is reported as type 2.
std::set<uint32_t> g_gdGadgetAgents;  // agents of type 2
std::set<uint32_t> g_gdOtherAgents;   // agents of type 1
// GdScope sets this back to 1, so a test that needs a missing map must clear it after making its
// scope.
uint32_t g_gdMapLoaded = 1;

// Mission teams: key -> {party id, group, emblem or none}.
struct GdTeam {
    // The fake lookups go from key to entry and then search by entry for the group and emblem, so
    // two teams must not share an entry.
    uint32_t entry;
    uint32_t group;
    bool emblem;
};
// The groups 2 and 5 differ from the entries 1 and 2, so a trace line shows whether the group or
// the entry was passed on. The teamFindEntry fake uses at(), which throws for a key not listed
// here, so the client has to ask isTeamKey first.
const std::map<uint32_t, GdTeam> kGdTeams = {{0x7001, {1, 2, false}}, {0x7002, {2, 5, true}}};
const uint32_t kGdEmblem[7] = {1, 2, 3, 4, 5, 6, 7};

// Needs a live GdScope, since g_gdTrace is null outside one. The arguments go straight to snprintf
// and must match the format, so texts are passed as c_str(). A line is cut at 255 characters.
void GdLine(const char *format, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, format, args...);
    g_gdTrace->push_back(line);
}

// Keeps a null text apart from an empty one: null gives the bare word null, an empty text gives a
// pair of quotes.
std::string GdText(const char16_t *text) {
    return text ? "\"" + AsciiOf(text) + "\"" : "null";
}

// A colour record by the team number that owns it.
uint32_t GdTeamOfRecord(const ColorShift *record) {
    // Compares addresses, not colours: the client must pass on the very record that
    // ConstTeamGetColorRecord gives. The result 0 means that no team from 1 to 63 owns the record.
    for (uint32_t team = 1; team < 64; ++team)
        if (ConstTeamGetColorRecord(team) == record)
            return team;
    return 0;
}

// The lambdas capture nothing and work on the globals above, so they share one state, and one
// GdScope can be in use at a time.
const GdCliWorld kGdFakeWorld = {
    .postUi =
        [](uint32_t code, const void *payload) {
            // The code decides the payload's type. Any code but UI_MSG_AGENT_SPEECH is read as
            // GdCliTextMsg, so a message with another payload needs its own branch before the
            // cast.
            if (code == UI_MSG_AGENT_SPEECH) {
                const auto *msg = static_cast<const ChCliAgentSpeechMsg *>(payload);
                GdLine("ui %x %u %s", code, msg->kind, GdText(msg->text).c_str());
                return;
            }
            const auto *msg = static_cast<const GdCliTextMsg *>(payload);
            GdLine("ui %x %u %s", code, msg->value, GdText(msg->text).c_str());
        },
    .postNotice = [](uint32_t a, const char16_t *text, uint32_t c,
                     uint32_t d) { GdLine("notice %u %s %u %u", a, GdText(text).c_str(), c, d); },
    .agentType = [](uint32_t agentId) -> uint32_t {
        return g_gdGadgetAgents.count(agentId) ? 2 : g_gdOtherAgents.count(agentId) ? 1 : 0;
    },
    .mapLoaded = [] { return g_gdMapLoaded; },
    .isTeamKey = [](uint32_t key) -> uint32_t { return kGdTeams.count(key); },
    .teamFindEntry = [](uint32_t key, uint32_t) { return kGdTeams.at(key).entry; },
    .teamEntryGroup =
        [](uint32_t entry) {
            for (const auto &[key, team] : kGdTeams)
                if (team.entry == entry)
                    return team.group;
            return 0u;
        },
    .teamEntryExtra = [](uint32_t entry) -> const uint32_t * {
        // A null result stands for a team without an emblem, which makes GdCliPaintTeamProp fall
        // back to the team's colour.
        for (const auto &[key, team] : kGdTeams)
            if (team.entry == entry)
                return team.emblem ? kGdEmblem : nullptr;
        return nullptr;
    },
    .propPlayAnimation = [](uint32_t prop, uint32_t id, uint32_t flags) { GdLine("anim %u %x %u", prop, id, flags); },
    .propSetTeamColor = [](uint32_t prop,
                           const ColorShift *record) { GdLine("color %u team %u", prop, GdTeamOfRecord(record)); },
    .propResetColor = [](uint32_t prop, uint32_t channel) { GdLine("reset %u %u", prop, channel); },
    .propSetPaintCallback =
        [](uint32_t prop, uint32_t data, void (*callback)(HGrTexture, uint32_t, uint32_t)) {
            // Tells the client's own paint function from a foreign one and from null, which takes
            // the callback off the prop.
            GdLine("paint %u %x %s", prop, data,
                   callback == GdCliPaintTeamProp ? "team" : callback ? "other" : "none");
        },
    .propSetPathFlag = [](uint32_t prop, uint32_t element,
                          uint32_t clear) { GdLine("path %u %u clear %u", prop, element, clear); },
    .propSetSightState = [](uint32_t prop, uint32_t state) { GdLine("sight %u %u", prop, state); },
    .drawEmblem = [](HGrTexture, const uint32_t emblem[7],
                     uint32_t team) { GdLine("emblem %u %u..%u", team, emblem[0], emblem[6]); },
    .adjustColors = [](HGrTexture, const ColorShift *record) { GdLine("tint team %u", GdTeamOfRecord(record)); },
};

// A context with the gadget slot, the unit's table on the game protocol
// and the fake world; avatar calls join the trace.
class GdScope {
public:
    // The slot and the message channel are registered before the context is created, so the new
    // context comes up with the gadget client in it. The avatar calls are cleared last, which
    // keeps calls of earlier tests out of the first Take.
    GdScope() {
        GdCliModuleRegister();
        GdCliMsgRegisterChannel();
        GdCliSetWorldForTest(&kGdFakeWorld);
        g_gdTrace = &trace;
        g_gdGadgetAgents.clear();
        g_gdOtherAgents.clear();
        g_gdMapLoaded = 1;
        m_previous = PropGetContext();
        m_context = PropContextCreate(0);
        PropSetContext(m_context);
        AvClearCallsForTest();
    }
    // The previous context becomes current before this one is destroyed, so the current context is
    // never a dead one. The fake world and the trace outlive the context, so an effect during its
    // destruction still has somewhere to go.
    ~GdScope() {
        GdCliMsgSetProbeForTest(nullptr);
        PropSetContext(m_previous);
        PropContextDestroy(m_context);
        GdCliSetWorldForTest(nullptr);
        g_gdTrace = nullptr;
    }
    // A copy would destroy the same context twice, and g_gdTrace points at the trace member of
    // this very object.
    GdScope(const GdScope &) = delete;
    GdScope &operator=(const GdScope &) = delete;

    // The trace with the avatar calls since the last take at its end.
    std::vector<std::string> Take() {
        // Avatar calls are recorded apart from the trace and joined to it here. Their order among
        // themselves holds, but their order relative to UI and prop lines is lost. Arguments print
        // in hex: team key 0x7002 shows as 7002.
        uint32_t count = 0;
        const AvCallForTest *calls = AvCallsForTest(&count);
        for (uint32_t i = 0; i < count; ++i)
            GdLine("%s %x %x", calls[i].op, calls[i].args[0], calls[i].args[1]);
        AvClearCallsForTest();
        std::vector<std::string> out;
        // Swapping empties the member but leaves it in place, so g_gdTrace stays valid and the
        // next Take starts from nothing.
        out.swap(trace);
        return out;
    }

    std::vector<std::string> trace;

private:
    CPropContext *m_previous = nullptr;
    CPropContext *m_context = nullptr;
};

// A script step: a server message (its fields, numbers or texts), or an
// agent event: kGdCreate (agent id, definition index) and kGdRemove (agent
// id) for a type-2 agent, kGdCharacter (agent id) an agent of type 1.
using GdField = std::variant<uint32_t, std::u16string>;
// Numbers in a script carry the u suffix to match the uint32_t alternative. A field of the wrong
// alternative makes std::get throw in GdRun.
struct GdStep {
    uint32_t code;
    std::vector<GdField> fields;
};
// GdRun tests these three codes before it looks for a message layout, so they must stay clear of
// the message codes, which run from 0x10a to 0x118.
constexpr uint32_t kGdCreate = 1;
constexpr uint32_t kGdRemove = 2;
constexpr uint32_t kGdCharacter = 3;

// Indexed by agent id modulo 8: agents 7, 8 and 9 use places 7, 0 and 1. Two agents alive at once
// must not share a remainder, and a remove step needs an earlier create step to have filled the
// place.
AgEventHandler g_gdHandlers[8];

// Plays one step the way the client would meet it: agent events go through the handler from the
// agent factory, and messages are encoded and delivered as bytes. A failed ASSERT leaves this
// function but not the script, so later steps still run.
void GdRun(const GdStep &step) {
    if (step.code == kGdCharacter) {
        g_gdOtherAgents.insert(std::get<uint32_t>(step.fields.at(0)));
        return;
    }
    if (step.code == kGdCreate || step.code == kGdRemove) {
        const uint32_t agentId = std::get<uint32_t>(step.fields.at(0));
        uint32_t data = 0;
        if (step.code == kGdCreate) {
            // The id is entered before the factory and the event run, so the client already sees
            // type 2 if it asks during creation.
            g_gdGadgetAgents.insert(agentId);
            g_gdHandlers[agentId % 8] = GdCliAgentFactory(2)(agentId, std::get<uint32_t>(step.fields.at(1)), &data);
            EXPECT_EQ(data, agentId);
        }
        // The fourth field repeats the agent id, the same value the factory is expected to hand
        // back as data for type 2.
        const AgEventFields event{step.code == kGdCreate ? kAgEventCreated : kAgEventRemoved,
                                  agentId, 2, agentId, 0, 0, 0, 0};
        // The id is erased after this call, so the agent still counts as a gadget while its
        // removal is handled.
        g_gdHandlers[agentId % 8](&event);
        if (step.code == kGdRemove)
            g_gdGadgetAgents.erase(agentId);
        return;
    }
    const GamePeerLayout *layout = GamePeerGadgetLayout(step.code);
    ASSERT_NE(layout, nullptr) << std::hex << step.code;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerGadgetTable(&count);
    std::vector<std::string> kinds;
    // The field kinds come from the table's notation for this code. A code without a row leaves
    // the list empty.
    for (uint32_t i = 0; i < count; ++i)
        if (table[i].code == step.code)
            kinds = GamePeerFields(table[i].notation);
    // Has to hold before the loop below, which indexes the step's fields by the position of the
    // kind.
    ASSERT_EQ(kinds.size(), step.fields.size()) << std::hex << step.code;
    GamePeerRecord record(step.code);
    for (size_t i = 0; i < kinds.size(); ++i) {
        // rfind with position 0 is a prefix test. Texts are written with the maximum from their
        // notation, and every other kind goes out through U32.
        if (kinds[i].rfind("wstr<", 0) == 0)
            record.Wstr(std::get<std::u16string>(step.fields[i]), GamePeerFieldMax(kinds[i]));
        else
            record.U32(std::get<uint32_t>(step.fields[i]));
    }
    // Hostile messages must return 1 as well: the client ignores their content but does not refuse
    // the message.
    EXPECT_EQ(GamePeerDeliverRecord(layout, record.bytes), 1) << "the connection stays";
}

// Writes each definition as index:model/flags/scale/name with a space between them, so
// 3:200/6/100/"Chest" is definition 3. An empty table gives an empty string.
std::string GdDefs() {
    std::string out;
    for (uint32_t i = 0; i < GdCliGadgetDefCount(); ++i) {
        const GdCliGadgetDef *def = GdCliGadgetGetDef(i);
        char line[160];
        std::snprintf(line, sizeof line, "%s%u:%u/%u/%u/%s", out.empty() ? "" : " ", i, def->modelFileId, def->flags,
                      def->scale, GdText(def->name).c_str());
        out += line;
    }
    return out;
}

struct GdCase {
    const char *what;
    std::vector<GdStep> script;
    std::vector<std::string> trace;  // UI, prop and avatar lines, in order
    std::string defs;                // the definition table after the script
    // Names are compared in the form of GdText, so an expected text includes its quotes and a
    // missing name is the word null.
    std::map<uint32_t, std::string> names = {};  // gadget names after the script
    std::map<uint32_t, uint32_t> states = {};    // gadget states after the script
};

// Each case gets its own scope and context, so no definition or gadget carries over to the next
// one.
void GdExpectCase(const GdCase &c) {
    SCOPED_TRACE(c.what);
    GdScope scope;
    for (const GdStep &step : c.script)
        GdRun(step);
    // Queries before the trace is taken: they must add nothing to it.
    for (const auto &[agent, name] : c.names)
        EXPECT_EQ(GdText(GdCliGadgetGetName(agent)), name) << "agent " << agent;
    for (const auto &[agent, state] : c.states) {
        // Stops before the pointer is used on the next line if the agent has no gadget.
        ASSERT_NE(GdCliGadgetOf(agent), nullptr);
        EXPECT_EQ(GdCliGadgetOf(agent)->state, state) << "agent " << agent;
    }
    EXPECT_EQ(GdDefs(), c.defs);
    EXPECT_EQ(scope.Take(), c.trace);
}

using U = std::u16string;

TEST(GdCliWire, EveryServerMessageReachesItsOwnHandlerInItsShape) {
    GdScope scope;
    uint32_t count = 0;
    const GamePeerCharEntry *table = GamePeerGadgetTable(&count);
    // The codes 0x10a to 0x118 make 15. A message added to the table must be counted here too.
    ASSERT_EQ(count, 15u);
    GamePeerExpectEachMessageReachesItsHandler(table, count, GamePeerGadgetLayout, GdCliMsgSetProbeForTest);
    EXPECT_EQ(GdCliLongTextForTest(), nullptr) << "0x10f handed the boundary chunk out";
}

// In the avatar case bit 0 of 0x118 picks PlayActivate or PlayIdle, and SwitchOff follows when bit
// 0x20 changes: 0x21 gives both calls, 0x20 after it gives PlayIdle alone, and 0x1 then gives
// PlayActivate and SwitchOff 0. A launch clears bit 0, so 0x3 becomes 0x2, while a no-avatar
// gadget keeps 0x21.
TEST(GdCli, ServerScriptsShowInDefinitionsNamesAvatarsAndTexts) {
    // 0x10b replaces the flags instead of adding to them: 2 becomes 1, not 3. In 0x111 bit 0 of
    // the last field turns into 3 and bit 1 into 4, so 1, 2 and 3 play with 3, 4 and 7. Team 0 in
    // 0x112 resets channels 1 and 2, and key 0 in 0x113 removes the paint callback.
    const GdCase cases[] = {
        {"an empty name keeps the name an earlier definition gave",
         {{0x10a, {3u, 100u, 0u, 50u, U(u"Chest")}}, {0x10a, {3u, 200u, 6u, 100u, U()}}},
         {},
         "0:0/0/0/null 1:0/0/0/null 2:0/0/0/null 3:200/6/100/\"Chest\""},
        {"0x10b grows the table with zeroed definitions and sets only the flag",
         {{0x10a, {1u, 7u, 2u, 100u, U(u"Gate")}}, {0x10b, {4u}}, {0x10b, {1u}}},
         {},
         "0:0/0/0/null 1:7/1/100/\"Gate\" 2:0/0/0/null 3:0/0/0/null 4:0/1/0/null"},
        {"chunks join into one long text, handed out once",
         {{0x10e, {U(u"ab")}}, {0x10e, {U(u"cd")}}, {0x10e, {U(u"ef")}}, {0x10f, {9u}}, {0x10f, {4u}}},
         {"ui 100000a3 9 \"abcdef\"", "ui 100000a3 4 null"},
         ""},
        {"short texts and notices go out as they came",
         {{0x10c, {0x80000001u, U(u"Pull the lever")}}, {0x10d, {0x81u, U(u"Locked"), 0x80000002u, 0x8003u}}},
         {"ui 100000a1 2147483649 \"Pull the lever\"", "notice 129 \"Locked\" 2147483650 32771"},
         ""},
        {"a no-avatar gadget never reaches the avatars and a launch keeps its state",
         {{0x10b, {2u}},
          {kGdCreate, {7u, 2u}},
          {0x118, {7u, 0x21u}},
          {0x110, {7u}},
          {0x115, {7u, 3u}},
          {0x117, {7u, 0x7001u}},
          {0x116, {7u, U(u"Cairn")}}},
         {},
         "0:0/0/0/null 1:0/0/0/null 2:0/1/0/null",
         {{7, "\"Cairn\""}},
         {{7, 0x21}}},
        {"a gadget with avatar follows launches, teams and states",
         {{0x10a, {0u, 55u, 2u, 100u, U(u"Lever")}},
          {kGdCreate, {8u, 0u}},
          {0x118, {8u, 0x21u}},
          {0x118, {8u, 0x20u}},
          {0x110, {8u}},
          {0x115, {8u, 3u}},
          {0x117, {8u, 0x7002u}},
          {0x118, {8u, 0x1u}},
          {kGdRemove, {8u}}},
         {"AvGadgetCreate 8 0", "AvGadgetPlayActivate 8 21", "AvGadgetSwitchOff 8 1", "AvGadgetPlayIdle 8 20",
          "AvGadgetLaunch 8 0", "AvGadgetSetTeam 8 3", "AvGadgetSetFlags 8 7002", "AvGadgetPlayActivate 8 1",
          "AvGadgetSwitchOff 8 0", "AvGadgetRemove 8 0"},
         "0:55/2/100/\"Lever\""},
        {"a launch clears the activation bit",
         {{0x10a, {0u, 55u, 2u, 100u, U(u"Lever")}}, {kGdCreate, {8u, 0u}}, {0x118, {8u, 0x3u}}, {0x110, {8u}}},
         {"AvGadgetCreate 8 0", "AvGadgetPlayActivate 8 3", "AvGadgetLaunch 8 0"},
         "0:55/2/100/\"Lever\"",
         {},
         {{8, 0x2}}},
        {"the definition's name until the gadget gets its own",
         {{0x10a, {0u, 55u, 2u, 100u, U(u"Lever")}},
          {kGdCreate, {8u, 0u}},
          {kGdCreate, {9u, 0u}},
          {0x116, {8u, U()}},
          {0x116, {9u, U(u"Old lever")}}},
         {"AvGadgetCreate 8 0", "AvGadgetCreate 9 0"},
         "0:55/2/100/\"Lever\"",
         {{8, "\"Lever\""}, {9, "\"Old lever\""}}},
        {"commands of map props",
         {{0x111, {12u, 1u, 3u}},
          {0x111, {12u, 9u, 1u}},
          {0x111, {13u, 0u, 2u}},
          {0x112, {12u, 2u}},
          {0x112, {12u, 0u}},
          {0x113, {12u, 0x7001u}},
          {0x113, {12u, 0u}},
          {0x114, {12u, 0x5u, 0x6u}}},
         {"anim 12 35e6ae29 7", "anim 12 36f05e31 3", "anim 13 0 4", "color 12 team 2", "reset 12 1", "reset 12 2",
          "paint 12 7001 team", "paint 12 0 none", "path 12 1 clear 1", "sight 12 1", "path 12 2 clear 0",
          "sight 12 2"},
         ""},
    };
    for (const GdCase &c : cases)
        GdExpectCase(c);
}

// The refused values sit right at the limits: definition index 0x10000 leaves the table empty, and
// animation 10 plays nothing although 9 does in the test above. A removed gadget reads as type 0
// and agent 9 as type 1, and both are ignored.
TEST(GdCli, HostileFieldsChangeNothing) {
    const GdCase cases[] = {
        {"messages about an agent the agent client does not know",
         {{0x110, {40u}}, {0x115, {40u, 1u}}, {0x116, {40u, U(u"X")}}, {0x117, {40u, 0x7001u}}, {0x118, {40u, 1u}}},
         {},
         ""},
        {"messages about a removed gadget or an agent of another type",
         {{0x10a, {0u, 55u, 2u, 100u, U(u"Lever")}},
          {kGdCreate, {8u, 0u}},
          {kGdRemove, {8u}},
          {kGdCharacter, {9u}},
          {0x110, {8u}},
          {0x118, {8u, 1u}},
          {0x110, {9u}},
          {0x115, {9u, 1u}},
          {0x117, {9u, 0x7001u}},
          {0x118, {9u, 1u}}},
         {"AvGadgetCreate 8 0", "AvGadgetRemove 8 0"},
         "0:55/2/100/\"Lever\""},
        {"a team key the mission team table lacks",
         {{0x10a, {0u, 55u, 2u, 100u, U()}}, {kGdCreate, {8u, 0u}}, {0x117, {8u, 0x7777u}}},
         {"AvGadgetCreate 8 0"},
         "0:55/2/100/null"},
        {"definition indices past the table's bound",
         {{0x10a, {0x10000u, 1u, 1u, 1u, U(u"Far")}}, {0x10b, {0xFFFFFFFFu}}, {0x10b, {0x10000u}}},
         {},
         ""},
        {"a gadget of a definition that does not exist has avatar calls and no name",
         {{kGdCreate, {8u, 5u}}, {0x118, {8u, 0u}}},
         {"AvGadgetCreate 8 5", "AvGadgetPlayIdle 8 0"},
         "",
         {{8, "null"}}},
        {"a prop animation past the table",
         {{0x111, {12u, 10u, 0u}}, {0x111, {12u, 0xFFu, 0u}}},
         {},
         ""},
    };
    for (const GdCase &c : cases)
        GdExpectCase(c);

    // Made after the loop, because the destructor of each case's scope sets g_gdTrace to null.
    GdScope scope;
    g_gdMapLoaded = 0;
    // These messages carry a valid animation index and a known team key, so the missing map is
    // what stops them.
    for (const GdStep &step : std::vector<GdStep>{{0x111, {12u, 1u, 0u}},
                                                  {0x112, {12u, 1u}},
                                                  {0x113, {12u, 0x7001u}},
                                                  {0x114, {12u, 1u, 1u}}})
        GdRun(step);
    EXPECT_TRUE(scope.Take().empty()) << "prop commands without a map are dropped";
}

TEST(GdCli, TeamPropsTakeTheEntrysEmblemOrColourAndUnknownKeysLeaveThem) {
    GdScope scope;
    // An empty handle will do, since the fake drawEmblem and adjustColors do not look at the
    // texture.
    const HGrTexture texture{};
    GdCliPaintTeamProp(texture, 0x7002, 1);  // emblem offered and asked for
    GdCliPaintTeamProp(texture, 0x7002, 0);  // the slot without emblem: the colour
    GdCliPaintTeamProp(texture, 0x7001, 1);  // no emblem: the colour
    GdCliPaintTeamProp(texture, 0x7777, 1);  // no such team
    // Four calls leave three lines, as the unknown key draws nothing. The numbers are the groups 5
    // and 2, not the entries.
    EXPECT_EQ(scope.Take(), (std::vector<std::string>{"emblem 5 1..7", "tint team 5", "tint team 2"}));
}

TEST(GdCli, LongTextsStayBounded) {
    GdScope scope;
    // 600 chunks of 121 characters come to 72600. A chunk that no longer fits is dropped whole:
    // with a bound of 1000, say, 999 / 121 is 8, and 968 characters would stay.
    const U chunk(121, u'x');
    for (uint32_t i = 0; i < 600; ++i)
        GdRun({0x10e, {chunk}});
    const char16_t *text = GdCliLongTextForTest();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::char_traits<char16_t>::length(text), (kGdCliMaxLongText - 1) / 121 * 121)
        << "whole chunks up to the bound, the terminator inside it";
    // Handing the text out also releases it, and however long it is, it makes one UI line.
    GdRun({0x10f, {1u}});
    EXPECT_EQ(GdCliLongTextForTest(), nullptr);
    EXPECT_EQ(scope.Take().size(), 1u);
}

TEST(GdCli, QueriesAssertOnWhatIsNoGadget) {
    GdScope scope;
    // Agent 3 is known but of type 1, and agent 40 is not known at all. The Get queries assert on
    // both, whereas the Find queries answer null and suit callers that are not sure.
    g_gdOtherAgents.insert(3);
    EXPECT_ASSERTS(GdCliGadgetGetName(3));
    EXPECT_ASSERTS(GdCliGadgetGetName(40));
    EXPECT_ASSERTS(GdCliGadgetGetDef(0));
    EXPECT_EQ(GdCliGadgetFindName(3), nullptr);
    EXPECT_EQ(GdCliGadgetFindDef(0), nullptr);
}

TEST(GdCli, TypeThreeAgentsHaveAnInertHandler) {
    GdScope scope;
    // Starts at a value other than 0 so that the check below proves the factory wrote it.
    uint32_t data = 99;
    const AgEventHandler handler = GdCliAgentFactory(3)(21, 4, &data);
    EXPECT_EQ(data, 0u);
    const AgEventFields event{kAgEventCreated, 21, 3, 0, 0, 0, 0, 0};
    handler(&event);
    EXPECT_TRUE(scope.Take().empty());
}

}  // namespace
