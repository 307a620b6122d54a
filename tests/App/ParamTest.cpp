#include <cstring>
#include <string>
#include <vector>

#include "App/ParamApi.h"
#include "App/ParamPriv.h"
#include "TestSupport/TestSupport.h"

namespace {

struct Expected {
    const char *name;
    uint32_t kind;
    uint32_t id;
};

// The option table as it must stand, row by row.
const Expected kRows[] = {
    {"authsrv", 0x300, 39}, {"bmp", 0x000, 1},        {"character", 0x300, 40}, {"diag", 0x000, 3},
    {"dsound", 0x000, 4},   {"dx8", 0x000, 6},        {"email", 0x300, 41},     {"exit", 0x000, 37},
    {"fps", 0x400, 52},     {"fqdn", 0x000, 9},       {"lodfull", 0x000, 12},   {"image", 0x000, 5},
    {"map", 0x300, 42},     {"mce", 0x000, 25},       {"mute", 0x000, 15},      {"newauth", 0x000, 35},
    {"oldauth", 0x000, 23}, {"oldfov", 0x000, 21},    {"password", 0x300, 44},  {"perf", 0x000, 22},
    {"port", 0x400, 50},    {"portal", 0x300, 48},    {"portaldll", 0x300, 47}, {"repair", 0x000, 26},
    {"resetmap", 0x000, 27}, {"nofqdn", 0x000, 8},    {"noshaders", 0x000, 18}, {"nosound", 0x000, 19},
    {"noui", 0x000, 20},    {"sndasio", 0x000, 28},   {"sndfastbuf", 0x000, 29}, {"sndwinmm", 0x000, 30},
    {"uninstall", 0x000, 33}, {"update", 0x000, 34},  {"windowed", 0x000, 36},
};
static_assert(sizeof kRows / sizeof kRows[0] == kParamOptionCount);

// Every id reads as expected: only `set` (or nothing) has a value.
void ExpectOnly(const Expected *set) {
    for (uint32_t id = 0; id <= kParamFlagLast; ++id)
        EXPECT_EQ(ParamGetFlag(id), set && set->kind == 0 && set->id == id ? 1u : 0u) << "flag " << id;
    for (uint32_t id = kParamStringFirst; id <= kParamStringLast; ++id) {
        std::u16string want = set && set->kind == 0x300 && set->id == id ? u"v" + WideOf(std::to_string(id)) : u"";
        EXPECT_EQ(std::u16string(ParamGetString(id)), want) << "string " << id;
    }
    for (uint32_t id = kParamIntFirst; id <= kParamIntLast; ++id)
        EXPECT_EQ(ParamGetInt(id), set && set->kind == 0x400 && set->id == id ? id * 7 : 0u) << "integer " << id;
}

}  // namespace

TEST(Params, EachOfTheThirtyFiveRowsSetsItsOwnIdAndKind) {
    const ParamOption *table = ParamGetOptionTable();
    for (uint32_t row = 0; row < kParamOptionCount; ++row) {
        const Expected &e = kRows[row];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(std::u16string(table[row].name), WideOf(e.name)) << "row " << row;
        EXPECT_EQ(table[row].flags, e.kind);
        EXPECT_EQ(table[row].id, e.id);
        std::string line = "-" + std::string(e.name);
        if (e.kind == 0x300)
            line += "=v" + std::to_string(e.id);
        else if (e.kind == 0x400)
            line += "=" + std::to_string(e.id * 7);
        ParamParseForTest(WideOf(line).c_str());
        ExpectOnly(&e);
    }
}

TEST(Params, NoOptionsLeaveEverythingEmptyAndUnlistedIdsReadEmpty) {
    ParamParseForTest(u"");
    ExpectOnly(nullptr);
    ParamParseForTest(u"-nosoundwindowed -fps60 /email:a@b.c");
    EXPECT_EQ(ParamGetFlag(kParamNoSound), 1u);
    EXPECT_EQ(ParamGetFlag(kParamWindowed), 1u);
    EXPECT_EQ(ParamGetInt(kParamFps), 60u);
    EXPECT_EQ(std::u16string(ParamGetString(kParamEmail)), u"a@b.c");
    for (uint32_t id : {7u, 11u, 14u, 16u, 17u, 24u})
        EXPECT_EQ(ParamGetFlag(id), 0u);
    for (uint32_t id : {45u, 46u, 49u})
        EXPECT_EQ(std::u16string(ParamGetString(id)), u"");
    for (uint32_t id : {51u, 53u})
        EXPECT_EQ(ParamGetInt(id), 0u);
}

