// Web links and server host names.
#include "Base/rtl/Url.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Base/rtl/ExeBase.h"
#include "Base/os/OsApi.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/PlatApi.h"
#include "Platform/PlatProcess.h"

namespace {

// ---------------------------------------------------------------------------
// Configuration: the sites behind the links, and the maker's network domain.
// ---------------------------------------------------------------------------
constexpr const char *kProductSite = "https://www.vendral.com";
// Like the other bases here it has no closing "/": the formats in UrlBuildPage supply the
// separator.
constexpr const char *kAccountSite = "https://account.tolvaric.com";
constexpr const char *kNewsPage = "https://www.vendral.com/news";
constexpr const char *kHelpCenter = "https://help.tolvaric.com/hc";
constexpr const char *kWiki = "https://wiki.vendral.com/index.php";
constexpr const char *kNetworkDomain = "tolvaric";
// The payment provider that charges a phone for the store (its secure web
// address, no closing "/"): given by the deployment; empty, its pages are
// never opened.
constexpr const char *kPaymentProviderSite = "";

// Forgotten-password support pages, by language.
struct PasswordPageRow {
    uint32_t language;
    const char *address;
};
// UrlBuildPage searches these rows by language; a language with no row gets kPasswordPageOther.
constexpr PasswordPageRow kPasswordPages[] = {
    {kLangKorean, "https://help.tolvaric.com/hc/kr/articles/forgotten-password"},
    {kLangFrench, "https://help.tolvaric.com/hc/fr/articles/mot-de-passe-oublie"},
    {kLangGerman, "https://help.tolvaric.com/hc/de/articles/passwort-vergessen"},
    {kLangItalian, "https://help.tolvaric.com/hc/it/articles/password-dimenticata"},
    {kLangSpanish, "https://help.tolvaric.com/hc/es/articles/contrasena-olvidada"},
    {kLangJapanese, "https://help.tolvaric.com/hc/jpn/articles/forgotten-password"},
};
constexpr const char *kPasswordPageOther = "https://help.tolvaric.com/hc/en-us/articles/forgotten-password";

// ---------------------------------------------------------------------------
// The link table.
// ---------------------------------------------------------------------------
enum LinkKind : uint32_t {
    kKindProduct = 0,   // product site: text as path, then the locale code
    kKindAccount = 1,   // account site: text as path
    kKindNews = 2,      // news page: text as item id, and the locale code
    kKindAddress = 3,   // text is the complete address
    kKindHelp = 4,      // help center: locale, then text as article path
    kKindWiki = 5,      // wiki: page text, else text, else "Main_Page"
    kKindPassword = 6,  // forgotten-password page of the language
    kKindNews2 = 7,     // as kKindNews
};

// What text means depends on kind: a path, an item id, a wiki page or a complete address.
struct LinkRow {
    LinkKind kind;
    const char *text;
};

// The position of a row is its link id, so rows must keep their order. If kUrlLinkCount grows, a
// row must be added with it: an entry left out would be zero-initialised to kKindProduct with a
// null text, which UrlBuildPage would dereference.
constexpr LinkRow kLinks[kUrlLinkCount] = {
    /* 0 */ {kKindAddress, ""},  // not a link
    /* 1 */ {kKindHelp, "3d-init-failure"},
    /* 2 */ {kKindHelp, "unsupported-hardware"},
    /* 3 */ {kKindWiki, "List_of_fansites"},
    /* 4 */ {kKindProduct, ""},
    /* 5 */ {kKindWiki, "Category:Guides"},
    /* 6 */ {kKindHelp, "graphics-driver-failure"},
    /* 7 */ {kKindHelp, "hardware-failure"},
    /* 8 */ {kKindHelp, "networknews"},
    /* 9 */ {kKindHelp, "new-player-faq"},
    /* 10 */ {kKindAddress, "https://account.tolvaric.com/"},
    /* 11 */ {kKindAccount, "password-reset"},
    /* 12 */ {kKindAddress, "https://account.tolvaric.com/password-change"},
    /* 13 */ {kKindHelp, "blocked-region"},
    /* 14 */ {kKindHelp, "gold-buying"},
    /* 15 */ {kKindAddress, "https://help.tolvaric.com/hc/en-us/articles/account-security"},
    /* 16 */ {kKindHelp, "open-proxy"},
    /* 17 */ {kKindAddress, "https://help.tolvaric.com/hc/"},
    /* 18 */ {kKindPassword, ""},
    /* 19 */ {kKindWiki, "Game_updates"},
    /* 20 */ {kKindWiki, ""},
    /* 21 */ {kKindNews, "2"},
    /* 22 */ {kKindNews, "4"},
    /* 23 */ {kKindNews, "5"},
    /* 24 */ {kKindNews, "1"},
    /* 25 */ {kKindNews, "3"},
    /* 26 */ {kKindAddress, "https://account.tolvaric.com/create?locale=chs"},
    /* 27 */ {kKindAddress, "https://account.tolvaric.com/create?locale=jpn"},
    /* 28 */ {kKindAddress, "https://account.tolvaric.com/create?locale=kr"},
    /* 29 */ {kKindAddress, "https://store.tolvaric.com/vendral"},
    /* 30 */ {kKindAddress, "https://account.tolvaric.com/create?locale=cht"},
    /* 31 */ {kKindAddress, "https://account.tolvaric.com/edit?locale=chs"},
    /* 32 */ {kKindAddress, "https://account.tolvaric.com/edit?locale=jpn"},
    /* 33 */ {kKindAddress, "https://account.tolvaric.com/manage"},
    /* 34 */ {kKindAddress, "https://account.tolvaric.com/edit?service=partner"},
    /* 35 */ {kKindAddress, "https://account.tolvaric.com/edit?locale=cht"},
    /* 36 */ {kKindAddress, "https://account.tolvaric.com/password-change?locale=cht"},
    /* 37 */ {kKindAddress, "https://account.tolvaric.com/login"},
    /* 38 */ {kKindAddress, "https://companion.vendral.com/"},
    /* 39 */ {kKindHelp, "articles/115015910888-Error-Code-45"},
    /* 40 */ {kKindNews2, "11"},
    /* 41 */ {kKindNews2, "12"},
    /* 42 */ {kKindNews2, "13"},
    /* 43 */ {kKindNews2, "14"},
    /* 44 */ {kKindNews2, "15"},
    /* 45 */ {kKindNews2, "16"},
    /* 46 */ {kKindNews2, "17"},
    /* 47 */ {kKindNews2, "18"},
    /* 48 */ {kKindAddress, "https://store.tolvaric.com/vendral"},
    /* 49 */ {kKindNews2, "20"},
    /* 50 */ {kKindNews2, "21"},
    /* 51 */ {kKindNews2, "23"},
};

// Indexed directly by the language value, so the order must match the kLang constants.
constexpr const char *kLocaleCodes[kLangCount] = {"en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru"};

// Stays below kLangCount because UrlSetLanguage, its one writer, replaces larger values; readers
// therefore index kLocaleCodes without a check.
std::atomic<uint32_t> g_language{kLangEnglish};
#if VD_TEST_BUILD
// Null means no override. Only the pointer is kept, so the string must outlive its use.
std::atomic<const char *> g_paymentSiteForTest{nullptr};
#endif

// Opener processes not yet reaped; each later open reaps those that ended.
constexpr int kMaxChildren = 16;
// Process ids, with 0 marking a free slot. Guarded by ChildLock.
int g_children[kMaxChildren];
// Created on first use; the static initialiser runs once even when several threads arrive
// together. The lock is never deleted.
OsCritSect *ChildLock() {
    static OsCritSect *lock = [] {
        auto *l = new OsCritSect;
        OsCritInit(l);
        return l;
    }();
    return lock;
}

// The caller holds ChildLock. This pass does not wait: an opener that is still running keeps its
// slot and is tried again at the next open.
void ReapChildrenLocked() {
    for (int &pid : g_children) {
        if (pid > 0 && PlatProcessReap(pid, false))
            pid = 0;
    }
}

bool IsWebAddress(const char *address) {
    return StrCompareNoCaseA(address, "http://", 7) == 0 || StrCompareNoCaseA(address, "https://", 8) == 0;
}

// Starts the desktop's opener on target. Failure is only logged, so callers learn nothing of it.
// The target is an argv element of its own, so spaces or "&" in it need no quoting here.
void Spawn(const char *target) {
    if (!PlatHasDisplay()) {
        LogPrintf(1, "No display to open %s", target);
        return;
    }
    // Held from the reaping until the new pid is stored, so two threads cannot claim the same
    // slot. It also stays held during the blocking wait at the end, which makes other openers wait
    // too.
    OsCritLock lock(ChildLock());
    ReapChildrenLocked();
    char opener[] = "xdg-open";
    char *argv[] = {opener, const_cast<char *>(target), nullptr};
    int error = 0;
    const int pid = PlatProcessStart(opener, argv, &error);
    // A pid of 0 reports failure and must not reach the table, where 0 means a free slot.
    if (pid == 0) {
        LogPrintf(1, "Cannot start xdg-open for %s (%d)", target, error);
        return;
    }
    for (int &slot : g_children) {
        if (slot == 0) {
            slot = pid;
            return;
        }
    }
    // Every slot holds an opener still running: wait for this one rather
    // than leave it unreaped.
    PlatProcessReap(pid, true);
}

}  // namespace

