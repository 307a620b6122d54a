// Districts: the filling rules against ui_district_model.py over random
// places, counts and choices; the counts cache, the drop list and the
// dialog on the headless screen with the network client asking the
// loopback auth server for the counts (the screen's clock is the network
// client's event clock, which the tests move on).
#include <sstream>
#include <string>
#include <vector>

#include "Client/Mission/MsCliFlowApi.h"
#include "LoginRoad.h"
#include "Net/gc/GcPriv.h"
#include "TestSupport/TestPaths.h"
#include "Ui/Controls/UiCtlApi.h"
#include "Ui/Controls/UiCtlInt.h"
#include "Ui/Controls/UiDistrictApi.h"
#include "Ui/Controls/UiLoopbackFixture.h"

namespace {
namespace ui_district_test {

// ---------------------------------------------------------------------------
// The rules against the model
// ---------------------------------------------------------------------------
std::vector<int32_t> Rest(std::istringstream &line) {
    std::vector<int32_t> out;
    int32_t v;
    while (line >> v)
        out.push_back(v);
    return out;
}

TEST(UiDistrictRules, AgreeWithTheModelOverRandomPlacesCountsAndChoices) {
    const CommandRun run =
        RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/Ui/Controls/ui_district_model.py"));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    std::string text;
    size_t drops = 0, trivial = 0, remembered = 0, clamped = 0;
    while (std::getline(lines, text)) {
        std::istringstream line(text);
        std::string kind;
        line >> kind;
        if (kind == "K") {
            int32_t login;
            line >> login;
            EXPECT_EQ(UiDistrictRegionKinds(login), Rest(line)) << text;
            continue;
        }
        if (kind == "L") {
            int32_t login, k;
            line >> login >> k;
            EXPECT_EQ(UiDistrictShownLanguages(login, k), Rest(line)) << text;
            continue;
        }
        ASSERT_EQ(kind, "D");
        ++drops;
        UiDistrictFacts f{};
        DistrictEntry m{};
        std::string bar;
        int32_t mapType, known, count, mKind, curMap, tMap;
        line >> curMap >> f.current.region >> f.current.language >> f.current.district >> tMap >> f.target.region >>
            f.target.language >> f.target.district >> f.loginRegion >> f.interfaceLanguage >> mapType >> known >>
            count >> f.lastRegion >> f.lastLanguage >> mKind >> m.region >> m.language >> m.district >> bar;
        f.current.mapId = uint32_t(curMap);
        f.target.mapId = uint32_t(tMap);
        f.mapType = uint32_t(mapType);
        f.countsKnown = uint32_t(known);
        f.count = uint32_t(count);
        m.kind = uint32_t(mKind);
        uint32_t wantTrivial = 0, n = 0;
        line >> wantTrivial >> n;
        std::vector<uint32_t> want;
        for (uint32_t i = 0; i < n; ++i) {
            DistrictEntry e{};
            int32_t k;
            line >> k >> e.region >> e.language >> e.district;
            e.kind = uint32_t(k);
            want.push_back(UiDistrictEntryEncode(e));
        }
        int32_t wantSelected = 0;
        line >> bar >> wantSelected;
        const std::vector<uint32_t> entries = UiDistrictDropEntries(f);
        ASSERT_EQ(UiDistrictChoiceTrivial(f), wantTrivial) << text;
        ASSERT_EQ(entries, want) << text;
        ASSERT_EQ(UiDistrictDropSelect(entries, m, f.current), wantSelected) << text;
        trivial += wantTrivial;
        remembered += m.kind != kDistrictEntryNone;
        clamped += f.countsKnown && f.count > kDistrictMaxNumber && n > kDistrictMaxNumber;
    }
    EXPECT_EQ(drops, 3000u);
    EXPECT_GT(trivial, 100u) << "trivial choices occur";
    EXPECT_GT(remembered, 1000u) << "remembered entries occur";
    EXPECT_GT(clamped, 10u) << "counts past the entry's bits occur";
}

TEST(UiDistrictRules, EntriesKeepSignedRegionsAndServerNumbersStayInTheirBits) {
    for (const DistrictEntry e :
         {DistrictEntry{kDistrictEntryAny, -2, 0, 0}, DistrictEntry{kDistrictEntryMore, 7, 18, 0},
          DistrictEntry{kDistrictEntryNumber, 2, 10, 4095}}) {
        const DistrictEntry back = UiDistrictEntryDecode(UiDistrictEntryEncode(e));
        EXPECT_EQ(back.kind, e.kind);
        EXPECT_EQ(back.region, e.region);
        EXPECT_EQ(back.language, e.language);
        EXPECT_EQ(back.district, e.district);
    }
    // The district list: any, 1..n, then the district asked for when above.
    EXPECT_EQ(UiDistrictNumbers(0, 0), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(UiDistrictNumbers(3, 7), (std::vector<int32_t>{0, 1, 2, 3, 7}));
    EXPECT_EQ(UiDistrictNumbers(3, 2), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(UiDistrictNumbers(70000, 0).size(), 4096u);
    EXPECT_EQ(UiDistrictNumbers(70000, 5000).back(), 4095) << "no district past the 12 bits";
    // Regions and kinds both ways; an unknown region counts as none.
    struct Row {
        int32_t region, kind, shown, back;
    };
    for (const Row &r : {Row{0, 0, 0, 0}, Row{6, 1, 7, 6}, Row{5, 2, 7, 5}, Row{1, 3, 1, 1}, Row{3, 3, 6, 3},
                         Row{4, 3, 8, 4}, Row{2, 4, 9, 2}, Row{-2, 5, 0, -2}, Row{9, 6, 0, 7}, Row{-1, 6, 0, 7}}) {
        EXPECT_EQ(UiDistrictRegionKind(r.region), r.kind) << r.region;
        EXPECT_EQ(UiDistrictKindRegion(r.kind, DistrictDisplayLanguage(r.region, r.shown)), r.back) << r.region;
    }
    EXPECT_EQ(UiDistrictKindRegion(3, 2), 7) << "kind 3 names its region by the shown language";
}

// ---------------------------------------------------------------------------
// The cache and the frames on loopback
// ---------------------------------------------------------------------------
std::vector<MsgPeerStep> operator+(std::vector<MsgPeerStep> a, const std::vector<MsgPeerStep> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A map whose query type the mission client knows.
constexpr uint32_t kMap = 40;

// The query the client sends and the server's answer: {language, count}
// pairs (a count is one byte on the wire).
MsgPeerStep Query(uint32_t serial, int32_t region) {
    return MsgPeerExpect(
        11, AuthRecord(11 | 0x8000).Int(serial).Int(MsCliGetMapServiceKind(kMap, 0)).Int(uint32_t(region)).Int(kMap));
}
MsgPeerStep Answer(uint32_t serial, const std::vector<std::pair<uint32_t, uint32_t>> &counts) {
    AuthRecord r(26);
    r.Int(serial).Int(uint32_t(counts.size()));
    for (const auto &[language, count] : counts)
        r.Int(language).Int(count);
    for (size_t i = counts.size(); i < 11; ++i)
        r.Int(0).Int(0);
    return MsgPeerSend(r);
}

// Where the player is, as the drop list reads it for "already there".
DistrictLocation g_here = kDistrictNowhere;
int32_t g_loginRegion = 0;
constexpr UiDistrictWorld kWorld = {
    [] { return g_here.mapId; },    [] { return g_here.region; }, [] { return g_here.language; },
    [] { return g_here.district; }, [](uint32_t) { return 4u; },
};
constexpr UiCtlWorldQueries kQueries = {[] { return g_loginRegion; }, [] { return g_here.region; },
                                        [] { return uint32_t(g_here.language); }};

// The counts cache registers in the test's loop.
constexpr UiCtlEvtOps kLoopEvents = {
    [](uint32_t type, EvtHandlerProc handler, int32_t priority) {
        UiEventLoop::Running()->Register(type, handler, priority);
    },
    [](uint32_t type, EvtHandlerProc handler) { UiEventLoop::Running()->Unregister(type, handler); },
};

// What the owner heard (codes and the location of 6) and what travelled.
struct Heard {
    std::vector<uint32_t> codes;
    DistrictLocation chosen = kDistrictNowhere;
    std::vector<DistrictLocation> travels;
};
Heard *g_heard = nullptr;
uintptr_t OwnerProc(const FrameMsg *msg, uintptr_t value, void *out) {
    if (msg->id == kFrMsgNotifyChild && g_heard) {
        const FrNotifyRecord *n = UiArg<kFrMsgNotifyChild>(value);
        if (n->code >= kFrNotifyFirstControl) {
            g_heard->codes.push_back(n->code);
            if (n->code == 6 && n->data)
                g_heard->chosen = *reinterpret_cast<const DistrictLocation *>(n->data);
        }
    }
    if (msg->id == UI_MSG_TRAVEL_DISTRICT && g_heard) {
        const int32_t *w = UiArg<UI_MSG_TRAVEL_DISTRICT>(value);
        g_heard->travels.push_back(DistrictLocation{uint32_t(w[0]), w[1], w[2], w[3]});
    }
    return FrDefProc(msg, value, out);
}

// A net whose queries are counted, not sent (for records the test posts
// itself), and whose session is up or down.
uint32_t g_sessionUp = 1, g_relogins = 0, g_queries = 0;
constexpr UiDistrictNet kCountingNet = {
    [] { return g_sessionUp; },
    [] { ++g_relogins; },
    [](uint32_t, uint32_t, int32_t) { ++g_queries; },
    [](uint32_t) { return 0u; },
};
// The network client's own query, with the session taken as up (the
// loopback server logs nobody in).
constexpr UiDistrictNet kLoopbackNet = {
    [] { return 1u; },
    [] { ++g_relogins; },
    [](uint32_t type, uint32_t mapId, int32_t region) { GcDistrictCountsRequest(type, mapId, uint32_t(region)); },
    [](uint32_t mapId) { return MsCliGetMapServiceKind(mapId, 0); },
};

uint32_t Code(const MsgPeerBytes &record) {
    uint32_t code = 0;
    memcpy(&code, record.data(), sizeof code);
    return code;
}

bool Same(const DistrictLocation &a, const DistrictLocation &b) {
    return a.mapId == b.mapId && a.region == b.region && a.language == b.language && a.district == b.district;
}

class UiDistrict : public UiLoopbackFixture {
protected:
    void SetUp() override {
        UiLoopbackFixture::SetUp();
        if (HasFatalFailure())
            return;
        g_here = {kMap, 0, 0, 1};
        g_loginRegion = 0;
        g_sessionUp = 1;
        g_relogins = g_queries = 0;
        UiCtlSetWorldQueries(&kQueries);
        UiDistrictSetWorld(&kWorld);
        UiDistrictSetNet(&kLoopbackNet);
        UiCtlSetEvtOpsForTest(&kLoopEvents);
        UiDistrictCountsCreate();
        g_heard = &heard;
        owner = MakeParent(OwnerProc);
        FrRegisterMsg(owner, UI_MSG_TRAVEL_DISTRICT);
    }
    void TearDown() override {
        if (owner)
            FrDestroy(owner);
        g_heard = nullptr;
        UiDistrictCountsDestroy();
        UiCtlSetEvtOpsForTest(nullptr);
        UiDistrictSetNet(nullptr);
        UiDistrictSetWorld(nullptr);
        UiCtlSetWorldQueries(nullptr);
        UiLoopbackFixture::TearDown();
        auth.reset();
    }

    // The auth server with a script after its opening; the client keeps
    // every message after the script in the drain.
    void Serve(const std::vector<MsgPeerStep> &script) {
        auth = std::make_unique<AuthPeer>(Ip(1));
        auth->Add(AuthPeerOpening() + script + std::vector<MsgPeerStep>{MsgPeerDrain()});
        auth->Start();
        net.Start(auth->Port());
        ASSERT_TRUE(Until([&] { return net.Has(kGcNotifyHello); })) << auth->Errors();
    }
    // The count queries the client sent in the whole session.
    uint32_t QueriesSent() {
        FrDestroy(owner);
        owner = 0;
        Close();
        EXPECT_TRUE(auth->WaitDone(1)) << auth->Errors();
        EXPECT_EQ(auth->Errors(), "");
        uint32_t n = 0;
        if (MsgPeer *session = auth->Session(0))
            for (const MsgPeerBytes &r : session->Records())
                n += r.size() >= 4 && (Code(r) & 0x7FFF) == 11;
        return n;
    }
    // A posted counts record as the network client posts it.
    void Post(uint32_t result, int32_t region, const std::vector<std::pair<uint32_t, uint32_t>> &counts) {
        GcDistrictRecord r{};
        r.result = result;
        r.b = kMap;
        r.c = uint32_t(region);
        for (const auto &[language, count] : counts)
            r.counts[language] = count;
        const std::vector<uint8_t> payload = GcNotifyPayload(kGcNotifyDistricts, 0, &r, sizeof r);
        loop.Dispatch(kEvtNotify, uint32_t(payload.size()), payload.data());
        Frame();
    }

    HFrame Drop(uint32_t style, const DistrictLocation &at) {
        drop = FrCreate(owner, style, 0, UiCtlDistrictProc, 0, nullptr);
        Place(drop, {100, 400}, {300, 24});
        FrSendMsg(drop, kDistrictMsgLocation, UiWord<kDistrictMsgLocation>(&at), nullptr);
        Frame();
        return drop;
    }
    HFrame List() const { return FrGetChild(drop, kDistrictChildList); }
    std::vector<DistrictEntry> Entries() const {
        std::vector<DistrictEntry> out;
        for (uint32_t i = 0; i < CtlMsg74Get(List()); ++i)
            out.push_back(UiDistrictEntryDecode(CtlDropListGetItemValue(List(), i)));
        return out;
    }
    int32_t IndexOf(uint32_t kind, int32_t region, int32_t language, int32_t district) const {
        const std::vector<DistrictEntry> es = Entries();
        for (size_t i = 0; i < es.size(); ++i)
            if (es[i].kind == kind && es[i].region == region && es[i].language == language &&
                es[i].district == district)
                return int32_t(i);
        return -1;
    }
    // The user opens the list with a click.
    void Click(HFrame frame) {
        const float *r = FrLookup(frame)->rect.frame;
        Press((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
        Release((r[0] + r[2]) / 2, (r[1] + r[3]) / 2);
    }
    // The user picks an entry: the list selects it and tells its owner.
    void Choose(int32_t index) {
        ASSERT_GE(index, 0);
        CtlMsg81Set(List(), uintptr_t(index));
        FrNotifyParent(List(), kCtlDropNotifySelected, uintptr_t(index), nullptr);
        Frame();
    }

    std::unique_ptr<AuthPeer> auth;
    Heard heard;
    HFrame owner = 0, drop = 0;
};

TEST_F(UiDistrict, StaleCountsCloseTheListQueryAndReopenItOnTheAnswer) {
    Serve({Query(1, 0), Answer(1, {{0, 3}}), Query(2, 0), Answer(2, {{0, 5}})});
    Drop(kDistrictStyleTravel | kDistrictStyleFullWidth, {kMap, 0, 0, 1});
    EXPECT_NEAR(FrLookup(List())->rect.frame[2] - FrLookup(List())->rect.frame[0], 300.0f, 0.01f) << "the full width";
    // Without counts: any district and district 1, the international
    // districts the login region shares, and the dialog.
    EXPECT_EQ(Entries().size(), 4u);
    EXPECT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 1), 1);
    EXPECT_EQ(CtlMsg76Get(List()), 1u) << "the player's district is selected";

    // Opened with no counts: closed, asked, the list waits disabled.
    holdAnswers = true;
    Click(List());
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyQuery);
    EXPECT_FALSE(FrIsEnabled(List()));
    EXPECT_EQ(UiDistrictCountsState(kMap, 0), kDistrictCountsHeld);
    // A second request for the pair while the first is out sends nothing.
    UiDistrictCountsRequest(kMap, 0);
    holdAnswers = false;
    ASSERT_TRUE(Until([&] { return CtlDropListIsOpen(List()); })) << auth->Errors();
    EXPECT_EQ(UiCtlDistrictBusy(drop), 0u);
    EXPECT_TRUE(FrIsEnabled(List()));
    EXPECT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 3), 3) << "districts 1 to 3 after the answer";
    EXPECT_EQ(Entries().size(), 6u);

    // Fresh counts: the list opens again at once, nothing is asked.
    CtlMsg73(List());
    Frame();
    Click(List());
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(UiCtlDistrictBusy(drop), 0u);

    // 31 s on, the counts are stale: asked again, opened on the answer.
    CtlMsg73(List());
    net.Advance(31000);
    Frame();
    EXPECT_EQ(UiDistrictCountsState(kMap, 0), kDistrictCountsStale);
    holdAnswers = true;
    Click(List());
    EXPECT_FALSE(CtlDropListIsOpen(List()));
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyQuery);
    holdAnswers = false;
    ASSERT_TRUE(Until([&] { return CtlDropListIsOpen(List()); })) << auth->Errors();
    EXPECT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 5), 5);
    EXPECT_EQ(QueriesSent(), 2u) << "the second request sent nothing";
}

