// The avatar manager: the table of avatars by agent id, the kind lists, the
// partition, the frame's update and draw pass, picks, hiding, fight counts
// and the deferred releases; the module's map entry, frame and leave.
#include <cmath>

#include "Avatar/AvInt.h"
#include "Base/rtl/Log.h"
#include "Const/ConstApi.h"
#include "Engine/Gr/GrApi.h"
#include "Engine/Mdl/CpsApi.h"

// Holds the avatars of a map in a table indexed by agent id and in two kind lists, and deletes
// them on removal. AvMapEnter sets up the state and AvMapLeave tears it down; in between, AvTick
// advances agents, triggers and avatars, and AvCollectDrawList animates the visible ones and
// gathers their models. That draw pass leaves behind visibility stamps and a range of models for
// each avatar, which picking reads afterwards. Target cycling scores avatars around the player and
// keeps a list of those already visited. Code that goes through Mgr() needs a map, while a few
// queries also answer without one.
AvModuleState g_av;

namespace {

// Partition cells of 96 x 8 units: sight level 2 of the map's visibility.
constexpr uint32_t kAvSightLevel = 2;
constexpr float kAvPickReach = 5000.0f;

// For callers that need a map. Functions that may run outside one test g_av.manager themselves and
// return a neutral answer.
AvManagerState *Mgr() {
    ASSERTMSG(g_av.manager, "no avatar manager outside a map");
    return g_av.manager;
}

// Counts a table walk in test builds, so an avatar's update or draw step
// that adds or removes avatars during it is caught.
struct AvWalkGuard {
    // A depth count rather than a flag, so that walks may nest. The guard lives until its scope
    // ends, so adding or removing has to wait until after that scope.
    AvWalkGuard() {
#if VD_TEST_BUILD
        ++Mgr()->walkDepth;
#endif
    }
    ~AvWalkGuard() {
#if VD_TEST_BUILD
        --Mgr()->walkDepth;
#endif
    }
    AvWalkGuard(const AvWalkGuard &) = delete;
    AvWalkGuard &operator=(const AvWalkGuard &) = delete;
};

void AvAssertNoWalk() {
#if VD_TEST_BUILD
    ASSERTMSG(Mgr()->walkDepth == 0, "avatars added or removed during a walk of the table");
#endif
}

// Places the avatar again only when its circle changed since the last time.
void AvPlaceInPartition(AvManagerState *m, AvAgent *avatar) {
    if (!m->partitionBuilt)
        return;
    float *placed = avatar->placed;
    if (placed[0] == avatar->position.x && placed[1] == avatar->position.y && placed[2] == avatar->radius)
        return;
    placed[0] = avatar->position.x;
    placed[1] = avatar->position.y;
    placed[2] = avatar->radius;
    PartitionPlaceCircle(&m->partition, avatar, placed, avatar->radius);
}

// The two name filter bits of one avatar.
void AvApplyNameFilters(AvManagerState *m, AvAgent *avatar) {
    uint32_t weight = 0;
    const uint32_t name = m->nameFilter && avatar->Filter(m->nameFilter, &weight);
    const uint32_t automatic = m->autoNameFilter && avatar->Filter(m->autoNameFilter, &weight);
    AvAgentSetFlags(avatar, kAvFlagNameFilter, name);
    AvAgentSetFlags(avatar, kAvFlagAutoNameFilter, automatic);
}

void AvApplyNameFiltersTo(AvManagerState *m, AgentId agent) {
    if (AvAgent *avatar = AvManagerGet(agent))
        AvApplyNameFilters(m, avatar);
}

// Needed whenever the player agent changes, because an item is foreign relative to that agent. The
// others list also holds gadgets, so the category is checked before the cast.
void AvReevaluateItems(AvManagerState *m) {
    for (AvAgent *avatar = ListFirst(&m->others); avatar; avatar = ListNext(&m->others, avatar))
        if (avatar->category == kAvCategoryItem)
            AvItemReevaluateForeign(reinterpret_cast<IAgentView::CItem *>(avatar));
}

// An avatar is visible when either of its two stamps equals the current one. An avatar the last
// query did not reach keeps an older stamp and needs no clearing.
uint32_t AvIsCulled(const AvManagerState *m, const AvAgent *avatar) {
    return avatar->partition.stamp != m->currentStamp && avatar->partition.secondStamp != m->currentStamp;
}

// The graphics models of the last draw pass belong to their model instances
// (ModelUpdate lends them), so emptying the list closes nothing.
void AvCloseLinkModels(AvManagerState *m) {
    m->linkModels.count = 0;
}

void AvSetAllHidden(AvManagerState *m, uint32_t on) {
    for (AvAgent *avatar : m->table)
        if (avatar)
            AvAgentSetFlags(avatar, kAvFlagHidden, on);
}

}  // namespace

