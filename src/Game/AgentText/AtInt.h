// The agent-anchored frames' objects and module state, shared by their
// files and the tests.
//
// Thread rules: the game's event context's thread only.
#pragma once

#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/List.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrApi.h"
#include "Game/AgentText/AtApi.h"

// The instance object of every anchored frame, made on frame message 9 and
// deleted on 11; the frame's data word points at it.
class AtBase {
public:
    explicit AtBase(HFrame self) : frame(self) {}
    AtBase(const AtBase &) = delete;
    AtBase &operator=(const AtBase &) = delete;
    // Projects and places; 1 when the agent is on screen.
    virtual uint32_t UpdatePosition();
    virtual ~AtBase() = default;

    uint32_t agent = 0;
    FrPoint pos{};     // lower-left corner in the game view
    FrRectF box{};     // the placed rectangle the overlap pass moves
    FrPoint anchor{};  // the agent's projected point
    uint32_t flags = 0;
    HFrame frame = 0;
    FrPoint offset{};
    float scale = 1.0f;
    int32_t kind = 2;
    int32_t value = 0;
};

class AtAvoid;
// An overlap-pass entry: keyed by the frame, on the registry's two lists
// (through `link`) and on the current sorted list.
struct AtAvoidEntry {
    HFrame key;
    CHashLink link;  // {hash, registry list, bucket}
    CListLink sorted;
    AtAvoid *owner;
    float reach;   // the highest top of this entry and those before it, once placed
    float centre;  // the box's centre y when the pass sorted it
};

// A frame of the overlap pass: registered while it lives.
class AtAvoid : public AtBase {
public:
    explicit AtAvoid(HFrame self);
    ~AtAvoid() override;
    AtAvoidEntry entry{};
};

// A floating frame's link in the floating list.
struct AtFloatLink {
    CListLink link;
    AtBase *owner;
};

// The module's state: one a process.
struct AtModule {
    HGrMaterial boxLight = nullptr;  // black, alpha 64
    HGrMaterial boxDark = nullptr;   // black, alpha 128
    uint32_t avoidReady = 0;
    CHashTable<AtAvoidEntry> registry;
    uint32_t live = 0;
    CList<AtAvoidEntry> sorted[2];
    uint32_t current = 0;
    HFrameImageList partyIcons = nullptr;
    HGrMaterial bubble = nullptr;  // made at the first bubble's draw
    CList<AtFloatLink> floats;     // insertion order
    CArray<AtAvoidEntry *> scratch;  // the overlap pass's sorted entries, kept between passes
    // The pass's boxes and reaches by sorted place, and the candidates of
    // one entry's scan, side by side so that the scans read memory in order.
    CArray<FrRectF> passBoxes;
    CArray<float> passReach;
    CArray<uint32_t> passNear;
    uint32_t sideToggle = 0;
    HGrMaterial sheets[5] = {};    // the number glyph sheets
};
AtModule &AtM();
const AtServices &AtS();

// The base's operations.
uint32_t AtBaseProject(AtBase *base);
void AtBaseHide(AtBase *base);
void AtBaseShow(AtBase *base);
void AtBasePlace(AtBase *base, float width, float height);
void AtBaseSetPos(AtBase *base);
// Draw, hit test, click and hover; every kind passes what it does not
// handle here.
uintptr_t AtBaseProc(const FrameMsg *msg, uintptr_t value, void *out);
// The object in the frame's data word, null before 9 and after 11.
AtBase *AtObject(const FrameMsg *msg);
// The object of an anchored frame (asked through the base procedure), null
// for any other frame.
AtBase *AtBaseOf(HFrame frame);

void AtBaseInit();
void AtBaseRelease();
void AtAvoidInit();
void AtAvoidDestroyAll();

// The projection's pure steps, on a point already through both transform
// stacks: 1 with the normalised point when it is on screen.
uint32_t AtProjectedOnScreen(const Vec3 &p, FrPoint *normalised);
// The box of a frame of that size around the anchor (plus offset), kept
// inside a view sw wide.
FrRectF AtPlaceRect(FrPoint anchor, FrPoint offset, float width, float height, float sw);

inline constexpr uint32_t kAtNameMaxWidth = 400;

// The speech bubble's pure steps: the filter (links to their names,
// paragraph tags, the chat word filter at the level, the cut to 28
// characters and "..." past 31); the reading time of a text; the mesh of
// 6 x 4 vertices over the frame's rectangle with the tail under the anchor
// (anchorX from the frame's left), two triangles a cell.
inline constexpr uint32_t kAtMonologVertices = 24, kAtMonologIndices = 90;
inline constexpr float kAtMonologInsets[4] = {4, 10, 4, 4};
void AtMonologFilter(CArray<char16_t> *text, uint32_t level, uint32_t cut);
float AtMonologReadingSeconds(uint32_t characters);
void AtMonologMesh(const float rect[4], float boxWidth, float anchorX, FrMeshVertex vertices[kAtMonologVertices],
                   uint16_t indices[kAtMonologIndices]);

// The floating models' curves: keys (time s, value) sorted by time, linear
// or uniform Catmull-Rom with the end keys repeated.
struct AtCurveKey {
    float time, value;
};
struct AtCurve {
    const AtCurveKey *keys;
    uint32_t count;
    uint32_t smooth;
};
float AtCurveEval(const AtCurve &curve, float t);
// Set 0 numbers above 0, 1 numbers 0 and below, 2 model texts; curve 0
// size, 1 alpha, 2 drift. REQUIRES: set < 3, which < 3.
const AtCurve &AtModelFloatCurve(uint32_t set, uint32_t which);
float AtModelFloatDuration(uint32_t set);
// A number's glyphs, sign first (0..9 digits, 10 minus, 11 plus), and its
// quads: glyph k over x0 + 16 k .. + 32, y 0 .. 32, four vertices
// {x, y, 0, u, v} and six indices a glyph.
struct AtNumberGlyphs {
    uint32_t count;
    uint32_t glyph[6];
};
AtNumberGlyphs AtModelNumberGlyphs(int32_t number);
void AtModelNumberQuads(const AtNumberGlyphs &g, float vertices[24][5], uint16_t indices[36]);
// The glyph sheet (archive file id) of a number's kind and sign; ownMode
// is 1 when the reference agent is valid and its character mode is not 3.
uint32_t AtModelNumberSheet(int32_t kind, int32_t number, uint32_t ownMode);
// The model's size factor at start: the font scale, the FloaterScale
// preference, the distance from the camera (when the agent is valid).
float AtModelFloatScale(float fontScale, uint32_t floaterScale, uint32_t agentValid, float d2);
void AtFloatListSetup();
void AtModelFloatCurvesSetup();
void AtModelTextSetup();
void AtModelNumberSetup();
void AtModelNumberRelease();
// A floating text's colour (its alpha byte is the fade). REQUIRES: a frame
// of AtFloatProc or of a model kind.
uint32_t AtFloatColour(HFrame frame);
// The floating frames still standing go with their objects.
void AtFloatDestroyAll();
