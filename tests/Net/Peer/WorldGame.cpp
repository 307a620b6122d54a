#include "WorldGame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "AuthPeer.h"
#include "LoginRoad.h"

namespace {

constexpr float kWorldGamePi = 3.14159265f;
constexpr uint32_t kHeroAgent = 11;
constexpr uint32_t kHeroEffectSkill = 57, kHeroEffectBuff = 1, kHeroBlowSkill = 58;
constexpr uint32_t kStatSkill = 10, kStatAppearance = 0;
constexpr uint32_t kPointsExperience = 0;
constexpr uint32_t kHeroWarmupSkill = 59, kStatActivation = 50;
constexpr float kWalkSpeed = 20.0f;
constexpr float kCollisionRadius = 20.0f;
// The creatures' model: the synthetic world's opaque picture cube
// (tests/worldgen). The world's other models draw additively, and an
// additive part is a glow: its silhouette stays black and it casts no
// shadow, so the creatures are the ones whose shadows the road can see.
constexpr uint32_t kCreatureModelFile = 900012;
// The creatures' definitions' flag word: 0x8 keeps a dead one among the
// characters the avatars list (the state lines show the Wolf after its death).
constexpr uint32_t kCreatureFlags = 0x8;
// Mirel's weapon: the world's long box (tests/worldgen/gear.py), of an item
// type the composite links at the hand and that sets a weapon stance.
constexpr uint32_t kWeaponItem = 7;
constexpr uint32_t kWeaponModelFile = 900014;
constexpr uint32_t kWeaponItemType = 2;
// The float statistic of a health change and the agent flags' dead bit.
constexpr uint32_t kStatHealthChange = 16;
constexpr uint32_t kAgentFlagDead = 0x10;
// The agent value's bit naming the client's own character.
constexpr uint32_t kAgentValueOwn = 1;
// A player's appearance word with a primary profession (field 3, bits 20
// to 23), whose composite parts the world's composite data lists.
constexpr uint32_t AppearanceOfProfession(uint32_t profession) {
    return profession << 20;
}

// The cinematic's commands: the subtitle and the hold; its chunks' room.
constexpr uint8_t kCinematicSubtitle = 34, kCinematicHold = 1;
constexpr uint32_t kCinematicChunk = 1024;
// An ask older than this finds its game gone.
constexpr std::chrono::seconds kCueFresh{5};

// A text id past every language row's files (99 files of 1,024 ids).
constexpr uint32_t kTextBeyondFiles = 99 * 1024;
constexpr uint32_t kTextValueRange = 0x7F00, kTextValueBase = 0x100, kTextValueMore = 0x8000;
constexpr char16_t kTextLiteralRun = 3, kTextRunEnd = 1;

std::string PlanAscii(const char16_t *text) {
    std::string out;
    for (; *text; ++text)
        out += char(*text < 0x80 ? *text : '?');
    return out;
}

uint32_t FloatBits(float f) {
    uint32_t v;
    memcpy(&v, &f, 4);
    return v;
}

// To and fro between a and b from first on: each leg's order at its start,
// the next one half a second after the leg ends.
std::vector<WorldGameOrder> ToAndFro(float ax, float ay, float bx, float by, uint32_t first) {
    const float leg = std::hypot(bx - ax, by - ay) / kWalkSpeed;
    const uint32_t legMs =
        (uint32_t(std::ceil(leg * 1000.0f)) + 500 + kWorldGameStepMs - 1) / kWorldGameStepMs * kWorldGameStepMs;
    std::vector<WorldGameOrder> orders;
    for (uint32_t t = first, n = 0; t < kWorldGameSteps * kWorldGameStepMs; t += legMs, ++n)
        orders.push_back(n % 2 ? WorldGameOrder{t, ax, ay} : WorldGameOrder{t, bx, by});
    return orders;
}

WorldGamePlan BuildPlan() {
    WorldGamePlan p{};
    p.map = kWorldGameMap;
    p.mapFile = kWorldGameMapFile;
    p.instanceType = kWorldGameInstanceType;
    p.district = kWorldGameDistrict;
    p.ownPlayer = kWorldGameOwnPlayer;
    // South of the props' row, facing north towards them; the start
    // heading byte 64 is the nearest to a quarter turn.
    p.startX = 0.0f;
    p.startY = -300.0f;
    p.startHeading = 64 * 2.0f * 0.012319971f;
    p.spawnTime = 0;
    const float north = kWorldGamePi / 2;
    p.agents = {
        {kHeroAgent, 0x30000000 + 1, "Hero", 0.0f, -300.0f, north, kWalkSpeed, {}},
        // Beyond the props' row, from straight ahead of the camera eastwards:
        // at x = 0 the start view sees Mirel side on, in front of the picture
        // cube and over the big cube (which hides a little of its feet).
        {12, 0x30000000 + 2, "Mirel", 0.0f, 200.0f, 0.0f, kWalkSpeed, ToAndFro(0.0f, 200.0f, 300.0f, 200.0f, 1000)},
        {13, 0x20000000 + 1, "Wolf", 200.0f, -250.0f, kWorldGamePi, kWalkSpeed, {}},
        {14, 0x20000000 + 2, "Boar", -150.0f, -250.0f, north, kWalkSpeed,
         ToAndFro(-150.0f, -250.0f, -150.0f, 150.0f, 1500)},
    };
    // Mirel wields the weapon from the start of the walks; the Wolf, which
    // stands, takes four blows and dies, some of it while frames are
    // captured (frame 90 comes from 2.5 s into the game on a quick host);
    // the Boar takes two early, settled before the first captured frame so
    // its walk can be checked there, and walks on hurt, its bar shown over
    // it in every captured frame.
    p.gear = {{1000, 12, kWeaponItem, kWeaponModelFile, kWeaponItemType}};
    p.blows = {{500, 14, 12, -0.3f}, {1000, 14, 12, -0.2f}, {2000, 13, 12, -0.25f}, {3000, 13, 12, -0.25f},
               {4000, 13, 12, -0.25f}, {9000, 13, 12, -0.25f}};
    p.deaths = {{9200, 13}};
    // The Hero: one effect from Mirel, then one blow of a skill from no
    // agent (a source would turn to face it, off its scripted walk), both
    // before the first captured frame (the HUD's effect display and damage
    // monitor show them there; the row fades 4.75 s after the blow).
    p.effects = {{400, kHeroAgent, 12, kHeroEffectSkill, kHeroEffectBuff}};
    p.blows.push_back({600, kHeroAgent, 0, -0.1f, kHeroBlowSkill});
    // After the Wolf's death Mirel says a line, and a mission notice
    // follows half a second later: the HUD shows one at a time, the notice
    // once the speech window has finished. Mirel's appearance record makes
    // the speech window's portrait.
    p.lines = {{10000, 12, u"Mirel", u"Well met, traveller."}};
    p.looks = {{12, AppearanceOfProfession(2)}};
    p.notices = {{10500, u"Mirel has spoken."}};
    // Experience before the first captured frame, past level 1's threshold
    // and short of level 2's: the level bar shows a part-filled bracket.
    p.gains = {{700, kPointsExperience, 3000}};
    // The Hero starts a long activation before the first captured frame,
    // lasting past the last: the HUD's warm-up shows it in every capture.
    p.activations = {{800, kHeroAgent, kHeroWarmupSkill, 30.0f}};
    p.cinematic = {u"The road bends north.", 6, 8000};
    return p;
}

}  // namespace

