/*
 * Builds a Windows-style command line from a Unix argv and proves that splitting it by the Windows
 * rules gives the same arguments back. The splitter here is written independently of the code
 * under test, so a quoting mistake can't cancel itself out. The order is init, get, release, and
 * after release the line must read as empty.
 */
#include <string>
#include <vector>

#include "Base/os/OsApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The Windows argument splitter's rules, for checking that the built command
// line splits back into the arguments it was made from.
std::vector<std::u16string> SplitLikeWindows(const std::u16string &line) {
    std::vector<std::u16string> args;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= line.size())
            break;
        std::u16string arg;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            size_t slashes = 0;
            while (i < line.size() && line[i] == u'\\') {
                ++slashes;
                ++i;
            }
            if (i < line.size() && line[i] == u'"') {
                // Backslashes count as escapes only before a quote: three and a quote give one
                // backslash and a literal quote, two and a quote give one backslash and toggle
                // quoting.
                arg.append(slashes / 2, u'\\');
                if (slashes % 2) {
                    arg += u'"';
                } else {
                    quoted = !quoted;
                }
                ++i;
            } else {
                arg.append(slashes, u'\\');
                // The run of backslashes may have ended at a separator or at the end of the line,
                // so both are tested again.
                if (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t')))
                    arg += line[i++];
            }
        }
        // Pushed even when empty, which is how "" survives as an argument.
        args.push_back(arg);
    }
    return args;
}

}  // namespace

TEST(OsCommandLine, QuotesArgumentsSoTheWindowsSplitterGetsThemBack) {
    std::vector<std::string> argv = {"/opt/vd/Vd", "-email", "a b@c", "", "say \"hi\"", "dir\\", "dir\\ x\\",
                                     "caf\xc3\xa9", "plain"};
    std::vector<char *> raw;
    for (auto &a : argv)
        raw.push_back(a.data());
    OsCmdLineInit(static_cast<int>(raw.size()), raw.data());
    std::u16string line = OsCmdLineGet();
    EXPECT_EQ(line.substr(0, 25), u"/opt/vd/Vd -email \"a b@c\"");
    auto back = SplitLikeWindows(line);
    ASSERT_EQ(back.size(), argv.size()) << std::string(line.begin(), line.end());
    EXPECT_EQ(back[3], u"");
    EXPECT_EQ(back[4], u"say \"hi\"");
    EXPECT_EQ(back[5], u"dir\\");
    EXPECT_EQ(back[6], u"dir\\ x\\");
    EXPECT_EQ(back[7], u"caf\u00e9");
    EXPECT_EQ(OsCmdLineRecord().owned, 1u);
    OsCmdLineRelease();
    EXPECT_EQ(std::u16string(OsCmdLineGet()), u"");
    // The caller's argv dies with this test: a later reader must not find it.
    EXPECT_EQ(OsCmdLineRecord().argc, 0);
    EXPECT_EQ(OsCmdLineRecord().argv, nullptr);
}
