// The compass's minimap and face. The minimap is a 128 x 128 DXT1 texture
// that wraps over the map's texels: as the player walks, only the strips
// that come into view are filled, block by block, from the world-map tiles
// (four cached), the map's own picture or the background picture, and the
// texture is remade only when the window moves by a 32-texel step. The face
// lies over it, one of its three textures turning with the view.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Base/files/File.h"
#include "Base/rtl/ExeBase.h"
#include "Base/rtl/Log.h"
#include "Client/Mission/MsnApi.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMat.h"
#include "Engine/Gr/GrTrans.h"
#include "Engine/Map/MapApi.h"
#include "Game/Compass/CompassInt.h"

namespace compass_map {

// A DXT1 block is 4 x 4 texels in 8 bytes, so the 128-texel side holds 32 blocks and one row of
// blocks takes 256 bytes.
constexpr uint32_t kSide = kCompassMapSide, kBlocksARow = kSide / 4;
// The window's edges move in steps of 32 texels, or 8 blocks. The step has to stay a multiple of
// 4, since Fill works in whole blocks and asserts it.
constexpr uint32_t kStep = 32;
// World units per map texel, so one side of the texture covers 128 * 96 = 12288 units.
constexpr float kTexel = 96.0f;
constexpr uint32_t kLayerMap = 4, kLayerFace = 5;
constexpr uint32_t kFaceTextures[3] = {143016, 143015, 143017};

// Division that rounds down for negative numbers too, for b > 0. FloorDiv(-1, 32) is -1 where
// plain division gives 0; without this the tiles and steps on both sides of zero would share one
// number.
inline int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
// The remainder that goes with FloorDiv, in 0..b-1: Mod(-1, 32) is 31, so block -1 lands in the
// last column of the wrapping texture.
inline int64_t Mod(int64_t a, int64_t b) {
    const int64_t r = a % b;
    return r < 0 ? r + b : r;
}

// v & (v - 1) clears the lowest set bit, so just a power of two leaves nothing. Zero would pass
// that test and is turned down first.
bool PowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}
// Guards the later pointer arithmetic: a picture that passes has at least one block each way, so w
// / 4 and h / 4 can serve as divisors, and 8 bytes for each block. A 512 x 512 tile needs 128 *
// 128 * 8 = 131072 bytes.
bool WholeBlocks(const CompassDxt &d) {
    return d.w && d.h && d.w % 4 == 0 && d.h % 4 == 0 && d.blocks.size() >= size_t(d.w / 4) * (d.h / 4) * 8;
}

// A picture of the archive as DXT1 blocks; a picture in another format is
// converted once.
bool ReadDxt(const char16_t *name, CompassDxt *out) {
    ImgImage image = nullptr;
    ImgFormat format{};
    ImgSize size{};
    uint32_t levels = 0;
    if (!name || !GrImageReadFile(name, &image, nullptr, &format, &size, &levels) || !image)
        return false;
    // DXT1 stores whole 4 x 4 blocks, so a side that is zero or not a multiple of 4 is refused and
    // out keeps what it held.
    bool ok = size.width && size.height && size.width % 4 == 0 && size.height % 4 == 0;
    if (ok) {
        out->w = size.width;
        out->h = size.height;
        out->blocks.assign(size_t(size.width / 4) * (size.height / 4) * 8, 0);
        if (format == kImgFmtDxt1) {
            // Copies the top level alone; smaller levels in the file are not used.
            std::memcpy(out->blocks.data(), image[0], out->blocks.size());
        } else {
            LogPrintf(1, "Converting world minimap texture to DXT1.\n");
            // The converter takes a list of level pointers, here one level that points straight
            // into out's buffer, which must already have its full size.
            uint8_t *levels0[1] = {out->blocks.data()};
            GrImageBlt(levels0, nullptr, kImgFmtDxt1, image, nullptr, format, size, 1, 0);
        }
    }
    // Reached with a good and with a refused size, so the decoded image is released in both cases.
    GrImageDestroy(image);
    return ok;
}