void UrlSetLanguage(uint32_t language) {
    // An unknown language falls back to English instead of being rejected.
    g_language.store(language < kLangCount ? language : kLangEnglish);
}

const char *UrlGetLocaleCode() {
    return kLocaleCodes[g_language.load()];
}

// Turns a table row into an address according to its kind. Only the wiki kind puts pageText into
// the result; callers with no page pass an empty string, since null asserts.
void UrlBuildPage(uint32_t linkId, const char *pageText, uint32_t outSize, char *out) {
    ASSERT(linkId != 0 && linkId < kUrlLinkCount);
    ASSERT(pageText);
    ASSERT(outSize != 0);
    ASSERT(out);
    const LinkRow &row = kLinks[linkId];
    // Read once, so the locale code and the password page agree even if another thread changes the
    // language meanwhile.
    const uint32_t language = g_language.load();
    const char *locale = kLocaleCodes[language];
    if (row.kind == kKindNews || row.kind == kKindAddress || row.kind == kKindHelp)
        ASSERTMSG(*pageText == '\0', "this link takes no page");

    switch (row.kind) {
    case kKindProduct:
        // An empty text drops its path segment, which avoids a double "/" before the locale.
        if (*row.text)
            StrPrintfA(out, outSize, "%s/%s/%s", kProductSite, row.text, locale);
        else
            StrPrintfA(out, outSize, "%s/%s", kProductSite, locale);
        break;
    case kKindAccount:
        StrPrintfA(out, outSize, "%s/%s", kAccountSite, row.text);
        break;
    case kKindNews:
    case kKindNews2:
        StrPrintfA(out, outSize, "%s?item=%s&locale=%s", kNewsPage, row.text, locale);
        break;
    case kKindAddress:
        StrCopyA(out, row.text, outSize);
        break;
    case kKindHelp:
        // The help center's English pages sit under "en-us", not the "en" of kLocaleCodes. Link 9
        // in English thus ends in "en-us/new-player-faq".
        StrPrintfA(out, outSize, "%s/%s/%s", kHelpCenter, language == kLangEnglish ? "en-us" : locale, row.text);
        break;
    case kKindWiki: {
        // The caller's page wins over the row's text. With no page given, link 5 yields
        // "Category:Guides" and link 20, whose text is empty, yields "Main_Page".
        const char *page = *pageText ? pageText : *row.text ? row.text : "Main_Page";
        StrPrintfA(out, outSize, "%s/%s", kWiki, page);
        break;
    }
    case kKindPassword: {
        const char *address = kPasswordPageOther;
        for (const PasswordPageRow &p : kPasswordPages) {
            if (p.language == language)
                address = p.address;
        }
        StrCopyA(out, address, outSize);
        break;
    }
    }
}

