// The compass's shared rules: where the disc lies in the frame, how a world
// point maps onto it and back, which heroes the flags belong to and which
// flags the player may place.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Client/Char/ChCliHero.h"
#include "Client/Char/ChCliMapKnow.h"
#include "Client/Mission/MsnApi.h"
#include "Client/Party/PyCliApi.h"
#include "Base/files/File.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Game/Ctl/GmCtlApi.h"
#include "Game/Compass/CompassInt.h"

namespace {

// The largest world coordinate a cell is made of (the rounding's range).
constexpr float kCellLimit = 2097151.0f * 96.0f;

}  // namespace

CompassRect CompassDiscRect(float w, float h) {
    // The disc stays square in a frame of any shape: its side m wide as
    // well as high.
    const float m = std::min(w, h / 1.1f);
    // A 300 x 220 frame gives m = 200 and the square {0, 20, 200, 220}; x0 is 0 in every case,
    // which the functions below rely on when they divide x by the width without an offset.
    return CompassRect{0, h - m, m, h};
}

// Expects a frame point, so y0 is taken off here, while CompassWorldToDisc returns y without y0.
// The disc's middle gives e = f = 0 and so base itself; with dir (0, 1) f moves along world x and
// e along world y.
Vec2 CompassDiscToWorld(const CompassRect &rect, Vec2 point, Vec2 base, Vec2 dir) {
    const float e = (point.y - rect.y0) / rect.Height() - 0.5f;
    const float f = point.x / rect.Width() - 0.5f;
    return Vec2{(e * dir.x + f * dir.y) * kCompassWorldPerUnit + base.x,
                (e * dir.y - f * dir.x) * kCompassWorldPerUnit + base.y};
}

Vec2 CompassWorldToDisc(const CompassRect &rect, Vec2 centre, Vec2 dir, Vec2 world, float r, bool *inside) {
    const float ex = (world.x - centre.x) * kCompassUnitsPerWorld;
    const float ey = (world.y - centre.y) * kCompassUnitsPerWorld;
    const float w = rect.Width(), h = rect.Height();
    Vec2 drawn{w * (ex * dir.y - ey * dir.x + 0.5f), h * (ex * dir.x + ey * dir.y + 0.5f)};
    // Tested on the unrotated offset in compass units, which gives the same answer as after the
    // turn as long as dir has length 1.
    const bool in = ex * ex + ey * ey <= r * r;
    if (inside)
        *inside = in;
    // With r = 0.5, dir (0, 1) and an offset of (0.6, 0.8), len is 1 and the point lands at (0.8
    // w, 0.9 h). An infinite coordinate such as kCompassUnset does not reach the circle but yields
    // NaN, so check that a flag is placed first.
    if (!in) {
        const float rx = drawn.x / w - 0.5f, ry = drawn.y / h - 0.5f;
        const float len = std::sqrt(rx * rx + ry * ry);
        if (len > 0)
            drawn = Vec2{(rx / len * r + 0.5f) * w, (ry / len * r + 0.5f) * h};
    }
    return drawn;
}

uint32_t CompassCanvasInsideRim(const CompassRect &rect, Vec2 point) {
    const float e = (point.y - rect.y0) / rect.Height() - 0.5f;
    const float f = point.x / rect.Width() - 0.5f;
    // The comparison is strict: a point exactly on the rim counts as outside.
    return e * e + f * f < kCompassRimSquared ? 1 : 0;
}

int32_t CompassCell(float world) {
    // Written as a negated <= so that NaN enters the branch too and becomes -kCellLimit; +infinity
    // becomes cell 2097151.
    if (!(std::fabs(world) <= kCellLimit))
        world = world > 0 ? kCellLimit : -kCellLimit;
    return MathRoundToInt(world / 96.0f);
}

uint32_t CompassHeroAgent(uint32_t n) {
    ASSERT(n < 8);
    uint32_t cursor = 0;
    // Counting starts at 1, so n = 0 matches no hero and returns 0.
    for (uint32_t i = 1; const ActiveHero *hero = ChCliHeroEnumActive(&cursor); ++i) {
        if (i == n)
            return hero->agentId;
    }
    return 0;
}

