// Web links and server host names: the addresses of the pages the client
// opens in the user's browser, by numeric link id, and the host names of its
// servers.
//
// The link ids, kinds, paths and page names are fixed; the sites themselves
// are configuration values kept together at the top of Url.cpp.
// All functions may be called from any thread.
#pragma once

#include <cstdint>

inline constexpr uint32_t kUrlLinkCount = 52;  // ids 1..51; 0 is no link
inline constexpr uint32_t kUrlLinkWiki = 20;

// Sets the link language (a Language value); anything outside 0..10 selects
// English.
void UrlSetLanguage(uint32_t language);
// The locale code of the link language ("en", "kr", ... "ru").
const char *UrlGetLocaleCode();

// Builds the address of a link into out (bounded, always terminated). Only
// links of the wiki kind use pageText (else their own page, else
// "Main_Page").
// REQUIRES: 1 <= linkId <= 51, pageText and out not null, outSize != 0, and
// pageText empty for the news, complete-address and help-center kinds.
void UrlBuildPage(uint32_t linkId, const char *pageText, uint32_t outSize, char *out);
void UrlBuild(uint32_t linkId, uint32_t outSize, char *out);
// The payment provider's site (the store's pay-by-phone pages lie below
// it), "" when the deployment gives none.
const char *UrlPaymentProviderSite();
#if VD_TEST_BUILD
// null: the configured site again.
void UrlSetPaymentProviderSiteForTest(const char *site);
#endif
// Opens a link in the browser.
void UrlOpen(uint32_t linkId);
// The wiki's search page for a text: "?search=" and the text in UTF-8,
// percent-encoded, as the wiki link's page. REQUIRES: search not empty.
void UrlBuildWikiSearch(const char16_t *search, uint32_t outSize, char *out);

// Copies UTF-8 text to out keeping A-Z, a-z, 0-9 and '_', turning a blank
// into '+' and every other byte into '%' and two upper-case hex digits.
// Stops before a piece that would not fit whole, and terminates. Size out as
// 3 x length + 1 to take any text. REQUIRES: outSize != 0.
void UrlEncode(char *out, const char *text, uint32_t outSize);

// Hands an address to the desktop's opener (xdg-open, started directly,
// never through a shell). Without a display or an opener it only logs.
// The narrow form opens web addresses (http and https) only: its callers
// pass web pages, some of them from server data. The wide form also opens
// local files named by program paths ("\" separators). REQUIRES: address
// not empty.
void UrlShellOpen(const char *address);
void UrlShellOpenW(const char16_t *address);

// Builds a server host name: prefix, number, ".replica" unless replica is 1
// (at most 3 characters), the maker's network domain and "com" ("com." with
// flags bit 0, the fully qualified form). Bounded and terminated.
// REQUIRES: domainIndex == 0.
inline constexpr uint32_t kDnsNameFullyQualified = 1;
void DnsNameBuild(uint32_t domainIndex, const char16_t *prefix, uint32_t number, uint32_t replica, uint32_t outSize,
                  char16_t *out, uint32_t flags);