const char *UrlPaymentProviderSite() {
#if VD_TEST_BUILD
    if (const char *site = g_paymentSiteForTest.load())
        return site;
#endif
    return kPaymentProviderSite;
}

#if VD_TEST_BUILD
// Passing null restores the configured site.
void UrlSetPaymentProviderSiteForTest(const char *site) {
    g_paymentSiteForTest.store(site);
}
#endif

void UrlBuild(uint32_t linkId, uint32_t outSize, char *out) {
    UrlBuildPage(linkId, "", outSize, out);
}

void UrlOpen(uint32_t linkId) {
    // Addresses made from the table stay under 100 characters, so 256 bytes leave ample room; much
    // longer rows would need a larger buffer.
    char address[256];
    UrlBuild(linkId, sizeof address, address);
    UrlShellOpen(address);
}

// Builds the wiki link with a search query as its page text. This works only while kUrlLinkWiki
// names a row of the wiki kind, as other kinds do not use the page.
void UrlBuildWikiSearch(const char16_t *search, uint32_t outSize, char *out) {
    ASSERT(search && *search);
    constexpr char kPrefix[] = "?search=";
    char page[256];
    char utf8[sizeof page];
    StrToUtf8(utf8, search, sizeof utf8);
    // The encoded text is sized to fit behind the prefix, so the page is
    // never cut inside an escape.
    StrCopyA(page, kPrefix, sizeof page);
    // sizeof counts the terminator, so subtracting 1 gives 8 and the encoded text starts on the
    // prefix's closing zero. That leaves 248 bytes: at most 82 three-character escapes, and longer
    // searches are cut.
    UrlEncode(page + sizeof kPrefix - 1, utf8, sizeof page - (sizeof kPrefix - 1));
    UrlBuildPage(kUrlLinkWiki, page, outSize, out);
}