// The tile loader CompassMapCreate hands over. A null name is turned down by ReadDxt and so counts
// as a missing tile.
bool LoadTile(uint32_t world, uint32_t tx, uint32_t ty, CompassDxt *out) {
    return ReadDxt(ConstWorldMapGetTile(world, WorldMapCell{tx, ty}), out);
}

bool LoadPicture(uint32_t file, CompassDxt *out) {
    return ReadDxt(FileIdName(file).name, out);
}

void OneBlockBackground(CompassDxt *d) {
    d->w = d->h = 4;
    d->blocks.assign(8, 0xFF);
}

// The cached tile (tile coordinates tx, ty), loaded into the entry with the
// smallest stamp when not held; null when missing.
const CompassDxt *Tile(CCompassMap *m, int64_t tx, int64_t ty) {
    // A tile that failed to load is held as well, with present false, so the file is not tried
    // again for each block while its entry lasts. A hit does not renew the stamp.
    for (CompassMapTileEntry &e : m->tiles)
        if (e.tx == tx && e.ty == ty)
            return e.present ? &e.image : nullptr;
    // The entry loaded in the oldest rebuild gives way, and of equal stamps the first. A pointer
    // returned earlier may lie in that entry, so callers use it before they ask for another tile.
    CompassMapTileEntry *victim = &m->tiles[0];
    for (CompassMapTileEntry &e : m->tiles)
        if (e.stamp < victim->stamp)
            victim = &e;
    *victim = CompassMapTileEntry{};
    // The key is written before the checks below, so that the early returns leave a remembered
    // miss behind.
    victim->tx = tx;
    victim->ty = ty;
    // The rebuild count rises once per window move, so tiles loaded for the same move share a
    // stamp and are newer than those of earlier moves.
    victim->stamp = m->rebuilds;
    // Tested while still signed: a negative coordinate would become a huge tile number in the
    // casts below.
    if (tx < 0 || ty < 0 || tx > 0xFFFF || ty > 0xFFFF || !m->loaders.tile)
        return nullptr;
    if (!m->loaders.tile(m->setup.world, uint32_t(tx), uint32_t(ty), &victim->image))
        return nullptr;
    // A tile of another size counts as missing: its part shows the
    // background.
    if (victim->image.w != kCompassMapTile || victim->image.h != kCompassMapTile || !WholeBlocks(victim->image)) {
        // One warning per map object, however many tiles have the wrong size.
        if (!m->warnedSize) {
            m->warnedSize = true;
            LogPrintf(2, "CompassMap: a world-map tile of %u x %u texels, not 512 x 512, shows the background",
                      victim->image.w, victim->image.h);
        }
        // Drops the unusable blocks; the entry itself stays as a miss.
        victim->image = CompassDxt{};
        return nullptr;
    }
    victim->present = true;
    return &victim->image;
}

const CompassDxt *Own(CCompassMap *m) {
    // ownState is 0 before the first try, 1 when the picture is usable and 2 when it is not. It is
    // set to 2 before loading, so a failure needs no further step and the file is read at most
    // once.
    if (m->ownState == 0) {
        m->ownState = 2;
        if (m->loaders.picture && m->loaders.picture(m->setup.ownPicture, &m->own) && WholeBlocks(m->own))
            m->ownState = 1;
    }
    return m->ownState == 1 ? &m->own : nullptr;
}

const uint8_t *Background(const CCompassMap *m, int64_t bx, int64_t by) {
    // The background repeats over the plane, also left of and above the map: with a picture 64
    // texels wide, block -1 takes column 15. The divisors are not zero because
    // CompassMapCreateWith replaces a background that has no whole block.
    const CompassDxt &b = m->background;
    return b.Block(uint32_t(Mod(bx, b.w / 4)), uint32_t(Mod(by, b.h / 4)));
}

