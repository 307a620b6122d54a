// Command-line options: the option table, the parse at start-up and the
// getters.
#include "App/ParamApi.h"
#include "App/ParamPriv.h"

#include <atomic>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"

namespace {

constexpr uint32_t kFlag = kCmdSwitch;
constexpr uint32_t kString = kCmdString;
constexpr uint32_t kInt = kCmdUint;

// The table, in its order; the parser searches it as it stands.
constexpr ParamOption kOptions[kParamOptionCount] = {
    {kString, u"authsrv", kParamAuthSrv},
    {kFlag, u"bmp", kParamBmp},
    {kString, u"character", kParamCharacter},
    {kFlag, u"diag", kParamDiag},
    {kFlag, u"dsound", kParamDsound},
    {kFlag, u"dx8", kParamDx8},
    {kString, u"email", kParamEmail},
    {kFlag, u"exit", kParamExit},
    {kInt, u"fps", kParamFps},
    {kFlag, u"fqdn", kParamFqdn},
    {kFlag, u"lodfull", kParamLodFull},
    {kFlag, u"image", kParamImage},
    {kString, u"map", kParamMap},
    {kFlag, u"mce", kParamMce},
    {kFlag, u"mute", kParamMute},
    {kFlag, u"newauth", kParamNewAuth},
    {kFlag, u"oldauth", kParamOldAuth},
    {kFlag, u"oldfov", kParamOldFov},
    {kString, u"password", kParamPassword},
    {kFlag, u"perf", kParamPerf},
    {kInt, u"port", kParamPort},
    {kString, u"portal", kParamPortal},
    {kString, u"portaldll", kParamPortalDll},
    {kFlag, u"repair", kParamRepair},
    {kFlag, u"resetmap", kParamResetMap},
    {kFlag, u"nofqdn", kParamNoFqdn},
    {kFlag, u"noshaders", kParamNoShaders},
    {kFlag, u"nosound", kParamNoSound},
    {kFlag, u"noui", kParamNoUi},
    {kFlag, u"sndasio", kParamSndAsio},
    {kFlag, u"sndfastbuf", kParamSndFastBuf},
    {kFlag, u"sndwinmm", kParamSndWinMm},
    {kFlag, u"uninstall", kParamUninstall},
    {kFlag, u"update", kParamUpdate},
    {kFlag, u"windowed", kParamWindowed},
};

struct ParamState {
    // Flags are atomic because flag 9 may be set on the game's thread after
    // start-up while other threads read flags.
    std::atomic<uint32_t> flags[kParamFlagLast + 1];
    char16_t strings[kParamStringLast - kParamStringFirst + 1][kParamStringChars];
    uint32_t ints[kParamIntLast - kParamIntFirst + 1];
    bool parsed;
};

ParamState g_params{};

#if VD_TEST_BUILD
// The program parses one command line; only a test parses another after it.
void Clear() {
    for (auto &f : g_params.flags)
        f.store(0, std::memory_order_relaxed);
    MemZero(g_params.strings, sizeof g_params.strings);
    MemZero(g_params.ints, sizeof g_params.ints);
}
#endif

void StoreString(uint32_t id, const char16_t *text) {
    char16_t *slot = g_params.strings[id - kParamStringFirst];
    // Wipe the whole slot: a shorter value must not leave the tail of a
    // longer one (a password) behind.
    MemZero(slot, sizeof g_params.strings[0]);
    StrCopyW(slot, text, kParamStringChars);
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Where "password" starts in the name part of an option word (before any
// "=" or ":"), or -1.
long FindPasswordName(const char *word) {
    static const char kName[] = "password";
    for (long i = 1; word[i] && word[i] != '=' && word[i] != ':'; ++i) {
        long k = 0;
        while (kName[k] && AsciiLower(word[i + k]) == kName[k])
            ++k;
        if (!kName[k])
            return i;
    }
    return -1;
}

bool IsNameSeparator(char c) {
    return strchr(" \"\t\r\n\x1A-/=:+", c) != nullptr;
}

// An unknown option or a bad argument file ends the parse, so the options
// after it have no effect: the user is told why, in the log and in one line
// on standard error. An argument that may hold a password is not shown:
// an option word naming it that the parser rejected ("-xpassword=S"), or any
// word after a password option (it may be the value the user meant, as in
// "-password= S").
void ReportParseError(const char16_t *message, uint32_t, const char16_t *argument, const char16_t *, void *user) {
    const auto parser = static_cast<HCmdParser>(user);
    char line[kParamStringChars * 6 + 64];
    StrToUtf8(line, argument, sizeof line);
    const bool secret = ((line[0] == '-' || line[0] == '/') && FindPasswordName(line) >= 0) ||
                        CmdWasSeen(parser, kParamPassword);
    MemZero(line, sizeof line);
    if (secret) {
        const char16_t *colon = message;
        while (*colon && *colon != u':')
            ++colon;
        const int kind = static_cast<int>(colon - message);
        LogPrintf(1, "Command line: %.*S (argument not shown)", kind, message);
        StrPrintfA(line, sizeof line, "Vd: %.*S (argument not shown)\n", kind, message);
    } else {
        LogPrintf(1, "Command line: %S", message);
        StrPrintfA(line, sizeof line, "Vd: %S\n", message);
    }
    const size_t length = strlen(line);
    if (length == sizeof line - 1)
        line[length - 1] = '\n';  // cut: still one line
    PlatWriteStderr(line, length);
}

void Parse(const char16_t *commandLine) {
    HCmdParser parser = CmdParserCreate(kOptions, kParamOptionCount);
    ASSERT(parser);
    CmdParse(parser, nullptr, ReportParseError, commandLine, parser);
    for (const ParamOption &row : kOptions) {
        switch (row.flags & 0xFF00) {
        case kFlag:
            ASSERT(row.id <= kParamFlagLast);
            g_params.flags[row.id].store(CmdGetFlag(parser, row.id), std::memory_order_relaxed);
            break;
        case kString:
            ASSERT(row.id >= kParamStringFirst && row.id <= kParamStringLast);
            StoreString(row.id, CmdGetString(parser, row.id));
            break;
        case kInt:
            ASSERT(row.id >= kParamIntFirst && row.id <= kParamIntLast);
            g_params.ints[row.id - kParamIntFirst] = CmdGetNumber(parser, row.id);
            break;
        default:
            FATAL("unknown option kind");
        }
    }
    HandleClose(HandleOf(parser));  // the parser wipes its copies
}

}  // namespace

const ParamOption *ParamGetOptionTable() {
    return kOptions;
}

void ParamWipeSecretArgs(int argc, char **argv) {
    // Only the ASCII syntax of the words is read, so the UTF-8 bytes of the
    // values do not matter. Wiping a word that merely looks like the option
    // hides a harmless argument; missing one would leave the password
    // readable in /proc/<pid>/cmdline.
    bool valueNext = false;
    for (int i = 1; i < argc; ++i) {
        char *word = argv[i];
        if (!word)
            continue;
        if (valueNext) {
            // An empty value, or a lone "=" or ":", stands where the value
            // would: the value the user meant is the next word.
            valueNext = !word[0] || ((word[0] == '=' || word[0] == ':') && !word[1]);
            MemZero(word, strlen(word));
            continue;
        }
        if (word[0] != '-' && word[0] != '/')
            continue;
        const long at = FindPasswordName(word);
        if (at < 0)
            continue;
        char *rest = word + at + 8;
        if (*rest == '=' || *rest == ':') {
            ++rest;
            valueNext = !*rest;  // "-password= S"
        } else if (!*rest || IsNameSeparator(*rest)) {
            valueNext = true;  // the value is the next word
        }
        MemZero(rest, strlen(rest));
    }
}

void ParamParseCommandLine() {
    if (g_params.parsed)
        return;
    g_params.parsed = true;
    Parse(nullptr);
    // The password stays in the start block only: wipe it from the argument
    // memory (what /proc/<pid>/cmdline shows) and rebuild the UTF-16 copy
    // from what is left, wiping the old copy first. Whatever the parse made
    // of it: a parse that ended early, or a value the parser did not take,
    // still leaves the user's secret in the arguments.
    const OsCmdLine &record = OsCmdLineRecord();
    if (record.argv) {
        ParamWipeSecretArgs(record.argc, record.argv);
        if (record.owned && record.text)
            MemZero(record.text, StrLenW(record.text) * sizeof(char16_t));
        OsCmdLineInit(record.argc, record.argv);
    }
}

#if VD_TEST_BUILD
void ParamParseForTest(const char16_t *commandLine) {
    Clear();
    g_params.parsed = true;
    Parse(commandLine);
}
#endif

uint32_t ParamGetFlag(uint32_t id) {
    if (id > kParamFlagLast) {
        FATAL("flag option id out of range");
        return 0;
    }
    return g_params.flags[id].load(std::memory_order_relaxed);
}

uint32_t ParamSetFlag(uint32_t id, uint32_t value) {
    if (id > kParamFlagLast) {
        FATAL("flag option id out of range");
        return 0;
    }
    g_params.flags[id].store(value, std::memory_order_relaxed);
    return 1;
}

const char16_t *ParamGetString(uint32_t id) {
    if (id < kParamStringFirst || id > kParamStringLast) {
        FATAL("string option id out of range");
        return nullptr;
    }
    return g_params.strings[id - kParamStringFirst];
}

uint32_t ParamSetString(uint32_t id, const char16_t *text) {
    if (id < kParamStringFirst || id > kParamStringLast) {
        FATAL("string option id out of range");
        return 0;
    }
    StoreString(id, text ? text : u"");
    return 1;
}

uint32_t ParamGetInt(uint32_t id) {
    if (id < kParamIntFirst || id > kParamIntLast) {
        FATAL("integer option id out of range");
        return 0;
    }
    return g_params.ints[id - kParamIntFirst];
}
