// Point counters, the deferred publication and the player flag word against
// a python model of their rules; the attribute panel, titles, tracks, the
// server bit set and the relayed notices as tables of cases; the messages
// that break a handler's rule, which are dropped whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Str.h"
#include "ChCliFakeWorld.h"
#include "Client/Acct/AcctCliApi.h"
#include "Client/Av/AvLeastInt.h"
#include "Client/Char/ChCliApi.h"
#include "Client/Char/ChCliChat.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliPoints.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Text/TextApi.h"

namespace {

// Units of 0x80 and above come out as '?', so expected strings stay plain ASCII. A null pointer
// gives "(null)", which keeps it distinct from an empty text.
std::string PtsNarrow(const char16_t *text) {
    if (!text)
        return "(null)";
    std::string out;
    for (; *text; ++text)
        out += *text < 0x80 ? char(*text) : '?';
    return out;
}

// An encoded string read back by the word format alone, as
// "id(code=value,code='literal',code=[nested])" with elements joined by
// "+": a check of what was built that does not go through the encoder.
struct PtsTextReader {
    // Shared cursor that each method moves forward. Nothing checks for the end of the buffer, so
    // the string must be well formed and end in its terminator.
    const char16_t *p;
    // Digits in base 0x7F00, most significant first, each stored with 0x100 added; the high bit of
    // a word says that another follows. 84410 is 2 * 32512 + 19386, so it is stored as the words
    // 0x8102 and 0x4CBA.
    uint32_t Value() {
        uint32_t v = 0;
        for (;;) {
            const uint32_t w = *p++;
            v = v * 0x7F00 + ((w & 0x7FFF) - 0x100);
            if (!(w & 0x8000))
                return v;
        }
    }
    // Expects the cursor on the first character, after the word that introduced the literal. It
    // also consumes the TERM_INTERMEDIATE, so the caller goes on with whatever follows. Units are
    // cut to char, so this suits ASCII literals only.
    std::string Literal() {
        std::string s;
        while (*p != TERM_INTERMEDIATE)
            s += char(*p++);
        ++p;
        return "'" + s + "'";
    }
    // Serves both the whole string and a nested parameter, calling itself for the latter. A nested
    // list ends at TERM_INTERMEDIATE and steps over it, so that the outer list can go on with its
    // next parameter; the outermost ends at TERM_FINAL and leaves the cursor there.
    std::string List() {
        std::string out;
        for (;;) {
            if (*p == CONCAT_LITERAL) {
                ++p;
                out += Literal();
            } else {
                out += std::to_string(Value());
                std::string params;
                // Parameter words 0x101 to 0x10F stand for codes 1 to 15. A small number is stored
                // with the same words (1 is 0x101), so only the place right after a complete id
                // tells the two apart.
                while (*p > 0x100 && *p <= 0x10F) {
                    const uint32_t code = *p++ - 0x100;
                    params += (params.empty() ? "" : ",") + std::to_string(code) + "=";
                    // The code alone decides how the parameter is stored: 7 to 9 a literal, 10 to
                    // 12 a nested string, others a number. Choosing the wrong form would leave the
                    // cursor in the middle of the parameter and garble the rest.
                    if (code >= 7 && code <= 9)
                        params += Literal();
                    else if (code >= 10 && code <= 12)
                        params += "[" + List() + "]";
                    else
                        params += std::to_string(Value());
                }
                if (!params.empty())
                    out += "(" + params + ")";
            }
            if (*p == TERM_FINAL)
                return out;
            if (*p == TERM_INTERMEDIATE) {
                ++p;
                return out;
            }
            // Only CONCAT_ENCODED is skipped here. A CONCAT_LITERAL must stay under the cursor,
            // because the top of the loop needs it to choose the literal branch.
            if (*p == CONCAT_ENCODED)
                ++p;
            out += "+";
        }
    }
};
// Reads an encoded text into the notation of PtsTextReader, with a null text shown as "(null)"
// since the reader dereferences its pointer at once.
std::string PtsRead(TextString text) {
    if (!text)
        return "(null)";
    PtsTextReader reader{text};
    return reader.List();
}

// Every UI message as one line: the code, then its record's fields
// (texts in quotes, floats as numbers, encoded texts read back).
std::vector<std::string> *g_ptsUi = nullptr;

// Each number brings its own leading space, so results can be appended to a message code or to
// each other without separators.
std::string PtsWords(const uint32_t *w, uint32_t n) {
    std::string out;
    for (uint32_t i = 0; i < n; ++i)
        out += " " + std::to_string(w[i]);
    return out;
}

// Takes the raw bits because records are read as 32-bit words; memcpy turns them into a float
// without breaking aliasing rules. With %g, 1.5f shows as " 1.5" and -2.0f as " -2".
std::string PtsFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, " %g", double(f));
    return buffer;
}

// Prints the zero field, the count, then each entry as its kind and three values, for example " 0
// 1 {4 1 3 2 }". A missing array prints "null", so an empty list with no array differs from one
// whose pointer is set.
std::string PtsEntries(const ChCliPointsEntryList *list) {
    std::string out = " " + std::to_string(list->zero) + " " + std::to_string(list->count);
    if (!list->entries)
        return out + " null";
    for (uint32_t i = 0; i < list->count; ++i)
        out += " {" + std::to_string(list->entries[i].kind) + PtsWords(list->entries[i].values, 3) + " }";
    return out;
}

