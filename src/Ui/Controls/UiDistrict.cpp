// The district counts cache and the rules that fill the district lists.
// The counts come from the auth server one (map, region) pair at a time;
// the lists offer what the login region can reach, and every number a
// server hands them is bounded before it sizes a list or lands in an
// entry's bits.
#include <algorithm>
#include <cstring>

#include "App/EvtApi.h"
#include "App/UiMsgApi.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Mission/MsCliFlowApi.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Crypt/CptApi.h"
#include "Net/gc/GcApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiDistrictApi.h"

namespace {
namespace ui_district {

// An answer up to 30 seconds old is used without asking again. Past that it is stale but still
// readable, and the purge drops it once it is more than 300 seconds old.
constexpr uint32_t kFreshMs = 30000;
constexpr uint32_t kKeepMs = 300000;
constexpr uint32_t kNeverAnswered = 0xFFFFFFFFu;
constexpr uint32_t kDistrictMapTypeInternational = 19;
constexpr int32_t kDistrictRegionCount = 7;

// One (map, region) pair with a count for each language. The two flags are independent: valid says
// that counts have arrived, pending that a query is out or has failed. Both are set while old
// counts are being refreshed, and neither is set only between the creation of an entry and its
// first query.
struct Entry {
    uint32_t mapId;
    int32_t region;
    uint32_t counts[kDistrictLanguages];
    bool valid, pending;
    uint32_t received;
};

struct Cache {
    bool exists = false;
    std::vector<Entry> entries;
};
Cache g_cache;

// The calls the cache makes to the outside, gathered in a table so that UiDistrictSetNet can swap
// them all at once.
constexpr UiDistrictNet kRealNet = {
    GcSessionState,
    [] { GcPortalLogin(nullptr, nullptr, nullptr, nullptr); },
    [](uint32_t queryType, uint32_t mapId, int32_t region) {
        // A negative region travels as its unsigned bit pattern, -2 as 0xFFFFFFFE, and OnNotify
        // casts it back.
        GcDistrictCountsRequest(queryType, mapId, uint32_t(region));
    },
    [](uint32_t mapId) { return mapId < kDistrictMapNone ? MsCliGetMapServiceKind(mapId, 0) : 0u; },
};
const UiDistrictNet *g_net = &kRealNet;

constexpr UiDistrictWorld kRealWorld = {
    MsCliGetMapId,
    GcGetRegion,
    MsCliGetDistrictRegion,
    MsCliGetDistrictNumber,
    [](uint32_t mapId) { return mapId < kDistrictMapNone ? uint32_t(ConstGetMission(mapId)->type) : 0u; },
};

const UiDistrictWorld *g_world = &kRealWorld;

// The pointer leads into the vector, so it holds only until entries are added or erased.
Entry *Find(uint32_t mapId, int32_t region) {
    for (Entry &e : g_cache.entries)
        if (e.mapId == mapId && e.region == region)
            return &e;
    return nullptr;
}

// valid is tested first because received means nothing before an answer. The unsigned difference
// stays right when the millisecond clock wraps, and an age of exactly 30000 is still fresh.
bool Fresh(const Entry &e) {
    return e.valid && TimeGetMs() - e.received <= kFreshMs;
}

// Takes the answers to UiDistrictCountsRequest and matches them by map and region. Notifications
// with another code are ignored, and only pairs already in the cache are filled.
void OnNotify(EvtInfo *info, const void *payload) {
    EvtNotifyView view;
    if (!EvtNotifyRead(info, payload, &view) || view.code != kGcNotifyDistricts)
        return;
    GcDistrictRecord record;
    // The size has to be checked before the copy, which always reads a whole record.
    if (view.size < sizeof record) {
        LogPrintf(2, "Ui: a district counts answer of %u bytes was ignored", view.size);
        return;
    }
    memcpy(&record, view.data, sizeof record);
    const uint32_t mapId = record.b;
    const int32_t region = int32_t(record.c);
    Entry *e = Find(mapId, region);
    const UiDistrictCountsMsg msg{mapId, region};
    if (record.result != 0) {
        // The entry stays pending, so its pair is not asked again until it is
        // purged; the lists waiting for it are told all the same, and go on
        // with what they offer without counts.
        LogPrintf(2, "Query outpost instances failed (Err = %d)", int32_t(record.result));
        if (e)
            FrPostUi<UI_MSG_DISTRICT_COUNTS>(&msg);
        return;
    }
    // A reset or purge may have removed the pair while its query was under way; such an answer is
    // dropped and does not bring the entry back.
    if (!e)
        return;
    // A count sizes the lists and lands in an entry's 12 bits: one past
    // them is cut where it enters, once for the answer.
    uint32_t largest = 0;
    // The largest raw count is remembered so that several oversized ones make a single log line.
    for (uint32_t i = 0; i < kDistrictLanguages; ++i) {
        largest = std::max(largest, record.counts[i]);
        e->counts[i] = UiDistrictClampCount(record.counts[i]);
    }
    if (largest > kDistrictMaxNumber)
        LogPrintf(2, "Ui: a district count of %u for map %u was cut to %u", largest, mapId, kDistrictMaxNumber);
    e->valid = true;
    e->pending = false;
    e->received = TimeGetMs();
    // Posted after the entry is complete, so a list that reads the cache on this message finds the
    // new counts.
    FrPostUi<UI_MSG_DISTRICT_COUNTS>(&msg);
}

// Accepts 0 to 6 and the international region, which lies outside that range and needs its own
// test.
bool IsRegion(int32_t region) {
    return (region >= 0 && region < kDistrictRegionCount) || region == kRegionInternational;
}

// Every region the login region shares districts with, -2 included.
std::vector<int32_t> CompatibleRegions(int32_t loginRegion) {
    // The result is in ascending order with the international region at the end.
    std::vector<int32_t> out;
    for (int32_t r = 0; r < kDistrictRegionCount; ++r)
        if (RegionCompatible(loginRegion, r))
            out.push_back(r);
    if (RegionCompatible(loginRegion, kRegionInternational))
        out.push_back(kRegionInternational);
    return out;
}

std::vector<int32_t> Languages(int32_t region) {
    uint32_t count = 0;
    const uint32_t *languages = RegionGetLanguages(region, &count);
    return std::vector<int32_t>(languages, languages + count);
}

}  // namespace ui_district
}  // namespace

