// The map view: the option's value as a map name, and frames of the
// synthetic world's map drawn headless on the software device through the
// Direct3D 8 back end (and the water's picture through the Direct3D 9 back
// end too), with a capture of a chosen frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "App/EvtContext.h"
#include "App/MainBlock.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgInt.h"
#include "Engine/Sound/SndApi.h"
#include "Engine/Sound/SndPriv.h"
#include "Base/files/File.h"
#include "Engine/Dx/Dx9DevTestSupport.h"
#include "Engine/Dx/DxTestSupport.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrPriv.h"
#include "Engine/Gr/GrLightInt.h"
#include "Engine/Gr/GrModelInt.h"
#include "Engine/Gr/GrTransInt.h"
#include "Engine/Map/EnvInt.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFrame.h"
#include "Engine/Map/MapInt.h"
#include "Engine/Mdl/MdlInt.h"
#include "Engine/Mdl/MdlPriv.h"
#include "Game/View/GvApi.h"
#include "Game/View/GvInt.h"
#include "Platform/PlatWindowHost.h"
#include "TestSupport/TestPaths.h"
#include "TestSupport/TestSupport.h"
#include "Ui/UiApi.h"
#include "Ui/UiEventLoop.h"
#include "Ui/UiInt.h"

namespace {

TEST(GvMapViewName, DecimalIdsBecomeArchiveNamesAndAnythingElseIsAPath) {
    char16_t id900001[3], idMax[3], id1[3];
    FileIdToName(900001, id900001);
    FileIdToName(kFileMaxId, idMax);
    FileIdToName(1, id1);
    const std::string maxText = std::to_string(kFileMaxId), pastMax = std::to_string(uint64_t(kFileMaxId) + 1);
    const std::u16string maxOption(maxText.begin(), maxText.end()), pastOption(pastMax.begin(), pastMax.end());
    struct Case {
        const char16_t *option;
        uint32_t ok;
        std::u16string name;
    };
    const Case cases[] = {
        {u"900001", 1, id900001},
        {u"1", 1, id1},
        {u"0000001", 1, id1},
        {maxOption.c_str(), 1, idMax},
        // Out of the archive's range, signed or mixed: taken as a path.
        {pastOption.c_str(), 1, pastOption},
        {u"0", 1, u"0"},
        {u"99999999999999999999", 1, u"99999999999999999999"},
        {u"-5", 1, u"-5"},
        {u"9001x", 1, u"9001x"},
        {u"maps/world.map", 1, u"maps/world.map"},
        {u"", 0, u""},
    };
    for (const Case &c : cases) {
        char16_t out[kGvMapNameUnits] = {};
        const std::u16string option = c.option;
        SCOPED_TRACE(std::string(option.begin(), option.end()));
        EXPECT_EQ(GvMapViewName(c.option, out, kGvMapNameUnits), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::u16string(out), c.name);
        }
    }
    char16_t small[4] = {};
    EXPECT_EQ(GvMapViewName(u"abcd", small, 4), 0u) << "a path that does not fit with its terminator";
    EXPECT_EQ(GvMapViewName(u"abc", small, 4), 1u);
    EXPECT_EQ(GvMapViewName(u"900001", small, 4), 1u) << "an archive name takes three units";
    EXPECT_EQ(GvMapViewName(nullptr, small, 4), 0u);
}

struct Written {
    std::string path;
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    uint32_t calls = 0;
};
Written g_written;
uint32_t g_quits = 0;

bool RecordCapture(const char *path, const uint8_t *pixels, uint32_t width, uint32_t height, uint32_t pitch, bool) {
    g_written.path = path;
    g_written.width = width;
    g_written.height = height;
    g_written.rgba.clear();
    for (uint32_t y = 0; y < height; ++y)
        g_written.rgba.insert(g_written.rgba.end(), pixels + size_t(y) * pitch, pixels + size_t(y) * pitch + width * 4);
    ++g_written.calls;
    return true;
}

// The front end's capture seam, as the program registers it.
constexpr GvCaptureSeam kFrontEndCapture = {UiCaptureBegin, UiCaptureFrame, UiCaptureRequested, UiCaptureFrameAsked,
                                            UiCaptureEnd};