// Stands in for the world's postUi. Depending on the code, data is either a number or the address
// of a record, so each code has to be listed with the right layout. The record is turned into text
// during the call, and no pointer to it is kept.
void PtsRecordUi(uint32_t code, uintptr_t data) {
    const auto *w = reinterpret_cast<const uint32_t *>(data);
    char head[16];
    // The code is written in hex without a prefix, which is why expected lines start with text
    // such as "10000066".
    std::snprintf(head, sizeof head, "%x", code);
    std::string line = head;
    switch (code) {
    // For these two codes data is itself the number, a point kind or a title index, and must not
    // be dereferenced.
    case UI_MSG_POINTS_CHANGED: case UI_MSG_TITLE_CHANGED: line += " " + std::to_string(data); break;
    case UI_MSG_PLAYER_FLAGS: case UI_MSG_VALUE_PAIR: case UI_MSG_SERVER_PAIR: case UI_MSG_AGENT_EVENT_2:
        line += PtsWords(w, 2);
        break;
    case UI_MSG_SERVER_TRIPLE: case UI_MSG_CHAT_NOTICE: case UI_MSG_AGENT_EVENT_0: line += PtsWords(w, 3); break;
    case UI_MSG_FORMATION: case UI_MSG_TIMED_NOTICE_END: case UI_MSG_AGENT_EVENT_1: line += PtsWords(w, 1); break;
    // Words 2 and 3 hold floats between plain integers; the record for (8, 9, {1.5, -2, 3, 0})
    // reads "8 9 1.5 -2 3 0".
    case UI_MSG_SERVER_POSITION: line += PtsWords(w, 2) + PtsFloat(w[2]) + PtsFloat(w[3]) + PtsWords(w + 4, 2); break;
    case UI_MSG_SERVER_SCALED: line += PtsWords(w, 1) + PtsFloat(w[1]) + PtsWords(w + 2, 2); break;
    case UI_MSG_SERVER_TEXT: line += " '" + PtsNarrow(reinterpret_cast<const char16_t *>(data)) + "'"; break;
    // The three panel messages carry the whole panel, so a rename also shows the values and a
    // change of values also shows the name.
    case UI_MSG_ATTRIB_PANEL_NEW: case UI_MSG_ATTRIB_PANEL_NAME: case UI_MSG_ATTRIB_PANEL_VALUES: {
        const auto *panel = reinterpret_cast<const ChCliAttribPanel *>(data);
        // A name pointer that led anywhere else could print the same text, so the address is
        // checked here as well.
        EXPECT_EQ(panel->name, panel->nameBuffer) << "the name lives in the panel's own buffer";
        line += " '" + PtsNarrow(panel->name) + "'" + PtsWords(panel->values, 6) + PtsWords(&panel->word7, 1);
        break;
    }
    case UI_MSG_NAME_NOTICE: {
        const auto *n = reinterpret_cast<const ChCliNameNotice *>(data);
        line += " " + std::to_string(n->value) + " '" + PtsNarrow(n->name) + "'";
        break;
    }
    case UI_MSG_TIMED_NOTICE: {
        const auto *n = reinterpret_cast<const ChCliTimedNotice *>(data);
        line += " " + std::to_string(n->flags) + " '" + PtsNarrow(n->text) + "' " + std::to_string(n->value1) + " " +
                std::to_string(n->milliseconds) + " " + std::to_string(n->value2);
        break;
    }
    case UI_MSG_TEXT_PAIR_NOTICE: {
        const auto *n = reinterpret_cast<const ChCliTextPairNotice *>(data);
        line += " " + std::to_string(n->a) + " '" + PtsNarrow(n->text1) + "' " + std::to_string(n->b) + " '" +
                PtsNarrow(n->text2) + "' " + std::to_string(n->c);
        break;
    }
    case UI_MSG_GAIN_VALUES: case UI_MSG_SERVER_BIT_SET:
        line += PtsEntries(reinterpret_cast<const ChCliPointsEntryList *>(data));
        break;
    case UI_MSG_CHAT_TEXT: {
        const auto *chat = reinterpret_cast<const ChCliChatTextMsg *>(data);
        line += " " + std::to_string(chat->channel) + " " + PtsRead(chat->text);
        break;
    }
    default:
        // A code with no case of its own shows any nonzero data as a number. A line that is only
        // the code therefore also proves that the message carried 0.
        if (data)
            line += " data " + std::to_string(data);
        break;
    }
    g_ptsUi->push_back(line);
}

// Points at the list of the live PointsScope, because the captureless loader callback has no other
// way to reach it.
std::vector<std::pair<uint32_t, std::vector<uint8_t>>> *g_ptsPrefs = nullptr;

// Test context that records UI messages and loaded preferences and holds back deferred avatar
// work. The recorders reach the scope through two globals, so only one PointsScope may exist at a
// time.
class PointsScope : public ChCliScope {
public:
    PointsScope() {
        g_ptsUi = &ui;
        g_ptsPrefs = &prefs;
        // The world is copied and only postUi replaced, so the other entries keep the behaviour
        // that the base scope gave them.
        m_world = *context->world;
        m_world.postUi = PtsRecordUi;
        context->world = &m_world;
        // With the hold on, a gain's publication waits until a test releases it, which lets a test
        // look at the state between the gain and its publication.
        AvHoldDeferredForTest(1);
        ChCliPointsSetPrefLoaderForTest([](uint32_t size, const void *bytes) {
            const auto *b = static_cast<const uint8_t *>(bytes);
            // A null pointer is recorded as the single byte 0xEE. An empty vector would not tell
            // "size 0 with a pointer" from "size 0 without one". Otherwise the bytes are copied,
            // so the record outlives the call.
            g_ptsPrefs->push_back({size, b ? std::vector<uint8_t>(b, b + size) : std::vector<uint8_t>{0xEE}});
        });
    }
    ~PointsScope() {
        ChCliPointsSetPrefLoaderForTest(nullptr);
        // Whatever is still held runs while the context stands.
        AvHoldDeferredForTest(0);
        // Must come after the release above: a held publication posts through PtsRecordUi, which
        // writes through g_ptsUi.
        g_ptsUi = nullptr;
        g_ptsPrefs = nullptr;
    }
    // Hands over the recorded lines and leaves the list empty, so the next call returns only what
    // was posted since this one.
    std::vector<std::string> TakeUi() {
        std::vector<std::string> out;
        out.swap(ui);
        return out;
    }