std::u16string WorldGameText(const char16_t *words) {
    std::u16string out = {char16_t(kTextValueMore | (kTextValueBase + kTextBeyondFiles / kTextValueRange)),
                          char16_t(kTextValueBase + kTextBeyondFiles % kTextValueRange), kTextLiteralRun};
    out += words;
    out += kTextRunEnd;
    return out;
}

MsgPeerBytes WorldGameSpawn(const WorldGameAgent &a) {
    AuthRecord r(33);
    r.Int(a.agentId).Int(a.key).Int(1).Int(0);
    r.Int(FloatBits(a.x)).Int(FloatBits(a.y)).Int(0);                          // position, plane 0
    r.Int(FloatBits(std::cos(a.facing))).Int(FloatBits(std::sin(a.facing)));  // facing
    // Movement facing mode 1: a walker turns to face each leg it walks.
    r.Int(1).Int(FloatBits(a.speed)).Int(FloatBits(1.0f)).Int(FloatBits(kCollisionRadius));
    r.Int(a.group).Int(FloatBits(0.0f)).Int(0).Int(0).Int(0).Int(0);  // group, group radius, times, detours
    r.Int(0).Int(0);                                            // velocity
    r.Int(FloatBits(a.x)).Int(FloatBits(a.y)).Int(0).Int(0);    // goal, followed
    r.Int(FloatBits(a.x)).Int(FloatBits(a.y)).Int(0);           // destination
    return r;
}