// The block of map texel block (bx, by) (texel 4 bx, 4 by).
const uint8_t *MapBlock(CCompassMap *m, int64_t bx, int64_t by) {
    // Sources are tried in a fixed order: background outside the map, then the map's own picture,
    // then the world-map tile, and background again where those give nothing. TileRun repeats the
    // same conditions, so a change here has to be made there too.
    const int64_t tx = 4 * bx, ty = 4 * by;
    if (tx < 0 || ty < 0 || tx >= int64_t(m->mapW) || ty >= int64_t(m->mapH))
        return Background(m, bx, by);
    // A map that names its own picture does not fall back to the tiles: if the picture fails to
    // load, the background shows.
    if (m->setup.ownPicture) {
        if (const CompassDxt *own = Own(m))
            return own->Block(uint32_t(Mod(bx, own->w / 4)), uint32_t(Mod(by, own->h / 4)));
        return Background(m, bx, by);
    }
    // Equal left and right edges mean the map has no place on the world map.
    const uint32_t *r = m->setup.rect;
    if (r[0] == r[2])
        return Background(m, bx, by);
    // The rectangle's corner shifts map texels to world-map texels. With r[0] = 1000 and bx = 10,
    // wx is 1040: tile 2, 16 texels in, so block column 4 of that tile.
    const int64_t wx = int64_t(r[0]) + tx, wy = int64_t(r[1]) + ty;
    if (const CompassDxt *tile = Tile(m, FloorDiv(wx, kCompassMapTile), FloorDiv(wy, kCompassMapTile)))
        return tile->Block(uint32_t(Mod(wx, kCompassMapTile) / 4), uint32_t(Mod(wy, kCompassMapTile) / 4));
    return Background(m, bx, by);
}

// The run of blocks from (bx, by) that one tile gives in a row: up to the
// tile's edge, the map's edge, the window's wrap and the rectangle's end;
// null (and a run of 1) where the block comes from elsewhere.
const uint8_t *TileRun(CCompassMap *m, int64_t bx, int64_t by, int64_t end, int64_t *run) {
    *run = 1;
    // Decided for the block at (bx, by) alone. Fill cuts its bands so that the answer also holds
    // for the rows below it.
    const int64_t tx = 4 * bx, ty = 4 * by;
    const uint32_t *r = m->setup.rect;
    if (m->setup.ownPicture || r[0] == r[2] || tx < 0 || ty < 0 || tx >= int64_t(m->mapW) || ty >= int64_t(m->mapH))
        return nullptr;
    const int64_t wx = int64_t(r[0]) + tx, wy = int64_t(r[1]) + ty;
    const CompassDxt *tile = Tile(m, FloorDiv(wx, kCompassMapTile), FloorDiv(wy, kCompassMapTile));
    if (!tile)
        return nullptr;
    // With wx = 1040 the tile has (512 - 16) / 4 = 124 blocks left. When the rectangle's corner is
    // not a multiple of 4 this can come to 0, and the lower bound of 1 on the run keeps Fill's
    // loop moving.
    const int64_t toTileEdge = (kCompassMapTile - Mod(wx, kCompassMapTile)) / 4;
    // Rounded up so that a last, partly covered block still counts as map, as it does in MapBlock:
    // a width of 130 texels gives one block at texel 128.
    const int64_t toMapEdge = (int64_t(m->mapW) - tx + 3) / 4;
    // The run must stop at the texture's right edge, since the next block belongs at column 0 of
    // the same row: from bx = 30 just 2 blocks fit.
    const int64_t toWrap = kBlocksARow - Mod(bx, kBlocksARow);
    *run = std::max<int64_t>(1, std::min({toTileEdge, toMapEdge, toWrap, end - bx}));
    // Points at the run's first block; the block below it lies 128 blocks further on in the tile.
    return tile->Block(uint32_t(Mod(wx, kCompassMapTile) / 4), uint32_t(Mod(wy, kCompassMapTile) / 4));
}