// ---------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------
void UiDistrictCountsCreate() {
    ASSERTMSG(!ui_district::g_cache.exists, "UiDistrictCounts: created twice");
    ui_district::g_cache.exists = true;
    ui_district::g_cache.entries.clear();
    UiCtlEvents()->registerHandler(kEvtNotify, ui_district::OnNotify, 0);
}

// Harmless when nothing was created. The handler goes first, so no answer can reach the cache once
// it is being emptied.
void UiDistrictCountsDestroy() {
    if (!ui_district::g_cache.exists)
        return;
    UiCtlEvents()->unregisterHandler(kEvtNotify, ui_district::OnNotify);
    ui_district::g_cache.entries.clear();
    ui_district::g_cache.exists = false;
}

// Answers still on their way find no entry afterwards, and OnNotify ignores them.
void UiDistrictCountsReset() {
    ASSERTMSG(ui_district::g_cache.exists, "UiDistrictCounts: no context");
    ui_district::g_cache.entries.clear();
}

void UiDistrictCountsPurge() {
    ASSERTMSG(ui_district::g_cache.exists, "UiDistrictCounts: no context");
    const uint32_t now = TimeGetMs();
    std::erase_if(ui_district::g_cache.entries,
                  [now](const ui_district::Entry &e) { return now - e.received > ui_district::kKeepMs; });
}

// Held covers two cases: fresh counts, and an entry that has had no answer yet. It therefore does
// not promise that counts are in; in the second case UiDistrictCountsGet returns zeros.
uint32_t UiDistrictCountsState(uint32_t mapId, int32_t region) {
    ASSERTMSG(ui_district::g_cache.exists, "UiDistrictCounts: no context");
    const ui_district::Entry *e = ui_district::Find(mapId, region);
    if (!e)
        return kDistrictCountsNone;
    return e->valid && !ui_district::Fresh(*e) ? kDistrictCountsStale : kDistrictCountsHeld;
}

// Returns what the entry holds whatever its age, and 0 for a missing pair or a language out of
// range.
uint32_t UiDistrictCountsGet(uint32_t mapId, int32_t region, uint32_t language) {
    ASSERTMSG(ui_district::g_cache.exists, "UiDistrictCounts: no context");
    const ui_district::Entry *e = ui_district::Find(mapId, region);
    ASSERTMSG(e && language < kDistrictLanguages, "UiDistrictCounts: no entry for the pair");
    return e && language < kDistrictLanguages ? e->counts[language] : 0;
}

