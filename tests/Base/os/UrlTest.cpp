/*
 * Checks the builders for web addresses and server names, the URL encoder, and the calls that open
 * an address in the desktop's browser. The builders write into a caller's buffer and are compared
 * with exact strings, including cut and refused cases. Link addresses depend on a global language,
 * which one fixture resets after each test. The opening tests put a script in place of xdg-open
 * that writes its arguments to a file, and then wait for that file, since the opener runs as a
 * separate process.
 */
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "Base/exe/ExeApi.h"
#include "Base/os/OsApi.h"
#include "Base/files/RtlApi.h"
#include "TestSupport/TestSupport.h"

namespace {

// The buffer of 256 holds the addresses the tests expect. The default empty page stands for a link
// without a page name.
std::string Build(uint32_t link, const char *page = "") {
    char out[256];
    UrlBuildPage(link, page, sizeof out, out);
    return out;
}

// Restores the link language after each test.
struct UrlLinks : testing::Test {
    // Done in the destructor, so the language is reset even when an assertion ends the test early.
    // The tests count on English at their start.
    ~UrlLinks() override { UrlSetLanguage(kLangEnglish); }
};

TEST_F(UrlLinks, LocaleCodesFollowTheLanguageAndFallBackToEnglish) {
    // The position in the list is the language number, so the order must match the language
    // constants.
    const char *kCodes[] = {"en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru"};
    for (uint32_t language = 0; language < 11; ++language) {
        UrlSetLanguage(language);
        EXPECT_STREQ(UrlGetLocaleCode(), kCodes[language]);
        EXPECT_EQ(Build(4), std::string("https://www.vendral.com/") + kCodes[language]);
    }
    for (uint32_t bad : {11u, 0xFFFFFFFFu}) {
        // Russian is set first, so the "en" below can only come from the fallback and not from a
        // value that was left unchanged.
        UrlSetLanguage(kLangRussian);
        UrlSetLanguage(bad);
        EXPECT_STREQ(UrlGetLocaleCode(), "en") << bad;
    }
}

TEST_F(UrlLinks, EachKindBuildsItsAddress) {
    EXPECT_EQ(Build(1), "https://help.tolvaric.com/hc/en-us/3d-init-failure");
    EXPECT_EQ(Build(39), "https://help.tolvaric.com/hc/en-us/articles/115015910888-Error-Code-45");
    EXPECT_EQ(Build(11), "https://account.tolvaric.com/password-reset");
    EXPECT_EQ(Build(21), "https://www.vendral.com/news?item=2&locale=en");
    EXPECT_EQ(Build(51), "https://www.vendral.com/news?item=23&locale=en");
    EXPECT_EQ(Build(5, "X"), "https://wiki.vendral.com/index.php/X");
    // Without a page name link 5 leads to a category page and link 20 to the main page; a given
    // name replaces either.
    EXPECT_EQ(Build(5), "https://wiki.vendral.com/index.php/Category:Guides");
    EXPECT_EQ(Build(20), "https://wiki.vendral.com/index.php/Main_Page");
    EXPECT_EQ(Build(20, "Quest_Name"), "https://wiki.vendral.com/index.php/Quest_Name");
    EXPECT_EQ(Build(29), Build(48)) << "both lead to the store";

    UrlSetLanguage(kLangGerman);
    EXPECT_EQ(Build(1), "https://help.tolvaric.com/hc/de/3d-init-failure");
    EXPECT_EQ(Build(22), "https://www.vendral.com/news?item=4&locale=de");
    EXPECT_EQ(Build(40), "https://www.vendral.com/news?item=11&locale=de");

    // The forgotten-password page: one per listed language, one for the rest.
    std::vector<std::string> pages;
    // The addresses are collected by language number, so that the loops below can index them with
    // the language constants and compare each with the English one.
    for (uint32_t language = 0; language < 11; ++language) {
        UrlSetLanguage(language);
        pages.push_back(Build(18));
    }
    for (uint32_t language : {kLangKorean, kLangFrench, kLangGerman, kLangItalian, kLangSpanish, kLangJapanese})
        EXPECT_NE(pages[language], pages[kLangEnglish]) << language;
    for (uint32_t language : {kLangChineseTraditional, kLangChineseSimplified, kLangPolish, kLangRussian})
        EXPECT_EQ(pages[language], pages[kLangEnglish]) << language;

    // Every link builds a terminated web address.
    for (uint32_t link = 1; link < kUrlLinkCount; ++link)
        EXPECT_EQ(Build(link).rfind("https://", 0), 0u) << link;
}

TEST_F(UrlLinks, PreconditionsAndBounds) {
    char out[256];
    // Link 0 and link 52 lie just outside the valid range on either side.
    EXPECT_ASSERTS(UrlBuildPage(0, "", sizeof out, out));
    EXPECT_ASSERTS(UrlBuildPage(52, "", sizeof out, out));
    EXPECT_ASSERTS(UrlBuildPage(5, nullptr, sizeof out, out));
    EXPECT_ASSERTS(UrlBuildPage(5, "", 0, out));
    EXPECT_ASSERTS(UrlBuildPage(5, "", sizeof out, nullptr));
    // Only some kinds of link accept a page name. For the others a page that isn't empty is a
    // caller's mistake and asserts.
    for (uint32_t link : {21u, 10u, 1u})  // news, complete address, help center
        EXPECT_ASSERTS(UrlBuildPage(link, "page", sizeof out, out)) << link;
    // A short buffer cuts the address instead of asserting: 9 characters and the terminator fill
    // the 10.
    UrlBuildPage(11, "", 10, out);
    EXPECT_STREQ(out, "https://a");
    EXPECT_ASSERTS(UrlBuildWikiSearch(u"", sizeof out, out));
}

TEST(UrlEncode, MatchesPythonQuotePlusAndNeverCutsAnEscape) {
    // Expected values from python3 urllib.parse.quote_plus(text, safe=''),
    // for texts without '.', '-' and '~' (which Python keeps and this
    // encoder escapes).
    const struct {
        const char *text;
        const char *expected;
    } kCases[] = {
        {"a b&c", "a+b%26c"},
        {"Hello World", "Hello+World"},
        {"under_score", "under_score"},
        {"a+b=c?d/e#f%g", "a%2Bb%3Dc%3Fd%2Fe%23f%25g"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "%E6%97%A5%E6%9C%AC%E8%AA%9E"},
        {"tab\x09here", "tab%09here"},
        {"quote\x22'", "quote%22%27"},
        {"", ""},
        {"ALLCAPS0123456789", "ALLCAPS0123456789"},
        {"semi;colon,comma:colon@at!bang*star(paren)", "semi%3Bcolon%2Ccomma%3Acolon%40at%21bang%2Astar%28paren%29"},
        {"\xc2\xa0nbsp", "%C2%A0nbsp"},
        {"emoji \xf0\x9f\x98\x80", "emoji+%F0%9F%98%80"},
        {"back\x5cslash|pipe", "back%5Cslash%7Cpipe"},
        {"<>[]{}^`$", "%3C%3E%5B%5D%7B%7D%5E%60%24"},
        {"a.b-c~d", "a%2Eb%2Dc%7Ed"},
    };
    for (const auto &c : kCases) {
        // An escape turns one byte into three, so three times the length plus the terminator is
        // the most that can be needed. The 'x' filling makes a missing terminator visible.
        std::string out(3 * strlen(c.text) + 1, 'x');
        UrlEncode(out.data(), c.text, static_cast<uint32_t>(out.size()));
        EXPECT_STREQ(out.c_str(), c.expected) << c.text;
    }
    char small[8];
    // Each buffer size from 1 to 8 is tried. After "a+b" the escape "%26" needs a size of 6 + 1 =
    // 7, so sizes 4, 5 and 6 all stop at "a+b" instead of writing a part of it.
    for (uint32_t size = 1; size <= 8; ++size) {
        const char *kExpected[] = {"", "a", "a+", "a+b", "a+b", "a+b", "a+b%26", "a+b%26c"};
        UrlEncode(small, "a b&c", size);
        EXPECT_STREQ(small, kExpected[size - 1]) << size;
    }
    EXPECT_ASSERTS(UrlEncode(small, "a", 0));
}

TEST(UrlWikiSearch, EncodesUtf8BehindTheSearchForm) {
    char out[512];
    UrlBuildWikiSearch(u"a b&c", sizeof out, out);
    EXPECT_STREQ(out, "https://wiki.vendral.com/index.php/?search=a+b%26c");
    // One accented letter is two bytes in UTF-8 and so becomes two escapes, six characters in all.
    UrlBuildWikiSearch(u"\u00e9t\u00e9", sizeof out, out);
    EXPECT_STREQ(out, "https://wiki.vendral.com/index.php/?search=%C3%A9t%C3%A9");
    // A long text is cut whole escapes at a time: the page stays within 256
    // characters and ends in a complete escape.
    std::u16string longText(300, u'\u00e9');
    // Encoded in full, the 300 letters would take 1800 characters. The buffer of 512 is not what
    // limits the result here, but the page's own bound.
    UrlBuildWikiSearch(longText.c_str(), sizeof out, out);
    std::string page = strstr(out, "?search=");
    // "?search=" takes 8 characters and each letter 6, so 41 letters make 254 and a 42nd would go
    // past 255.
    EXPECT_LE(page.size(), 255u);
    EXPECT_EQ(page.substr(page.size() - 6), "%C3%A9");
}

// The first number follows the name directly. The second is added as ".2" but left out when it is
// 1, and the flag for a fully qualified name adds the final dot.
TEST(DnsName, BuildsServerHostNames) {
    char16_t out[64];
    DnsNameBuild(0, u"Auth", 1, 1, 64, out, 0);
    EXPECT_EQ(std::u16string(out), u"Auth1.tolvaric.com");
    DnsNameBuild(0, u"Auth", 1, 2, 64, out, 0);
    EXPECT_EQ(std::u16string(out), u"Auth1.2.tolvaric.com");
    DnsNameBuild(0, u"File", 12, 1, 64, out, kDnsNameFullyQualified);
    EXPECT_EQ(std::u16string(out), u"File12.tolvaric.com.");
    // The three characters include the dot, so 1234 comes out as ".12".
    DnsNameBuild(0, u"File", 3, 1234, 64, out, 0);
    EXPECT_EQ(std::u16string(out), u"File3.12.tolvaric.com") << "the replica part keeps 3 characters";
    // A size of 8 leaves 7 characters and the terminator. The host name is cut there, without an
    // assertion.
    DnsNameBuild(0, u"Auth", 1, 1, 8, out, 0);
    EXPECT_EQ(std::u16string(out), u"Auth1.t");
    EXPECT_ASSERTS(DnsNameBuild(1, u"Auth", 1, 1, 64, out, 0));
}

// A fake "xdg-open" first on PATH that records its arguments, one per line.
class UrlShell : public testing::Test {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so the old values are saved before any is
        // changed. An unset variable is kept as nullopt, because restoring it as an empty string
        // would not be the same.
        for (const char *var : {"PATH", "DISPLAY", "WAYLAND_DISPLAY"}) {
            const char *v = getenv(var);
            saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
        }
        record_ = dir_.Path() + "/args";
        const std::string opener = dir_.Path() + "/xdg-open";
        // The script writes to a temporary name and then renames it, so a reader sees either no
        // file or the complete list, never half of it.
        std::ofstream(opener) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << record_ << ".tmp\n"
                              << "mv " << record_ << ".tmp " << record_ << "\n";
        chmod(opener.c_str(), 0755);
        // The test's directory comes first, so its opener is found before an installed one. The
        // system directories stay on the path because the script needs mv.
        setenv("PATH", (dir_.Path() + ":/usr/bin:/bin").c_str(), 1);
        // Opening requires a display, so a name is set even on a machine without one. The Wayland
        // variable is removed so that a test can take the display away by unsetting DISPLAY alone.
        setenv("DISPLAY", ":99", 1);
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        for (auto &[var, value] : saved_) {
            if (value)
                setenv(var.c_str(), value->c_str(), 1);
            else
                unsetenv(var.c_str());
        }
    }
    // The recorded arguments, waiting up to 5 s; empty when none came.
    std::vector<std::string> Recorded(int waitMs = 5000) {
        // Looks every 20 ms and returns as soon as the file exists, so the full wait is spent only
        // when nothing was started.
        for (int waited = 0; waited <= waitMs; waited += 20) {
            std::ifstream in(record_);
            if (in) {
                std::vector<std::string> lines;
                for (std::string line; std::getline(in, line);)
                    lines.push_back(line);
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    TempDir dir_;
    std::string record_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UrlShell, OpenerGetsTheAddressAsOneArgumentWithoutAShell) {
    // The address contains a command substitution, a semicolon, a blank and an ampersand. Had a
    // shell read it or had it been split at the blank, the single recorded line would differ.
    const std::string address = "https://wiki.vendral.com/index.php/?search=$(touch pwned);x y&z";
    UrlShellOpen(address.c_str());
    EXPECT_EQ(Recorded(), std::vector<std::string>{address});
    struct stat st;
    // The substitution would have created this file in the working directory if a shell had run
    // it.
    EXPECT_NE(stat("pwned", &st), 0);
}

TEST_F(UrlShell, LinkIdsOpenTheirAddress) {
    UrlOpen(17);
    EXPECT_EQ(Recorded(), std::vector<std::string>{"https://help.tolvaric.com/hc/"});
}

TEST_F(UrlShell, WideFormOpensProgramPathsWithSlashes) {
    // A program path with backslashes is accepted by the wide form and reaches the opener as a
    // local path with slashes.
    UrlShellOpenW(u"\\tmp\\Vendral\\NetworkDiag.log");
    EXPECT_EQ(Recorded(), std::vector<std::string>{"/tmp/Vendral/NetworkDiag.log"});
}

TEST_F(UrlShell, NothingIsStartedForNonWebAddressesOrWithoutADisplay) {
    UrlShellOpen("file:///etc/passwd");
    UrlShellOpen("-help");
    UrlShellOpenW(u"ftp://example/file");
    // The last call uses a proper web address, so only the missing display can keep it from
    // starting the opener.
    unsetenv("DISPLAY");
    UrlShellOpen("https://www.vendral.com/en");
    // All four calls are checked with one wait. It is shorter than usual because the expected
    // outcome is that nothing arrives, which always takes the full time.
    EXPECT_TRUE(Recorded(300).empty());
    EXPECT_ASSERTS(UrlShellOpen(""));
    EXPECT_ASSERTS(UrlShellOpenW(u""));
}

}  // namespace