// ---------------------------------------------------------------------------
// Table
// ---------------------------------------------------------------------------
void AvManagerInit() {
    ASSERT(!g_av.manager);
    auto *m = new AvManagerState;
    // The state is published before it is complete because AvManagerBuildPartition reaches it
    // through Mgr().
    g_av.manager = m;
    PartitionInit(&m->partition);
    m->partition.entryOffset = static_cast<uint32_t>(kAvPartitionOffset);
    m->partition.querySerial = 0;
    // Sight reaches 5000 units: seven cells.
    m->visibilityReach = static_cast<uint32_t>(std::ceil(kAvFadeEnd / kAvCellUnits));
    m->partition.viewRadius = m->visibilityReach;
    m->partition.sightLevel = kAvSightLevel;
    if (MapIsLoaded()) {
        MapRect rect;
        MapGetRect(&rect);
        const float r[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
        // 255 cells of 768 units on each axis at most; a larger map keeps no
        // partition (every avatar then counts as culled).
        if (r[2] - r[0] <= 255.0f * kAvCellUnits && r[3] - r[1] <= 255.0f * kAvCellUnits && r[2] > r[0] &&
            r[3] > r[1])
            AvManagerBuildPartition(r);
        else
            LogPrintf(2, "AvManagerInit: map rectangle too large for the avatar partition");
    }
}

void AvManagerBuildPartition(const float rect[4]) {
    AvManagerState *m = Mgr();
    PartitionReset(&m->partition, rect, kAvCellFactor);
    m->partitionBuilt = 1;
}

// On 1 the manager owns the avatar and AvManagerRemove will delete it; on 0 the caller still owns
// it. The slot is overwritten without a look at what it held, so an older avatar of the same id
// must be removed first, as AvItemCreate does.
uint32_t AvManagerAdd(AvAgent *avatar) {
    AvManagerState *m = Mgr();
    AvAssertNoWalk();
    // The agent module refuses the same ids; one hostile id must not grow
    // the table to gigabytes.
    if (avatar->agentId > kAgMaxAgentId) {
        LogPrintf(2, "AvManagerAdd: agent id %u is beyond the agent table", avatar->agentId);
        return 0;
    }
    const uint32_t id = avatar->agentId;
    if (id >= m->table.count)
        ArraySetCount(&m->table, id + 1, 1);
    m->table[id] = avatar;
    ListPushBack(avatar->category == kAvCategoryChar ? &m->chars : &m->others, avatar);
    AvPlaceInPartition(m, avatar);
    // Filters set earlier apply to newcomers as well; without this a new avatar would lack its
    // name bits until a filter changed.
    if (m->nameFilter || m->autoNameFilter)
        AvApplyNameFilters(m, avatar);
    return 1;
}

// Takes the avatar out of each place that holds a bare pointer to it, then deletes it. The
// caller's pointer is dead afterwards. Refresh is virtual and runs before the unlinking, while the
// object is still whole and in its list and table slot.
void AvManagerRemove(AvAgent *avatar) {
    AvManagerState *m = Mgr();
    AvAssertNoWalk();
    if (ListLinkIsLinked(&avatar->cycleLink)) {
        if (m->cycler.current == avatar)
            m->cycler.current = nullptr;
        ListUnlink(&m->cycler.visited, avatar);
    }
    if (avatar->flags & kAvFlagHover) {
        for (uint32_t i = 0; i < m->hover.count; ++i) {
            if (m->hover[i] == avatar) {
                m->hover[i] = m->hover[m->hover.count - 1];
                --m->hover.count;
                break;
            }
        }
        avatar->flags &= ~kAvFlagHover;
    }
    SelForget(avatar->agentId, avatar->category == kAvCategoryChar);
    avatar->Refresh();
    ListUnlink(avatar->category == kAvCategoryChar ? &m->chars : &m->others, avatar);
    const uint32_t id = avatar->agentId;
    // The slot is cleared only if it still holds this avatar, so another one entered under the
    // same id is left alone.
    if (id < m->table.count && m->table[id] == avatar) {
        m->table[id] = nullptr;
        uint32_t count = m->table.count;
        // Trailing empty slots are cut off to keep table walks short. With avatars at 5 and 10,
        // removing 10 takes the count from 11 to 6. Loops that remove avatars must therefore read
        // the count again.
        while (count && !m->table[count - 1])
            --count;
        m->table.count = count;
    }
    if (m->partitionBuilt)
        PartitionRemove(&m->partition, avatar);
    delete avatar;
}

// Usable outside a map, and answers null for an id past the table or an empty slot.
AvAgent *AvManagerGet(AgentId agentId) {
    const AvManagerState *m = g_av.manager;
    if (!m || agentId >= m->table.count)
        return nullptr;
    return m->table.data[agentId];
}

namespace {
// The typed getters rest on this category check. Their casts do not adjust the pointer, so the
// AvAgent part has to sit at the start of the gadget and item classes.
AvAgent *AvGetOfCategory(AgentId agentId, uint32_t category) {
    AvAgent *avatar = AvManagerGet(agentId);
    return avatar && avatar->category == category ? avatar : nullptr;
}
}  // namespace

AvAgent *AvManagerGetChar(AgentId agentId) {
    return AvGetOfCategory(agentId, kAvCategoryChar);
}

IAgentView::CGadget *AvManagerGetGadget(AgentId agentId) {
    return reinterpret_cast<IAgentView::CGadget *>(AvGetOfCategory(agentId, kAvCategoryGadget));
}

IAgentView::CItem *AvManagerGetItem(AgentId agentId) {
    return reinterpret_cast<IAgentView::CItem *>(AvGetOfCategory(agentId, kAvCategoryItem));
}

// Appends to out without emptying it first; the ids come in rising order.
void AvManagerFindAgents(uint32_t filter, CArray<uint32_t> *out) {
    AvManagerState *m = Mgr();
    for (AvAgent *avatar : m->table) {
        uint32_t weight = 0;
        if (avatar && avatar->Filter(filter, &weight))
            ArrayPush(out, avatar->agentId);
    }
}

// Finds avatars by partition cell: after the rectangle is turned into cells it is not tested
// again, so matches are as coarse as the cells. Results are appended to out, and without a
// partition nothing is found.
void AvManagerFindInArea(const MapRect &rect, uint32_t filter, CArray<uint32_t> *out) {
    AvManagerState *m = Mgr();
    // The scratch list is shared, so a search started from inside another one's Filter call would
    // trip this check.
    ASSERTMSG(m->areaResults.count == 0, "area results not empty");
    if (!m->partitionBuilt)
        return;
    const float r[4] = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    uint32_t cells[4];
    PartitionCellRange(&m->partition, cells, r);
    m->partition.results.count = 0;
    PartitionQueryRect(&m->partition, cells);
    PartitionCollect(&m->partition, &m->areaResults);
    for (void *object : m->areaResults) {
        auto *avatar = static_cast<AvAgent *>(object);
        uint32_t weight = 0;
        if (avatar->Filter(filter, &weight))
            ArrayPush(out, avatar->agentId);
    }
    m->areaResults.count = 0;
}

// ---------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------
void AvManagerUpdate(float elapsed) {
    AvManagerState *m = Mgr();
    // Models handed to AvManagerReleaseLater since the last update are closed first, so they stay
    // open through the draw pass in between.
    AvManagerFlushReleases();
    CharModuleFrameStep(elapsed);
    if (CharModuleQueueCongested()) {
        LogPrintf(2, "Sequence queue congestion");
        CharModuleFlushQueues();
        // This guard covers only the refresh walk and ends with the block, before the one for the
        // main walk starts.
        AvWalkGuard guard;
        for (AvAgent *avatar = ListFirst(&m->chars); avatar; avatar = ListNext(&m->chars, avatar))
            avatar->Refresh();
    }
    AvWalkGuard guard;
    for (uint32_t id = 0; id < m->table.count; ++id) {
        AvAgent *avatar = m->table.data[id];
        if (!avatar)
            continue;
        avatar->Update(elapsed);
        // Update may have moved the avatar. Placing it now lets this frame's sight query find it
        // in the right cells.
        AvPlaceInPartition(m, avatar);
    }
}

namespace {
// Remembers for each avatar its slice of the shared model list. If the list held 40 models and
// AnimStep added 3, linkFirst is 40 and linkCount 3. The drawn flag is cleared first and AnimStep
// has to set it again, since picking tests models of drawn avatars only.
void AvAnimateList(AvManagerState *m, CList<AvAgent> *list, float elapsed) {
    for (AvAgent *avatar = ListFirst(list); avatar; avatar = ListNext(list, avatar)) {
        const uint32_t before = m->linkModels.count;
        avatar->flags &= ~kAvFlagDrawn;
        if (avatar->AnimStep(AvIsCulled(m, avatar), elapsed, &m->linkModels)) {
            avatar->linkFirst = static_cast<uint16_t>(before);
            avatar->linkCount = static_cast<uint16_t>(m->linkModels.count - before);
        } else {
            avatar->linkFirst = 0;
            avatar->linkCount = 0;
        }
    }
}
}  // namespace

void AvManagerCollectModels(float elapsed, CArray<HGrModel> *out) {
    AvManagerState *m = Mgr();
    CharModulePreDraw();
    AvCloseLinkModels(m);
    // Visibility: the partition stamps the avatars of the cells the map's
    // two visible-cell sets mark; neither stamp current means culled.
    m->currentStamp = static_cast<int32_t>(m->partition.querySerial + 1);
    if (m->partitionBuilt) {
        const uint32_t *set1 = g_avWorld.visBits ? g_avWorld.visBits(1, kAvSightLevel) : nullptr;
        const uint32_t *set0 = g_avWorld.visBits ? g_avWorld.visBits(0, kAvSightLevel) : nullptr;
        const Vec3 *viewer = AvGetViewerPosition();
        if (set0 && set1) {
            const float at[2] = {viewer->x, viewer->y};
            PartitionQuerySight(&m->partition, at, set1, set0);
            // Only the stamps are read: the lists are scratch, kept between
            // frames so that the pass allocates nothing.
            static CArray<void *> first, second;
            first.count = second.count = 0;
            PartitionCollectPasses(&m->partition, &first, &second);
        } else {
            // With no visible-cell sets there is no query, so the serial is raised by hand.
            // Otherwise last frame's stamps would still match and keep old avatars visible.
            ++m->partition.querySerial;
        }
        m->currentStamp = static_cast<int32_t>(m->partition.querySerial);
    }
    AvWalkGuard guard;
    // Characters go first and as one run, so their models form a single block from first to the
    // end of the list, which is what GrModelGroup receives. The transforms are saved before and
    // restored after because drawing the silhouettes changes them.
    if (!ListIsEmpty(&m->chars)) {
        const uint32_t first = m->linkModels.count;
        GrTransPush(1);
        GrTransPush(0);
        AvAnimateList(m, &m->chars, elapsed);
        AvShadowRestoreTarget();
        GrTransPop(1, 1);
        GrTransPop(0, 1);
        // The silhouettes moved the cameras meanwhile: the characters' models
        // take the restored view.
        GrModelGroup(m->linkModels.count - first, m->linkModels.data + first);
    }
    AvAnimateList(m, &m->others, elapsed);
    // The mannequins' models join the same list but belong to no avatar's slice, so picking never
    // attributes a hit on them to an avatar.
    MannequinCollect(&m->linkModels, elapsed);
    for (HGrModel model : m->linkModels)
        ArrayPush(out, model);
}

// ---------------------------------------------------------------------------
// Picking
// ---------------------------------------------------------------------------
uint32_t AvAgentCoarseRayTest(const AvAgent *avatar, const Vec3 &origin, const Vec3 &direction, float maxDistance,
                              float tolerance) {
    if (avatar->alpha == 0)
        return 0;
    const float dx = direction.x, dy = direction.y;
    const float px = avatar->position.x - origin.x, py = avatar->position.y - origin.y;
    const float height = avatar->extents[1][1];
    // This is the squared horizontal length, so t below is the ray parameter where the ray passes
    // nearest the axis, seen from above. With the unit direction AvManagerPickRay passes, t is
    // also the distance along the ray.
    const float length = dx * dx + dy * dy;
    if (length == 0.0f) {
        // A ray straight up or down: its horizontal distance to the axis is
        // the origin's, the same along the whole ray.
        if (px * px + py * py > avatar->radius * avatar->radius)
            return 0;
        const float top = avatar->position.z - height, bottom = avatar->position.z;
        const float t = direction.z > 0.0f ? top - origin.z : origin.z - bottom;
        return t <= maxDistance && (direction.z > 0.0f ? origin.z <= bottom : origin.z >= top);
    }
    const float t = (px * dx + py * dy) / length;
    if (t > maxDistance)
        return 0;
    // The allowance grows with distance: at t = 400 a tolerance of 0.025 widens the body by 10
    // units and 0.125 by 50. For a body 80 high standing at z 0, the first accepts heights from
    // -90 to 10.
    const float r = t * tolerance;
    if (std::fabs(dx * py - px * dy) / length > avatar->radius + r)
        return 0;
    const float z = t * direction.z + origin.z;
    return z >= avatar->position.z - height - r && z <= avatar->position.z + r;
}

// Picks in two grades. RayHit gives the preferred result; a hit on the models drawn in the last
// pass counts only when no avatar qualified the first way. The same call rebuilds the hover list.
// Near and far points that coincide give no direction, so the answer is null and hovering stays as
// it was.
AvAgent *AvManagerPickRay(uint32_t filter, const Vec3 &nearPoint, const Vec3 &farPoint) {
    AvManagerState *m = Mgr();
    Vec3 direction = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length == 0.0f)
        return nullptr;
    direction = {direction.x / length, direction.y / length, direction.z / length};
    float maxDistance = kAvPickReach;
    if (g_avWorld.terrainHit) {
        const Vec3 end = {nearPoint.x + direction.x * maxDistance, nearPoint.y + direction.y * maxDistance,
                          nearPoint.z + direction.z * maxDistance};
        float fraction = 1.0f;
        // Terrain shortens the reach so that avatars behind a hill are not picked: a hit at
        // fraction 0.3 leaves 1500 of the 5000 units.
        if (g_avWorld.terrainHit(nearPoint, end, &fraction))
            maxDistance *= fraction;
    }
    // The preferred grade ignores scores up to this limit, which keeps avatars between the camera
    // and the player from being picked by it. With the player 600 units from the near point the
    // limit is 540; without a player avatar it is 500.
    float minDistance = 500.0f;
    if (const AvAgent *player = AvManagerGet(m->playerAgent)) {
        const float ex = player->position.x - nearPoint.x, ey = player->position.y - nearPoint.y,
                    ez = player->position.z - nearPoint.z;
        minDistance = 0.9f * std::sqrt(ex * ex + ey * ey + ez * ez);
    }
    const uint32_t hidden = m->hideCounter != 0;
    // Drops the hover flag from avatars the ray has left. Staying takes a tolerance of 0.125,
    // starting one of 0.025 below, so at 1000 units an avatar enters with 25 units to spare but
    // leaves only past 125. The gap stops name plates from flickering at the edge.
    for (AvAgent *avatar : m->hover) {
        uint32_t weight = 0;
        if (hidden || AvIsCulled(m, avatar) || !avatar->Filter(filter, &weight) ||
            !AvAgentCoarseRayTest(avatar, nearPoint, direction, maxDistance, 0.125f))
            AvAgentSetFlags(avatar, kAvFlagHover, 0);
    }
    // The list is refilled by the walk below, where avatars that kept their flag enter again
    // without a new test.
    m->hover.count = 0;
    AvAgent *best = nullptr;
    AvAgent *secondBest = nullptr;
    float bestDistance = maxDistance;
    float secondDistance = maxDistance;
    AvWalkGuard guard;
    for (uint32_t id = 0; id < m->table.count; ++id) {
        AvAgent *avatar = m->table.data[id];
        uint32_t weight = 0;
        if (!avatar || AvIsCulled(m, avatar) || !avatar->Filter(filter, &weight))
            continue;
        if (!hidden && !(m->flags & kAvManagerNoHover)) {
            if (avatar->flags & kAvFlagHover) {
                ArrayPush(&m->hover, avatar);
            } else if (AvAgentCoarseRayTest(avatar, nearPoint, direction, maxDistance, 0.025f)) {
                ArrayPush(&m->hover, avatar);
                // The flag shows the agent's name plate: the plate hears
                // of it, or a later change would only update a plate
                // that was never made.
                AvAgentSetFlags(avatar, kAvFlagHover, 1);
            }
        }
        float distance = maxDistance;
        if (avatar->RayHit(nearPoint, direction, maxDistance, &distance)) {
            // Each unit of filter weight counts as 200 units of distance: weight 2 at distance 300
            // scores 700. The score is capped at the reach, so a heavy avatar can still win when
            // nothing scores lower. Equal scores go to the higher agent id.
            const float weighted = std::fmin(static_cast<float>(weight) * 200.0f + distance, maxDistance);
            if (weighted > minDistance && weighted <= bestDistance) {
                best = avatar;
                bestDistance = weighted;
            }
        }
        // Once the preferred grade has a winner, the costlier model test is pointless, as its
        // result would not be returned.
        if (best || avatar->alpha == 0 || !(avatar->flags & kAvFlagDrawn))
            continue;
        for (uint32_t i = 0; i < avatar->linkCount; ++i) {
            const uint32_t index = avatar->linkFirst + i;
            // The slice dates from the last draw pass, so it is checked against the list's present
            // length.
            if (index >= m->linkModels.count)
                break;
            float hit = maxDistance;
            const float o[3] = {nearPoint.x, nearPoint.y, nearPoint.z};
            const float d[3] = {direction.x, direction.y, direction.z};
            if (GrModelIntersectRay(m->linkModels[index], o, d, 0.01f, &hit, 0)) {
                const float weighted = std::fmin(static_cast<float>(weight) * 200.0f + hit, maxDistance);
                if (weighted > 20.0f && weighted <= secondDistance) {
                    secondBest = avatar;
                    secondDistance = weighted;
                }
                break;
            }
        }
    }
    return best ? best : secondBest;
}