TEST_F(UiDistrict, ALanguageWithNoDistrictsTravelsWithDistrictZeroAndTheOwnDistrictDoesNothing) {
    // The player is in district 2; the server counts none for language 0.
    g_here = {kMap, 0, 0, 2};
    Serve({Query(1, 0), Answer(1, {})});
    Drop(kDistrictStyleTravel, g_here);
    Click(List());
    ASSERT_TRUE(Until([&] { return CtlDropListIsOpen(List()); })) << auth->Errors();
    CtlMsg73(List());
    Frame();
    // Any, 1, and the player's own 2 beside them.
    ASSERT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 2), 2);

    // The district the player is in: no confirmation, no travel.
    Choose(2);
    EXPECT_FALSE(FrGetChild(drop, kDistrictChildConfirm));
    EXPECT_TRUE(heard.travels.empty());

    // District 1: the confirmation asks; yes travels to any district of the
    // language, whose count is 0.
    Choose(1);
    const HFrame box = FrGetChild(drop, kDistrictChildConfirm);
    ASSERT_TRUE(box);
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyConfirm);
    EXPECT_FALSE(FrIsEnabled(List()));
    FrNotifyParent(box, 11, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(box));
    ASSERT_EQ(heard.travels.size(), 1u);
    EXPECT_TRUE(Same(heard.travels[0], {kMap, 0, 0, 0}));
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyTravel);
    EXPECT_TRUE(Same(UiCtlDistrictTarget(drop), {kMap, 0, 0, 1}));

    // The travel was cancelled: usable again, the target back at the player.
    FrPostUi<UI_MSG_TRAVEL_CANCELLED>();
    Frame();
    EXPECT_EQ(UiCtlDistrictBusy(drop), 0u);
    EXPECT_TRUE(FrIsEnabled(List()));
    EXPECT_TRUE(Same(UiCtlDistrictTarget(drop), g_here));

    // The last entry opens the dialog on the player's region and language;
    // its choice becomes the target, and Go travels there.
    Choose(IndexOf(kDistrictEntryMore, 7, 18, 0));
    const HFrame dialog = FrGetChild(drop, kDistrictChildDialog);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyDialog);
    EXPECT_FALSE(FrIsEnabled(List()));
    EXPECT_TRUE(Same(UiCtlDistrictDlgSelection(dialog), {kMap, 0, 0, 0}));
    const HFrame regions = FrGetChild(dialog, kDistrictDlgChildRegion);
    CtlMsg81Set(regions, 3);
    FrNotifyParent(regions, kCtlDropNotifySelected, 3, nullptr);
    Frame();
    EXPECT_TRUE(Same(UiCtlDistrictTarget(drop), {kMap, -2, 0, 0}));
    FrNotifyParent(FrGetChild(dialog, kDistrictDlgChildGo), kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(dialog));
    ASSERT_EQ(heard.travels.size(), 2u);
    EXPECT_TRUE(Same(heard.travels[1], {kMap, -2, 0, 0}));
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyTravel);

    // A list that reports (no travel style) tells its owner the same.
    FrDestroy(drop);
    Drop(0, g_here);
    EXPECT_LT(FrLookup(List())->rect.frame[2] - FrLookup(List())->rect.frame[0], 299.0f) << "its measured width";
    Choose(IndexOf(kDistrictEntryNumber, 0, 0, 1));
    EXPECT_TRUE(Same(heard.chosen, {kMap, 0, 0, 0}));
    EXPECT_EQ(heard.travels.size(), 2u);
    EXPECT_EQ(QueriesSent(), 1u);
}

