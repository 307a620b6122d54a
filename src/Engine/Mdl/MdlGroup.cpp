// Groups of instances updated as one. A frame of a large still scene (the
// map's props) updates thousands of instances that do nothing but append
// their graphics models; one call a handle touches each instance's own
// allocation. A group keeps, beside each member, what an update of it
// appended while it rested, and those records as one block in member order.
// A resting member is updated again only when something may have changed
// it: its handle was used (every setter resolves the handle, which touches
// the member), the view moved it to another level of detail, the update
// flags or the forced highest level changed. Members that animate are
// updated one by one in their place, so the list comes out as one
// ModelUpdate a member in order would make it.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/rtl/ExeBase.h"
#include "Engine/Mdl/MdlApi.h"
#include "Engine/Mdl/MdlInt.h"

struct ModelGroup {
    struct Member {
        MdlInstance *instance;  // null: closed during an update, gone at the next
        HGrModel models[2];     // what its last update appended, while resting
        uint8_t count;
        bool resting;
        bool tracked;  // resting with a level of detail that follows the view
        bool touched;  // updated on its own at its next turn
        // Its level, position and extent scale as of its record (copied
        // into the arrays checked against the view).
        uint32_t level;
        Vec3 position;
        float scale;
        // Its models' place in the block as laid out, and its entry among
        // the levels checked (kNoSlot none).
        uint32_t blockFirst, blockCount;
        uint32_t lodSlot;
    };
    // A run of resting members with their models in the block, or one live
    // member.
    struct Segment {
        uint32_t member, memberCount;
        uint32_t blockFirst, blockCount;
        bool live;
    };
    std::vector<Member> members;
    std::vector<Segment> segments;
    std::vector<HGrModel> block;
    // The tracked members' positions, extent scales and levels as one array
    // each, checked against the view in one pass.
    std::vector<float> lodX, lodY, lodZ, lodScale;
    std::vector<uint32_t> lodBand, lodMember;  // band: MdlLodBand's 0, 1, 2
    // Members to update on their own at their turn, in no order, possibly
    // twice or no longer touched (the flags decide).
    std::vector<uint32_t> touchedList;
    uint32_t holes = 0;
    uint32_t touches = 0;  // touches from outside (handles used, levels changed)
    bool structureStale = true;  // members came or went: the layout's places are off
    bool layoutStale = true;     // the segments and block lag behind the records
    bool keyed = false;       // the records were taken under the key below
    float view[3] = {};
    uint32_t updateFlags = 0;
    uint32_t highestLodForced = 0;
    uint32_t blockUpdates = 0;
};

namespace {

using Member = ModelGroup::Member;
constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// Whether an update now takes the short path and appends only what the
// instance's own fields hold: built, nothing to animate, no impostor choice,
// no children to walk and no parent that reaches it past its handle.
bool Resting(const MdlInstance *I) {
    return (I->flags & kMdlInstBuilt) &&
           !(I->flags & (kMdlFullUpdateFlags | kMdlInstImpostorAllowed | kMdlInstLinked)) && !I->linkedChildren;
}

void Touch(ModelGroup *g, uint32_t i) {
    Member &m = g->members[i];
    if (!m.touched) {
        m.touched = true;
        g->touchedList.push_back(i);
    }
}

// Members whose level the view changed are touched; the view is kept.
void CheckLevels(ModelGroup *g) {
    const float *view = ModelGetView()->position;
    if (view[0] == g->view[0] && view[1] == g->view[1] && view[2] == g->view[2])
        return;
    memcpy(g->view, view, sizeof g->view);
    if (g->updateFlags & kModelUpdateKeepLod)
        return;
    const size_t n = g->lodBand.size();
    const float *x = g->lodX.data(), *y = g->lodY.data(), *z = g->lodZ.data(), *scale = g->lodScale.data();
    const uint32_t *band = g->lodBand.data();
    // One pass that only finds whether any level moved, eight at a time with
    // no branch so that it runs as vector instructions; a second finds which.
    uint32_t moved = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (size_t k = i; k < i + 8; ++k)
            moved |= MdlLodBand(MdlViewDistanceSquared(view, x[k], y[k], z[k]), scale[k]) ^ band[k];
    }
    for (; i < n; ++i)
        moved |= MdlLodBand(MdlViewDistanceSquared(view, x[i], y[i], z[i]), scale[i]) ^ band[i];
    if (!moved)
        return;
    for (i = 0; i < n; ++i) {
        if (MdlLodBand(MdlViewDistanceSquared(view, x[i], y[i], z[i]), scale[i]) != band[i]) {
            Touch(g, g->lodMember[i]);
            ++g->touches;
        }
    }
}

// Closed members' places go (no update is running).
void Compact(ModelGroup *g) {
    if (!g->holes)
        return;
    uint32_t n = 0;
    for (Member &m : g->members) {
        if (m.instance) {
            m.instance->groupIndex = n;
            g->members[n++] = m;
        }
    }
    g->members.resize(n);
    g->holes = 0;
    g->touchedList.clear();
    for (uint32_t i = 0; i < n; ++i) {
        if (g->members[i].touched)
            g->touchedList.push_back(i);
    }
    g->structureStale = true;
}