AvAgent *AvManagerPick(uint32_t filter, float screenX, float screenY) {
    const Vec3 nearPoint = GrTransMapPoint(0, screenX, screenY);
    const Vec3 farPoint = GrTransMapPoint(1, screenX, screenY);
    return AvManagerPickRay(filter, nearPoint, farPoint);
}

// ---------------------------------------------------------------------------
// Player agent, observed marker, focus, flags
// ---------------------------------------------------------------------------
void AvManagerSetPlayerAgent(AgentId agentId) {
    AvManagerState *m = Mgr();
    const AgentId old = m->playerAgent;
    CharControlledLeave(old);
    CharControlledEnter(agentId);
    m->playerAgent = agentId;
    m->observedMarker = 0;
    if (agentId != g_avWorld.ownPlayerAgent())
        m->flags |= kAvManagerObserving;
    else
        m->flags &= ~kAvManagerObserving;
    AvReevaluateItems(m);
    AvApplyNameFiltersTo(m, old);
    AvApplyNameFiltersTo(m, agentId);
}

// Watches a place instead of an agent. With the player agent at 0, an item that has an owner
// counts as foreign. If the altitude query fails, the focus is put at height 0.
void AvManagerObserveMarker(uint32_t markerIndex) {
    AvManagerState *m = Mgr();
    const AgentId old = m->playerAgent;
    CharControlledLeave(old);
    m->playerAgent = 0;
    m->flags |= kAvManagerObserving;
    m->observedMarker = markerIndex;
    // The index comes from a server message: a marker the character client
    // does not hold leaves the focus where it was.
    float x = 0.0f, y = 0.0f;
    uint32_t plane = 0;
    if (g_avWorld.mapMarker(markerIndex, &x, &y, &plane)) {
        float altitude = 0.0f;
        if (!g_avWorld.queryAltitude(MapPoint{x, y, plane}, &altitude, 0.0f, nullptr))
            altitude = 0.0f;
        m->focus = {x, y, altitude};
    } else {
        LogPrintf(2, "AvManagerObserveMarker: no map marker %u", markerIndex);
    }
    AvReevaluateItems(m);
    AvApplyNameFiltersTo(m, old);
}