// The fixture over either back end's test fixture: both make a device of
// their type on the software device and check it is left clean.
template <typename Backend>
class GvMapViewOn : public Backend {
protected:
    using Backend::Make;
    using Backend::DrainQuit;
    static constexpr uint32_t kW = 320, kH = 240;
    void SetUp() override {
        Backend::SetUp();
        PlatSetScreenRect({0, 0, int32_t(kW), int32_t(kH)});
        PlatSetWorkArea({0, 0, int32_t(kW), int32_t(kH)});
        loop.Begin();
        g_written = Written{};
        g_quits = 0;
        GvMapViewSetQuitForTest([] { ++g_quits; });
        uint32_t error = 0;
        archive = ArchiveOpen(ProgramPath(dir.Path() + "/Vd.dat").c_str(), kFileRead | kFileWrite, &error, nullptr);
        ASSERT_NE(archive, nullptr);
        FileSetDefaultArchive(archive);
        MdlCacheResetForTest();
        ModelResetForTest();
        device = Make(kGrModeWindowed, false);
        ASSERT_TRUE(device);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamWidth, kW);
        GrDeviceSetModeParam(device, kGrModeWindowed, kGrParamHeight, kH);
        ASSERT_EQ(GrDeviceApplySettings(device), 1u);
        UiFramesBegin(device);
        UiSetCaptureWriter(RecordCapture);
        GvSetCaptureSeam(&kFrontEndCapture);
    }
    void TearDown() override {
        MdlSetTexturesReadyForTest(nullptr);
        MapSetFrameOpsForTest(nullptr);
        GvMapViewEnd();
        GvMapViewSetQuitForTest(nullptr);
        GvSetCaptureSeam(nullptr);
        UiSetCaptureWriter(nullptr);
        UiFramesEnd();
        FrResetForTest();
        loop.End();
        GrLightResetForTest();
        GrTransResetForTest();
        GrTransFlushFrustums();
        ModelResetForTest();
        MdlCacheResetForTest();
        FileSetDefaultArchive(nullptr);
        if (archive)
            HandleClose(HandleOf(archive));
        Backend::TearDown();
        DrainQuit();
    }
    void Frame(uint32_t ms = 16) { loop.Frame(ms); }
    // A file of the synthetic world as the file servers deliver it, into
    // the archive under its id.
    void Put(uint32_t id) {
        const std::string bytes = ReadWholeFile(std::string(VdWorldgenDir()) + "/" + std::to_string(id));
        ASSERT_FALSE(bytes.empty()) << id;
        uint32_t error = 0;
        HFile file = FileOpenStream(nullptr, id, 0, kFileWrite, &error);
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(HandleOf(file));
    }
    // The world map's files: the map, its models and textures.
    void PutMapWorld() {
        for (uint32_t id : {900001u, 900010u, 900011u, 900012u, 900013u, 900030u, 900031u, 900032u, 900033u, 900034u,
                            900035u})
            Put(id);
    }
    // The world map's files with the walk's sounds, and the agents' slot in
    // the test's context (the slot's destroy function frees it with the
    // context) with their messages.
    void PutWalkWorld() {
        for (uint32_t id : {900001u, 900010u, 900011u, 900012u, 900013u, 900030u, 900031u, 900032u, 900033u,
                            900034u, 900035u, 900036u, 900037u, 900038u, kSndCategoryFileId, kSndEnvironmentFileId})
            Put(id);
        AgModuleRegister();
        AgMsgRegister();
        if (!PropGet(kAgPropSlot))
            PropSet(kAgPropSlot, new AgContext);
    }
    std::u16string WorldMap() const { return ProgramPath(std::string(VdWorldgenDir()) + "/900001.bloated"); }

    // A captured frame of the world map, checked by the picture checker: the
    // water pixels show the mirrored sky, ground and far water. With
    // allChecks, every other check of the picture must pass too.
    //
    // A model whose textures are ready at its first update (model clock 0)
    // shows at once; one whose textures arrive later, from the loader's
    // threads, fades in over 0.4 s of model clock from then: 25 frames of
    // 1/60 s. The captured frame leaves that much time after a late arrival.
    static constexpr int kFrame = 32;
    void CheckWaterPicture(bool allChecks = false) {
        const std::string png = dir.Path() + "/water.png", logPath = dir.Path() + "/water.log";
        const std::string raw = dir.Path() + "/water.rgba";
        EnvScope capture("VD_CAPTURE", std::to_string(kFrame) + ":" + png);
        PutMapWorld();
        LogCapture log;
        ASSERT_EQ(GvMapViewBegin(u"900001"), 1u);
        if (mirrorProps)
            MapGetCurrent()->environment->defaultRegion.params.water.flags = 7;  // extra models, props and zones, terrain
        for (int i = 0; i < kFrame; ++i)
            Frame();
        ASSERT_EQ(g_quits, 1u) << "frame " << kFrame << " captured";
        ASSERT_EQ(g_written.rgba.size(), size_t(kW) * kH * 4);
        {
            // The checker lights the ground by the back end the program's
            // log names; in-process the device was made by the fixture.
            std::ofstream out(logPath, std::ios::binary);
            out << "Ui: graphics back end of type " << GrDeviceGetType(device) << "\n" << log.Take();
            std::ofstream pixels(raw, std::ios::binary);
            pixels.write(reinterpret_cast<const char *>(g_written.rgba.data()), std::streamsize(g_written.rgba.size()));
        }
        const CommandRun saved = RunCommand(std::string(VdSystemPython()) + " -c \"from PIL import Image; Image.frombytes('RGBA', (" +
                                            std::to_string(kW) + ", " + std::to_string(kH) + "), open('" + raw +
                                            "', 'rb').read()).save('" + png + "')\" 2>&1");
        ASSERT_EQ(saved.status, 0) << saved.output;
        const CommandRun run = RunCommand(std::string(VdSystemPython()) + " " + VdSourcePath("/tests/App/Road/map_check.py") +
                                          " " + VdWorldgenDir() + " " + png + " " + logPath + " 2>&1");
        std::vector<std::string> water, checks;
        for (size_t at = 0, nl; at < run.output.size(); at = nl + 1) {
            nl = std::min(run.output.find('\n', at), run.output.size());
            const std::string line = run.output.substr(at, nl - at);
            if (line.rfind("ok   ", 0) != 0 && line.rfind("FAIL ", 0) != 0)
                continue;
            const bool isWater = line.find("water:") != std::string::npos;
            if (isWater)
                water.push_back(line);
            if (isWater || allChecks)
                checks.push_back(line);
        }
        ASSERT_FALSE(water.empty()) << run.output;
        for (const std::string &line : checks)
            EXPECT_EQ(line.rfind("ok   ", 0), 0u) << line;
        const auto has = [&](const char *what) {
            return std::any_of(water.begin(), water.end(), [&](const std::string &l) { return l.find(what) != std::string::npos; });
        };
        EXPECT_TRUE(has("with the mirrored sky")) << run.output;
        EXPECT_TRUE(has("where the reflected ray meets the ground")) << run.output;
        EXPECT_TRUE(has("past the terrain's north edge")) << run.output;
    }

    bool mirrorProps = false;
    HGrDevice device = nullptr;
    TempDir dir;
    HArchive archive = nullptr;
    UiEventLoop loop;
};
using GvMapView = GvMapViewOn<DxTest>;
using GvMapViewDx9 = GvMapViewOn<Dx9DevTest>;

