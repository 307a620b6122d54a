#include "WorldPeer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "AuthPeer.h"
#include "Base/files/File.h"
#include "Base/rtl/Crc.h"
#include "Base/rtl/Url.h"
#include "Const/ConstApi.h"
#include "FcPeer.h"
#include "LoginRoad.h"
#include "WorldAccount.h"
#include "WorldCreate.h"
#include "WorldGame.h"
#include "Net/gc/GcPriv.h"

namespace {

constexpr uint32_t kCompositeFileId = 13290;
// The model effect file, which the generator writes (tests/worldgen/qmet.py).
constexpr uint32_t kModelEffectFileId = 206255;
// The archive ids of the synthetic world, which no game data uses.
constexpr uint32_t kWorldFirstId = 900000;
constexpr uint32_t kWorldLastId = 900099;
// The sound category table and environment presets the generator writes.
constexpr uint32_t kSoundCategoryFileId = 175192;
constexpr uint32_t kSoundEnvironmentFileId = 175191;
// The characters' status bar texture, which the generator writes
// (tests/worldgen/gear.py).
constexpr uint32_t kStatusBarTextureFileId = 95099;
// A script step of the world's servers waits this long for a client that
// sits at its front end.
constexpr uint32_t kIdleMs = 24 * 3600 * 1000;

std::string Le32(uint32_t v) {
    return std::string(reinterpret_cast<const char *>(&v), 4);
}

uint32_t Checksum(const std::string &bytes, uint32_t id) {
    return CrcCompute(CrcCompute(0, bytes.data(), bytes.size()), &id, 4);
}

// The world's files by id: every file of the generator's folder named by a
// decimal id of the world's block.
// The ids outside the world's block that the generator wrote for the front
// end (its "product_ids": the form file, the skins' stand-in art).
std::set<uint32_t> WorldProductIds() {
    std::set<uint32_t> ids;
    std::ifstream in(std::string(VD_WORLDGEN_DIR) + "/product_ids");
    uint32_t id = 0;
    while (in >> id)
        ids.insert(id);
    return ids;
}

std::map<uint32_t, std::string> WorldFiles() {
    std::map<uint32_t, std::string> files;
    const std::set<uint32_t> product = WorldProductIds();
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(VD_WORLDGEN_DIR, error)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.size() > 6 || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const uint32_t id = static_cast<uint32_t>(std::stoul(name));
        if ((id < kWorldFirstId || id > kWorldLastId) && id != kModelEffectFileId && id != kCompositeFileId &&
            id != kSoundCategoryFileId && id != kSoundEnvironmentFileId && id != kStatusBarTextureFileId &&
            !product.count(id))
            continue;
        std::ifstream f(entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << f.rdbuf();
        files[id] = bytes.str();
    }
    return files;
}

// What each world file needs ("dependencies" beside the files: an id and the
// ids it needs, a line each), so that fetching a map fetches its models.
std::map<uint32_t, std::vector<uint32_t>> WorldDependencies() {
    std::map<uint32_t, std::vector<uint32_t>> deps;
    std::ifstream in(std::string(VD_WORLDGEN_DIR) + "/dependencies");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        uint32_t id = 0, dep = 0;
        if (!(words >> id))
            continue;
        while (words >> dep)
            deps[id].push_back(dep);
    }
    return deps;
}

// The first text string file of language 0 (strings 0..1023). The client
// wraps words it shows as they stand (a quest's objectives cut out of the
// server's text, names) in text 8, whose template only inserts its
// literal; without the file such a text never decodes and draws nothing.
// So that string alone is written (raw form: a 6-byte header of size,
// base 0 and 16 bits, then UTF-16LE); every other string is the empty one.
constexpr uint32_t kWorldTextStrings = 1024, kWorldTextLiteral = 8;
std::string WorldTextFile() {
    std::string out;
    for (uint32_t id = 0; id < kWorldTextStrings; ++id) {
        const std::u16string text = id == kWorldTextLiteral ? u"%str1%" : u"";
        const uint16_t size = uint16_t(6 + 2 * text.size());
        out += char(size & 0xFF);
        out += char(size >> 8);
        out += std::string{'\0', '\0', '\x10', '\0'};
        for (char16_t c : text) {
            out += char(c & 0xFF);
            out += char(c >> 8);
        }
    }
    return out;
}

std::string Narrow(const char16_t *text) {
    return std::string(text, text + std::char_traits<char16_t>::length(text));
}

}  // namespace