    std::vector<std::string> ui;
    // One entry for each loader call: the size as passed, then the bytes, or 0xEE alone for a null
    // pointer.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> prefs;

private:
    // The context points at this copy from the constructor on, so it has to live in the scope and
    // not on a constructor's stack.
    ChCliWorld m_world{};
};

// The position in v is the point kind. v needs at least 15 elements, as the indexing is not
// checked.
void PtsOnEa(const std::vector<uint32_t> &v) {
    ChCliOnMsgea(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14]);
}

// Runs one line of the points language (ch_points_model.py) and returns
// the events it caused in the model's notation; unknown UI messages and
// avatar calls show as themselves so that a stray one fails the line.
std::string PtsRunLine(PointsScope &scope, ChCliCharacter *own, const std::string &op) {
    std::istringstream in(op);
    std::string name;
    in >> name;
    // Calls recorded by earlier lines or by the set-up are thrown away and the log capture starts
    // here, so that the events below belong to this operation alone.
    AvClearCallsForTest();
    LogCapture log;
    if (name == "ea") {
        std::vector<uint32_t> v(15);
        for (uint32_t &x : v)
            in >> x;
        PtsOnEa(v);
    } else if (name == "ef") {
        uint32_t k, d;
        in >> k >> d;
        ChCliOnMsgef(k, d);
    } else if (name == "f0") {
        uint32_t v, m;
        in >> v >> m;
        ChCliOnMsgf0(v, m);
    } else if (name == "run") {
        // Releasing the hold runs what is pending; taking it again at once makes later gains wait
        // for the next "run".
        AvHoldDeferredForTest(0);
        AvHoldDeferredForTest(1);
    } else if (name == "own") {
        uint32_t on;
        in >> on;
        // Gains queue their avatar effects only while a character is controlled: in the named
        // cases e4 and e5 appear after "own 1" and not before.
        scope.context->controlled = on ? own : nullptr;
    } else if (name == "reset") {
        // What the context's reset does to the points.
        scope.context->pointsPublishCounter = 0;
        scope.context->points = {};
    } else {
        ADD_FAILURE() << "unknown operation " << op;
    }
    std::vector<std::string> events;
    const std::string lines = log.Take();
    // A handler that refuses a message shows itself only in the log, so the word "dropped" there
    // becomes the event "x".
    if (lines.find("dropped") != std::string::npos)
        events.push_back("x");
    uint32_t count = 0;
    // Events are grouped by source, not by time: first "x", then the avatar calls in order, then
    // the UI messages in order. The model has to write them in the same grouping.
    const AvCallForTest *calls = AvCallsForTest(&count);
    for (uint32_t i = 0; i < count; ++i) {
        const AvCallForTest &c = calls[i];
        // A scheduled publication becomes "d". Effects 4 and 5 are shortened only when they are
        // queued on the own agent; on another agent, or with another number, the bare call name
        // appears and the line fails to match.
        if (std::string(c.op) == "AvRunDeferred")
            events.push_back("d");
        else if (std::string(c.op) == "AvCharQueueEffect" && c.args[0] == own->agentId && c.args[1] == 4)
            events.push_back("e4:" + std::to_string(c.args[2]));
        else if (std::string(c.op) == "AvCharQueueEffect" && c.args[0] == own->agentId && c.args[1] == 5)
            events.push_back("e5:" + std::to_string(c.args[2]) + ":" + std::to_string(c.args[3]));
        else
            events.push_back(c.op);
    }
    for (const std::string &ui : scope.TakeUi()) {
        char head[16];
        // The trailing space is part of the prefix, so what remains after it is just the kind:
        // "10000066 9" becomes "p:9".
        std::snprintf(head, sizeof head, "%x ", UI_MSG_POINTS_CHANGED);
        uint32_t a, b;
        if (ui.rfind(head, 0) == 0)
            events.push_back("p:" + ui.substr(strlen(head)));
        else if (std::sscanf(ui.c_str(), "1000006b %u %u", &a, &b) == 2)
            events.push_back("f:" + std::to_string(a) + ":" + std::to_string(b));
        else if (std::sscanf(ui.c_str(), "1000007e 10 84410(1=%u,2=%u)", &a, &b) == 2)
            events.push_back("c:" + std::to_string(a) + ":" + std::to_string(b));
        else
            events.push_back(ui);
    }
    std::string out;
    for (const std::string &e : events)
        out += (out.empty() ? "" : " ") + e;
    return out;
}

// The current values, then the published ones read through the public query, then the flag word,
// with one space between numbers. The text is compared as a whole with the model's, so spacing and
// order matter.
std::string PtsState(const ChCliContext *context) {
    std::string out;
    for (const ChCliPointCounter &c : context->points.kinds)
        out += std::to_string(c.current) + " ";
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind)
        out += std::to_string(ChCliGetPoints(kind)) + " ";
    return out + std::to_string(context->playerFlags);
}