const WorldGamePlan &WorldGamePlanGet() {
    static const WorldGamePlan plan = BuildPlan();
    return plan;
}

const WorldGamePlan &WorldGameTownPlan() {
    static const WorldGamePlan plan = [] {
        WorldGamePlan p = WorldGamePlanGet();
        p.instanceType = 0;
        return p;
    }();
    return plan;
}

std::string WorldGamePlanJson() {
    const WorldGamePlan &p = WorldGamePlanGet();
    char line[256];
    snprintf(line, sizeof line,
             "{\"map\": %u, \"mapFile\": %u, \"instanceType\": %u, \"district\": %u, \"ownPlayer\": %u, "
             "\"start\": [%.9g, %.9g, %.9g], \"spawnTime\": %u, \"agents\": [",
             p.map, p.mapFile, p.instanceType, p.district, p.ownPlayer, double(p.startX), double(p.startY),
             double(p.startHeading), p.spawnTime);
    std::string out = line;
    for (size_t i = 0; i < p.agents.size(); ++i) {
        const WorldGameAgent &a = p.agents[i];
        snprintf(line, sizeof line,
                 "%s\n {\"id\": %u, \"key\": %u, \"name\": \"%s\", \"at\": [%.9g, %.9g], \"facing\": %.9g, "
                 "\"speed\": %.9g, \"orders\": [",
                 i ? "," : "", a.agentId, a.key, a.name, double(a.x), double(a.y), double(a.facing), double(a.speed));
        out += line;
        for (size_t k = 0; k < a.orders.size(); ++k) {
            snprintf(line, sizeof line, "%s[%u, %.9g, %.9g]", k ? ", " : "", a.orders[k].time,
                     double(a.orders[k].x), double(a.orders[k].y));
            out += line;
        }
        out += "]}";
    }
    out += "],\n \"gear\": [";
    for (size_t i = 0; i < p.gear.size(); ++i) {
        const WorldGameGear &g = p.gear[i];
        snprintf(line, sizeof line, "%s{\"time\": %u, \"agent\": %u, \"item\": %u, \"file\": %u, \"type\": %u}",
                 i ? ", " : "", g.time, g.agentId, g.item, g.file, g.itemType);
        out += line;
    }
    out += "],\n \"blows\": [";
    for (size_t i = 0; i < p.blows.size(); ++i) {
        const WorldGameBlow &b = p.blows[i];
        snprintf(line, sizeof line,
                 "%s{\"time\": %u, \"target\": %u, \"source\": %u, \"change\": %.9g, \"skill\": %u}",
                 i ? ", " : "", b.time, b.target, b.source, double(b.change), b.skill);
        out += line;
    }
    out += "],\n \"effects\": [";
    for (size_t i = 0; i < p.effects.size(); ++i) {
        const WorldGameEffect &e = p.effects[i];
        snprintf(line, sizeof line,
                 "%s{\"time\": %u, \"agent\": %u, \"source\": %u, \"skill\": %u, \"buff\": %u}",
                 i ? ", " : "", e.time, e.agentId, e.source, e.skill, e.buff);
        out += line;
    }
    out += "],\n \"deaths\": [";
    for (size_t i = 0; i < p.deaths.size(); ++i) {
        snprintf(line, sizeof line, "%s{\"time\": %u, \"agent\": %u}", i ? ", " : "", p.deaths[i].time,
                 p.deaths[i].agentId);
        out += line;
    }
    out += "],\n \"lines\": [";
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const WorldGameLine &l = p.lines[i];
        snprintf(line, sizeof line, "%s{\"time\": %u, \"agent\": %u, \"name\": \"%s\", \"speech\": \"%s\"}",
                 i ? ", " : "", l.time, l.agentId, PlanAscii(l.name).c_str(), PlanAscii(l.speech).c_str());
        out += line;
    }
    out += "],\n \"looks\": [";
    for (size_t i = 0; i < p.looks.size(); ++i) {
        snprintf(line, sizeof line, "%s{\"agent\": %u, \"appearance\": %u}", i ? ", " : "", p.looks[i].agentId,
                 p.looks[i].appearance);
        out += line;
    }
    out += "],\n \"notices\": [";
    for (size_t i = 0; i < p.notices.size(); ++i) {
        snprintf(line, sizeof line, "%s{\"time\": %u, \"text\": \"%s\"}", i ? ", " : "", p.notices[i].time,
                 PlanAscii(p.notices[i].text).c_str());
        out += line;
    }
    out += "],\n \"gains\": [";
    for (size_t i = 0; i < p.gains.size(); ++i) {
        snprintf(line, sizeof line, "%s{\"time\": %u, \"kind\": %u, \"delta\": %u}", i ? ", " : "", p.gains[i].time,
                 p.gains[i].kind, p.gains[i].delta);
        out += line;
    }
    out += "],\n \"activations\": [";
    for (size_t i = 0; i < p.activations.size(); ++i) {
        const WorldGameActivation &a = p.activations[i];
        snprintf(line, sizeof line, "%s{\"time\": %u, \"agent\": %u, \"skill\": %u, \"seconds\": %.9g}",
                 i ? ", " : "", a.time, a.agentId, a.skill, double(a.seconds));
        out += line;
    }
    snprintf(line, sizeof line, "],\n \"cinematic\": {\"subtitle\": \"%s\", \"seconds\": %u, \"holdMs\": %u}}\n",
             PlanAscii(p.cinematic.subtitle).c_str(), p.cinematic.subtitleSeconds, p.cinematic.holdMs);
    return out + line;
}