// The inverse of CompassHeroAgent: both count from 1 in the enumeration's order, so they must keep
// walking it the same way.
uint32_t CompassHeroIndex(uint32_t agent) {
    uint32_t cursor = 0;
    for (uint32_t i = 1; i <= kCompassModeLastHero; ++i) {
        const ActiveHero *hero = ChCliHeroEnumActive(&cursor);
        if (!hero)
            break;
        if (hero->agentId == agent)
            return i;
    }
    return 0;
}

Vec2 CompassFlagPosition(uint32_t n) {
    if (n == kCompassModeParty) {
        AgentPosition p{};
        ChCliGetMapPosition(&p);
        return Vec2{p.x, p.y};
    }
    // Must come before CompassHeroAgent, which asserts on an index of 8 or more.
    if (n > kCompassModeLastHero)
        return Vec2{kCompassUnset, kCompassUnset};
    if (const uint32_t agent = CompassHeroAgent(n)) {
        if (const ActiveHero *hero = ChCliHeroFindActive(agent))
            return Vec2{hero->commandPoint.x, hero->commandPoint.y};
    }
    return Vec2{kCompassUnset, kCompassUnset};
}

uint32_t CompassFlagIsPlaced(uint32_t n) {
    const Vec2 p = CompassFlagPosition(n);
    // Infinity compares equal to itself, so the test works; a NaN marker would make every flag
    // look placed.
    return !(p.x == kCompassUnset && p.y == kCompassUnset) ? 1 : 0;
}

namespace {

uint32_t OwnPartyHasHelpers() {
    if (!PyCliGetOwnPartyFlag())
        return 0;
    const uint32_t party = PyCliGetOwnPartyId();
    return party && (PyCliPartyGetHeroCount(party) || PyCliPartyGetHenchmanCount(party)) ? 1 : 0;
}

}  // namespace

uint32_t CompassModeAvailable(uint32_t n) {
    if (MsCliGetInstanceType() == 0 || n > kCompassModeLastHero)
        return 0;
    const uint32_t heroes = ChCliHeroGetActiveCount();
    if (n == kCompassModeParty)
        return heroes >= 1 || OwnPartyHasHelpers() ? 1 : 0;
    // Heroes are numbered without gaps: with three active, flags 1 to 3 are available and 4 is
    // not. Henchmen alone open only the party flag.
    return heroes >= n ? 1 : 0;
}

uint32_t CompassHasFlagButtons() {
    // The same condition as CompassModeAvailable for the party flag; change both together.
    return MsCliGetInstanceType() != 0 && (OwnPartyHasHelpers() || ChCliHeroGetActiveCount() >= 1) ? 1 : 0;
}

HGrMaterial CompassMaterial(uint32_t file, uint32_t textureFlags, uint32_t op, uint32_t stage, uint32_t sortOrder) {
    constexpr uint32_t kMaterialFlags = 992;
    const HGrTexture texture = GrTextureCreateFromFile(FileIdName(file).name, textureFlags);
    if (!texture)
        return nullptr;
    const HGrMaterial m = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, kMaterialFlags, sortOrder);
    // Closed whether or not the material was created; the caller owns only the returned material.
    HandleClose(HandleOf(texture));
    return m;
}

HGrModel CompassQuad(const float rect[4], HGrMaterial material, const float origin[2], const float size[2]) {
    if (!material)
        return nullptr;
    const HGrModel m = GmCtlSkBuildQuadModel(rect, material, origin, size);
    // The material's handle is used up even when no model results, so the caller must not close it
    // again. Null passes through here and in CompassPlace, so a missing picture needs no check in
    // between.
    HandleClose(HandleOf(material));
    return m;
}

void CompassPlace(HGrModel model, float x, float y, float scale) {
    if (!model)
        return;
    // Clears whatever an earlier placement left in GR_TRANS_MODEL, which would otherwise add to
    // this one.
    GrTransLoadIdentity(GR_TRANS_MODEL);
    GrTransTranslate(GR_TRANS_MODEL, Vec3{x, y, 0});
    GrTransScaleUniform(GR_TRANS_MODEL, scale);
    GrModelSetTransform(model, 0);
}