WorldData WorldDataBuild(const std::string &program) {
    WorldData data;
    data.announced = ConstManifestGetVersion();
    data.program = program;
    uint32_t count = 0;
    const uint32_t *manifest = ConstManifestGet(0, &count);
    data.ids.assign(manifest, manifest + count);
    if (std::find(data.ids.begin(), data.ids.end(), kCompositeFileId) == data.ids.end())
        data.ids.push_back(kCompositeFileId);
    data.table = Le32(0);
    uint32_t size = 1;
    for (uint32_t id : data.ids) {
        size = size * 7 % 65536 + 1;  // 1 B to 64 KiB
        data.contents[id] = FcPeerContent(id, size);
        data.table += Le32(0x1000 + id) + Le32(id) + Le32(0);
    }
    const std::map<uint32_t, std::vector<uint32_t>> deps = WorldDependencies();
    std::map<uint32_t, std::string> files = WorldFiles();
    files[FileIdFromName(ConstTextGetLanguageFiles(0)[0])] = WorldTextFile();
    for (const auto &[id, bytes] : files) {
        // A file of the manifest (the model effect file) or the composite
        // data file replaces its filler.
        if (data.contents.count(id)) {
            data.contents[id] = bytes;
            continue;
        }
        data.ids.push_back(id);
        data.contents[id] = bytes;
        data.table += Le32(0x1000 + id) + Le32(id);
        if (const auto found = deps.find(id); found != deps.end())
            for (uint32_t dep : found->second)
                data.table += Le32(dep);
        data.table += Le32(0);
    }
    return data;
}

uint8_t WorldNet() {
    static const uint8_t net = [] {
        const char *text = getenv("VD_ROAD_NET");
        char *end = nullptr;
        const unsigned long n = text ? strtoul(text, &end, 10) : 0;
        return uint8_t(text && *text && *end == 0 && n < 256 ? n : 0);
    }();
    return net;
}

std::string WorldIpText(uint8_t host) { return "127." + std::to_string(WorldNet()) + ".0." + std::to_string(host); }

std::string WorldHosts() {
    std::string out;
    for (uint32_t flags : {0u, kDnsNameFullyQualified}) {
        char16_t name[64];
        for (uint32_t slot = 1; slot <= 12; ++slot) {
            DnsNameBuild(0, u"File", slot, 1, 64, name, flags);
            out += WorldIpText(2) + " " + Narrow(name) + "\n";
        }
        DnsNameBuild(0, u"Auth", 1, 1, 64, name, flags);
        out += WorldIpText(3) + " " + Narrow(name) + "\n";
    }
    return out;
}

WorldPeer::WorldPeer(const WorldData &data, uint16_t port) : m_port(port), m_ids(data.ids), m_announced(data.announced) {
    // The auth (3) and game (0) protocols' tables, which the servers mirror.
    GcAuthInit();
    GcGameInit();
    m_files = std::make_unique<FcPeer>(kWorldFileIp, port);
    m_auth = std::make_unique<AuthPeer>(kWorldAuthIp, port);
    m_game = std::make_unique<AuthPeer>(kWorldGameIp, port);
    m_mission = std::make_unique<AuthPeer>(kWorldMissionIp, port);
    m_create = std::make_unique<AuthPeer>(kWorldCreateIp, port);
    m_shop = std::make_unique<AuthPeer>(kWorldShopIp, port);
    m_ok = m_files->Port() == port && m_auth->Port() == port && m_game->Port() == port && m_mission->Port() == port &&
           m_create->Port() == port && m_shop->Port() == port;
    if (!m_ok)
        return;
    for (uint32_t id : data.ids) {
        const std::string &content = data.contents.at(id);
        m_files->AddFile(id, 0x1000 + id, content, Checksum(content, id));
    }
    m_files->Announce(data.announced, 2, 3);
    m_files->SetTable(data.table, Checksum(data.table, data.announced));
    m_files->SetProgram(data.program, Checksum(data.program, data.announced));
    ExeNetAddr create = GameAddress();
    create.ip = kWorldCreateIp;
    m_auth->Add(WorldAccountScript(GameAddress(), MissionAddress(), create, m_store));
    m_auth->RepeatLast(kIdleMs, uint32_t(AuthPeerOpening().size()));
    m_game->SetRole(0, LoginRoadGameOpening());
    m_game->Add(LoginRoadGameScript());
    m_game->RepeatLast(kIdleMs);
    // The travel's game server: the world's game (WorldGame.h) for every
    // client that comes.
    // A client that took its pictures leaves while the script still plays.
    const std::vector<MsgPeerStep> game = WorldGameScript(kWorldGameSteps, {}, m_gameLog, m_cues);
    m_mission->SetRole(0, WorldGameOpening());
    // The character the road creates plays the same game.
    m_mission->AlsoAccept(WorldGameOpening(kWorldGameMap, kWorldCreateKeyBytes));
    m_mission->Add(game);
    m_mission->RepeatLast(kIdleMs, uint32_t(game.size()));
    // The creation server: the road's character is made at the first request.
    const std::vector<MsgPeerStep> creation =
        WorldCreateScript(kWorldCreatedName, {{0}}, WorldSummary(kWorldGameMap, 1));
    // A client comes to creation after the world's login, before any play:
    // the login's key and no instance.
    const uint8_t noInstance[16] = {};
    m_create->SetRole(0, WorldCreateOpening(kLoginRoadKey, noInstance));
    m_create->Add(creation);
    m_create->RepeatLast(kIdleMs, uint32_t(creation.size()));
    // The merchant's server: every client that comes starts afresh.
    const std::vector<MsgPeerStep> shop = WorldShopScript(m_shopLog);
    m_shop->SetRole(0, WorldShopOpening());
    m_shop->Add(shop);
    m_shop->RepeatLast(kIdleMs, uint32_t(shop.size()));
    m_auth->Start();
    m_game->Start();
    m_shop->Start();
    m_mission->Start();
    m_create->Start();
}