std::string WorldGameSkillEnv() {
    const WorldGamePlan &p = WorldGamePlanGet();
    if (p.activations.empty())
        return "";
    char env[64];
    snprintf(env, sizeof env, "VD_TEST_SKILL=%u %.9g", p.activations[0].skill, double(p.activations[0].seconds));
    return env;
}

MsgPeerBytes WorldGameCinematicScript(const WorldGameCinematic &c) {
    // Header 0 (no group bytes); each command: opcode, scene, time (ms),
    // operands.
    MsgPeerBytes out = {0};
    const auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // The subtitle (34): a string, then its seconds.
    out.push_back(kCinematicSubtitle);
    out.push_back(1);
    u32(0);
    for (char16_t unit : WorldGameText(c.subtitle) + char16_t(0)) {
        out.push_back(uint8_t(unit));
        out.push_back(uint8_t(unit >> 8));
    }
    out.push_back(uint8_t(c.subtitleSeconds));
    // The hold (1) at the cinematic's end.
    out.push_back(kCinematicHold);
    out.push_back(1);
    u32(c.holdMs);
    u32(0);
    return out;
}

std::vector<MsgPeerBytes> WorldGameCinematicRecords(const WorldGameCinematic &c) {
    const MsgPeerBytes script = WorldGameCinematicScript(c);
    std::vector<MsgPeerBytes> out;
    for (size_t at = 0; at < script.size(); at += kCinematicChunk) {
        const uint32_t n = uint32_t(std::min<size_t>(kCinematicChunk, script.size() - at));
        out.push_back(AuthRecord(0x106).Array(script.data() + at, n, kCinematicChunk, 1));
    }
    out.push_back(AuthRecord(0x106).Array(nullptr, 0, kCinematicChunk, 1));
    out.push_back(AuthRecord(0x105));
    out.push_back(AuthRecord(0x102).Int(1));
    out.push_back(AuthRecord(0x107));
    return out;
}

void WorldGameCues::AskCinematic() {
    std::lock_guard<std::mutex> l(m_lock);
    m_cinematic = true;
    m_asked = std::chrono::steady_clock::now();
}

bool WorldGameCues::TakeCinematic() {
    std::lock_guard<std::mutex> l(m_lock);
    const bool fresh = m_cinematic && std::chrono::steady_clock::now() - m_asked < kCueFresh;
    m_cinematic = false;
    return fresh;
}

MsgPeerBytes WorldGameOpening(uint32_t map, const uint8_t characterKey[16]) {
    return LoginRoadOpening64(kWorldGameServiceKind, map, kWorldGameWord, kLoginRoadKey, characterKey, 0, 0);
}