// Removes outer spaces only; a text of nothing but spaces gives "", which is how a line without
// events is compared.
std::string PtsTrim(const std::string &s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The model writes one file for each seed, with lines of the form "operation ; events ; state",
// and the handlers are driven through it. State carries over from line to line within a seed, so
// each line depends on the ones before it.
TEST(ChCliPoints, CountersPublicationAndFlagsFollowThePythonModel) {
    for (const char *seed : {"7201", "31337"}) {
        SCOPED_TRACE(seed);
        TempDir dir;
        const std::string vectors = dir.Path() + "/points.txt";
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " +
                                          VdSourcePath("/tests/Client/Char/ch_points_model.py") + " " + vectors +
                                          " " + seed);
        ASSERT_EQ(run.status, 0) << run.output;
        PointsScope scope;
        ChCliCharacter *own = scope.SpawnOwn();
        ASSERT_NE(own, nullptr);
        // A run starts with no controlled character; only an "own 1" line sets one.
        scope.context->controlled = nullptr;
        std::ifstream file(vectors);
        std::string line;
        uint32_t lines = 0, failures = 0;
        // One wrong value tends to spoil the lines that follow, so reading stops after five
        // failures.
        while (std::getline(file, line) && failures < 5) {
            ++lines;
            // If the first separator is missing, s1 is npos and s1 + 3 wraps to 2; the second
            // search then finds nothing either, so the assertion below covers both.
            const size_t s1 = line.find(" ; "), s2 = line.find(" ; ", s1 + 3);
            ASSERT_NE(s2, std::string::npos) << line;
            const std::string events = PtsRunLine(scope, own, line.substr(0, s1));
            const bool same = events == PtsTrim(line.substr(s1 + 3, s2 - s1 - 3)) &&
                              PtsState(scope.context) == line.substr(s2 + 3);
            EXPECT_TRUE(same) << "line " << lines << ": " << line << "\n got: " << events << " ; "
                              << PtsState(scope.context);
            failures += !same;
        }
        // Guards against a short or empty vector file, which would otherwise pass without testing
        // much.
        EXPECT_EQ(lines, 3000u);
    }
}

// The edges worth naming, in the model's language: each step, the events
// it must cause, and the published values some kinds must then show
// ({kind, value} pairs; a state check without the python run).
struct PtsStep {
    const char *op;
    // In the notation returned by PtsRunLine; an empty string demands that the step cause nothing
    // at all.
    const char *events;
    // Only the kinds listed are checked; an empty list checks none.
    std::vector<std::pair<uint32_t, uint32_t>> published;
};
struct PtsCase {
    const char *name;
    // Steps run in order on one context, so each starts from what the previous one left.
    std::vector<PtsStep> steps;
};

// The full set with all kinds 0, used to bring published values back down.
const char *const kEa0 = "ea 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0";

TEST(ChCliPoints, NamedCasesPostWhatTheRulesSay) {
    // Two traces. Kind 1 gets 4294967293, which is -3 in 32 bits, and then 7, so the sum wraps
    // round to 4. The flag word follows (old and not mask) or value: 0 becomes 3 with value 3 and
    // mask 0, then 7 with value 5 and mask 4, then 6 with value 0 and mask 1. The "f" event shows
    // the mask and then the new word.
    const PtsCase cases[] = {
        {"the first 0xea posts nothing, a second posts the kinds that changed",
         {{"ea 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", "", {{0, 1}, {14, 15}}},
          {"ea 1 2 3 9 5 6 7 8 9 10 11 12 13 14 0", "p:3 p:14", {{3, 9}, {14, 0}}}}},
        {"5 to 0 posts; 0 to 7 does not (a published 0 is no news)",
         {{"ea 0 0 5 0 0 0 0 0 0 0 0 0 0 0 0", "", {{2, 5}}},
          {kEa0, "p:2", {{2, 0}}},
          {"ea 0 0 7 0 0 0 0 0 0 0 0 0 0 0 0", "", {{2, 7}}}}},
        {"two gains of kind 9 before the publication runs publish once, summed, class 10",
         {{"ef 9 6", "d", {{9, 0}}},
          {"ef 9 6", "", {{9, 0}}},
          {"run", "p:9 c:12:10", {{9, 12}}},
          {"run", "", {}}}},
        {"the chat line's class edges: 10 is class 5, 16 class 15",
         {{"ef 9 10", "d", {}}, {"run", "p:9 c:10:5", {}}, {"ef 9 6", "d", {}}, {"run", "p:9 c:16:15", {}}}},
        {"a negative delta changes the value but shows no gain",
         {{"own 1", "", {}}, {"ef 1 4294967293", "d", {}}, {"run", "p:1", {{1, 4294967293u}}},
          {"ef 1 7", "e5:0:7 d", {}}, {"ef 0 2", "e4:2", {}}, {"ef 11 1", "e5:2:1", {}},
          {"run", "p:0 p:1 p:11", {{1, 4}, {0, 2}}}}},
        {"0xea between a gain and its publication sets both values; nothing is published again",
         {{"ef 3 5", "d", {{3, 0}}},
          {"ea 0 0 0 8 0 0 0 0 0 0 0 0 0 0 0", "", {{3, 8}}},
          {"run", "", {{3, 8}}}}},
        {"a reset between a gain and its publication leaves nothing to publish",
         {{"ef 9 3", "d", {}}, {"reset", "", {}}, {"run", "", {{9, 0}}}, {"ef 9 1", "d", {}},
          {"run", "p:9 c:1:5", {{9, 1}}}}},
        {"a kind outside 0 to 14 is dropped whole",
         {{"ef 15 1", "x", {}}, {"ef 4294967295 1", "x", {}}, {"run", "", {}}}},
        {"0xf0: value 0x5 with mask 0x4 sets bit 0 outside the mask",
         {{"f0 3 0", "f:0:3", {}}, {"f0 5 4", "f:4:7", {}}, {"f0 0 1", "f:1:6", {}}}},
    };
    for (const PtsCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scope for each case, so that neither point values nor a pending publication pass
        // from one case to the next.
        PointsScope scope;
        ChCliCharacter *own = scope.SpawnOwn();
        scope.context->controlled = nullptr;
        for (const PtsStep &step : c.steps) {
            EXPECT_EQ(PtsRunLine(scope, own, step.op), step.events) << step.op;
            for (const auto &[kind, value] : step.published)
                EXPECT_EQ(ChCliGetPoints(kind), value) << step.op << " kind " << kind;
        }
    }
}

