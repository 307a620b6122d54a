// Writing the merged mesh: every array of the geosets, clouds and cloth in
// one block of the mesh record's data, laid out before it is filled, so the
// merge takes one allocation however many parts it copies.
//
// Thread rules: the game's event context's thread only.
#include <algorithm>
#include <cstring>

#include "Engine/Mdl/MdlCombineInt.h"

namespace MdlCombine {

namespace {

// A run keeps its entry in the group it first joined even after its group field changes, so this
// test tells a live entry from a stale one. The group's number comes from its address, so g must
// be a reference into out.groups, not a copy.
bool Current(const OutputGeoset &out, const CopyVertex &run, const GroupData &g) {
    return run.group == uint32_t(&g - out.groups.data());
}

// Copies the output geoset's runs, bone group by bone group, into dst.
void WriteVertices(Combine *c, uint32_t o, uint8_t *dst) {
    // Fills remap as it copies, so it has to run before WriteIndices. The room at dst must be what
    // CountVertices found, since both apply the same flag and Current tests and nothing here
    // checks bounds.
    OutputGeoset *out = &c->outputs[o];
    const uint32_t size = out->vertexSize;
    uint32_t next = 0;
    for (const GroupData &g : out->groups) {
        if (!(g.flags & kGroupVertices))
            continue;
        for (uint32_t r : g.runs) {
            const CopyVertex &run = out->runs[r];
            if (!Current(*out, run, g))
                continue;  // moved to a seam group
            const MdlGeosetView &src = GeosetOf(*c, out->geosets[run.geoset]);
            uint8_t *to = dst + uint64_t(next) * size;
            memcpy(to, src.vertices + uint64_t(run.first) * size, uint64_t(run.count) * size);
            // The remap entries start at the run's first source vertex. With first 10, count 3 and
            // next 40, source vertices 10 to 12 become output vertices 40 to 42.
            uint32_t *remap = out->remap[run.geoset].data() + run.first;
            for (uint32_t k = 0; k < run.count; ++k) {
                // The group number overwrites the matrix index word, which follows the 12 bytes of
                // position; the source's number counts groups of its own geoset and means nothing
                // here.
                memcpy(to + uint64_t(k) * size + 12, &g.number, 4);
                remap[k] = next + k;
            }
            next += run.count;
        }
    }
    // Seam copies: the seam vertex's position and normal on the command's
    // vertex, and every run that shares it mapped to it.
    for (const SeamVertex &sv : c->seams) {
        for (uint32_t cmd : sv.commands) {
            const SeamCopyCmd &sc = c->commands[cmd];
            if (sc.output != o)
                continue;
            // The command's run was copied by the loop above, so its remap entry is already the
            // output vertex. Position goes to offset 0 and normal to 16, past the matrix index
            // word; the rest of the vertex stays as copied.
            const CopyVertex &run = out->runs[sc.run];
            uint8_t *to = dst + uint64_t(out->remap[run.geoset][run.first]) * size;
            memcpy(to, sv.position, 12);
            memcpy(to + 16, sv.normal, 12);
        }
    }
    // Runs without a group were copied by no group above. Those bound to a seam command take the
    // output vertex of the command's own run, so this has to wait until that run's remap entry
    // exists. Only the first vertex is mapped, as such a run stands for one vertex.
    for (const CopyVertex &run : out->runs) {
        if (run.command == kNone || run.group != kNone)
            continue;
        const CopyVertex &first = out->runs[c->commands[run.command].run];
        out->remap[run.geoset][run.first] = out->remap[first.geoset][first.first];
    }
}

// The geosets' index lists of level l remapped, one after the other.
void WriteIndices(const Combine &c, const OutputGeoset &out, uint32_t l, uint16_t *dst) {
    // No base is added per geoset, because remap already holds numbers within the whole output.
    // They fit 16 bits as long as the output has at most kMaxGeosetVertices vertices.
    for (uint32_t gi = 0; gi < out.geosets.size(); ++gi) {
        const MdlGeosetView &g = GeosetOf(c, out.geosets[gi]);
        const uint32_t *remap = out.remap[gi].data();
        const uint8_t *src = g.indices[l];
        for (uint32_t i = 0; i < g.indexCount[l]; ++i)
            *dst++ = uint16_t(remap[LeU16(src + 2 * uint64_t(i))]);
    }
}

// Places are byte offsets, not pointers, because the block they refer to is allocated only after
// all of them are known.
struct GeosetPlace {
    uint32_t output;
    size_t indices[3], vertices, groups, bones;
    uint32_t groupCount, boneCount;
};

// Hands out offsets rounded up to four bytes, so the word arrays stay aligned after an odd number
// of 16-bit indices. With size 10, Take(6) returns 12 and leaves size at 18.
struct Layout {
    size_t size = 0;
    size_t Take(uint64_t bytes) {
        size = (size + 3) & ~size_t(3);
        const size_t at = size;
        size += bytes;
        return at;
    }
};

}  // namespace

// Has to follow the last change of any run's group: WriteMesh sizes the vertex array by this total
// and leaves out an output whose total is zero.
void CountVertices(OutputGeoset *out) {
    uint32_t total = 0;
    for (const GroupData &g : out->groups) {
        if (!(g.flags & kGroupVertices))
            continue;
        for (uint32_t r : g.runs) {
            if (Current(*out, out->runs[r], g))
                total += out->runs[r].count;
        }
    }
    out->outVertices = total;
}

void WriteMesh(Combine *c, const std::vector<uint32_t> &order) {
    MdlMeshRecord *M = c->M;
    // The layout: geosets with vertices in creation order, then the clouds
    // and the cloth of every output geoset in creation order.
    Layout layout;
    std::vector<GeosetPlace> places;
    uint32_t cloudCount = 0;
    uint64_t clothBytes = 0;
    for (uint32_t o = 0; o < c->outputs.size(); ++o) {
        const OutputGeoset &out = c->outputs[o];
        cloudCount += uint32_t(out.clouds.size());
        // Clouds and cloth are counted before the test for vertices, since an output may hold them
        // without having any geoset vertices.
        for (const Source &s : out.cloth)
            clothBytes += MdlClothRecordSize(c->parts[s.part]->clothRecords[s.index], UINT64_MAX);
        if (!out.outVertices)
            continue;
        GeosetPlace p{};
        p.output = o;
        // Groups without the vertex flag, such as those only cloth uses, get no place in the
        // geoset's bone lists.
        for (const GroupData &g : out.groups) {
            if (g.flags & kGroupVertices) {
                ++p.groupCount;
                p.boneCount += g.key.count;
            }
        }
        for (uint32_t l = 0; l < 3; ++l)
            p.indices[l] = layout.Take(out.totals[l] * 2);
        p.vertices = layout.Take(uint64_t(out.outVertices) * out.vertexSize);
        p.groups = layout.Take(uint64_t(p.groupCount) * 4);
        p.bones = layout.Take(uint64_t(p.boneCount) * 4);
        places.push_back(p);
    }
    const size_t cloudsAt = layout.Take(88 * uint64_t(cloudCount));
    const size_t clothAt = layout.Take(clothBytes);
    // From here on the geoset views, cloud and cloth pointers point into this block, so it must
    // not be resized again; later changes patch it in place.
    M->data.resize(layout.size);
    uint8_t *base = M->data.data();

    for (const GeosetPlace &p : places) {
        OutputGeoset &out = c->outputs[p.output];
        WriteVertices(c, p.output, base + p.vertices);
        for (uint32_t l = 0; l < 3; ++l)
            WriteIndices(*c, out, l, reinterpret_cast<uint16_t *>(base + p.indices[l]));
        uint32_t *counts = reinterpret_cast<uint32_t *>(base + p.groups);
        uint32_t *skins = reinterpret_cast<uint32_t *>(base + p.bones);
        // Same filter and order as the counting pass, so both arrays fill exactly the room
        // reserved. Groups of bones {4, 7} and {4} give counts 2, 1 and the skinning slots of 4,
        // 7, 4.
        for (const GroupData &g : out.groups) {
            if (!(g.flags & kGroupVertices))
                continue;
            *counts++ = g.key.count;
            for (uint32_t i = 0; i < g.key.count; ++i)
                *skins++ = c->skin[g.key.bones[i]];
        }
        MdlGeosetView v{};
        v.material = uint16_t(order[p.output]);
        for (uint32_t l = 0; l < 3; ++l)
            v.indexCount[l] = uint32_t(out.totals[l]);
        v.vertexCount = out.outVertices;
        v.format = out.format;
        v.vertexSize = out.vertexSize;
        v.groupCount = p.groupCount;
        v.boneEntryCount = p.boneCount;
        v.indices[0] = base + p.indices[0];
        // An equal count is taken to mean the same list as the level before. Counts 300, 300, 120
        // give level 1 the pointer of level 0 and level 2 its own.
        v.indices[1] = v.indexCount[1] == v.indexCount[0] ? v.indices[0] : base + p.indices[1];
        v.indices[2] = v.indexCount[2] == v.indexCount[1] ? v.indices[1] : base + p.indices[2];
        v.vertices = base + p.vertices;
        v.groupBones = base + p.groups;
        v.boneIndices = base + p.bones;
        M->geosets.push_back(v);
        // The graphics geosets of the three levels; a level of the previous
        // level's count shares its geoset.
        HGrGeoset first = GrGeosetCreateEx(v.vertexCount, v.format, v.vertices, v.indexCount[0],
                                           reinterpret_cast<const uint16_t *>(v.indices[0]), v.groupCount,
                                           reinterpret_cast<const uint32_t *>(v.groupBones), v.boneEntryCount,
                                           reinterpret_cast<const uint32_t *>(v.boneIndices), 0);
        M->built.push_back(first);
        // Each geoset adds exactly three entries to built, null where none could be made, because
        // readers such as AddMeshParts find a geoset's first level at 3 * p. A shared level gets a
        // duplicated handle, so every entry that is not null can be closed by itself.
        for (uint32_t l = 1; l < 3; ++l) {
            HGrGeoset made = nullptr;
            if (v.indexCount[l] == v.indexCount[l - 1])
                made = M->built.back() ? HandleAs<HGrGeoset>(HandleDuplicate(HandleOf(M->built.back()))) : nullptr;
            else if (first)
                made = GrGeosetCreateShared(first, v.indexCount[l], reinterpret_cast<const uint16_t *>(v.indices[l]),
                                            0);
            M->built.push_back(made);
        }
    }

    // Clouds with their bones as skinning slots and their materials as
    // output numbers; emitters at their new link locations; cloth likewise.
    std::vector<uint8_t> emitters, emitterCloud;
    // Both numbers run on across all outputs. The emitter number steps by output, cloud and then
    // the part's emitter order, and emitterLink has to have been filled in that same order.
    uint32_t cloudNumber = 0, emitter = 0;
    size_t clothNext = clothAt;
    std::vector<const MdlMeshRecord *> obstacleParts;
    for (uint32_t o = 0; o < c->outputs.size(); ++o) {
        const OutputGeoset &out = c->outputs[o];
        for (const Source &s : out.clouds) {
            const MdlMeshRecord *P = c->parts[s.part];
            const size_t at = cloudsAt + 88 * size_t(cloudNumber);
            memcpy(base + at, P->clouds + 88 * uint64_t(s.index), 88);
            // The bone is read from the copy before it is replaced by its skinning slot; a cloud
            // without a bone keeps kNone, which must not index skin.
            const uint32_t bone = LeU32(base + at + kMdlCloudBone);
            if (bone != kNone)
                MdlSetU32(&M->data, at + kMdlCloudBone, c->skin[bone]);
            MdlSetU32(&M->data, at + kMdlCloudMaterial, order[o]);
            for (size_t k = 0; k < P->emitterCloud.size(); ++k) {
                if (P->emitterCloud[k] != s.index)
                    continue;
                const size_t e = emitters.size();
                MdlPut(&emitters, &P->emitters[80 * k], 80);
                MdlSetU32(&emitters, e + kMdlEmitterLocation, c->emitterLink[emitter++]);
                // A byte is enough because cloud numbers stay below kMaxClouds.
                emitterCloud.push_back(uint8_t(cloudNumber));
            }
            ++cloudNumber;
            // A part's obstacles are taken once, however many of its clouds were merged.
            if (std::find(obstacleParts.begin(), obstacleParts.end(), P) == obstacleParts.end())
                obstacleParts.push_back(P);
        }
        for (const Source &s : out.cloth) {
            const uint8_t *r = c->parts[s.part]->clothRecords[s.index];
            const uint64_t bytes = MdlClothRecordSize(r, UINT64_MAX);
            memcpy(base + clothNext, r, bytes);
            const ClothBones b = ClothBonesOf(r);
            // The bone words follow the 46-byte head and the group counts: with 3 groups they
            // start at 46 + 12 = 58. Old bones are read from the source record and slots written
            // to the copy.
            const size_t bonesAt = clothNext + 46 + 4 * uint64_t(b.groupCount);
            for (uint32_t i = 0; i < b.boneCount; ++i)
                MdlSetU32(&M->data, bonesAt + 4 * i, c->skin[LeU32(b.bones + 4 * uint64_t(i))]);
            MdlSetU32(&M->data, clothNext + kMdlClothMaterial, order[o]);
            M->clothRecords.push_back(base + clothNext);
            // Records follow one another without padding, as clothBytes was reserved as a single
            // piece, so a record may start at an unaligned offset.
            clothNext += bytes;
        }
    }
    if (cloudNumber) {
        M->clouds = base + cloudsAt;
        M->cloudCount = cloudNumber;
        // Emitters sorted by their link location, numbered within their cloud.
        std::vector<uint32_t> sorted(emitterCloud.size());
        for (uint32_t i = 0; i < sorted.size(); ++i)
            sorted[i] = i;
        // Only the byte at the location's offset is compared, which relies on link locations not
        // exceeding kMaxLinkIndex. Emitters at the same location keep the order they were gathered
        // in.
        std::stable_sort(sorted.begin(), sorted.end(), [&emitters](uint32_t a, uint32_t b) {
            return emitters[80 * a + kMdlEmitterLocation] < emitters[80 * b + kMdlEmitterLocation];
        });
        // One counter per cloud: sorted emitters of clouds 1, 0, 1 get the numbers 0, 0, 1.
        std::vector<uint32_t> running(cloudNumber, 0);
        for (uint32_t i : sorted) {
            MdlPut(&M->emitters, &emitters[80 * i], 80);
            M->emitterCloud.push_back(emitterCloud[i]);
            M->emitterNumber.push_back(uint8_t(running[emitterCloud[i]]++));
        }
        for (const MdlMeshRecord *P : obstacleParts) {
            M->obstacles.insert(M->obstacles.end(), P->obstacles.begin(), P->obstacles.end());
            M->obstacleTypes.insert(M->obstacleTypes.end(), P->obstacleTypes.begin(), P->obstacleTypes.end());
        }
    }
    if (!M->clothRecords.empty())
        M->cloth = base + clothAt;
    if (M->cloudCount || !M->clothRecords.empty())
        M->flags |= kMdlMeshFlagEffects;
}

void WriteMaterials(Combine *c, const std::vector<uint32_t> &byNumber) {
    MdlMeshRecord *M = c->M;
    // The two kinds go to separate lists, while MdlDiagMaterialBuild takes numbers from
    // materials.size() on for shader materials. byNumber therefore has to list the fixed materials
    // before the shader ones.
    for (uint32_t o : byNumber) {
        const OutputGeoset &out = c->outputs[o];
        if (out.kind == 0) {
            MdlMaterial m = out.material;
            // Taken before the stages are appended: with 4 stages already in the mesh and 2 here,
            // firstStage is 4 and stageCount 2.
            m.firstStage = uint32_t(M->stages.size());
            m.stageCount = uint8_t(out.stages.size());
            M->stages.insert(M->stages.end(), out.stages.begin(), out.stages.end());
            M->materials.push_back(m);
        } else {
            MdlShaderMaterial m = out.shader;
            m.byte1 = uint8_t(out.shaderName);
            // The base has to be read before this material's constants are appended. With 6
            // constants present, a relative index of 2 becomes 8.
            const uint32_t firstConst = uint32_t(M->shaderConsts.size());
            M->shaderStages.insert(M->shaderStages.end(), out.shaderStages.begin(), out.shaderStages.end());
            M->shaderConsts.insert(M->shaderConsts.end(), out.consts.begin(), out.consts.end());
            for (size_t v = 0; v < out.constIndex.size(); ++v) {
                M->constIndex.push_back(firstConst + out.constIndex[v]);
                M->constValue.push_back(out.constValue[v]);
            }
            M->shaderMaterials.push_back(m);
        }
    }
}

// The skeleton's texture transforms that some stage of the merged
// materials names; the rest go.
void KeepTexTransforms(const Combine &c, std::vector<uint8_t> *data, size_t *at,
                       std::vector<const uint8_t *> *kept) {
    // Searches the merged mesh's stages, so WriteMaterials has to have run first; otherwise no
    // transform would be found in use.
    const MdlSkelRecord *S = c.S;
    *at = data->size();
    for (size_t t = 0; t < S->texTransforms.size(); ++t) {
        const uint8_t *record = S->texTransformTable + kTexTransformSize * uint64_t(t);
        const uint32_t key = LeU32(record + 16);
        const bool named = std::any_of(c.M->stages.begin(), c.M->stages.end(),
                                       [key](const MdlStage &s) { return s.transformTrack == key; });
        if (!named)
            continue;
        // The record and its pointer are appended together, so entry i of kept belongs to the
        // record at *at + i * kTexTransformSize when kept starts empty. The pointers still lead
        // into what the skeleton S refers to.
        MdlPut(data, record, kTexTransformSize);
        kept->push_back(S->texTransforms[t]);
    }
}

}  // namespace MdlCombine