MsgPeerBytes WorldGameTravelReply(uint32_t serial, const ExeNetAddr &game, uint32_t map) {
    MsgPeerBytes address(24);
    memcpy(address.data(), &game, 24);
    return AuthRecord(9).Int(serial).Int(kWorldGameServiceKind).Int(map).Blob(address.data(), 24)
        .Int(kWorldGameWord);
}

std::vector<MsgPeerStep> WorldGameEntry(const WorldGamePlan &p) {
    const uint8_t serverTime[8] = {0, 0, 0x10, 0, 0, 0, 0, 0};
    // The client's answers are awaited past whatever else it sends first: a
    // map that takes it over 1.25 s to open has its display clock report the
    // silent server (message 12) before it answers.
    std::vector<MsgPeerStep> s = {
        MsgPeerSend(AuthRecord(0x19b).Int(p.ownPlayer).Int(p.map).Int(p.instanceType).Int(p.district).Int(1).Int(0)),
        MsgPeerAwait(152),
        MsgPeerSend(AuthRecord(0x197)
                        .Int(p.mapFile)
                        .Int(FloatBits(p.startX))
                        .Int(FloatBits(p.startY))
                        .Int(0)
                        .Int(64)
                        .Int(0)
                        .Blob(serverTime, 8)),
        MsgPeerAwait(151),
        MsgPeerSend(AuthRecord(0x190)),
    };
    // Only a town's entry reports the map's manifest (153).
    if (p.instanceType == 0)
        s.push_back(MsgPeerAwait(153));
    // The players' names and records, then the creatures' definitions.
    for (const WorldGameAgent &a : p.agents)
        if (a.key >> 28 == 3)
            s.push_back(MsgPeerSend(
                AuthRecord(0x58).Int(a.key & 0xFFFFFFF).Str(std::u16string(a.name, a.name + strlen(a.name)), 32)));
    for (const WorldGameAgent &a : p.agents) {
        const std::u16string name(a.name, a.name + strlen(a.name));
        const uint32_t index = a.key & 0xFFFFFFF;
        if (a.key >> 28 == 3)
            s.push_back(MsgPeerSend(AuthRecord(0x59)
                                        .Int(index)
                                        .Int(a.agentId)
                                        .Int(AppearanceOfProfession(index))
                                        .Int(0)
                                        .Int(0)
                                        .Int(0)
                                        .Str(name, 32)));
        else
            s.push_back(MsgPeerSend(
                AuthRecord(0x56).Int(index).Int(kCreatureModelFile).Int(0).Int(0).Int(0).Int(kCreatureFlags).Int(0).Int(0)
                    .Str(a.nameText ? std::u16string{char16_t(0x100 + a.nameText)} : name, 8)));
    }
    // The items' records (file, item type and its detail, value, extra
    // field and byte, flags, unit value), before anyone holds them.
    for (const WorldGameGear &g : p.gear)
        s.push_back(MsgPeerSend(AuthRecord(0x163).Int(g.item).Int(g.file).Int(g.itemType).Int(0).Int(0).Int(0).Int(0)
                                    .Int(0).Int(0)));
    for (const WorldGameLook &l : p.looks)
        s.push_back(MsgPeerSend(AuthRecord(0xa0).Int(kStatAppearance).Int(l.agentId).Int(l.appearance)));
    // Both agent clocks from the plan's spawn time, then the spawns.
    s.push_back(MsgPeerSend(AuthRecord(32).Int(p.spawnTime)));
    for (const WorldGameAgent &a : p.agents)
        s.push_back(MsgPeerSend(WorldGameSpawn(a)));
    // The creatures' names as encoded texts of their own words (0x9c, the
    // agent's name): the definitions' name fields are too short for one,
    // and a name plate shows only an encoded name.
    for (const WorldGameAgent &a : p.agents)
        if (a.key >> 28 == 2) {
            const std::u16string name(a.name, a.name + strlen(a.name));
            s.push_back(MsgPeerSend(AuthRecord(0x9c).Int(a.agentId).Str(WorldGameText(name.c_str()), 32)));
        }
    // The Hero is the client's own character (agent value 35, bit 1): the
    // game view's camera follows it and the HUD's panels show it.
    s.push_back(MsgPeerSend(AuthRecord(35).Int(kHeroAgent).Int(kAgentValueOwn)));
    // The agents are reported (0xac): the screens leave the load screen for
    // the game view.
    s.push_back(MsgPeerSend(AuthRecord(0xac)));
    return s;
}