TEST_F(UiDistrict, ServerCountsAndFailuresAreBoundedAndTheCacheForgets) {
    Serve({});
    UiDistrictSetNet(&kCountingNet);
    LogCapture log;
    // A session that is down logs in again before it asks.
    g_sessionUp = 0;
    Drop(kDistrictStyleTravel, {kMap, 0, 0, 1});
    Click(List());
    EXPECT_EQ(g_relogins, 1u);
    EXPECT_EQ(g_queries, 1u);

    // A failed answer leaves the pair waiting, so nothing is asked again,
    // but the list stops waiting and offers any district and district 1.
    Post(5, 0, {});
    EXPECT_NE(log.Take().find("Query outpost instances failed (Err = 5)"), std::string::npos);
    EXPECT_EQ(UiDistrictCountsState(kMap, 0), kDistrictCountsHeld);
    EXPECT_EQ(UiCtlDistrictBusy(drop), 0u);
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(Entries().size(), 4u);
    UiDistrictCountsRequest(kMap, 0);
    EXPECT_EQ(g_queries, 1u);
    // A record shorter than its kind is not read.
    const uint32_t shortRecord[2] = {0, 0};
    const std::vector<uint8_t> cut = GcNotifyPayload(kGcNotifyDistricts, 0, shortRecord, sizeof shortRecord);
    loop.Dispatch(kEvtNotify, uint32_t(cut.size()), cut.data());
    EXPECT_NE(log.Take().find("was ignored"), std::string::npos);

    // 300 s on, the waiting entry goes and the pair is asked again; a count
    // of 70,000 lists 4,095 districts.
    CtlMsg73(List());
    net.Advance(301000);
    Frame();
    UiDistrictCountsPurge();
    EXPECT_EQ(UiDistrictCountsState(kMap, 0), kDistrictCountsNone);
    g_sessionUp = 1;
    Click(List());
    EXPECT_EQ(g_queries, 2u);
    EXPECT_EQ(g_relogins, 1u);
    EXPECT_EQ(UiCtlDistrictBusy(drop), kDistrictBusyQuery);
    Post(0, 0, {{0, 70000}});
    EXPECT_TRUE(CtlDropListIsOpen(List()));
    EXPECT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 4095), 4095);
    EXPECT_EQ(IndexOf(kDistrictEntryNumber, 0, 0, 4096), -1);
    EXPECT_NE(log.Take().find("cut to 4095"), std::string::npos);
    // The dialog's district list is bounded alike; the cut is logged once.
    const HFrame dlg = FrCreate(owner, 0x10, 5, UiCtlDistrictDlgProc, 0, nullptr);
    const DistrictLocation at{kMap, 0, 0, 0};
    FrSendMsg(dlg, kDistrictMsgLocation, UiWord<kDistrictMsgLocation>(&at), nullptr);
    EXPECT_EQ(CtlMsg74Get(FrGetChild(dlg, kDistrictDlgChildDistrict)), 4096u);
    EXPECT_EQ(log.Take().find("cut to"), std::string::npos);
    FrDestroy(dlg);

    // A change of account forgets every pair.
    UiDistrictCountsReset();
    EXPECT_EQ(UiDistrictCountsState(kMap, 0), kDistrictCountsNone);
}