TEST_F(GvMapView, OpensTheMapByIdDrawsItsPropsAndCapturesTheAskedFrameThenQuits) {
    const std::string png = "/nonexistent/frame.png";
    EnvScope capture("VD_CAPTURE", "5:" + png);
    PutMapWorld();
    LogCapture log;
    ASSERT_EQ(GvMapViewBegin(u"900001"), 1u);
    ASSERT_TRUE(MapIsLoaded());
    Vec3 eye{}, direction{};
    MapGetStartView(&eye, &direction);
    EXPECT_EQ(eye.y, -600.0f) << "the world map's start view";
    // The scene is lit by the environment's lights alone: in the default
    // zone its sun, white at 96/256 as the device's diffuse colour, with the
    // white ambient at 64/256 beside it.
    CGrLightZone *zone = GrLightZoneGetDefault();
    ASSERT_TRUE(zone);
    uint32_t lights = 0;
    for (GrLightPlace *p = ListFirst(&zone->lights); p; p = ListNext(&zone->lights, p), ++lights) {
        EXPECT_EQ(p->light->type, 0u);
        for (int c = 0; c < 3; ++c) {
            EXPECT_FLOAT_EQ(p->light->color[c], 96.0f / 256.0f);
            EXPECT_FLOAT_EQ(p->light->secondary[c], 64.0f / 256.0f);
        }
    }
    EXPECT_EQ(lights, 1u) << "the environment's sun and nothing else";
    for (int i = 0; i < 4; ++i)
        Frame();
    EXPECT_EQ(GvMapViewFrames(), 4u);
    EXPECT_EQ(g_written.calls, 0u) << "nothing written before the asked frame";
    EXPECT_EQ(g_quits, 0u);
    Frame();
    EXPECT_EQ(GvMapViewFrames(), 5u);
    ASSERT_EQ(g_written.calls, 1u);
    EXPECT_EQ(g_written.path, png);
    ASSERT_EQ(g_written.width, kW);
    ASSERT_EQ(g_written.height, kH);
    EXPECT_EQ(g_quits, 1u) << "the capture ends the program";
    // The captured frame's zone lines: the world's zone (a square from
    // (-360, 330) to (360, 570) in view) drew cubes and tufts, all inside it.
    const std::string lines = log.Take();
    // The capture names the fog the device was given and the environment's
    // lighting: the world's default environment (fog 2,000 to 9,000
    // in (64, 80, 96); sun angle byte 40; white ambient at 64/256 and sun at
    // 96/256), the camera's target lying outside its region.
    uint32_t fog = 0, sun[3] = {}, ambient[3] = {};
    float fogStart = 0.0f, fogEnd = 0.0f, sunAngle = 0.0f, sunIntensity = 0.0f, ambientIntensity = 0.0f;
    ASSERT_EQ(sscanf(lines.c_str() + std::min(lines.find(" fog "), lines.size()),
                     " fog %x from %f to %f sun angle %f colour %u %u %u intensity %f ambient %u %u %u intensity %f",
                     &fog, &fogStart, &fogEnd, &sunAngle, &sun[0], &sun[1], &sun[2], &sunIntensity, &ambient[0],
                     &ambient[1], &ambient[2], &ambientIntensity),
              12)
        << lines;
    EXPECT_EQ(fog, 0xFF405060u);
    EXPECT_EQ(fogStart, 2000.0f);
    EXPECT_EQ(fogEnd, 9000.0f);
    EXPECT_FLOAT_EQ(sunAngle, 40.0f * 6.2831853f / 256.0f);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(sun[c], 255u);
        EXPECT_EQ(ambient[c], 255u);
    }
    EXPECT_FLOAT_EQ(sunIntensity, 96.0f / 256.0f);
    EXPECT_FLOAT_EQ(ambientIntensity, 64.0f / 256.0f);
    uint32_t instances = 0, tufts = 0;
    ASSERT_EQ(sscanf(lines.c_str() + std::min(lines.find("zones drew "), lines.size()), "zones drew %u instances and %u tufts",
                     &instances, &tufts),
              2)
        << lines;
    EXPECT_GT(instances, 0u);
    EXPECT_GT(tufts, 0u);
    uint32_t listed = 0;
    for (size_t at = lines.find("map view: zone "); at != std::string::npos; at = lines.find("map view: zone ", at + 1)) {
        const size_t p = lines.find(" at ", at);
        float x = 0.0f, y = 0.0f;
        ASSERT_EQ(sscanf(lines.c_str() + p, " at %f %f", &x, &y), 2);
        EXPECT_TRUE(x > -360.0f && x < 360.0f && y > 330.0f && y < 570.0f) << x << ", " << y;
        ++listed;
    }
    EXPECT_EQ(listed, instances + tufts);
    // The tufts show their texture's green, darkened by the terrain's light
    // as the ground is (not multiplied by the light texture's colour, the
    // dark shadow colour): no other thing of the world is this green.
    uint32_t green = 0;
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
        const uint8_t *px = &g_written.rgba[i * 4];
        green += px[1] >= 100 && px[1] > px[0] + 50 && px[1] > px[2] + 50;
    }
    EXPECT_GT(green, 300u) << "pixels of the tufts' green";
    // The whole picture is drawn: the map's ground and sky fill the view.
    uint32_t black = 0;
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
        const uint8_t *px = &g_written.rgba[i * 4];
        black += px[0] == 0 && px[1] == 0 && px[2] == 0;
    }
    EXPECT_EQ(black, 0u) << "pixels left black";
    // The type-5 cube's material is opaque and unlit: over the ground it
    // shows its texture's one colour (TGA bytes blue 200, green 90, red 30).
    uint32_t cube = 0;
    for (size_t i = 0; i < size_t(kW) * kH; ++i) {
        const uint8_t *px = &g_written.rgba[i * 4];
        cube += px[0] == 30 && px[1] == 90 && px[2] == 200;
    }
    EXPECT_GT(cube, 200u) << "pixels of the type-5 cube";
    // Above the horizon the environment's sky dome shows its one-colour sky
    // texture unhazed (TGA bytes blue, green, red after the 18-byte header):
    // the view's far plane lies past the dome.
    const std::string sky = ReadWholeFile(std::string(VdWorldgenDir()) + "/900032");
    ASSERT_GT(sky.size(), 21u);
    uint32_t skyPixels = 0;
    for (uint32_t x = 0; x < kW; ++x) {
        const uint8_t *px = &g_written.rgba[x * 4];
        bool near = true;
        for (int c = 0; c < 3; ++c)
            near &= std::abs(int(px[c]) - int(uint8_t(sky[20 - c]))) <= 3;
        skyPixels += near;
    }
    EXPECT_EQ(skyPixels, kW) << "the top row shows the sky texture's colour";
    // Opened by its id, the map was expanded from the compact form into
    // stream 1, its props' pathing build reading each model's collision
    // stream; the props in view built their models from stream 2.
    EXPECT_TRUE(FileIdExists(nullptr, 900001, 1));
    for (uint32_t id : {900010u, 900011u, 900012u}) {
        EXPECT_TRUE(FileIdExists(nullptr, id, 11)) << id;
        EXPECT_TRUE(FileIdExists(nullptr, id, 2)) << id;
    }
    GvMapViewEnd();
    EXPECT_FALSE(MapIsLoaded()) << "the view closes its map";
}

