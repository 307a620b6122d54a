// The chat's rules as functions of their inputs: tabs, channels and
// colours, the composed line, the local slash words, and the log's rewriting
// of a decoded line into safe markup with template links.
#include <cstdio>

#include "Base/rtl/ExeBase.h"
#include "Client/Acct/AcctTemplate.h"
#include "Client/Mission/MsnApi.h"
#include "Game/Chat/GmChatInt.h"

namespace {

// A row's index is the tab number, so the order of the rows is part of the data.
struct TabRow {
    uint32_t channel;
    char16_t prefix;
    uint32_t key;
};
// Tabs are read by index but channels and keys by a search from the top, so each channel and each
// key may appear once only. Channel 12, for example, sits in row 4, with prefix '$' and key 52.
constexpr TabRow kTabs[kGmChatTabCount] = {
    {3, u'!', 49}, {0, u'%', 53}, {9, u'@', 50}, {11, u'#', 51}, {12, u'$', 52}, {14, u'"', 3},
};

// Length of both colour tables and the bound the lookups test, so a new channel needs an entry in
// each table.
constexpr uint32_t kChannelColors = 15;
constexpr uint32_t kOtherColor = 0xFFCCCCCC;
constexpr uint32_t kTextColors[kChannelColors] = {
    0xFFE0E0E0, 0xFFE0E0E0, 0xFFC0D0FF, 0xFFFFFFFF, 0xFFB0B0B0, 0xFF50FFDF, 0xFFFFFFFF, 0xFFCCCCCC,
    0xFF50FFDF, 0xFFE0E0E0, 0xFF80FF80, 0xFFE0E0E0, 0xFFFFC4C0, 0xFFFF9020, 0xFFE0E0E0,
};
constexpr uint32_t kLinkColors[kChannelColors] = {
    0xFFFFC060, 0xFF60A0FF, 0xFFC0D0FF, 0xFFFFFF80, 0xFFCCCCCC, 0xFF50FFDF, 0xFFFFFFFF, 0xFFCCCCCC,
    0xFFCCCCCC, 0xFF00FF60, 0xFF80FF80, 0xFF80C0FF, 0xFFFFC0C4, 0xFFFF9020, 0xFF80C0FF,
};

// The announce action, bound to Ctrl by default.
constexpr uint32_t kAnnounceAction = 148;

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(char16_t c) {
    return c == u' ' || (c >= 9 && c <= 13);
}

// Characters that start a line the user addressed himself.
bool IsLinePrefix(char16_t c) {
    switch (c) {
    case u'!':
    case u'"':
    case u'#':
    case u'$':
    case u'%':
    case u'/':
    case u'@':
        return true;
    default:
        return false;
    }
}

// Folds ASCII letters only; other letters must match exactly.
char16_t Lower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// The loop stops at the shorter word, so the last test demands that both end together: "wik" does
// not match "wiki".
bool SameWord(const std::u16string &a, const char16_t *b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return i == a.size() && !b[i];
}

// Several words may share an id, as the translations of "help" do with id 2.
struct Word {
    const char16_t *text;
    uint32_t id;
};
// Handled only while the mission's flag C is set.
constexpr Word kMissionWords[] = {{u".examine", 1}, {u".toggleexamine", 2}, {u".chatDump", 4}};
// The parser strips the slash before it compares, so these are stored without it. The mission
// words keep their dot and are typed as "/.examine".
constexpr Word kAlwaysWords[] = {
    {u"wiki", 0},  {u"report", 1}, {u"help", 2},   {u"aide", 2},   {u"hilfe", 2},  {u"aiuto", 2},
    {u"ayuda", 2}, {u"pomoc", 2},  {u"도움", 2},   {u"도움줘", 2}, {u"幫助", 2},   {u"帮助", 2},
    {u"ヘルプ", 2},
};

// Writes a counted run: "hello" becomes "<quote=5>hello". The count is in char16_t units and must
// equal what is appended, because the text itself is copied without escaping. An empty run writes
// nothing, not even the tag.
void AppendRun(std::u16string &out, const std::u16string &text, size_t from, size_t count) {
    if (!count)
        return;
    // The tag needs 8 characters, up to 20 digits for a 64-bit count and the terminator, 29 in
    // all.
    char head[32];
    snprintf(head, sizeof head, "<quote=%zu>", count);
    for (const char *p = head; *p; ++p)
        out.push_back(char16_t(*p));
    out.append(text, from, count);
}

void AppendAscii(std::u16string &out, const char *text) {
    for (; *text; ++text)
        out.push_back(char16_t(*text));
}

// One segment of the player's text: counted runs around template links.
void RewriteSegment(uint32_t channel, const std::u16string &text, const GmChatRewriteEnv &env,
                    std::vector<GmChatLink> *links, uint32_t &nextId, std::u16string &out) {
    // at: the first character not written yet; from: where the next
    // bracket is looked for.
    size_t at = 0, from = 0;
    // On channels 3 and 12 the loop is skipped and the whole segment leaves as one run.
    const bool linksAllowed = channel != 3 && channel != 12;
    // For "hi [Build;CODE]" open is 3, semi is 9 and close is 14. The run "hi " is written, then
    // the link, and both positions move to 15, which leaves the last run empty.
    while (linksAllowed) {
        const size_t open = text.find(u'[', from);
        if (open == std::u16string::npos)
            break;
        const size_t semi = text.find(u';', open + 1);
        if (semi == std::u16string::npos)
            break;
        // Only the search position moves on; "at" stays, so the skipped bracket goes out with the
        // next run.
        if (semi == open + 1) {
            // Nothing names the link: the bracket stays text.
            from = open + 1;
            continue;
        }
        const size_t close = text.find(u']', semi + 1);
        if (close == std::u16string::npos)
            break;
        if (close == semi + 1) {
            from = close + 1;
            continue;
        }
        std::u16string code = text.substr(semi + 1, close - semi - 1);
        // Kinds 0 and 1 index kindNames. A higher value ends the search, and the rest of the
        // segment, later brackets included, is written as plain text.
        const uint32_t kind = env.classify(code);
        if (kind > 1)
            break;
        // The filter works on a copy and may change its length, so the run below takes its count
        // from the filtered name.
        std::u16string name = text.substr(open + 1, semi - open - 1);
        env.filterName(name);
        AppendRun(out, text, at, open - at);
        // The three anchors of a link share this id. The counter belongs to the caller, so ids
        // stay distinct across the segments of one line.
        const uint32_t id = nextId++;
        char piece[96];
        snprintf(piece, sizeof piece, "<a=%u color=@Quest>[", id);
        AppendAscii(out, piece);
        out += env.kindNames[kind];
        AppendAscii(out, "</a>");
        snprintf(piece, sizeof piece, "<a=%u color=%u>", id, GmChatTextColor(channel));
        AppendAscii(out, piece);
        AppendRun(out, name, 0, name.size());
        AppendAscii(out, "</a>");
        snprintf(piece, sizeof piece, "<a=%u color=@Quest>]</a>", id);
        AppendAscii(out, piece);
        // The code and name are moved only here, after their last use; a caller that passes null
        // gets the markup alone.
        if (links)
            links->push_back({id, kind, std::move(code), std::move(name)});
        at = from = close + 1;
    }
    // Writes whatever follows the last link, or the whole segment if no link was found.
    AppendRun(out, text, at, text.size() - at);
}

}  // namespace