TEST_F(UiDistrict, TheDialogOffersTheLoginRegionsKindsAndReportsItsChoice) {
    Serve({});
    UiDistrictSetNet(&kCountingNet);
    LogCapture log;
    std::vector<uint32_t> codes;
    const auto open = [&](const DistrictLocation &at) {
        const HFrame dlg = FrCreate(owner, 0x1010, 5, UiCtlDistrictDlgProc, 0, nullptr);
        Place(dlg, {100, 100}, {500, 200});
        FrSendMsg(dlg, kDistrictMsgLocation, UiWord<kDistrictMsgLocation>(&at), nullptr);
        Frame();
        return dlg;
    };
    const auto values = [](HFrame list) {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < CtlMsg74Get(list); ++i)
            out.push_back(int32_t(CtlDropListGetItemValue(list, i)));
        return out;
    };
    HFrame dlg = open({kMap, 2, 3, 0});
    const HFrame regions = FrGetChild(dlg, kDistrictDlgChildRegion);
    const HFrame languages = FrGetChild(dlg, kDistrictDlgChildLanguage);
    EXPECT_EQ(values(regions), (std::vector<int32_t>{0, 4, 3, 5}));
    EXPECT_EQ(values(languages), (std::vector<int32_t>{0, 2, 3, 4, 5, 9, 10}));
    EXPECT_EQ(values(FrGetChild(dlg, kDistrictDlgChildDistrict)), (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(Same(UiCtlDistrictDlgSelection(dlg), {kMap, 2, 3, 0}));
    // Cancel at the lower right, Go to its left; above them, from the right,
    // the district, language and region lists along the top.
    const auto rect = [&](uint32_t id) { return FrLookup(FrGetChild(dlg, int32_t(id)))->rect.frame; };
    const auto layout = [&](bool languageShown) {
        const float *cancel = rect(kDistrictDlgChildCancel), *go = rect(kDistrictDlgChildGo);
        const float *district = rect(kDistrictDlgChildDistrict), *region = rect(kDistrictDlgChildRegion);
        EXPECT_NEAR(go[2], cancel[0], 0.01f);
        EXPECT_NEAR(go[1], cancel[1], 0.01f);
        EXPECT_NEAR(district[2], cancel[2], 0.01f);
        EXPECT_GE(district[1], std::max(cancel[3], go[3]) - 0.01f) << "the lists stand above the buttons";
        EXPECT_NEAR(region[3], district[3], 0.01f);
        EXPECT_GT(region[2] - region[0], 0.0f);
        const float *language = rect(kDistrictDlgChildLanguage);
        EXPECT_NEAR(region[2], languageShown ? language[0] : district[0], 0.01f);
        if (languageShown) {
            EXPECT_NEAR(language[2], district[0], 0.01f);
        }
    };
    layout(true);
    // The international kind: one language, its list hidden; the owner hears
    // the change.
    CtlMsg81Set(regions, 3);
    FrNotifyParent(regions, kCtlDropNotifySelected, 3, nullptr);
    Frame();
    EXPECT_FALSE(FrIsShown(languages));
    EXPECT_TRUE(Same(UiCtlDistrictDlgSelection(dlg), {kMap, -2, 0, 0}));
    Frame();
    layout(false);
    EXPECT_EQ(heard.codes.back(), uint32_t(kDistrictDlgChanged));
    // Go reports and closes.
    FrNotifyParent(FrGetChild(dlg, kDistrictDlgChildGo), kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(dlg));
    EXPECT_EQ(heard.codes.back(), uint32_t(kDistrictDlgGo));

    // Login region 5 offers its own kind only; a place in region 0 is not
    // offered, so the first item is selected and that is logged; a region
    // the server names that is none counts as none.
    g_loginRegion = 5;
    log.Take();
    dlg = open({kMap, 0, 0, 0});
    EXPECT_EQ(values(FrGetChild(dlg, kDistrictDlgChildRegion)), (std::vector<int32_t>{2}));
    EXPECT_TRUE(Same(UiCtlDistrictDlgSelection(dlg), {kMap, 5, 0, 0}));
    EXPECT_NE(log.Take().find("region kind 0 is not offered"), std::string::npos);
    FrNotifyParent(FrGetChild(dlg, kDistrictDlgChildCancel), kCtlNotifyClicked, 0, nullptr);
    Frame();
    EXPECT_FALSE(FrIsValid(dlg));
    EXPECT_EQ(heard.codes.back(), uint32_t(kDistrictDlgCancel));

    // A region the server names that is none of the table's counts as none:
    // the dialog selects the first kind, the drop list names no place but
    // still offers the way out, and both say so.
    g_loginRegion = 0;
    dlg = open({kMap, 12, 0, 0});
    EXPECT_TRUE(Same(UiCtlDistrictDlgSelection(dlg), {kMap, 0, 0, 0}));
    EXPECT_NE(log.Take().find("region kind 6 is not offered"), std::string::npos);
    FrDestroy(dlg);
    Drop(kDistrictStyleTravel, {kMap, 12, 0, 1});
    EXPECT_EQ(CtlMsg76Get(List()), uint32_t(-1)) << "nothing chosen";
    EXPECT_EQ(IndexOf(kDistrictEntryMore, 7, 18, 0), int32_t(Entries().size()) - 1);
    EXPECT_NE(log.Take().find("cannot name the place (region 12"), std::string::npos);
}

}  // namespace ui_district_test
}  // namespace
