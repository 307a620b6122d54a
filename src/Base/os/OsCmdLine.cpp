// The command line as one UTF-16 string, rebuilt from argv with the quoting
// that the Windows argument splitter undoes.
#include "Base/os/OsApi.h"

#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"

namespace {

OsCmdLine g_cmdLine{0, nullptr, 0, nullptr};
char16_t g_empty[1] = {0};

// Appends one argument quoted as the Windows splitter expects: quotes when it
// is empty or holds a blank, tab or quote; backslashes doubled before a quote.
size_t AppendQuoted(const char16_t *arg, size_t len, char16_t *out) {
    bool quote = len == 0;
    for (size_t i = 0; i < len; ++i) {
        if (arg[i] == u' ' || arg[i] == u'\t' || arg[i] == u'"')
            quote = true;
    }
    size_t n = 0;
    auto put = [&](char16_t c) {
        if (out)
            out[n] = c;
        ++n;
    };
    if (!quote) {
        for (size_t i = 0; i < len; ++i)
            put(arg[i]);
        return n;
    }
    put(u'"');
    size_t backslashes = 0;
    for (size_t i = 0; i < len; ++i) {
        if (arg[i] == u'\\') {
            ++backslashes;
            continue;
        }
        size_t times = arg[i] == u'"' ? backslashes * 2 + 1 : backslashes;
        for (size_t k = 0; k < times; ++k)
            put(u'\\');
        backslashes = 0;
        put(arg[i]);
    }
    for (size_t k = 0; k < backslashes * 2; ++k)
        put(u'\\');
    put(u'"');
    return n;
}

size_t BuildCommandLine(int argc, char **argv, char16_t *out) {
    size_t n = 0;
    for (int i = 0; i < argc; ++i) {
        // A UTF-16 form never has more units than the UTF-8 form has bytes.
        size_t bytes = strlen(argv[i]);
        ASSERT(bytes < 0x7FFFFFFF);
        char16_t *wide = static_cast<char16_t *>(MEM_ALLOC((bytes + 1) * sizeof(char16_t), 0));
        size_t len = OsAnsiToWide(wide, argv[i], static_cast<int32_t>(bytes + 1));
        if (i > 0) {
            if (out)
                out[n] = u' ';
            ++n;
        }
        n += AppendQuoted(wide, len, out ? out + n : nullptr);
        // An argument may be a password: leave no copy in freed memory.
        memset(wide, 0, (bytes + 1) * sizeof(char16_t));
        MemFree(wide);
    }
    return n;
}

}  // namespace

void OsCmdLineInit(int argc, char **argv) {
    OsCmdLineRelease();
    g_cmdLine.argc = argc;
    g_cmdLine.argv = argv;
    if (argc <= 0 || !argv) {
        g_cmdLine.text = g_empty;
        return;
    }
    size_t len = BuildCommandLine(argc, argv, nullptr);
    auto *text = static_cast<char16_t *>(MEM_ALLOC((len + 1) * sizeof(char16_t), 0));
    BuildCommandLine(argc, argv, text);
    text[len] = 0;
    g_cmdLine.text = text;
    g_cmdLine.owned = 1;
}

const char16_t *OsCmdLineGet() {
    return g_cmdLine.text ? g_cmdLine.text : g_empty;
}

const OsCmdLine &OsCmdLineRecord() {
    return g_cmdLine;
}

// The record forgets the caller's argv too: after a release nothing may read
// strings whose owner may be gone.
void OsCmdLineRelease() {
    if (g_cmdLine.owned)
        MemFree(g_cmdLine.text);
    g_cmdLine.owned = 0;
    g_cmdLine.text = nullptr;
    g_cmdLine.argc = 0;
    g_cmdLine.argv = nullptr;
}