TEST(Params, StringsAreCutTo259Units) {
    const std::u16string longValue(300, u'q');
    ParamParseForTest((u"-map=" + longValue).c_str());
    EXPECT_EQ(std::u16string(ParamGetString(kParamMap)), longValue.substr(0, 259));
    EXPECT_EQ(ParamSetString(kParamMap, longValue.c_str()), 1u);
    EXPECT_EQ(std::u16string(ParamGetString(kParamMap)).size(), 259u);
    // A shorter value leaves nothing of the longer one behind.
    ParamSetString(kParamMap, u"s");
    const char16_t *slot = ParamGetString(kParamMap);
    for (uint32_t i = 1; i < kParamStringChars; ++i)
        ASSERT_EQ(slot[i], 0) << i;
}

TEST(Params, IdsOutsideTheirRangeAreFailedAssertions) {
    EXPECT_ASSERTS(ParamGetFlag(38));
    EXPECT_ASSERTS(ParamSetFlag(38, 1));
    EXPECT_ASSERTS(ParamGetString(37));
    EXPECT_ASSERTS(ParamGetString(50));
    EXPECT_ASSERTS(ParamSetString(50, u"x"));
    EXPECT_ASSERTS(ParamGetInt(49));
    EXPECT_ASSERTS(ParamGetInt(54));
    EXPECT_EQ(ParamSetFlag(kParamFqdn, 1), 1u);
    EXPECT_EQ(ParamGetFlag(kParamFqdn), 1u);
}

TEST(Params, TheProcessCommandLineIsParsedOnlyOnce) {
    ParamParseCommandLine();
    ParamSetFlag(kParamMute, 1);
    ParamParseCommandLine();
    EXPECT_EQ(ParamGetFlag(kParamMute), 1u) << "a second parse would have cleared it";
}

TEST(Params, PasswordValuesAreWipedFromTheArgumentMemory) {
    struct Row {
        std::vector<std::string> args;
        std::vector<std::string> wiped;  // what each argument reads as afterwards
    };
    const Row rows[] = {
        {{"Vd", "-password=hunter2", "-mute"}, {"Vd", "-password=", "-mute"}},
        {{"Vd", "/PASSWORD:hunter2"}, {"Vd", "/PASSWORD:"}},
        {{"Vd", "-password", "hunter2", "-fps", "60"}, {"Vd", "-password", "", "-fps", "60"}},
        {{"Vd", "-passwordhunter2"}, {"Vd", "-password"}},
        {{"Vd", "-windowedpassword=x y"}, {"Vd", "-windowedpassword="}},
        {{"Vd", "-email=password@x.y", "-password=a", "-password", "b"},
         {"Vd", "-email=password@x.y", "-password=", "-password", ""}},
        {{"Vd", "password", "-mute"}, {"Vd", "password", "-mute"}},
        // An empty value, or a lone "=" or ":", stands before the value the
        // user meant.
        {{"Vd", "-password=", "hunter2", "-mute"}, {"Vd", "-password=", "", "-mute"}},
        {{"Vd", "-password", "=", "hunter2", "-mute"}, {"Vd", "-password", "", "", "-mute"}},
        {{"Vd", "/password:", "", "hunter2"}, {"Vd", "/password:", "", ""}},
        {{"Vd", "-password", "=x", "-mute"}, {"Vd", "-password", "", "-mute"}},
    };
    for (const Row &r : rows) {
        std::vector<std::string> storage = r.args;
        std::vector<char *> argv;
        for (auto &s : storage)
            argv.push_back(s.data());
        ParamWipeSecretArgs(static_cast<int>(argv.size()), argv.data());
        for (size_t i = 0; i < argv.size(); ++i) {
            EXPECT_EQ(std::string(argv[i]), r.wiped[i]) << r.args[i];
            // Nothing of the value is left after the terminator either.
            for (size_t k = strlen(argv[i]); k < r.args[i].size(); ++k)
                EXPECT_EQ(argv[i][k], 0) << r.args[i];
        }
    }
}

// Each parse error is logged with the parser's message; after a password
// option, a rejected word may be the password, so its text is left out.
TEST(Params, ParseErrorsAreLoggedWithoutThePassword) {
    struct Row {
        const char16_t *line;
        const char *logged;
    } rows[] = {
        // A rejected option word is also offered as a plain word, which is
        // one too many.
        {u"-nosuchopt -exit", "Command line: Invalid argument: nosuchopt\nCommand line: Too many arguments: -nosuchopt\n"},
        {u"-nosuchpassword=hunter2",
         "Command line: Invalid argument: nosuchpassword\nCommand line: Too many arguments (argument not shown)\n"},
        {u"-fps=12x -mute", "Command line: Argument fps invalid value: 12x\n"},
        {u"-password= hunter2", "Command line: Too many arguments (argument not shown)\n"},
        {u"-password = hunter2", "Command line: Too many arguments (argument not shown)\n"},
    };
    for (const Row &row : rows) {
        LogCapture log;
        ParamParseForTest(row.line);
        EXPECT_EQ(log.Take(), row.logged);
    }
    ParamParseForTest(u"");
}