// Copies one rectangle of map texels into the wrapping block buffer. It works in bands of rows
// and, within a band, in runs of blocks, so that a tile is looked up once per run and not once per
// block.
void Fill(CCompassMap *m, const CompassTexelRect &r) {
    // CompassMapUpdate passes strips that may have no width or height, and relies on them being
    // ignored here.
    if (r.x0 >= r.x1 || r.y0 >= r.y1)
        return;
    ASSERT(r.x0 % 4 == 0 && r.y0 % 4 == 0 && r.x1 % 4 == 0 && r.y1 % 4 == 0);
    // The list holds the rectangles filled during the latest CompassMapUpdate, which clears it on
    // entry.
    m->filled.push_back(r);
    const int64_t end = r.x1 / 4, bottom = r.y1 / 4;
    for (int64_t by = r.y0 / 4; by < bottom;) {
        // A band of rows that lies in one row of tiles, on one side of the
        // map's edges and in one turn of the window.
        int64_t rows = std::min(bottom - by, int64_t(kBlocksARow) - Mod(by, kBlocksARow));
        const int64_t wy = int64_t(m->setup.rect[1]) + 4 * by;
        // The tile edge is found from world-map texels, as the rectangle's corner shifts the tiles
        // against the map's own rows.
        rows = std::min(rows, (int64_t(kCompassMapTile) - Mod(wy, kCompassMapTile)) / 4);
        // Above the map the band ends at row 0: from by = -8 it has at most 8 rows. Inside, it
        // ends with the last row that touches the map, and past the lower edge no further cut is
        // needed.
        if (by < 0)
            rows = std::min(rows, -by);
        else if (4 * by < int64_t(m->mapH))
            rows = std::min(rows, (int64_t(m->mapH) - 4 * by + 3) / 4);
        // A tile edge less than one block away gives 0 rows; without this minimum the outer loop
        // would not advance.
        rows = std::max<int64_t>(rows, 1);
        // The place in the buffer depends on the coordinate modulo 32 blocks: row 33 starts at
        // byte 256, the same as row 1.
        uint8_t *band = m->data.data() + 8 * Mod(by, kBlocksARow) * kBlocksARow;
        for (int64_t bx = r.x0 / 4; bx < end;) {
            int64_t run = 1;
            uint8_t *to = band + 8 * Mod(bx, kBlocksARow);
            if (const uint8_t *from = TileRun(m, bx, by, end, &run)) {
                // A tile's run copied down the band.
                for (int64_t i = 0; i < rows; ++i, to += 8 * kBlocksARow, from += 8 * (kCompassMapTile / 4))
                    std::memcpy(to, from, size_t(8 * run));
            } else {
                // There is no run to copy, so one column goes down the band and MapBlock picks the
                // source block by block.
                for (int64_t i = 0; i < rows; ++i, to += 8 * kBlocksARow)
                    std::memcpy(to, MapBlock(m, bx, by + i), 8);
            }
            bx += run;
        }
        by += rows;
    }
}

// Builds a whole new texture from the buffer and hangs it on the disc. If a step fails the disc
// keeps the material it had.
void NewTexture(CCompassMap *m) {
    if (!m->disc)
        return;
    const ImgSize size{kSide, kSide};
    ImgImage image = GrImageCreate(kImgFmtDxt1, size, 1, nullptr);
    if (!image)
        return;
    std::memcpy(image[0], m->data.data(), m->data.size());
    // GR_TEX_TAKE_IMAGE hands the image to the texture, which is why it is not destroyed here.
    const HGrTexture texture = GrTextureCreate(image, kImgFmtDxt1, size, 1, 16 | GR_TEX_TAKE_IMAGE);
    if (!texture)
        return;
    const uint32_t op = 0, stage = 3584;
    const HGrMaterial material = GrMaterialCreate(1, &texture, &op, &stage, nullptr, nullptr, 992, 0);
    // The material has been made by now, so this function's own handle can go; closing it earlier
    // would leave GrMaterialCreate without a texture.
    HandleClose(HandleOf(texture));
    if (material) {
        GrModelSetMaterial(m->disc, 0, material);
        HandleClose(HandleOf(material));
    }
}

}  // namespace compass_map