void Push(CArray<HGrModel> *list, const Member &m) {
    for (uint32_t k = 0; k < m.count; ++k)
        ArrayPush(list, m.models[k]);
}

// One member at its turn: updated on its own when live, touched or forced,
// else its record appended. An update of a member at rest takes its record;
// a record or state that changed calls for a new layout.
void Visit(ModelGroup *g, uint32_t i, CArray<HGrModel> *list, float seconds, uint32_t flags, bool force) {
    Member &m = g->members[i];
    MdlInstance *I = m.instance;
    if (!I)
        return;
    if (m.resting && !m.touched && !force) {
        Push(list, m);
        return;
    }
    m.touched = false;
    const bool wasResting = m.resting;
    const HGrModel was[2] = {m.models[0], m.models[1]};
    const uint32_t wasCount = m.count;
    const bool resting = Resting(I);
    const uint32_t before = ArrayGetCount(list);
    MdlUpdate(I, list, seconds, flags);
    Member &after = g->members[i];  // the update may have grown the member list
    if (!after.instance)
        return;
    const uint32_t count = ArrayGetCount(list) - before;
    // A level that changed in this update leaves the instance dirty: it rests
    // only from the next one.
    after.resting = resting && !(I->flags & kMdlFullUpdateFlags) && count <= 2;
    if (after.resting) {
        after.count = uint8_t(count);
        after.models[0] = after.models[1] = nullptr;
        for (uint32_t k = 0; k < count; ++k)
            after.models[k] = list->data[before + k];
        after.tracked = !(flags & kModelUpdateKeepLod) && !ModelIsHighestLodForced() && !(I->flags & kMdlInstHighestLod);
        after.level = I->state & kMdlStateLodMask;
        after.position = I->position;
        after.scale = MdlLodScale(I->skeleton->extents[0]);
        if (after.tracked && after.lodSlot != kNoSlot) {
            const uint32_t k = after.lodSlot;
            g->lodX[k] = after.position.x;
            g->lodY[k] = after.position.y;
            g->lodZ[k] = after.position.z;
            g->lodScale[k] = after.scale;
            g->lodBand[k] = after.level >> 1;
        } else if (after.tracked != (after.lodSlot != kNoSlot)) {
            g->layoutStale = true;
        }
        if (!wasResting || count != wasCount || after.models[0] != was[0] || after.models[1] != was[1])
            g->layoutStale = true;
    } else {
        if (wasResting)
            g->layoutStale = true;
        // One that came to rest takes its record at its next update.
        if (Resting(I))
            Touch(g, i);
    }
}

// The segments and block from the records.
void Layout(ModelGroup *g) {
    g->segments.clear();
    g->block.clear();
    for (auto *v : {&g->lodX, &g->lodY, &g->lodZ, &g->lodScale})
        v->clear();
    g->lodBand.clear();
    g->lodMember.clear();
    for (uint32_t i = 0; i < g->members.size(); ++i) {
        Member &m = g->members[i];
        m.blockFirst = uint32_t(g->block.size());
        m.blockCount = m.resting ? m.count : 0;
        m.lodSlot = kNoSlot;
        if (m.resting && m.tracked) {
            m.lodSlot = uint32_t(g->lodBand.size());
            g->lodX.push_back(m.position.x);
            g->lodY.push_back(m.position.y);
            g->lodZ.push_back(m.position.z);
            g->lodScale.push_back(m.scale);
            g->lodBand.push_back(m.level >> 1);
            g->lodMember.push_back(i);
        }
        if (!m.resting) {
            g->segments.push_back(ModelGroup::Segment{i, 1, 0, 0, true});
            continue;
        }
        if (g->segments.empty() || g->segments.back().live)
            g->segments.push_back(ModelGroup::Segment{i, 0, uint32_t(g->block.size()), 0, false});
        ++g->segments.back().memberCount;
        g->segments.back().blockCount += m.count;
        g->block.insert(g->block.end(), m.models, m.models + m.count);
    }
    g->layoutStale = false;
    g->structureStale = false;
}

void AppendBlock(CArray<HGrModel> *list, const HGrModel *models, uint32_t count) {
    if (!count)
        return;
    const uint32_t old = ArrayGetCount(list);
    ASSERT(uint64_t(old) + count <= 0xFFFFFFFFu);
    ArrayGrow(list, old + count, old + count);
    memcpy(static_cast<void *>(list->data + old), models, size_t(count) * sizeof(HGrModel));
}