// Asks for a pair at most once at a time. A stale entry is asked for again while its old counts
// stay readable, and one whose query failed stays pending, so nothing goes out for it.
void UiDistrictCountsRequest(uint32_t mapId, int32_t region) {
    ASSERTMSG(ui_district::g_cache.exists, "UiDistrictCounts: no context");
    if (!ui_district::g_cache.exists)
        return;
    ui_district::Entry *e = ui_district::Find(mapId, region);
    if (!e) {
        // The new entry is fetched with back() after the push, because push_back may move the
        // whole vector. Its counts start at zero.
        ui_district::g_cache.entries.push_back(
            ui_district::Entry{mapId, region, {}, false, false, ui_district::kNeverAnswered});
        e = &ui_district::g_cache.entries.back();
    }
    if (e->pending || ui_district::Fresh(*e))
        return;
    // The query follows the login call at once, without waiting for its outcome here.
    if (!ui_district::g_net->sessionUp())
        ui_district::g_net->relogin();
    ui_district::g_net->query(ui_district::g_net->queryType(mapId), mapId, region);
    e->pending = true;
}

// Null restores the real table. Only the pointer is kept, so the caller's table has to live as
// long as it is in use.
void UiDistrictSetNet(const UiDistrictNet *net) {
    ui_district::g_net = net ? net : &ui_district::kRealNet;
}

void UiDistrictSetWorld(const UiDistrictWorld *world) {
    ui_district::g_world = world ? world : &ui_district::kRealWorld;
}

const UiDistrictWorld &UiDistrictWorldNow() {
    return *ui_district::g_world;
}

// ---------------------------------------------------------------------------
// The filling rules
// ---------------------------------------------------------------------------
int32_t UiDistrictRegionKind(int32_t region) {
    // Regions 1, 3 and 4 share kind 3, so the way back in UiDistrictKindRegion needs a language as
    // well.
    switch (region) {
    case 0:
        return 0;
    case 6:
        return 1;
    case 5:
        return 2;
    case 1:
    case 3:
    case 4:
        return 3;
    case 2:
        return 4;
    case kRegionInternational:
        return 5;
    default:
        break;
    }
    // Regions come from the server: one outside the table offers nothing.
    if (region != kDistrictRegionNone) {
        // Static, so only the first unknown region of the whole run is logged, whatever later ones
        // are.
        static bool logged = false;
        if (!logged) {
            logged = true;
            LogPrintf(2, "Ui: district region %d is unknown and counts as none", region);
        }
    }
    return kDistrictKindNone;
}

// Undoes UiDistrictRegionKind. For kind 3 the shown language tells the regions apart, 1 for region
// 1, 6 for region 3 and 8 for region 4, which are the values DistrictDisplayLanguage gives them.
// Any other language yields no region.
int32_t UiDistrictKindRegion(int32_t kind, int32_t shownLanguage) {
    switch (kind) {
    case 0:
        return 0;
    case 1:
        return 6;
    case 2:
        return 5;
    case 3:
        return shownLanguage == 1 ? 1 : shownLanguage == 6 ? 3 : shownLanguage == 8 ? 4 : kDistrictRegionNone;
    case 4:
        return 2;
    case 5:
        return kRegionInternational;
    default:
        return kDistrictRegionNone;
    }
}

// Regions 1, 3, 4, 5 and 6 show one fixed language whatever is passed in; the others show the
// language itself.
int32_t DistrictDisplayLanguage(int32_t region, int32_t language) {
    switch (region) {
    case 1:
        return 1;
    case 3:
        return 6;
    case 4:
        return 8;
    case 5:
    case 6:
        return 7;
    default:
        return language;
    }
}

std::vector<int32_t> UiDistrictRegionKinds(int32_t loginRegion) {
    // CompatibleRegions yields only 0 to 6 and the international region, each of which has a kind
    // of its own, so kDistrictKindNone is not used as an index here.
    bool allowed[kDistrictKindNone] = {};
    for (int32_t r : ui_district::CompatibleRegions(loginRegion))
        allowed[UiDistrictRegionKind(r)] = true;
    std::vector<int32_t> out;
    // This is the order of the result, and it is not numeric: with kinds 0, 3 and 4 allowed the
    // list reads 0, 4, 3.
    for (int32_t kind : {0, 4, 3, 1, 2, 5})
        if (allowed[kind])
            out.push_back(kind);
    return out;
}