// Unlike the stored field, this gives 0 while the player agent has no avatar in the table, and
// also outside a map.
AgentId AvManagerGetPlayerAgent() {
    const AvManagerState *m = g_av.manager;
    return m && AvManagerGet(m->playerAgent) ? m->playerAgent : 0;
}

void AvManagerSetFocus(const Vec3 &position) {
    Mgr()->focus = position;
}

const Vec3 *AvManagerGetFocus() {
    return &Mgr()->focus;
}

void AvManagerSetFlags(uint32_t bits) {
    Mgr()->flags |= bits;
}

void AvManagerClearFlags(uint32_t bits) {
    Mgr()->flags &= ~bits;
}

// Returns the matching bits themselves, not 1, so test the result against zero. Outside a map it
// is 0, whereas setting or clearing flags needs a manager.
uint32_t AvManagerTestFlags(uint32_t bits) {
    return g_av.manager ? g_av.manager->flags & bits : 0;
}

uint32_t AvManagerIsObserving() {
    return g_avWorld.isObserving() || AvManagerTestFlags(kAvManagerObserving) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Hiding, fights, deferred releases, name filters
// ---------------------------------------------------------------------------
int32_t AvManagerHideBegin() {
    AvManagerState *m = Mgr();
    if (m->hideCounter == 0) {
        SelHide(1);
        AvSetAllHidden(m, 1);
    }
    return --m->hideCounter;
}

int32_t AvManagerHideEnd() {
    AvManagerState *m = Mgr();
    ASSERT(m->hideCounter < 0);
    if (++m->hideCounter == 0) {
        AvSetAllHidden(m, 0);
        SelHide(0);
    }
    return m->hideCounter;
}

// Counts as shown outside a map, where nothing can be hidden.
uint32_t AvManagerIsShown() {
    return !g_av.manager || g_av.manager->hideCounter == 0;
}

void AvManagerFightBegin() {
    ++Mgr()->fightCounter;
}

void AvManagerFightEnd() {
    AvManagerState *m = Mgr();
    ASSERTMSG(m->fightCounter > 0, "fight count below zero");
    --m->fightCounter;
}

uint32_t AvManagerIsFighting() {
    return g_av.manager && g_av.manager->fightCounter > 0;
}

// Takes over the caller's handle. It is closed by the next AvManagerUpdate or, at the latest, in
// AvMapLeave.
void AvManagerReleaseLater(HModel model) {
    ArrayPush(&Mgr()->deferred, model);
}

void AvManagerFlushReleases() {
    AvManagerState *m = Mgr();
    for (HModel model : m->deferred)
        HandleClose(HandleOf(model));
    m->deferred.count = 0;
}

namespace {
// Evaluates all avatars again only when the filter word really changes. A filter of 0 clears the
// bit everywhere. Changes within an avatar are not noticed here; AvManagerReapplyFilters serves
// for that.
void AvSetFilterWord(uint32_t *stored, uint32_t bit, uint32_t filter) {
    AvManagerState *m = Mgr();
    if (*stored == filter)
        return;
    for (AvAgent *avatar : m->table) {
        uint32_t weight = 0;
        if (avatar)
            AvAgentSetFlags(avatar, bit, filter && avatar->Filter(filter, &weight));
    }
    *stored = filter;
}
}  // namespace

void AvSetNameFilter(uint32_t filter) {
    AvSetFilterWord(&Mgr()->nameFilter, kAvFlagNameFilter, filter);
}

void AvSetAutoNameFilter(uint32_t filter) {
    AvSetFilterWord(&Mgr()->autoNameFilter, kAvFlagAutoNameFilter, filter);
}

// ---------------------------------------------------------------------------
// Node pools
// ---------------------------------------------------------------------------
IAgentView::ActionChar *AvActionCharAlloc() {
    void *node = PoolAlloc(&g_av.actionPool, sizeof(IAgentView::ActionChar), "IAgentView::ActionChar");
    auto *action = new (node) IAgentView::ActionChar{};
    // The node's links are prepared before it is handed out, so AvActionCharFree can unlink all
    // three whether or not the action was ever queued. The effects list runs through each effect's
    // secondLink.
    ListLinkInit(&action->queueLink);
    ListLinkInit(&action->secondLink);
    ListLinkInit(&action->eventLink);
    ListInitOffset(&action->effects, offsetof(IAgentView::EffectChar, secondLink));
    return action;
}

// Takes the action out of its lists before the memory returns to the pool. Its effects are only
// detached here; they are separate nodes, freed through AvEffectCharFree.
void AvActionCharFree(IAgentView::ActionChar *action) {
    ListLinkUnlink(&action->queueLink);
    ListLinkUnlink(&action->secondLink);
    ListLinkUnlink(&action->eventLink);
    ListUnlinkAll(&action->effects);
    action->~ActionChar();
    PoolFree(&g_av.actionPool, action);
}

IAgentView::EffectChar *AvEffectCharAlloc() {
    void *node = PoolAlloc(&g_av.effectPool, sizeof(IAgentView::EffectChar), "IAgentView::EffectChar");
    auto *effect = new (node) IAgentView::EffectChar{};
    ListLinkInit(&effect->firstLink);
    ListLinkInit(&effect->secondLink);
    return effect;
}

void AvEffectCharFree(IAgentView::EffectChar *effect) {
    ListLinkUnlink(&effect->firstLink);
    ListLinkUnlink(&effect->secondLink);
    PoolFree(&g_av.effectPool, effect);
}

// Gives back all nodes at once, so no list may still be walked that holds one. AvMapLeave
// therefore calls it after the avatars are gone.
void AvCharPoolsClear() {
    PoolFreeAll(&g_av.actionPool);
    PoolFreeAll(&g_av.effectPool);
}

// ---------------------------------------------------------------------------
// Map data
// ---------------------------------------------------------------------------
void AvMapInit() {
    g_av.mapMode = g_avWorld.instanceType();
    const uint32_t map = g_avWorld.mapId();
    // The id is checked before the lookup because the mission table has only kConstMissionCount
    // entries; an id past it gets kind and flags 0.
    if (map < kConstMissionCount) {
        const MissionDef *def = ConstGetMission(map);
        g_av.mapKind = def->type;
        g_av.mapFlags = def->flags;
    } else {
        g_av.mapKind = 0;
        g_av.mapFlags = 0;
    }
}

void AvMapClear() {
    g_av.mapMode = 2;
    g_av.mapKind = 0;
    g_av.mapFlags = 0;
}

uint32_t AvMapGetMode() {
    return g_av.mapMode;
}

uint32_t AvMapGetKind() {
    return g_av.mapKind;
}

uint32_t AvMapGetFlags() {
    return g_av.mapFlags;
}

// A point where the altitude query fails is put at height 0, so out is filled in either case.
void AvMapGroundPoint(Vec3 *out, const Vec2 &point, uint32_t plane) {
    float altitude = 0.0f;
    if (!g_avWorld.queryAltitude(MapPoint{point.x, point.y, plane}, &altitude, 1.0f, nullptr))
        altitude = 0.0f;
    *out = {point.x, point.y, altitude};
}

// ---------------------------------------------------------------------------
// The module's entry points
// ---------------------------------------------------------------------------
void AvMapEnter() {
    AvSeqStartup();  // once a process: the sequence aliases
    // The manager comes before the map data and the other modules, because code reached from them
    // may call Mgr(), which requires one.
    AvManagerInit();
    AvMapInit();
    AvDecalInit();
    AvFootprintInit();
    AvShadowMapEnter();
    CharModuleInit();
    SelInit();
    AvSoundMapEnter();
    AvMusicMapEnter();
    AvClockReset();
}

// The manager is deleted last, since removing avatars and flushing releases both go through Mgr().
// The item lists are emptied here too, so that their ids cannot match agents of the next map.
void AvMapLeave() {
    AvManagerState *m = Mgr();
    g_avWorld.removeAllAgents();
    AvLinkScratchClear();
    AvGhostShutdown();
    AvStreakShutdown();
    AvProjClearAll();
    AvMusicMapLeave();
    AvSoundMapLeave();
    AvTriggerClearAll();
    SelShutdown();
    FlagShutdown();
    AvItemListsClear();
    CharModuleShutdown();
    MannequinShutdown();
    CharAnimSetsClear();
    AvGadgetItemListClear();
    AvShadowMapLeave();
    AvFootprintShutdown();
    AvDecalShutdown();
    AvMapClear();
    // Removes what removeAllAgents left behind. Going down from the top, each removal may cut the
    // table shorter, so id is compared with the current count before the slot is read.
    for (uint32_t id = m->table.count; id-- > 0;) {
        if (id < m->table.count && m->table[id])
            AvManagerRemove(m->table[id]);
    }
    // Comes after the removals so that models handed over while avatars were being deleted are
    // closed as well. The partition is destroyed later still, because AvManagerRemove uses it.
    AvManagerFlushReleases();
    AvCloseLinkModels(m);
    AvCharPoolsClear();
    PartitionDestroy(&m->partition);
    delete m;
    g_av.manager = nullptr;
}

// A frame without elapsed time does nothing at all, so deferred releases wait as well. Triggers
// run before AvManagerUpdate and outside its walk, which leaves their handlers free to add or
// remove avatars.
void AvTick(float elapsed) {
    if (elapsed == 0.0f)
        return;
    // Agents advance in whole milliseconds, rounded to the nearest: 0.0166 seconds becomes 17.
    g_avWorld.advanceAgents(static_cast<int32_t>(std::lround(elapsed * 1000.0f)));
    CharRunPendingSpawns();
    AvDecalTick(elapsed);
    AvMusicStep(elapsed);
    AvTriggerTick(elapsed);
    AvManagerUpdate(elapsed);
    SelAdvance(elapsed);
    AvShadowTick(elapsed);
}

// The range in first and count covers only the manager's models. If footprints and ghosts bring
// the list to 12 and the avatars add 30, first is 12 and count 30; projectiles and streaks follow
// after it.
void AvCollectDrawList(CArray<HGrModel> *list, uint32_t *first, float elapsed, uint32_t *count) {
    CpsUpdate(0);
    const AvAgent *player = AvManagerGet(AvManagerGetPlayerAgent());
    AvShadowAssignAround(player ? player->position : Vec3{0.0f, 0.0f, 0.0f});
    AvFootprintCollect(list, elapsed);
    AvGhostUpdateAll(list, elapsed);
    *first = list->count;
    AvManagerCollectModels(elapsed, list);
    *count = list->count - *first;
    AvProjDrawAll(list, elapsed);
    AvStreakUpdateAll(list, elapsed);
}

void AvCinematicBegin() {
    if (!g_av.manager) {
        LogReport(2, __FILE__, __LINE__, "Avatars: a cinematic began outside a map; the avatars take no part");
        return;
    }
    AvManagerSetFlags(kAvManagerCinematic);
    AvManagerHideBegin();
    // The level is saved before it is overwritten, and AvCinematicEnd puts it back. It lives in
    // the manager, so it goes with the map.
    Mgr()->savedShadowLevel = AvShadowGetLevel();
    AvShadowSetLevel(1);
}

void AvCinematicEnd() {
    // A cinematic may end on another map than the one it began on (the
    // server decides when): the avatars of that map were never hidden for
    // it, nor their shadow level saved.
    if (!AvManagerTestFlags(kAvManagerCinematic)) {
        LogReport(2, __FILE__, __LINE__, "Avatars: a cinematic ended that began on another map");
        return;
    }
    AvManagerClearFlags(kAvManagerCinematic);
    AvManagerHideEnd();
    // The characters are collected first, so the calls below run after the table walk has
    // finished.
    CArray<uint32_t> agents;
    AvManagerFindAgents(kAvCategoryChar, &agents);
    for (uint32_t agent : agents) {
        ASSERTMSG(AvManagerGetChar(agent), "character filter matched an avatar of another kind");
        CharStopScriptSequence(agent);
        AvCharRefreshEquipment(agent, 0);
    }
    AvShadowSetLevel(Mgr()->savedShadowLevel);
}

// ---------------------------------------------------------------------------
// Target cycling
// ---------------------------------------------------------------------------
namespace {

constexpr float kAvCycleTwoPi = 6.2831855f;
constexpr float kAvScoreLimit = 4500.0f;

// fmod keeps the sign of its input, so -1 stays -1 and one turn is added, giving about 5.28. The
// result lies in one positive turn.
float AvWrapPositive(float angle) {
    angle = std::fmod(angle, kAvCycleTwoPi);
    return angle < 0.0f ? angle + kAvCycleTwoPi : angle;
}

// 1 and the score when the avatar is a candidate of the cycler.
uint32_t AvTargetScore(const AvTargetCycler &c, const AvAgent *avatar, float *score) {
    uint32_t weight = 0;
    if (!const_cast<AvAgent *>(avatar)->Filter(c.filter, &weight))
        return 0;
    const float dx = avatar->position.x - c.refX, dy = avatar->position.y - c.refY;
    const float a = AvWrapPositive(std::atan2(dy, dx));
    float d = AvWrapPositive(c.refHeading - a);
    // Folds the angle to the shorter way round: a difference of 5.28 becomes 1.0, at most half a
    // turn.
    if (d > 0.5f * kAvCycleTwoPi)
        d = kAvCycleTwoPi - d;
    *score = d * 3.1830988f + static_cast<float>(weight) * 750.0f + std::sqrt(dx * dx + dy * dy);
    // The score is mostly distance. Looking the other way adds at most 10, while each unit of
    // weight adds 750. An avatar 1000 units off at a right angle with weight 1 scores 5 + 750 +
    // 1000 = 1755. Weight 2 thus shrinks the reach from 4500 to about 3000 units.
    return *score <= kAvScoreLimit;
}

uint32_t AvIsCandidate(const AvTargetCycler &c, const AvAgent *avatar) {
    float score;
    return AvTargetScore(c, avatar, &score);
}

// Takes the reference from the player avatar; 0 without one. A new filter
// starts a new cycle.
uint32_t AvTargetBegin(uint32_t filter) {
    AvManagerState *m = Mgr();
    AvTargetCycler &c = m->cycler;
    // The cycle is reset before the player is looked up, so a new filter takes effect even when
    // this returns 0.
    if (filter != c.filter)
        AvTargetCycleReset(filter);
    const AvAgent *player = AvManagerGet(m->playerAgent);
    if (!player)
        return 0;
    c.refX = player->position.x;
    c.refY = player->position.y;
    c.refHeading = AvWrapPositive(player->heading);
    return 1;
}

void AvVisitedDrop(AvTargetCycler &c, AvAgent *avatar) {
    ListUnlink(&c.visited, avatar);
    // Preparing the link afresh makes the avatar count as unvisited, so AvBestUnvisited can offer
    // it again once it is a candidate.
    ListLinkInitOffset(&avatar->cycleLink, kAvCycleLinkOffset);
    if (c.current == avatar)
        c.current = nullptr;
}

// The unvisited candidate with the smallest (largest) score, ties to the
// later one in table order.
AvAgent *AvBestUnvisited(const AvTargetCycler &c, uint32_t largest) {
    AvManagerState *m = Mgr();
    AvAgent *best = nullptr;
    float bestScore = 0.0f;
    for (AvAgent *avatar : m->table) {
        float score;
        if (!avatar || ListLinkIsLinked(&avatar->cycleLink) || !AvTargetScore(c, avatar, &score))
            continue;
        if (!best || (largest ? score >= bestScore : score <= bestScore)) {
            best = avatar;
            bestScore = score;
        }
    }
    return best;
}

// Walks the visited list from start (excluded when given) in one direction,
// dropping entries that are no longer candidates; the first candidate.
AvAgent *AvWalkVisited(AvTargetCycler &c, AvAgent *start, uint32_t backward) {
    AvAgent *avatar = start ? (backward ? ListPrev(&c.visited, start) : ListNext(&c.visited, start))
                            : (backward ? ListLast(&c.visited) : ListFirst(&c.visited));
    while (avatar) {
        // The neighbour is read first, because AvVisitedDrop clears the link that leads to it.
        AvAgent *next = backward ? ListPrev(&c.visited, avatar) : ListNext(&c.visited, avatar);
        if (AvIsCandidate(c, avatar))
            return avatar;
        AvVisitedDrop(c, avatar);
        avatar = next;
    }
    return nullptr;
}

// Tries three sources in turn: the visited list onwards from the current target, then the best
// unvisited candidate, and last a wrap to the other end of the visited list. Forward takes the
// lowest unvisited score and appends it; backward takes the highest and puts it in front.
AvAgent *AvTargetStep(uint32_t filter, uint32_t backward) {
    if (!AvTargetBegin(filter))
        return nullptr;
    AvTargetCycler &c = Mgr()->cycler;
    if (c.current && ListLinkIsLinked(&c.current->cycleLink)) {
        if (AvAgent *next = AvWalkVisited(c, c.current, backward)) {
            c.current = next;
            return next;
        }
    }
    if (AvAgent *fresh = AvBestUnvisited(c, backward)) {
        if (backward)
            ListPushFront(&c.visited, fresh);
        else
            ListPushBack(&c.visited, fresh);
        c.current = fresh;
        return fresh;
    }
    if (!c.current || ListIsEmpty(&c.visited))
        return nullptr;
    // With A, B, C visited, C current and nobody new, a forward step wraps to A and puts it at the
    // back, giving B, C, A. The next step again finds no one after the current target and wraps to
    // B.
    AvAgent *again = AvWalkVisited(c, nullptr, backward);
    if (!again)
        return nullptr;
    if (backward)
        ListPushFront(&c.visited, again);
    else
        ListPushBack(&c.visited, again);
    c.current = again;
    return again;
}

}  // namespace

// The loop ends because AvVisitedDrop unlinks the first entry each time. The result is always
// null, meaning no target.
AvAgent *AvTargetCycleReset(uint32_t filter) {
    AvTargetCycler &c = Mgr()->cycler;
    while (AvAgent *avatar = ListFirst(&c.visited))
        AvVisitedDrop(c, avatar);
    c.current = nullptr;
    c.filter = filter;
    return nullptr;
}

// Starts the cycle over even for the same filter, so avatars already visited compete again. The
// winner becomes the first visited entry, and AvTargetNext goes on from there. Equal scores go to
// the lower agent id.
AvAgent *AvTargetNearest(uint32_t filter) {
    AvTargetCycleReset(filter);
    if (!AvTargetBegin(filter))
        return nullptr;
    AvManagerState *m = Mgr();
    AvTargetCycler &c = m->cycler;
    AvAgent *best = nullptr;
    float bestScore = kAvScoreLimit;
    for (AvAgent *avatar : m->table) {
        float score;
        if (avatar && AvTargetScore(c, avatar, &score) && score < bestScore) {
            best = avatar;
            bestScore = score;
        }
    }
    if (best) {
        ListPushBack(&c.visited, best);
        c.current = best;
    }
    return best;
}

AvAgent *AvTargetNext(uint32_t filter) {
    return AvTargetStep(filter, 0);
}

AvAgent *AvTargetPrevious(uint32_t filter) {
    return AvTargetStep(filter, 1);
}

// Steps sideways across the screen, to the left for a negative direction and otherwise to the
// right. The winner joins the visited list, so next and previous carry on from it. If there is no
// other candidate on screen, the current target stays.
AvAgent *AvTargetScreenStep(uint32_t filter, int32_t direction) {
    if (!AvTargetBegin(filter))
        return nullptr;
    AvManagerState *m = Mgr();
    AvTargetCycler &c = m->cycler;
    float currentX = 0.0f;
    if (c.current) {
        Vec3 p = c.current->position;
        GrTransTransformPoints(1, 0, 1, &p);
        if (p.z >= 0.0f && p.z != 0.0f)
            currentX = p.x / p.z;
    }
    const float sign = direction < 0 ? -1.0f : 1.0f;
    AvAgent *nearest = nullptr, *farEnd = nullptr;
    float nearestStep = 0.0f, farX = 0.0f;
    for (AvAgent *avatar : m->table) {
        if (!avatar || avatar == c.current || !AvIsCandidate(c, avatar))
            continue;
        Vec3 p = avatar->position;
        GrTransTransformPoints(1, 0, 1, &p);
        if (!(p.z > 0.0f))
            continue;
        const float sx = p.x / p.z, sy = p.y / p.z;
        if (sx < -1.0f || sx > 1.0f || sy < -1.0f || sy > 1.0f)
            continue;
        // Positive means further along in the wanted direction. From x 0.1 going right, candidates
        // at 0.3, 0.6 and -0.8 give steps of 0.2, 0.5 and -0.9, so 0.3 wins. Had only -0.8 been
        // there, farEnd would wrap round to it from the opposite edge.
        const float step = (sx - currentX) * sign;
        if (step > 0.0f) {
            if (!nearest || step < nearestStep) {
                nearest = avatar;
                nearestStep = step;
            }
        } else if (!farEnd || sx * sign < farX * sign) {
            farEnd = avatar;
            farX = sx;
        }
    }
    AvAgent *winner = nearest ? nearest : farEnd;
    if (!winner)
        return c.current;
    ListPushBack(&c.visited, winner);
    c.current = winner;
    return winner;
}

// For use after a change that alters what an avatar's Filter answers. It does nothing outside a
// map or for a null avatar.
void AvManagerReapplyFilters(AvAgent *avatar) {
    if (g_av.manager && avatar)
        AvApplyNameFilters(g_av.manager, avatar);
}