// The laid-out walk: runs of resting members appended from the block, the
// touched among them and the live members updated in their places. A touch
// from outside during the walk (an event's handler using a member's handle)
// sends the rest of the walk member by member, so that a later member's
// change shows this frame as it would with one update a member.
void Walk(ModelGroup *g, CArray<HGrModel> *list, float seconds, uint32_t flags) {
    std::vector<uint32_t> pending;
    pending.swap(g->touchedList);
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    const uint32_t touches = g->touches;
    bool whole = true;
    size_t t = 0;
    for (const ModelGroup::Segment &s : g->segments) {
        const uint32_t end = s.member + s.memberCount;
        if (g->touches != touches || s.live) {
            whole = whole && s.live;
            for (uint32_t i = s.member; i < end; ++i)
                Visit(g, i, list, seconds, flags, false);
            continue;
        }
        uint32_t cursor = s.blockFirst;
        const uint32_t blockEnd = s.blockFirst + s.blockCount;
        while (t < pending.size() && pending[t] < s.member)
            ++t;
        for (; t < pending.size() && pending[t] < end; ++t) {
            const uint32_t i = pending[t];
            if (!g->members[i].touched)
                continue;
            whole = false;
            AppendBlock(list, g->block.data() + cursor, g->members[i].blockFirst - cursor);
            cursor = g->members[i].blockFirst + g->members[i].blockCount;
            Visit(g, i, list, seconds, flags, false);
            if (g->touches != touches) {
                for (uint32_t k = i + 1; k < end; ++k)
                    Visit(g, k, list, seconds, flags, false);
                cursor = blockEnd;
                break;
            }
        }
        AppendBlock(list, g->block.data() + cursor, blockEnd - cursor);
    }
    if (whole)
        ++g->blockUpdates;
    // Members still touched (after their turn, or touched again) wait for the
    // next update.
    for (uint32_t i : pending) {
        if (i < g->members.size() && g->members[i].touched)
            g->touchedList.push_back(i);
    }
}

}  // namespace

ModelGroup *ModelGroupCreate() {
    return new ModelGroup;
}

void ModelGroupDestroy(ModelGroup *group) {
    if (!group)
        return;
    for (const Member &m : group->members) {
        if (m.instance)
            m.instance->group = nullptr;
    }
    delete group;
}

bool ModelGroupAdd(ModelGroup *group, HModel model) {
    ASSERT(group);
    MdlInstance *I = MdlInstanceOf(model);
    if (I->group)
        return false;
    I->group = group;
    I->groupIndex = uint32_t(group->members.size());
    group->members.push_back(Member{I, {}, 0, false, false, false, 0, Vec3{}, 0.0f, 0, 0, kNoSlot});
    group->structureStale = true;
    return true;
}

void MdlGroupTouch(MdlInstance *I) {
    ModelGroup *g = I->group;
    ASSERT(g && I->groupIndex < g->members.size() && g->members[I->groupIndex].instance == I);
    Touch(g, I->groupIndex);
    ++g->touches;
}

void MdlGroupForget(MdlInstance *I) {
    ModelGroup *g = I->group;
    ASSERT(g && I->groupIndex < g->members.size() && g->members[I->groupIndex].instance == I);
    g->members[I->groupIndex] = Member{nullptr, {}, 0, false, false, false, 0, Vec3{}, 0.0f, 0, 0, kNoSlot};
    ++g->holes;
    ++g->touches;
    I->group = nullptr;
    g->structureStale = true;
}

void ModelGroupRemove(ModelGroup *group, HModel model) {
    ASSERT(group);
    MdlInstance *I = MdlInstanceOf(model);
    if (I->group == group)
        MdlGroupForget(I);
}

uint32_t ModelGroupGetCount(const ModelGroup *group) {
    ASSERT(group);
    return uint32_t(group->members.size()) - group->holes;
}

void ModelGroupUpdate(ModelGroup *group, CArray<HGrModel> *list, float seconds, uint32_t flags) {
    ASSERT(group);
    ModelGroup *g = group;
    Compact(g);
    if (!list) {
        // Levels of detail and sequences only: every record is in doubt.
        for (Member &m : g->members) {
            if (m.instance)
                MdlUpdate(m.instance, nullptr, seconds, flags);
        }
        g->keyed = false;
        return;
    }
    const uint32_t forced = ModelIsHighestLodForced();
    const bool force = !g->keyed || flags != g->updateFlags || forced != g->highestLodForced;
    g->keyed = true;
    g->updateFlags = flags;
    g->highestLodForced = forced;
    if (force)
        memcpy(g->view, ModelGetView()->position, sizeof g->view);
    else
        CheckLevels(g);
    if (force || g->structureStale) {
        g->touchedList.clear();
        for (uint32_t i = 0; i < g->members.size(); ++i)
            Visit(g, i, list, seconds, flags, force);
        Layout(g);
        return;
    }
    Walk(g, list, seconds, flags);
    if (g->layoutStale)
        Layout(g);
}

#if VD_TEST_BUILD
uint32_t ModelGroupBlockUpdatesForTest(const ModelGroup *group) {
    return group->blockUpdates;
}
#endif