CCompassMap *CompassMapCreateWith(const CompassRect &rect, const CompassMapSetup &setup,
                                  const CompassMapLoaders &loaders) {
    using namespace compass_map;
    // Built by placement new in allocated memory, so CompassMapDestroy has to run the destructor
    // by hand before it frees the block. A plain delete would not match.
    auto *m = new (MEM_ALLOC(sizeof(CCompassMap), 0)) CCompassMap{};
    m->setup = setup;
    m->loaders = loaders;
    // The background tiles where the map has no picture; one of another
    // shape would wrap by a zero size.
    if (!loaders.picture || !loaders.picture(kCompassMapBackground, &m->background) || !PowerOfTwo(m->background.w) ||
        !PowerOfTwo(m->background.h) || !WholeBlocks(m->background))
        OneBlockBackground(&m->background);
    // The disc starts opaque black and gets the map when the first CompassMapUpdate calls
    // NewTexture. If the disc can't be made the object still exists, and drawing is skipped.
    if (const HGrMaterial black = GrBuildColorMaterial(0xFF000000u, 992, 0)) {
        m->disc = GrBuildDisc(Vec3{0, 0, 0}, 16, kCompassRim, 0, black);
        HandleClose(HandleOf(black));
        if (m->disc)
            GrModelSetRenderClass(m->disc, kCompassRenderClass);
    }
    CompassMapSetRect(m, rect);
    return m;
}

CCompassMap *CompassMapCreate(const CompassRect &rect) {
    CompassMapSetup setup{};
    MapRect r{};
    if (MapIsLoaded())
        MapGetRect(&r);
    setup.minX = r.minX;
    setup.minY = r.minY;
    setup.maxX = r.maxX;
    setup.maxY = r.maxY;
    setup.world = MsCliGetMapWord1();
    // The id is checked against the table's size before the lookup. Without a definition the
    // world-map rectangle and own picture stay unset.
    const uint32_t map = MsCliGetMapId();
    if (const MissionDef *def = map < kConstMissionCount ? ConstGetMission(map) : nullptr) {
        // Instance type 0 uses the first rectangle and other types the second; CompassMarkerCreate
        // makes the same choice for its grid, and the two have to agree.
        const uint32_t *from = MsCliGetInstanceType() == 0 ? def->rect : def->rect2;
        std::copy(from, from + 4, setup.rect);
        setup.ownPicture = def->overviewFile;
    }
    return CompassMapCreateWith(rect, setup, {compass_map::LoadTile, compass_map::LoadPicture});
}

void CompassMapDestroy(CCompassMap *m) {
    if (!m)
        return;
    HandleCloseClear(&m->disc);
    m->~CCompassMap();
    MemFree(m);
}