// With sound on, the view walks a walker of agent type 6 from the world
// map's walk entry 1 to entry 2: spawned through the spawn message's handler,
// moved corner by corner along the route the map finds round the closed
// wall, on fixed 1/60 s frames that are also the server's clock.
TEST_F(GvMapView, WithSoundOnAWalkerFollowsTheRouteRoundTheWallCornerByCorner) {
    const Vec3 kEye{0, -600, -250}, kForward{0, 1, 0};
    PutWalkWorld();
    SndSetDeviceType(kSndDeviceSilent);
    SndInit(0);
    ASSERT_EQ(GvMapViewBegin(u"900001"), 1u);
    EXPECT_EQ(GvWalkRunning(), 0u) << "the walk begins with the first frame";
    GvWalkStep(0.0f, 1, kEye, kForward);
    ASSERT_EQ(GvWalkRunning(), 1u);
    uint32_t type = 0, data = 0;
    EXPECT_EQ(AgGetAgent(1, &type, &data), 1u);
    EXPECT_EQ(type, 6u);
    Vec2 from{}, to{};
    ASSERT_EQ(MapGetLocation(1, 1, &from), 1u);
    ASSERT_EQ(MapGetLocation(1, 2, &to), 1u);
    MapPathPoint route[16];
    uint32_t count = 0;
    MapFindPath(MapPoint{from.x, from.y, 0}, MapPoint{to.x, to.y, 0}, 0, 16, &count, route);
    ASSERT_GE(count, 2u) << "the wall stands between the entries";
    std::vector<Vec2> corners = {from};
    for (uint32_t i = 0; i < count; ++i)
        corners.push_back(Vec2{route[i].point.x, route[i].point.y});
    // A second of frames: 60 units along the first leg.
    for (int i = 1; i < 60; ++i)
        GvWalkStep(0.0f, 1, kEye, kForward);
    AgentPosition p{};
    AgGetAgentState(&p, 1);
    const float leg = std::hypot(corners[1].x - from.x, corners[1].y - from.y);
    EXPECT_NEAR(p.x, from.x + (corners[1].x - from.x) * 60 / leg, 0.01f);
    EXPECT_NEAR(p.y, from.y + (corners[1].y - from.y) * 60 / leg, 0.01f);
    // Every frame's place lies on the route, never inside the wall, and
    // the legs come in order until the walker stands at entry 2.
    size_t reached = 0;
    int frames = 60;
    for (; frames < 2000 && !(p.x == to.x && p.y == to.y); ++frames) {
        GvWalkStep(0.0f, 1, kEye, kForward);
        AgGetAgentState(&p, 1);
        size_t on = corners.size();
        for (size_t k = reached; k + 1 < corners.size() && on == corners.size(); ++k) {
            const Vec2 a = corners[k], b = corners[k + 1];
            const float dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
            const float along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / length;
            const float off = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
            if (off < 0.01f && along > -0.01f && along < length + 0.01f)
                on = k;
        }
        ASSERT_LT(on, corners.size()) << "off the route at frame " << frames << ": " << p.x << ", " << p.y;
        reached = on;
        EXPECT_FALSE(p.x > -39 && p.x < 39 && p.y > -199 && p.y < -101) << "inside the wall: " << p.x << ", " << p.y;
    }
    EXPECT_EQ(p.x, to.x);
    EXPECT_EQ(p.y, to.y);
    EXPECT_EQ(reached, corners.size() - 2) << "the last leg walked";
    float length = 0;
    for (size_t k = 0; k + 1 < corners.size(); ++k)
        length += std::hypot(corners[k + 1].x - corners[k].x, corners[k + 1].y - corners[k].y);
    // Each arrival is heard at the end of its frame: a frame at most lost a
    // corner.
    EXPECT_GE(frames, int(length)) << "60 units a second";
    EXPECT_LE(frames, int(length) + 2 * int(corners.size()));
    GvMapViewEnd();
    EXPECT_EQ(GvWalkRunning(), 0u);
    EXPECT_EQ(AgGetAgent(1, &type, &data), 0u) << "the walker removed";
    SndShutdown();
    SndResetForTest();
}