// Encodes text for a query: letters, digits and "_" stay, a space becomes "+", every other byte
// becomes "%" and two hex digits. For example, "a b&" becomes "a+b%26". The bytes are read
// unsigned so that UTF-8 bytes above 0x7F shift correctly.
void UrlEncode(char *out, const char *text, uint32_t outSize) {
    ASSERT(outSize != 0);
    uint32_t n = 0;
    for (const uint8_t *p = reinterpret_cast<const uint8_t *>(text); *p; ++p) {
        const uint8_t c = *p;
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        const uint32_t piece = keep || c == ' ' ? 1 : 3;
        // The ">=" keeps one byte for the terminator, and a piece is written whole or not at all.
        // An escape at n = 0 fits an outSize of 4 but not 3. Encoding stops at the first piece
        // that does not fit.
        if (n + piece >= outSize)
            break;
        if (keep) {
            out[n++] = static_cast<char>(c);
        } else if (c == ' ') {
            out[n++] = '+';
        } else {
            out[n++] = '%';
            out[n++] = HexDigit(c >> 4);
            // Passes the whole byte, so this relies on HexDigit using only the low four bits.
            out[n++] = HexDigit(c);
        }
    }
    out[n] = '\0';
}

// Opens web addresses only; anything else is logged and dropped, because the opener would also
// accept files and other schemes.
void UrlShellOpen(const char *address) {
    ASSERT(address && *address);
    if (!IsWebAddress(address)) {
        LogPrintf(2, "Not a web address, not opened: %s", address);
        return;
    }
    Spawn(address);
}

// Unlike UrlShellOpen, this also takes a file path: text without a web scheme is converted to
// native form before it is opened.
void UrlShellOpenW(const char16_t *address) {
    ASSERT(address && *address);
    char target[1024];
    // UTF-8 needs at most three bytes per UTF-16 unit (a surrogate pair takes four for two units).
    // So 341 units pass, 341 * 3 + 1 = 1024, and 342 are refused rather than cut to a different
    // address.
    if (StrLenW(address) * 3 + 1 > sizeof target) {
        LogPrintf(2, "Address too long to open");
        return;
    }
    OsWideToAnsi(target, address, sizeof target);
    if (!IsWebAddress(target)) {
        // Text with some other scheme is refused here, so only text without "://" is treated as a
        // path.
        if (strstr(target, "://")) {
            LogPrintf(2, "Not a web address or file, not opened: %s", target);
            return;
        }
        // A program path: the opener takes the system's form of it.
        if (!OsPathToNative(address, target, sizeof target))
            return;
    }
    Spawn(target);
}

// Builds a server host name. Prefix "Auth", number 3 and replica 2 give "Auth3.2.", then the
// network domain and "com"; replica 1 adds no part of its own, giving "Auth3.".
void DnsNameBuild(uint32_t domainIndex, const char16_t *prefix, uint32_t number, uint32_t replica, uint32_t outSize,
                  char16_t *out, uint32_t flags) {
    ASSERT(domainIndex == 0);
    // Room for the dot, two digits and the terminator, so replica has to stay below 100.
    char16_t replicaPart[4] = u"";
    if (replica != 1)
        StrPrintfW(replicaPart, 4, u".%u", replica);
    // In DNS a closing dot marks a name as complete, so a resolver does not try its search domains
    // on it.
    const char16_t *top = (flags & kDnsNameFullyQualified) ? u"com." : u"com";
    // kNetworkDomain is a narrow string inside a wide format, hence %S where the other strings use
    // %s.
    StrPrintfW(out, outSize, u"%s%u%s.%S.%s", prefix, number, replicaPart, kNetworkDomain, top);
}