// The disc is placed by its centre and sized by the shorter side, so it stays round: a 200 x 160
// rectangle gives a size of 160.
void CompassMapSetRect(CCompassMap *m, const CompassRect &rect) {
    m->rect = rect;
    CompassPlace(m->disc, (rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2, std::min(rect.Width(), rect.Height()));
}

void CompassMapDraw(CCompassMap *m, HFrame frame) {
    if (m->disc)
        FrAddModels(frame, 1, &m->disc, compass_map::kLayerMap);
}

// Gives the texels the disc can show around c, widened outwards to the 32-texel grid. The result
// must not span more than 128 texels either way, or two parts of it would wrap onto the same
// blocks.
CompassTexelRect CompassMapNeeded(const CCompassMap *m, Vec2 c) {
    using namespace compass_map;
    const CompassMapSetup &s = m->setup;
    // A left edge at texel 70.5 becomes 64, and one at -5.2 becomes -32.
    const auto down = [](float v) { return int32_t(FloorDiv(int64_t(std::floor(v)), kStep) * kStep); };
    // Rounds up by negating, rounding down and negating back: a right edge at 100.2 goes to 101
    // and then to 128.
    const auto up = [](float v) { return int32_t(-FloorDiv(-int64_t(std::ceil(v)), kStep) * kStep); };
    // Texel rows count downwards from the map's maxY, while world y grows upwards.
    const float x = c.x - s.minX, y = s.maxY - c.y;
    return CompassTexelRect{down((x - kCompassWorldRadius) / kTexel), down((y - kCompassWorldRadius) / kTexel),
                            up((x + kCompassWorldRadius) / kTexel), up((y + kCompassWorldRadius) / kTexel)};
}

void CompassMapUpdate(CCompassMap *m, Vec2 c, Vec2 dir) {
    using namespace compass_map;
    m->filled.clear();
    const CompassMapSetup &s = m->setup;
    // First call: the buffer and the map's size in texels are set up here, and the empty window
    // forces a full fill below. A map 9600 units wide becomes 100 texels.
    if (m->data.empty()) {
        m->data.assign(size_t(kBlocksARow) * kBlocksARow * 8, 0);
        m->mapW = MathRoundToUint(std::clamp((s.maxX - s.minX) / kTexel, 0.0f, 4194303.0f));
        m->mapH = MathRoundToUint(std::clamp((s.maxY - s.minY) / kTexel, 0.0f, 4194303.0f));
        m->window = CompassTexelRect{0, 0, 0, 0};
    }
    // The world beyond what a float keeps in texels shows nothing new.
    if (!(std::fabs(c.x) < 1e9f && std::fabs(c.y) < 1e9f))
        return;
    const CompassTexelRect n = CompassMapNeeded(m, c);
    // A reference to the stored window, so m->window may change only after the strips have been
    // worked out and filled.
    const CompassTexelRect &h = m->window;
    const bool inside = n.x0 >= h.x0 && n.y0 >= h.y0 && n.x1 <= h.x1 && n.y1 <= h.y1 && h.x0 < h.x1;
    if (!inside) {
        // Counted before filling, since Tile stamps what it loads with this number.
        ++m->rebuilds;
        // The part both windows share is already in the buffer at the right place, because places
        // depend on coordinates modulo 128. Going from 0..128 to 32..160 keeps 32..128, and texels
        // 128..160 overwrite columns 0..32, which have just gone out of view.
        const CompassTexelRect o{std::max(n.x0, h.x0), std::max(n.y0, h.y0), std::min(n.x1, h.x1),
                                 std::min(n.y1, h.y1)};
        if (o.x0 >= o.x1 || o.y0 >= o.y1) {
            Fill(m, n);
        } else {
            // The four strips around the shared part don't overlap: above and below at full width,
            // then left and right of it in its own rows. Those on sides that did not move are
            // empty.
            Fill(m, {n.x0, n.y0, n.x1, o.y0});
            Fill(m, {n.x0, o.y1, n.x1, n.y1});
            Fill(m, {n.x0, o.y0, o.x0, o.y1});
            Fill(m, {o.x1, o.y0, n.x1, o.y1});
        }
        m->window = n;
        NewTexture(m);
    }
    if (m->disc) {
        // k is the disc's radius as a share of the texture's side, and uc and vc are the centre in
        // whole texture turns: 18432 units from the left edge is 1.5, which wraps to the middle.
        const float b = float(kSide), k = kCompassWorldRadius / (kTexel * b);
        const float uc = (c.x - s.minX) / (kTexel * b), vc = (s.maxY - c.y) / (kTexel * b);
        // With dir = (0, 1) this is u = uc + k x and v = vc - k y, north at the top. With dir =
        // (1, 0) the top of the disc reads u = uc + k, so east is up.
        const float row0[4] = {k * dir.y, k * dir.x, 0, uc}, row1[4] = {k * dir.x, -k * dir.y, 0, vc},
                    row2[4] = {0, 0, 1, 0};
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransMultiply(GR_TRANS_TEXTURE, row0, row1, row2);
        GrModelSetTextureTransform(m->disc, 0);
    }
}

CCompassModel *CompassModelCreate(const CompassRect &rect) {
    auto *m = new (MEM_ALLOC(sizeof(CCompassModel), 0)) CCompassModel{};
    HGrTexture textures[3] = {};
    bool all = true;
    // The face needs its three textures together; if one is missing no model is made, though those
    // that did load are still closed further down.
    for (uint32_t i = 0; i < 3; ++i) {
        textures[i] = GrTextureCreateFromFile(FileIdName(compass_map::kFaceTextures[i]).name, 16);
        all = all && textures[i];
    }
    if (all) {
        const uint32_t ops[3] = {7, 7, 14}, stages[3] = {2432, 2432, 0x100980};
        // The layers' texture transforms: the outer two keep slot 1, the
        // middle one turns with slot 0; the quad has one coordinate set.
        const int32_t transforms[3] = {1, 0, 1};
        const HGrMaterial material = GrMaterialCreate(3, textures, ops, stages, nullptr, transforms, 992, 15);
        if (material) {
            m->face = GrBuildQuadModel(RectF{0, 1, 1, 0}, 1, GrBuildQuadArgs{0, material});
            HandleClose(HandleOf(material));
        }
    }
    for (HGrTexture t : textures)
        if (t)
            HandleClose(HandleOf(t));
    if (m->face) {
        GrModelSetRenderClass(m->face, kCompassRenderClass);
        // Slot 1 stays: the quad's corners -1..1 over the whole texture, v
        // flipped.
        const float row0[4] = {1, 0, 0, 0.5f}, row1[4] = {0, -1, 0, 0.5f}, row2[4] = {0, 0, 1, 0};
        // The scale is called last but acts on the corner first: (-1, 1) becomes (-0.5, 0.5) and
        // then u = 0, v = 0. Scaling before the multiply would halve the 0.5 offset too.
        GrTransLoadIdentity(GR_TRANS_TEXTURE);
        GrTransMultiply(GR_TRANS_TEXTURE, row0, row1, row2);
        GrTransScaleUniform(GR_TRANS_TEXTURE, 0.5f);
        GrModelSetTextureTransform(m->face, 1);
    }
    CompassModelSetRect(m, rect);
    // Direction (0, 1) gives slot 0 the same mapping as slot 1, so the middle layer starts
    // unturned.
    CompassModelUpdate(m, Vec2{0, 1});
    return m;
}

void CompassModelDestroy(CCompassModel *m) {
    if (!m)
        return;
    HandleCloseClear(&m->face);
    m->~CCompassModel();
    MemFree(m);
}

// The face is placed by its rectangle's corner and sized by the width, unlike the map's disc,
// which is placed by its centre.
void CompassModelSetRect(CCompassModel *m, const CompassRect &rect) {
    m->rect = rect;
    CompassPlace(m->face, rect.x0, rect.y0, rect.Width());
}

void CompassModelDraw(CCompassModel *m, HFrame frame) {
    if (m->face)
        FrAddModels(frame, 1, &m->face, compass_map::kLayerFace);
}

// Turns the middle layer about the texture's centre. For v = (1, 0) the top of the face reads u =
// 1, v = 0.5, the right edge of the picture. v should have length 1, as another length would scale
// the picture.
void CompassModelUpdate(CCompassModel *m, Vec2 v) {
    if (!m->face)
        return;
    const float row0[4] = {v.y, v.x, 0, 0.5f}, row1[4] = {v.x, -v.y, 0, 0.5f}, row2[4] = {0, 0, 1, 0};
    GrTransLoadIdentity(GR_TRANS_TEXTURE);
    GrTransMultiply(GR_TRANS_TEXTURE, row0, row1, row2);
    GrTransScaleUniform(GR_TRANS_TEXTURE, 0.5f);
    GrModelSetTextureTransform(m->face, 0);
}