// With no effects showing, the avatar module runs the publication at once:
// every gain is published by itself.
TEST(ChCliPoints, GainsPublishAtOnceWhenTheAvatarShowsNoEffects) {
    PointsScope scope;
    // Undoes the hold taken by the PointsScope constructor, so the publication runs inside the
    // handler call.
    AvHoldDeferredForTest(0);
    ChCliOnMsgef(9, 11);
    EXPECT_EQ(ChCliGetPoints(9), 11u);
    ChCliOnMsgef(9, 5);
    EXPECT_EQ(ChCliGetPoints(9), 16u);
    // The chat line carries the published total, not the gain: after 11 and then 5 it shows 16.
    // The class follows the total too, 10 for 11 and 15 for 16.
    EXPECT_EQ(scope.TakeUi(), std::vector<std::string>({"10000066 9", "1000007e 10 84410(1=11,2=10)", "10000066 9",
                                                        "1000007e 10 84410(1=16,2=15)"}));
    // Back at 0, so no publication is left counted as pending.
    EXPECT_EQ(scope.context->pointsPublishCounter, 0u);
}

TEST(ChCliPoints, ComparisonOfKindsOneAndThreeReadsPublishedValues) {
    const struct {
        // The expected result is 4 when equal, 1 when kind 1 is below kind 3 and 0 when it is
        // above. The row with 0x80000000 shows that the comparison is unsigned, since a signed one
        // would find that value below 0.
        uint32_t one, three, result;
    } rows[] = {{5, 5, 4}, {5, 9, 1}, {9, 5, 0}, {0, 0x80000000u, 1}};
    for (const auto &r : rows) {
        PointsScope scope;
        PtsOnEa({0, r.one, 0, r.three, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        EXPECT_EQ(ChCliComparePoints(), r.result) << r.one << " vs " << r.three;
        // A gain not yet published does not count.
        ChCliOnMsgef(3, 100);
        EXPECT_EQ(ChCliComparePoints(), r.result);
    }
}

// Values, flags, the panel, the bit set and the relayed notices: each row
// a handler call and the UI messages it posts.
struct PtsNoticeRow {
    // Used as the trace label, so a failure names its row.
    const char *what;
    std::function<void()> call;
    // The exact lines expected, in order; an empty list means that the call posts nothing.
    std::vector<std::string> ui;
    // Whether the log must say that something was dropped. It is separate from ui because a row
    // may do both: the second panel is refused after the first has been posted.
    bool dropped = false;
};

TEST(ChCliPoints, HandlersPostTheirRecords) {
    // Captured by reference in the row that uses it, so it has to outlive the loop over the rows.
    const AgentPosition point{1.5f, -2.0f, 3, 0};
    // Some derived values: 5 * 0.2 gives the scaled 1, with the raw 5 kept beside it. Gains (1, 2,
    // 3) land in the entry as 4 1 3 2, the last two swapped. Agent event 0 splits 7 into its bits
    // 1 and 2, unshifted. The timed notice turns 3 seconds into 3 * 1000 + 500 ms.
    const PtsNoticeRow rows[] = {
        {"single value 2", [] { ChCliOnMsgec(42); }, {"10000068"}},
        {"single value 4", [] { ChCliOnMsgee(7); }, {"1000006a"}},
        {"value pair", [] { ChCliOnMsgfd(3, 4); }, {"1000006c 3 4"}},
        {"formation", [] { ChCliOnMsg70(200); }, {"10000035 200"}},
        {"server text", [] { ChCliOnMsg34(u"Vendral"); }, {"10000028 'Vendral'"}},
        {"server pair", [] { ChCliOnMsg45(1, 2); }, {"10000070 1 2"}},
        {"server triple", [] { ChCliOnMsg46(1, 2, 3); }, {"10000072 1 2 3"}},
        {"server position", [&point] { ChCliOnMsg47(8, 9, &point); }, {"10000073 8 9 1.5 -2 3 0"}},
        {"scaled value: a x 0.2", [] { ChCliOnMsg6b(5, 77); }, {"10000034 77 1 5 0"}},
        {"gain values {4, a, c, b}", [] { ChCliOnMsg6c(1, 2, 3); }, {"10000150 0 1 {4 1 3 2 }"}},
        {"gain values all 0: an empty list", [] { ChCliOnMsg6c(0, 0, 0); }, {"10000150 0 0 null"}},
        {"agent event 0: the two low bits", [] { ChCliOnMsg83(12, 0, 7); }, {"10000040 12 1 2"}},
        {"agent event 1", [] { ChCliOnMsg83(12, 1, 7); }, {"10000041 12"}},
        {"agent event 2", [] { ChCliOnMsg83(12, 2, 7); }, {"10000042 12 7"}},
        {"agent events 3 to 5 carry nothing",
         [] {
             ChCliOnMsg83(12, 3, 7);
             ChCliOnMsg83(12, 4, 7);
             ChCliOnMsg83(12, 5, 7);
         },
         {"10000043", "10000044", "10000045"}},
        {"agent event of another kind posts nothing", [] { ChCliOnMsg83(12, 255, 7); }, {}},
        {"timed notice: 3 s is 3500 ms", [] { ChCliOnMsg7a(0x20, u"Tol", 3, 5, 6); }, {"100000de 32 'Tol' 5 3500 6"}},
        {"timed notice with flag 0x10000000 is dropped", [] { ChCliOnMsg7a(0x10000001, u"Tol", 3, 5, 6); }, {}, true},
        {"timed notice end", [] { ChCliOnMsg7b(9); }, {"100000df 9"}},
        {"chat notice", [] { ChCliOnMsgb9(); }, {"10000145 0 0 1"}},
        {"name notice", [] { ChCliOnMsgfe(u"Tolvaric", 3); }, {"1000006d 3 'Tolvaric'"}},
        {"text pair notice", [] { ChCliOnMsgc1(1, 2, 3, u"a", u"b"); }, {"10000157 1 'a' 2 'b' 3"}},
        {"attribute panel made, renamed, revalued",
         [] {
             // Each call changes only its part of the stored panel: the rename keeps 1 to 6, and
             // the new values keep the new name.
             ChCliOnMsg31(u"Vendral", 1, 2, 3, 4, 5, 6);
             ChCliOnMsg32(u"Tolvaric");
             ChCliOnMsg33(9, 8, 7, 6, 5, 4);
         },
         {"1000002a 'Vendral' 1 2 3 4 5 6 0", "1000002b 'Tolvaric' 1 2 3 4 5 6 0",
          "1000002c 'Tolvaric' 9 8 7 6 5 4 0"}},
        {"a panel's name without a panel is dropped", [] { ChCliOnMsg32(u"Tolvaric"); }, {}, true},
        {"a panel's values without a panel are dropped", [] { ChCliOnMsg33(1, 2, 3, 4, 5, 6); }, {}, true},
        {"a second panel is dropped, the first kept",
         [] {
             ChCliOnMsg31(u"Vendral", 1, 2, 3, 4, 5, 6);
             ChCliOnMsg31(u"Tolvaric", 0, 0, 0, 0, 0, 0);
             // The values go to the panel that was kept, so the last message still names
             // "Vendral".
             ChCliOnMsg33(7, 7, 7, 7, 7, 7);
         },
         {"1000002a 'Vendral' 1 2 3 4 5 6 0", "1000002c 'Vendral' 7 7 7 7 7 7 0"}, true},
        {"server bit 40 set, entry {4, a, 0, b}", [] { ChCliOnMsgfc(40, 5, 6); }, {"10000153 0 1 {4 5 0 6 }"}},
    };
    for (const PtsNoticeRow &row : rows) {
        SCOPED_TRACE(row.what);
        // A new context for each row; a panel left by an earlier row would turn the rows that
        // expect no panel into false failures.
        PointsScope scope;
        LogCapture log;
        row.call();
        // The queries see the panel the posts showed, or none.
        const bool panelPosted = !row.ui.empty() && row.ui[0].rfind("1000002a", 0) == 0;
        // A panel exists after the call exactly when the row's first message announced one, so the
        // rows need no separate field for it.
        EXPECT_EQ(ChCliGetAttribPanel() != nullptr, panelPosted);
        EXPECT_EQ(scope.TakeUi(), row.ui);
        const std::string lines = log.Take();
        // Checked in both directions: a refusal must be logged, and a row that is accepted must
        // not log one.
        EXPECT_EQ(lines.find("dropped") != std::string::npos, row.dropped) << lines;
    }
}

TEST(ChCliPoints, StoredValuesAreWhatTheQueriesRead) {
    PointsScope scope;
    // The values 11 to 14 are chosen so that the loop below can expect 10 + n for single value n.
    ChCliOnMsgeb(11);
    ChCliOnMsgec(12);
    ChCliOnMsged(13);
    ChCliOnMsgee(14);
    ChCliOnMsg7c(0x7c7c);
    ChCliOnMsg7d(0x7d7d);
    ChCliOnMsg70(3);
    ChCliOnMsgfd(21, 22);
    ChCliOnMsgf3(99);
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(ChCliGetSingleValue(n), 10 + n);
    EXPECT_EQ(ChCliGetValue7C(), 0x7c7cu);
    EXPECT_EQ(scope.context->value7d, 0x7d7du);
    EXPECT_EQ(ChCliGetValue70(), 3u);
    EXPECT_EQ(ChCliGetPairFirst(), 21u);
    EXPECT_EQ(ChCliGetPairSecond(), 22u);
    // The relation queries compare agents' groups with this one.
    EXPECT_EQ(scope.context->ownGroupKey, 99u);
}

TEST(ChCliPoints, ServerBitSetIsReplacedOrExtended) {
    PointsScope scope;
    // Bit 100 lies in word 100 / 32 = 3, so the set grows to four words.
    ChCliOnMsgfc(100, 0, 0);
    EXPECT_EQ(scope.context->serverBits.count, 4u);
    const uint32_t words[2] = {0x80000001u, 0x2u};
    ChCliOnMsgfb(2, words);
    ASSERT_EQ(scope.context->serverBits.count, 2u) << "replaced whole, bit 100 gone";
    EXPECT_EQ(scope.context->serverBits[0], 0x80000001u);
    EXPECT_EQ(scope.context->serverBits[1], 0x2u);
    ChCliOnMsgfc(0xFFFF, 0, 0);
    // 65535 / 32 is 2047, hence 2048 words.
    EXPECT_EQ(scope.context->serverBits.count, 2048u) << "the highest 16-bit bit number";
    EXPECT_EQ(ChCliBitSetTest(&scope.context->serverBits, 0xFFFF), 1u);
    // A count of 0 empties the set, and a null pointer is accepted with it.
    ChCliOnMsgfb(0, nullptr);
    EXPECT_EQ(scope.context->serverBits.count, 0u);

    // What no decoded message can carry is dropped, the set unchanged.
    ChCliOnMsgfc(4, 0, 0);
    // Discards the posts of the accepted calls, so that the check for an empty list below speaks
    // only of the refused ones.
    scope.TakeUi();
    LogCapture log;
    ChCliOnMsgfc(0x10000, 0, 0);
    uint32_t many[33] = {};
    ChCliOnMsgfb(33, many);
    EXPECT_EQ(scope.context->serverBits.count, 1u);
    EXPECT_EQ(scope.context->serverBits[0], 0x10u);
    EXPECT_TRUE(scope.TakeUi().empty());
    const std::string lines = log.Take();
    EXPECT_NE(lines.find("ChCliOnMsgfc"), std::string::npos) << lines;
    EXPECT_NE(lines.find("ChCliOnMsgfb"), std::string::npos) << lines;
}

TEST(ChCliPoints, CharacterPreferencesGoToTheLoaderAndAnEmptyBlobWithoutBytes) {
    PointsScope scope;
    const uint8_t bytes[3] = {1, 2, 3};
    ChCliOnMsgb6(3, bytes);
    // The pointer is valid here although the size is 0, so the 0xEE recorded for this call shows
    // that the handler itself withholds the bytes.
    ChCliOnMsgb6(0, bytes);
    ASSERT_EQ(scope.prefs.size(), 2u);
    EXPECT_EQ(scope.prefs[0].first, 3u);
    EXPECT_EQ(scope.prefs[0].second, std::vector<uint8_t>({1, 2, 3}));
    EXPECT_EQ(scope.prefs[1].first, 0u);
    EXPECT_EQ(scope.prefs[1].second, std::vector<uint8_t>({0xEE})) << "size 0 passes no bytes";
}

// ---------------------------------------------------------------------------
// Titles and tracks
// ---------------------------------------------------------------------------
void PtsTitle(uint32_t index, uint32_t word1, const char16_t *text2) {
    // The first word is 10 + index and the constants after word1 equal their positions, so a
    // mixed-up field shows: title 3 with word1 0 must read 13 0 2 3 4 5 6 7.
    ChCliOnMsgf7(index, 10 + index, word1, 2, 3, 4, 5, 6, 7, u"One", text2);
}

TEST(ChCliTitles, TableGrowsAndTheSecondWordFollowsOnlyTitlesWithASecondText) {
    PointsScope scope;
    PtsTitle(3, 0, u"Vendral");
    PtsTitle(5, 8, u"");
    EXPECT_EQ(scope.TakeUi(), std::vector<std::string>({"10000065 3", "10000065 5"}));
    // The size is the highest index plus one; records 0 to 2 and 4 exist only as filler.
    ASSERT_EQ(scope.context->titles.count, 6u);
    const ChCliTitleRecord *title = ChCliTitleGet(3);
    EXPECT_EQ(std::vector<uint32_t>(title->words, title->words + 8), std::vector<uint32_t>({13, 0, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(PtsNarrow(ChCliTitleGetText1(3)), "One");
    EXPECT_EQ(PtsNarrow(ChCliTitleGetText2(3)), "Vendral");
    EXPECT_EQ(PtsNarrow(ChCliTitleGetText2(5)), "");
    EXPECT_EQ(ChCliTitleGet(0)->text2, nullptr) << "grown records are empty";

    // Of the four updates only this one takes effect: it stores the new second word and posts the
    // title again.
    ChCliOnMsgf6(3, 44);
    ChCliOnMsgf6(5, 45);   // empty second text: nothing
    ChCliOnMsgf6(1, 46);   // grown, never described: nothing
    ChCliOnMsgf6(9, 47);   // past the table: nothing, no growth
    EXPECT_EQ(scope.TakeUi(), std::vector<std::string>({"10000065 3"}));
    EXPECT_EQ(ChCliTitleGetWord1(3), 44u);
    EXPECT_EQ(ChCliTitleGetWord1(5), 8u);
    EXPECT_EQ(ChCliTitleGetWord1(9), 0u);
    EXPECT_EQ(scope.context->titles.count, 6u);

    // Replaced whole by a later 0xf7.
    ChCliOnMsgf7(3, 1, 0, 0, 0, 0, 0, 0, 0, u"", u"Two");
    EXPECT_EQ(PtsNarrow(ChCliTitleGetText1(3)), "");
    EXPECT_EQ(ChCliTitleGetWord1(3), 0u);

    LogCapture log;
    // For this index the size needed, index + 1, would wrap to 0 in 32 bits, so the message has to
    // be refused and the table left at six.
    ChCliOnMsgf7(0xFFFFFFFF, 0, 0, 0, 0, 0, 0, 0, 0, u"a", u"b");
    EXPECT_NE(log.Take().find("dropped"), std::string::npos);
    EXPECT_EQ(scope.context->titles.count, 6u);
}

TEST(ChCliTitles, EnumerationVisitsTitlesWithASecondWord) {
    PointsScope scope;
    uint32_t cursor = 0;
    EXPECT_EQ(ChCliTitleEnum(&cursor), 0xFFFFFFFFu) << "no table";
    for (uint32_t i = 0; i < 4; ++i)
        PtsTitle(i, 0, u"x");
    cursor = 0;
    EXPECT_EQ(ChCliTitleEnum(&cursor), 0xFFFFFFFFu) << "all second words 0";
    // Titles 1, 3 and 4 now have a nonzero second word, while 0 and 2 keep 0 and are skipped.
    // Title 4 has an empty second text and is still visited, so the text plays no part here.
    PtsTitle(1, 5, u"x");
    PtsTitle(3, 0xFFFFFFFF, u"x");
    PtsTitle(4, 1, u"");
    std::vector<uint32_t> seen;
    cursor = 0;
    // 0xFFFFFFFF marks the end. The cursor has to start at 0 and be passed back untouched between
    // calls.
    for (uint32_t i = ChCliTitleEnum(&cursor); i != 0xFFFFFFFFu; i = ChCliTitleEnum(&cursor))
        seen.push_back(i);
    EXPECT_EQ(seen, std::vector<uint32_t>({1, 3, 4}));
    cursor = 2;
    EXPECT_EQ(ChCliTitleEnum(&cursor), 3u);
    // The cursor ends one past the title returned, so the next call goes on from there: starting
    // at 2, title 2 is skipped, 3 is returned and 4 is left.
    EXPECT_EQ(cursor, 4u);
}

TEST(ChCliTitles, TrackValuesAndLinesAreFormatted) {
    PointsScope scope;
    const struct {
        uint32_t flags, value;
        const char *text;
    } formats[] = {
        {1, 125, "33145(1=12,2=5)"},
        {0, 125, "4(1=125)"},
        {3, 9, "33145(1=0,2=9)"},
        {2, 0xFFFFFFFF, "4(1=4294967295)"},
    };
    // Bit 0 of the flags alone chooses the form. When set, the value is split into tenths, 125
    // into 12 and 5, and 9 into 0 and 9; when clear, as with flags 0 and 2, the number is shown
    // whole.
    for (const auto &f : formats)
        EXPECT_EQ(PtsRead(ChCliFormatTrackValue(f.flags, f.value)), f.text) << f.flags << " " << f.value;

    const TextString coded = TextEncodeId(777);
    // Copied into a string of its own, so that the later comparison does not depend on what the
    // encoder's pointer refers to by then.
    std::u16string name(coded, coded + StrLenW(coded));
    // The higher index comes first, so the second call has to fill track 0 of a table that already
    // has three entries without disturbing track 2.
    ChCliOnMsgf4(2, 1, 125, name.c_str());
    ChCliOnMsgf4(0, 0, 7, u"plain");
    EXPECT_TRUE(scope.TakeUi().empty()) << "tracks post nothing";
    ASSERT_EQ(scope.context->tracks.count, 3u);
    EXPECT_EQ(ChCliTrackGet(2)->values[0], 1u);
    EXPECT_EQ(ChCliTrackGet(2)->values[1], 125u);
    // A last argument of 0 returns the stored name as it is; 1 returns the composed line. The
    // middle argument picks how that line starts, id 10 for 1 and id 11 for 0.
    EXPECT_EQ(std::u16string(ChCliTrackGetText(2, 1, 0)), name);
    EXPECT_EQ(PtsRead(ChCliTrackGetText(2, 1, 1)), "10+33146(10=[777],11=[33145(1=12,2=5)])");
    EXPECT_EQ(PtsRead(ChCliTrackGetText(2, 0, 1)), "11+33146(10=[777],11=[33145(1=12,2=5)])");
    // A name that is not coded text shows as an empty one.
    EXPECT_EQ(PtsRead(ChCliTrackGetText(0, 0, 1)), "11+33146(7='',11=[4(1=7)])");
    EXPECT_EQ(PtsNarrow(ChCliTrackGetText(0, 0, 0)), "plain");
}

// Leaving a map: the panel, the titles, the points and their pending
// publication go; the flag word, the tracks and the server bits stay.
TEST(ChCliPoints, ResetKeepsFlagsTracksAndServerBitsOnly) {
    PointsScope scope;
    // Everything is given a nonzero value before the reset, so that a field which is cleared and
    // one which is kept cannot look alike.
    ChCliOnMsg31(u"Vendral", 1, 2, 3, 4, 5, 6);
    PtsTitle(2, 5, u"x");
    ChCliOnMsgf4(1, 1, 125, u"Tolvaric");
    PtsOnEa({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // This gain's publication is still held when the reset comes, and is released only near the
    // end of the test.
    ChCliOnMsgef(9, 3);
    ChCliOnMsgf0(0x5, 0);
    ChCliOnMsgfc(40, 0, 0);
    ChCliOnMsgeb(8);
    ChCliOnMsgfd(1, 2);
    // Clears the set-up's messages, so that both later checks for an empty list cover only the
    // reset and what follows it.
    scope.TakeUi();

    ChCliReset();

    EXPECT_EQ(ChCliGetAttribPanel(), nullptr);
    EXPECT_EQ(scope.context->titles.count, 0u);
    uint32_t cursor = 0;
    EXPECT_EQ(ChCliTitleEnum(&cursor), 0xFFFFFFFFu);
    for (uint32_t kind = 0; kind < kChCliPointKinds; ++kind) {
        EXPECT_EQ(scope.context->points.kinds[kind].current, 0u) << kind;
        EXPECT_EQ(ChCliGetPoints(kind), 0u) << kind;
    }
    EXPECT_EQ(ChCliGetSingleValue(1), 0u);
    EXPECT_EQ(ChCliGetPairFirst(), 0u);
    // The mask was 0 and the word started at 0, so value 0x5 was stored as it is and has to come
    // through the reset unchanged.
    EXPECT_EQ(scope.context->playerFlags, 0x5u);
    EXPECT_EQ(ChCliBitSetTest(&scope.context->serverBits, 40), 1u);
    ASSERT_EQ(scope.context->tracks.count, 2u);
    EXPECT_EQ(PtsNarrow(ChCliTrackGetText(1, 0, 0)), "Tolvaric");
    // The publication the avatar module still holds finds nothing to post.
    AvHoldDeferredForTest(0);
    EXPECT_TRUE(scope.TakeUi().empty());
    // The next map starts over: its first full set posts nothing.
    PtsOnEa({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    EXPECT_TRUE(scope.TakeUi().empty());
}

}  // namespace