uint32_t GmChatTabToChannel(uint32_t tab) {
    ASSERTMSG(tab < kGmChatTabCount, "GmChat: a tab without a channel");
    return tab < kGmChatTabCount ? kTabs[tab].channel : kGmChatChannelNone;
}

// Not all channels have a tab: 10, for one, is in no row and gives kGmChatTabNone.
uint32_t GmChatChannelToTab(uint32_t channel) {
    for (uint32_t tab = 0; tab < kGmChatTabCount; ++tab)
        if (kTabs[tab].channel == channel)
            return tab;
    return kGmChatTabNone;
}

// Goes through the tab, so channel 9 gives tab 2 and '@'. A channel without a tab falls back to
// '!' after the assertion.
char16_t GmChatChannelPrefix(uint32_t channel) {
    const uint32_t tab = GmChatChannelToTab(channel);
    ASSERTMSG(tab < kGmChatTabCount, "GmChat: a channel without a prefix");
    return tab < kGmChatTabCount ? kTabs[tab].prefix : u'!';
}

// The fallback 0 is no key in the table, so GmChatKeyToTab turns it into kGmChatTabNone.
uint32_t GmChatTabToKey(uint32_t tab) {
    ASSERT(tab < kGmChatTabCount);
    return tab < kGmChatTabCount ? kTabs[tab].key : 0;
}

uint32_t GmChatKeyToTab(uint32_t key) {
    for (uint32_t tab = 0; tab < kGmChatTabCount; ++tab)
        if (kTabs[tab].key == key)
            return tab;
    return kGmChatTabNone;
}

uint32_t GmChatTextColor(uint32_t channel) {
    return channel < kChannelColors ? kTextColors[channel] : kOtherColor;
}

uint32_t GmChatLinkColor(uint32_t channel) {
    return channel < kChannelColors ? kLinkColors[channel] : kOtherColor;
}

// An action can have more than one key, so the loop asks for the next binding until one is down;
// "at" carries the search position between calls. Observers get 0 whatever they hold.
uint32_t GmChatIsAnnounceKeyHeld() {
    if (MsCliIsObserving())
        return 0;
    uint32_t at = 0, key = 0;
    while (FrKeyFindNext(kAnnounceAction, &at, &key))
        if (FrIsKeyDown(key))
            return 1;
    return 0;
}