std::vector<int32_t> UiDistrictShownLanguages(int32_t loginRegion, int32_t kind) {
    // The international kind offers the single language 0, without a look at the login region.
    if (kind == 5)
        return {0};
    std::vector<int32_t> out;
    for (int32_t r : ui_district::CompatibleRegions(loginRegion)) {
        if (UiDistrictRegionKind(r) != kind)
            continue;
        for (int32_t l : ui_district::Languages(r))
            out.push_back(DistrictDisplayLanguage(r, l));
    }
    // std::unique removes only neighbours, so the sort has to come first. Duplicates do arise: all
    // languages of region 5 or 6 are shown as 7.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

uint32_t UiDistrictClampCount(uint32_t count) {
    return count < kDistrictMaxNumber ? count : kDistrictMaxNumber;
}

// Lists 0 to the count, then the district d if it lies beyond. Count 3 with d = 7 gives 0, 1, 2,
// 3, 7. Count 0 is treated as 1 and gives 0, 1.
std::vector<int32_t> UiDistrictNumbers(uint32_t count, int32_t d) {
    const int32_t n = int32_t(count ? UiDistrictClampCount(count) : 1);
    std::vector<int32_t> out;
    out.reserve(size_t(n) + 2);
    for (int32_t i = 0; i <= n; ++i)
        out.push_back(i);
    if (d > n && d <= int32_t(kDistrictMaxNumber))
        out.push_back(d);
    return out;
}

// District in bits 0 to 11, kind in 12 to 15, language in 16 to 23, region in 24 to 31. Region -2,
// language 0, kind 1 and district 5 make 0xFE001005. The masks cut silently, so values have to be
// bounded beforehand.
uint32_t UiDistrictEntryEncode(const DistrictEntry &entry) {
    return (uint32_t(entry.district) & 0xFFF) | (entry.kind & 0xF) << 12 | (uint32_t(entry.language) & 0xFF) << 16 |
           (uint32_t(entry.region) & 0xFF) << 24;
}

// The int8_t casts bring negative values back: 0xFE becomes -2. Without them the international
// region would decode as 254 and match nothing.
DistrictEntry UiDistrictEntryDecode(uint32_t value) {
    return DistrictEntry{value >> 12 & 0xF, int32_t(int8_t(value >> 24)), int32_t(int8_t(value >> 16)),
                         int32_t(value & 0xFFF)};
}

// Returns 1 when there is nothing to choose: on a map of the international type that the login
// region can reach, or when no reachable region and language differ from the current ones. An
// empty set of regions also gives 1.
uint32_t UiDistrictChoiceTrivial(const UiDistrictFacts &f) {
    if (f.mapType == ui_district::kDistrictMapTypeInternational &&
        RegionCompatible(f.loginRegion, kRegionInternational))
        return 1;
    for (int32_t r : ui_district::CompatibleRegions(f.loginRegion))
        for (int32_t l : ui_district::Languages(r))
            if (r != f.current.region || l != f.current.language)
                return 0;
    return 1;
}

// Builds the list in a fixed order: the current place, its numbers, the target, other languages,
// the way out and the dialog. UiDistrictDropSelect returns positions in this list, so they hold
// only for the list it was given.
std::vector<uint32_t> UiDistrictDropEntries(const UiDistrictFacts &f) {
    std::vector<uint32_t> out;
    const DistrictLocation &cur = f.current;
    if (cur.mapId >= kDistrictMapNone)
        return out;
    // A region or language the entry bits cannot hold, or a district past
    // the 12 bits, is no place a list can offer.
    auto fits = [](int32_t region, int32_t language) {
        return ui_district::IsRegion(region) && language >= 0 && language < 11;
    };
    // The current place and its districts are distinct by construction;
    // what follows them (the target, a language, the way out) is offered
    // only where it is not in the list already.
    auto put = [&out](uint32_t kind, int32_t region, int32_t language, int32_t district) {
        out.push_back(UiDistrictEntryEncode({kind, region, language, district}));
    };
    auto add = [&out](uint32_t kind, int32_t region, int32_t language, int32_t district) {
        const uint32_t value = UiDistrictEntryEncode({kind, region, language, district});
        // The first occurrence keeps its place and later duplicates are dropped.
        if (std::find(out.begin(), out.end(), value) == out.end())
            out.push_back(value);
    };
    // A district too large for the entry bits counts as 0, so it gets no line of its own.
    const int32_t district = cur.district <= int32_t(kDistrictMaxNumber) ? cur.district : 0;
    // a. The current region and language, any district.
    if (fits(cur.region, cur.language))
        put(kDistrictEntryAny, cur.region, cur.language, 0);
    // b. Its numbered districts.
    const int32_t n = int32_t(f.countsKnown && f.count ? UiDistrictClampCount(f.count) : 1);
    if (fits(cur.region, cur.language)) {
        for (int32_t i = 1; i <= n; ++i)
            put(kDistrictEntryNumber, cur.region, cur.language, i);
        // Someone in district 7 while the count says 3 still finds it: the numbers become 1, 2, 3,
        // 7.
        if (district > n)
            put(kDistrictEntryNumber, cur.region, cur.language, district);
    }
    // c. The target, where it is elsewhere.
    const DistrictLocation &t = f.target;
    // In the current region and language a target is news only if its number is past the listed
    // ones and is not the current district. With n = 3 and the current district 7, target 2 is
    // skipped and target 9 is added.
    if (t.mapId < kDistrictMapNone && fits(t.region, t.language) &&
        (t.region != cur.region || t.language != cur.language || (t.district > n && t.district != district)) &&
        t.district >= 0 && t.district <= int32_t(kDistrictMaxNumber))
        add(t.district != 0 ? kDistrictEntryNumber : kDistrictEntryAny, t.region, t.language, t.district);
    // d. The region's other languages: 0 and the interface's.
    for (int32_t l : ui_district::Languages(cur.region))
        if (l != cur.language && (l == 0 || l == f.interfaceLanguage) && fits(cur.region, l))
            add(kDistrictEntryAny, cur.region, l, 0);
    // e. The way out of the current region, and the dialog.
    if (!UiDistrictChoiceTrivial(f)) {
        if (cur.region == kRegionInternational) {
            // The last region counts only if the login region can still reach it and
            // RegionLanguageValid hands its language back unchanged. Otherwise the way out leads
            // to the login region, with the interface language passed through the same check.
            const bool lastValid =
                ui_district::IsRegion(f.lastRegion) && f.lastLanguage >= 0 && f.lastLanguage <= 10 &&
                RegionCompatible(f.loginRegion, f.lastRegion) &&
                int32_t(RegionLanguageValid(f.lastRegion, uint32_t(f.lastLanguage))) == f.lastLanguage;
            if (lastValid)
                add(kDistrictEntryAny, f.lastRegion, f.lastLanguage, 0);
            else if (ui_district::IsRegion(f.loginRegion))
                add(kDistrictEntryAny, f.loginRegion,
                    int32_t(RegionLanguageValid(f.loginRegion, uint32_t(f.interfaceLanguage))), 0);
        } else if (RegionCompatible(f.loginRegion, kRegionInternational)) {
            add(kDistrictEntryAny, kRegionInternational, 0, 0);
        }
        add(kDistrictEntryMore, kDistrictRegionNone, kDistrictLanguageNone, 0);
    }
    return out;
}

// Looks for the remembered entry first and for the current place second. The result is an index
// into entries, or -1 when neither is listed, which an empty list always gives.
int32_t UiDistrictDropSelect(const std::vector<uint32_t> &entries, const DistrictEntry &remembered,
                             const DistrictLocation &current) {
    auto find = [&entries](auto matches) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (matches(UiDistrictEntryDecode(entries[i])))
                return int32_t(i);
        return -1;
    };
    const DistrictEntry &m = remembered;
    int32_t at = -1;
    if (m.kind == kDistrictEntryMore)
        at = find([](const DistrictEntry &e) { return e.kind == kDistrictEntryMore; });
    else if (m.kind == kDistrictEntryAny || m.kind == kDistrictEntryAnyDialog)
        at = find([&m](const DistrictEntry &e) {
            // The two "any" kinds match each other, so a choice remembered as one is found when it
            // is listed as the other. The district is not compared.
            return (e.kind == kDistrictEntryAny || e.kind == kDistrictEntryAnyDialog) && e.region == m.region &&
                   e.language == m.language;
        });
    else if (m.kind == kDistrictEntryNumber)
        at = find([&m](const DistrictEntry &e) {
            return e.kind == kDistrictEntryNumber && e.region == m.region && e.language == m.language &&
                   e.district == m.district;
        });
    if (at >= 0)
        return at;
    // A district above 0 has to match by number. At 0 or below, the "any" entry of the region and
    // language is enough.
    const uint32_t kind = current.district > 0 ? kDistrictEntryNumber : kDistrictEntryAny;
    return find([&](const DistrictEntry &e) {
        return e.kind == kind && e.region == current.region && e.language == current.language &&
               (kind == kDistrictEntryAny || e.district == current.district);
    });
}