// The walk's sound on the program's own device through SDL's disk driver, in
// real time: tests/App/Road/walk_check.py finds the track's 440 Hz following
// its reference (lame --decode) times the group volume and the loop's 660 Hz
// following the mixer's distance law from the camera to the walker, a 1/60 s
// window at a time, within 1.5 dB.
TEST_F(GvMapView, TheWalksSoundFollowsTheTrackAndTheDistanceLawThroughTheDiskDriver) {
    PutWalkWorld();
    const std::string raw = dir.Path() + "/walk.raw", logPath = dir.Path() + "/walk.log";
    EnvScope audio({{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", raw.c_str()}});
    LogCapture log;
    SndSetWindow(GrDeviceGetWindow(device));
    SndSetDeviceType(kSndDeviceAuto);
    // The world's category and environment files load before the start, as
    // the program loads them: a category the file leaves out has no voices.
    char16_t categories[3], environments[3];
    FileIdToName(kSndCategoryFileId, categories);
    FileIdToName(kSndEnvironmentFileId, environments);
    SndLoadCategoryFile(categories);
    SndLoadEnvironmentFile(environments);
    SndInit(0);
    ASSERT_EQ(GvMapViewBegin(u"900001"), 1u);
    Vec3 eye{}, direction{};
    MapGetStartView(&eye, &direction);
    // Five seconds of frames: the four-second track plays whole.
    for (int i = 0; i < 300; ++i) {
        GvWalkStep(0.0f, 1, eye, direction);
        GvWalkListen(eye, direction);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    GvMapViewEnd();
    SndShutdown();
    SndResetForTest();
    {
        std::ofstream out(logPath, std::ios::binary);
        out << log.Take();
    }
    const CommandRun run = RunCommand(std::string(VdSystemPython()) + " -c \"import sys; sys.path.insert(0, '" +
                                      VdSourcePath("/tests/App/Road") + "'); import walk_check as w; w.check_sound('" +
                                      VdWorldgenDir() + "', open('" + logPath + "').read(), '" + raw +
                                      "'); sys.exit(1 if w.failures else 0)\" 2>&1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("ok   the 440 Hz track"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ok   the 660 Hz loop follows"), std::string::npos) << run.output;
    printf("%s", run.output.c_str());
}

// Readiness of a model's textures held back for the first four frames of
// 1/60 s, whatever the loader has done by then: the models all fade in late.
constexpr uint64_t kTexturesLateUntil = 4 * 1666;
uint32_t g_texturesHeldBack = 0;
uint32_t MapViewTexturesArriveLate(MdlInstance *I) {
    MdlSetTexturesReadyForTest(nullptr);
    const uint32_t ready = MdlMaterialsReady(I);
    MdlSetTexturesReadyForTest(MapViewTexturesArriveLate);
    if (ModelGetTime() >= kTexturesLateUntil)
        return ready;
    ++g_texturesHeldBack;
    return 0;
}

// The default back end draws the reflection through its own clip plane
// and its generated vertex programs, whose projective reflection
// coordinates the texture stage divides by their fourth component: the
// water shows the mirrored sky and hills, and the scene's terrain, sky,
// props and zones stay drawn as they are without the pass.
TEST_F(GvMapViewDx9, TheWaterAndTheSceneShowAroundTheReflectionPass) {
    CheckWaterPicture(true);
}

// The water's reflection pass recorded through the map's operation table:
// its calls, and the archive file ids of the last one's models.
struct ReflectionRecord {
    uint32_t passes = 0;
    std::vector<uint32_t> fileIds;
};
ReflectionRecord g_reflection;
MapFrameOps g_mapOwnOps, g_recordingOps;
void RecordReflection(CMap *map, MapDrawList *list) {
    ++g_reflection.passes;
    g_reflection.fileIds.clear();
    for (uint32_t i = 0; i < list->count; ++i)
        if (const CGrModel *m = GrModelFromHandle(static_cast<HGrModel>(list->data[i])))
            g_reflection.fileIds.push_back(GrModelGetUserValue(m) & 0x0FFFFFFFu);
    g_mapOwnOps.waterReflection(map, list);
}

// The water's reflection pass runs with the map view: in a captured frame
// the basin's water shows the mirrored sky (and, where the reflected ray
// meets them, the hills) through its half-opaque colour, as the road's
// picture checker models it (tests/App/Road/map_check_water.py). Here the
// environment's water flags ask for props and zones in the reflection too
// (7): the pass runs once a frame and draws the props' mirrored models (the
// cube and the strip) into the water's target. The models' textures arrive
// late, so the props fade in; by the captured frame every prop shows its
// full colour (an additive one its texel added to the ground, not a part
// of it), drawn after its mirrored update as without it.
TEST_F(GvMapView, LateTexturesAndMirroredPropsLeaveTheWaterAndThePropsShown) {
    g_reflection = ReflectionRecord{};
    g_mapOwnOps = MapGetFrameOps();
    g_recordingOps = g_mapOwnOps;
    g_recordingOps.waterReflection = RecordReflection;
    MapSetFrameOpsForTest(&g_recordingOps);
    g_texturesHeldBack = 0;
    MdlSetTexturesReadyForTest(MapViewTexturesArriveLate);
    mirrorProps = true;
    CheckWaterPicture(true);
    MdlSetTexturesReadyForTest(nullptr);
    MapSetFrameOpsForTest(nullptr);
    EXPECT_GT(g_texturesHeldBack, 0u) << "the props asked before their textures counted as ready";
    EXPECT_EQ(g_reflection.passes, uint32_t(kFrame));
    for (uint32_t id : {900010u, 900011u})
        EXPECT_NE(std::find(g_reflection.fileIds.begin(), g_reflection.fileIds.end(), id), g_reflection.fileIds.end())
            << id << " among the mirrored models";
}

TEST_F(GvMapView, AnEmptyMapOptionOpensNothing) {
    EXPECT_EQ(GvMapViewBegin(u""), 0u);
    EXPECT_FALSE(MapIsLoaded());
}

// The capture seam is the front end's, a floor above: a view whose program
// registered none draws on and captures nothing, whatever VD_CAPTURE asks.
TEST_F(GvMapView, WithoutACaptureSeamTheViewDrawsOnAndCapturesNothing) {
    EnvScope capture("VD_CAPTURE", "2:/nonexistent/frame.png");
    GvSetCaptureSeam(nullptr);
    PutMapWorld();
    ASSERT_EQ(GvMapViewBegin(u"900001"), 1u);
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(GvMapViewFrames(), 3u);
    EXPECT_EQ(g_written.calls, 0u);
    EXPECT_EQ(g_quits, 0u);
}

}  // namespace