std::vector<MsgPeerStep> WorldGameScript(uint32_t steps, const WorldGameStepHook &extra,
                                         std::shared_ptr<MsgPeerRecordLog> kept,
                                         std::shared_ptr<WorldGameCues> cues, const WorldGameListen &listen,
                                         const WorldGamePlan *plan) {
    const WorldGamePlan &p = plan ? *plan : WorldGamePlanGet();
    std::vector<MsgPeerStep> s = WorldGameEntry(p);
    const auto keep = [kept](const MsgPeerBytes &r) -> std::vector<MsgPeerBytes> {
        const uint32_t code = r.size() >= 4 ? (r[0] | uint32_t(r[1]) << 8) & 0x7FFF : ~0u;
        for (uint32_t k : kWorldGameKeptCodes)
            if (code == k)
                kept->Add(r);
        return {};
    };
    // The server clock's steps, each order sent when the clock reaches its
    // time. The steps keep a real-time schedule: pauses that each overran a
    // little would let the server's clock fall behind the client's real
    // time (a second in a minute on a busy host), and the display clock
    // then runs ahead of the orders it shows.
    for (uint32_t step = 0, now = p.spawnTime; step < steps; ++step) {
        for (const WorldGameAgent &a : p.agents)
            for (const WorldGameOrder &o : a.orders)
                if (o.time == now)
                    s.push_back(MsgPeerSend(
                        AuthRecord(42).Int(a.agentId).Int(FloatBits(o.x)).Int(FloatBits(o.y)).Int(0).Int(0)));
        // The main and off hands; a health change with its source; the
        // agent flags with the dead bit.
        for (const WorldGameGear &g : p.gear)
            if (g.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0x6d).Int(g.agentId).Int(g.item).Int(0)));
        for (const WorldGameEffect &e : p.effects)
            if (e.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0x41).Int(e.agentId).Int(e.source).Int(e.skill).Int(1).Int(e.buff)));
        for (const WorldGameBlow &b : p.blows)
            if (b.time == now) {
                if (b.skill)
                    s.push_back(MsgPeerSend(AuthRecord(0xa0).Int(kStatSkill).Int(b.target).Int(b.skill)));
                s.push_back(MsgPeerSend(
                    AuthRecord(0xa4).Int(kStatHealthChange).Int(b.target).Int(b.source).Int(FloatBits(b.change))));
            }
        for (const WorldGameDeath &d : p.deaths)
            if (d.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0xf1).Int(d.agentId).Int(kAgentFlagDead)));
        // The NPC dialogue's kind (byte 0) puts the line in the HUD's speech
        // window.
        for (const WorldGameLine &l : p.lines)
            if (l.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0x9f).Int(l.agentId).Str(WorldGameText(l.name), 32).Int(0)
                                            .Str(WorldGameText(l.speech), 122)));
        for (const WorldGameNotice &n : p.notices)
            if (n.time == now) {
                s.push_back(MsgPeerSend(AuthRecord(0x1b1).Str(WorldGameText(n.text), 122)));
                s.push_back(MsgPeerSend(AuthRecord(0x180)));
            }
        for (const WorldGameActivation &a : p.activations)
            if (a.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0xa1).Int(kStatActivation).Int(a.agentId).Int(0).Int(a.skill)));
        for (const WorldGameGain &g : p.gains)
            if (g.time == now)
                s.push_back(MsgPeerSend(AuthRecord(0xef).Int(g.kind).Int(g.delta)));
        if (extra)
            extra(now, &s);
        if (cues)
            s.push_back(MsgPeerSendMade([cues, cinematic = p.cinematic](const MsgPeerBytes &) {
                return cues->TakeCinematic() ? WorldGameCinematicRecords(cinematic) : std::vector<MsgPeerBytes>{};
            }));
        s.push_back(listen ? MsgPeerPaceListening(kWorldGameStepMs, listen)
                    : kept ? MsgPeerPaceListening(kWorldGameStepMs, keep)
                           : MsgPeerPace(kWorldGameStepMs));
        s.push_back(MsgPeerSend(AuthRecord(31).Int(kWorldGameStepMs)));
        now += kWorldGameStepMs;
    }
    s.push_back(MsgPeerDrain());
    return s;
}