WorldPeer::~WorldPeer() = default;

ExeNetAddr WorldPeer::GameAddress() const {
    ExeNetAddr a{};
    a.family = kExeAddrFamilyInet;
    a.ip = kWorldGameIp;
    ExeAddrSetPort(m_port, &a);
    return a;
}

ExeNetAddr WorldPeer::MissionAddress() const {
    ExeNetAddr a = GameAddress();
    a.ip = kWorldMissionIp;
    return a;
}

std::map<std::string, uint64_t> WorldPeer::Counts() {
    uint64_t files = 0;
    for (uint32_t id : m_ids)
        files += m_files->SentCount(id);
    return {{"connections", m_files->Connections()},
            {"requests", m_files->RequestsSeen()},
            {"files", files},
            {"program", m_files->SentCount(m_announced)},
            {"bytes", m_files->PayloadBytes()},
            {"auth", m_auth->Accepted()},
            {"opened", m_auth->SessionsPast(uint32_t(AuthPeerOpening().size()))},
            {"loggedin", m_auth->SessionsPast(uint32_t(AuthPeerOpening().size()) + 1)},
            {"game", m_game->Accepted()},
            {"mission", m_mission->Accepted()},
            {"create", m_create->Accepted()},
            {"storeopen", m_store->opened.load()},
            {"storeprices", m_store->priced.load()},
            {"storeclose", m_store->closed.load()},
            {"storecart", m_store->carts.load()},
            {"storeorder", m_store->orders.load()},
            {"storelogin", m_store->logins.load()},
            {"shop", m_shop->Accepted()}};
}

void WorldPeer::ListShopper(bool listed) {
    ExeNetAddr create = GameAddress(), shop = GameAddress();
    create.ip = kWorldCreateIp;
    shop.ip = kWorldShopIp;
    m_auth->ReplaceLast(WorldAccountScript(GameAddress(), MissionAddress(), create, m_store, listed ? &shop : nullptr));
}

void WorldPeer::PlayWindows(bool windows) {
    m_mission->ReplaceLast(windows ? WorldWindowsScript(m_windowsLog, m_windowsCues)
                                   : WorldGameScript(kWorldGameSteps, {}, m_gameLog, m_cues));
}

void WorldPeer::PlayParty(bool party) {
    m_mission->ReplaceLast(party ? WorldPartyScript(m_partyLog)
                                 : WorldGameScript(kWorldGameSteps, {}, m_gameLog, m_cues));
}

void WorldPeer::PlayHostile(std::vector<MsgPeerStep> script) {
    m_mission->ReplaceLast(std::move(script));
}

std::string WorldPeer::Errors() {
    return m_auth->Errors() + m_game->Errors() + m_mission->Errors() + m_create->Errors() + m_shop->Errors();
}