// A message that already starts with a prefix goes out unchanged whatever the tab. Otherwise "hi"
// on tab 0 becomes "!hi", and the whisper tab puts the name and a comma between prefix and
// message.
std::u16string GmChatComposeLine(uint32_t tab, const std::u16string &message, const std::u16string &name) {
    ASSERT(tab < kGmChatTabCount);
    if (!message.empty() && IsLinePrefix(message[0]))
        return message;
    std::u16string line(1, GmChatChannelPrefix(GmChatTabToChannel(tab)));
    if (tab == kGmChatTabWhisper) {
        line += name;
        line += u',';
    }
    line += message;
    return line;
}

uint32_t GmChatMaxLength(uint32_t tab, uint32_t nameLength) {
    if (tab != kGmChatTabWhisper)
        return kGmChatLineChars - 1;
    // The two extra characters are the prefix and the comma that GmChatComposeLine adds. The
    // comparison below keeps the unsigned subtraction from wrapping when a long name leaves no
    // room.
    const uint32_t used = nameLength + 2;
    return used < kGmChatLineChars ? kGmChatLineChars - used : 0;
}

// The first character is not looked at, so an empty line and a lone prefix both count as blank.
uint32_t GmChatIsBlankAfterFirst(const std::u16string &line) {
    for (size_t i = 1; i < line.size(); ++i)
        if (!IsBlank(line[i]))
            return 0;
    return 1;
}

GmChatCommand GmChatParseCommand(const std::u16string &line, uint32_t missionFlag) {
    GmChatCommand command;
    if (line.empty() || line[0] != u'/')
        return command;
    // For "/help  me" the word ends at 5 and the rest starts at 7, giving "help" and "me".
    size_t end = 1;
    while (end < line.size() && !IsBlank(line[end]) && end - 1 < kGmChatLineChars)
        ++end;
    const std::u16string word = line.substr(1, end - 1);
    size_t rest = end;
    while (rest < line.size() && IsBlank(line[rest]))
        ++rest;
    // Set before the lookups, so an unknown command carries its arguments too.
    command.rest = line.substr(rest);
    if (missionFlag)
        for (const Word &w : kMissionWords)
            if (SameWord(word, w.text)) {
                // The ids overlap between the tables (".examine" and "report" are both 1), so a
                // caller must read table and id together.
                command.table = 1;
                command.id = w.id;
                return command;
            }
    for (const Word &w : kAlwaysWords)
        if (SameWord(word, w.text)) {
            command.table = 2;
            command.id = w.id;
            return command;
        }
    return command;
}

// Text up to the first "<quote>" is kept as markup and all after it is treated as the player's.
// Without that tag both the text and the links are left as they were, so old links are not
// cleared.
void GmChatRewriteLine(uint32_t channel, std::u16string &text, const GmChatRewriteEnv &env,
                       std::vector<GmChatLink> *links) {
    static constexpr char16_t kQuote[] = u"<quote>";
    const size_t quote = text.find(kQuote);
    if (quote == std::u16string::npos)
        return;
    // Skips the 7 characters of the tag. A second "<quote>" lies in the player's part and ends up
    // inside a counted run.
    const std::u16string player = text.substr(quote + 7);
    std::u16string out = text.substr(0, quote);
    uint32_t nextId = 2;
    if (links)
        links->clear();
    // Channel 11's lines drop every "<p>" the player typed; each piece
    // between them is rewritten on its own.
    size_t at = 0;
    if (channel == 11) {
        // "a<p>b" becomes "<quote=1>a<quote=1>b". A link cannot span a "<p>", since each piece is
        // searched alone.
        for (size_t p; (p = player.find(u"<p>", at)) != std::u16string::npos; at = p + 3)
            RewriteSegment(channel, player.substr(at, p - at), env, links, nextId, out);
    }
    // Writes the piece after the last "<p>"; on other channels "at" is still 0 and this is the
    // whole text.
    RewriteSegment(channel, player.substr(at), env, links, nextId, out);
    text = std::move(out);
}

// Skills are tried before equipment. The results suit the classify step of RewriteSegment: 0 and 1
// are link kinds, and 2 is no link.
uint32_t GmChatClassifyCode(const std::u16string &code) {
    AcctTemplate skills{};
    AcctEquipmentTemplate equipment{};
    uint32_t status = 0;
    if (AcctTemplateSkillFromText(code.c_str(), &skills, &status))
        return 0;
    if (AcctTemplateEquipmentFromText(code.c_str(), &equipment, &status))
        return 1;
    return 2;
}

namespace {
const GmChatServices kNoServices{};
// Points at the empty set until services are installed, so it is never null and callers need test
// only the member they want.
const GmChatServices *g_services = &kNoServices;
}  // namespace

// Keeps the pointer, not a copy, so the caller's structure must outlive its use here. Null goes
// back to the empty set.
void GmChatSetServices(const GmChatServices *services) {
    g_services = services ? services : &kNoServices;
}

const GmChatServices &GmChatServicesGet() {
    return *g_services;
}
