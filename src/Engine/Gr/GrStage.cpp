// The stage packer: texture layers into passes of stage records that fit the
// back end's stage budget. Layers are scanned in groups that may share a
// pass; three emitters write the stages of a group (a first stage combining
// a texture with the draw or lit colour, plain texture stages, stages of the
// combination alone) until the group is done or the pass is full. Pass w is
// found by running the passes before it again with the record counts the
// caller got for them, so the same input always gives the same split.
#include <bit>

#include "Base/rtl/Log.h"
#include "Engine/Gr/GrMatInt.h"

const uint32_t kGrStageMirror[16] = {0, 18, 17, 3, 20, 19, 6, 22, 21, 10, 9, 12, 11, 13, 14, 24};

namespace {

// Ops that may form a pass on their own after a group that does not blend
// normally (A) and ops several layers of a pass may share (B).
constexpr uint32_t kOwnPass = (1u << 3) | (1u << 13);
constexpr uint32_t kShared = (1u << 3) | (1u << 4) | (1u << 6) | (1u << 13);

bool TableA(uint32_t op) {
    return op < 16 && ((kOwnPass >> op) & 1);
}
bool TableB(uint32_t op) {
    return op < 16 && ((kShared >> op) & 1);
}
bool Normal(uint32_t op) {
    return op <= 2;
}

uint32_t Derived(uint32_t flags) {
    if (flags & kGrStageCombineAdd)
        return 3;
    if (flags & kGrStageBlendDraw)
        return 7;
    if (flags & kGrStageCombineMul)
        return 13;
    if (flags & kGrStageCombineOp14)
        return 14;
    return kGrOpNone;
}

bool NeedsAlpha(uint32_t op) {
    return op >= 16 || kGrStageMirror[op] >= 16 || op == 11 || op == 12;
}

uint32_t Lowest(uint32_t mask) {
    return uint32_t(std::countr_zero(mask));
}

// Why a run stopped short: a broken precondition of the layers or budgets.
enum Fault : uint32_t {
    kOk = 0,
    kFaultNoLayers,
    kFaultBadOp,
    kFaultOwnStage,     // the own derived stage is not one textured layer
    kFaultNoMirror,     // a layer above an opaque one without a mirrored op
    kFaultInherited,    // a plain stage after an inherited op
    kFaultNoDerived,    // a layer without own stage and without combination
    kFaultCount,        // a pass's record count differs from its budget
    kFaultBudget,       // a budget below 2
    kFaultStuck,        // no progress (a layer the emitters cannot place)
    kFaultPastLast,     // the wanted pass lies past the last one
};

struct Packer {
    uint32_t n;
    const uint32_t *ops;
    const uint32_t *flags;
    uint32_t w;
    uint32_t *budgets;
    GrStageRecord *out;

    uint32_t p = 0, c = 0, marks = 0;
    uint32_t g = 0, length = 0, b = 0, h = 0, brk = 0;
    uint32_t T = 0, U = 0, D = 0, O = 0;
    Fault fault = kOk;

    bool Fail(Fault f) {
        if (fault == kOk)
            fault = f;
        return false;
    }

    bool Scan() {
        const uint32_t m = n - g;
        const uint32_t k = Normal(ops[g]) ? 1 : 0;
        T = U = D = O = 0;
        brk = 0;
        bool ownSeen = false;
        uint32_t i = 0;
        for (;;) {
            const uint32_t f = flags[g + i];
            if (i > 0 && (f & kGrStageWireframe)) {
                brk = 1;
                break;
            }
            const uint32_t d = Derived(f);
            bool own = false;
            if (d != kGrOpNone && !(k < m && d == ops[g + k] && TableB(d))) {
                if (ownSeen || (i > 0 && kGrStageMirror[ops[g + i]] == kGrOpNone))
                    break;
                own = ownSeen = true;
            }
            if (i > k) {
                const uint32_t op = ops[g + k];
                if (!(ops[g + i] == op && TableB(op) && (k == 1 || TableA(op))))
                    break;
            }
            const uint32_t bit = 1u << i;
            if (!(f & kGrStageNoTexStage)) {
                T |= bit;
                if (d != kGrOpNone)
                    D |= bit;
                if (own)
                    O |= bit;
            } else {
                if (d == kGrOpNone)
                    return Fail(kFaultNoDerived);
                U |= bit;
            }
            ++i;
            if (g + i == n || i == 32)
                break;
        }
        length = i;
        return true;
    }

    void Emit(uint32_t colourOp, uint32_t alphaOp, uint32_t j, bool texture, bool consumes) {
        const uint32_t layerFlags = flags[g + j] | marks;
        if (p == w && c < budgets[w]) {
            GrStageRecord &r = out[c];
            r.colourArgs = 0;
            r.colourOp = colourOp;
            r.alphaOp = alphaOp;
            r.stageFlags = layerFlags;
            r.textureSlot = texture ? g + j : kGrNoSlot;
            r.texArray = kGrNoTexArray;
            r.transform = 0xFFFFFFFFu;
            r.programId = 0xFFFFFFFFu;
            r.fallbackProgramId = 0xFFFFFFFFu;
        }
        ++c;
        marks |= layerFlags & (kGrStageDepthEqual | kGrStageWireframe);
        const uint32_t bit = 1u << j;
        if (texture)
            T &= ~bit;
        else
            U &= ~bit;
        if (consumes) {
            D &= ~bit;
            O &= ~bit;
        }
    }

    bool EmitFirst() {
        if (c != 0 || !(T & D))
            return true;
        uint32_t j;
        if (O) {
            if (std::popcount(O) != 1 || !(O & T))
                return Fail(kFaultOwnStage);
            j = Lowest(O);
        } else {
            j = Lowest(T & D & ~O);
        }
        bool inherited = false;
        if (j != 0 && Normal(ops[g])) {
            const uint32_t x = kGrStageMirror[ops[g + j]];
            if (x == kGrOpNone)
                return Fail(kFaultNoMirror);
            if (x >= 16 && budgets[p] < 2)
                return true;
            h = x;
            inherited = true;
        }
        const uint32_t d = Derived(flags[g + j]);
        const bool alpha = (inherited && NeedsAlpha(h)) || NeedsAlpha(b);
        Emit(d, alpha ? d : kGrOpDisabled, j, true, true);
        return true;
    }

    bool EmitTexture() {
        if (c + 1 == budgets[p])
            return true;
        const uint32_t candidates = (T | U) & ~O;
        if (!candidates)
            return true;
        const uint32_t j = Lowest(candidates);
        uint32_t colourOp = 0;
        if (c != 0) {
            const uint32_t op = ops[g + j];
            if (op == 0) {
                colourOp = h;
            } else {
                if (!Normal(op) && c == 1 && h != 0)
                    return Fail(kFaultInherited);
                colourOp = op;
            }
        }
        const uint32_t alphaOp = (c == 0 && NeedsAlpha(b)) ? colourOp : kGrOpDisabled;
        Emit(colourOp, alphaOp, j, (T >> j) & 1, false);
        return true;
    }

    bool EmitDerived() {
        if (c + 1 == budgets[p] || (T & ~O) || !(D & ~O) || (h != 0 && c == 1))
            return true;
        const uint32_t j = Lowest(D & ~O);
        const uint32_t d = Derived(flags[g + j]);
        uint32_t colourOp = d;
        if (c == 0) {
            colourOp = 0;
            b = d;
        }
        const uint32_t alphaOp = (c == 0 && NeedsAlpha(b)) ? colourOp : kGrOpDisabled;
        Emit(colourOp, alphaOp, j, false, true);
        return true;
    }

    bool PassEnds() const {
        if (c + 1 == budgets[p])
            return true;
        if (O && !((T | D) & ~O))
            return true;
        if (!Normal(b) && !TableA(b))
            return true;
        if (TableA(b) && !(T | D))
            return true;
        if (!(T | D) && (g + length == n || brk))
            return true;
        return (marks & kGrStageWireframe) != 0;
    }

    // Returns true once pass w was written (or the last pass ended).
    bool EndPass(uint32_t *lastPass) {
        if (p == w && c < budgets[w]) {
            GrStageRecord &r = out[c];
            r = GrStageRecord{0, b, kGrOpNone, marks, kGrNoSlot, kGrNoTexArray, 0xFFFFFFFFu, 0xFFFFFFFFu,
                              0xFFFFFFFFu};
        }
        ++c;
        if (c > budgets[p] || (p != w && c != budgets[p]))
            return !Fail(kFaultCount);
        if (p == w)
            budgets[w] = c;
        c = 0;
        b = ops[g + length - 1];
        h = 0;
        marks = 0;
        brk = 0;
        const uint32_t last = !(T | D) && g + length == n;
        *lastPass = last;
        const bool done = p == w || last;
        if (p != w && last)
            Fail(kFaultPastLast);
        ++p;
        return done;
    }

    Fault Run(uint32_t *lastPass) {
        *lastPass = 0;
        if (n == 0)
            return kFaultNoLayers;
        for (uint32_t i = 0; i < n; ++i) {
            if (ops[i] >= 16)
                return kFaultBadOp;
        }
        for (uint32_t i = 0; i <= w; ++i) {
            if (budgets[i] < 2)
                return kFaultBudget;
        }
        while (g < n) {
            if (!Scan())
                return fault;
            if (c == 0)
                b = ops[g];
            h = 0;
            while (T | U | D | O) {
                const uint32_t before = c, masks = T | U | D | O;
                if (!EmitFirst() || !EmitTexture() || !EmitDerived())
                    return fault;
                if (PassEnds()) {
                    if (c == 0)
                        return kFaultStuck;  // a pass without a stage
                    if (EndPass(lastPass))
                        return fault;
                } else if (c == before && (T | U | D | O) == masks) {
                    return kFaultStuck;
                }
            }
            g += length;
        }
        // Every layer was placed, yet no pass was the last (a pending layer
        // without texture stage, say): the input breaks the rules.
        return kFaultStuck;
    }
};

}  // namespace

uint32_t GrStagePack(uint32_t n, const uint32_t *ops, const uint32_t *stageFlags, uint32_t w, uint32_t *budgets,
                     GrStageRecord *records, uint32_t *lastPass) {
    ASSERT(n >= 1);
    Packer packer{n, ops, stageFlags, w, budgets, records};
    const Fault fault = packer.Run(lastPass);
    if (fault == kOk)
        return 1;
    ASSERTMSG(fault == kFaultPastLast, "stage packing precondition broken");
    *lastPass = 1;
    return 0;
}

uint32_t GrStageLayersPackable(uint32_t n, const uint32_t *ops, const uint32_t *stageFlags) {
    if (n == 0 || n > 32)
        return 0;
    // Every budget a back end may use (its stage count plus one), every pass.
    for (uint32_t budget = 2; budget <= 9; ++budget) {
        CArray<uint32_t> budgets;
        CArray<GrStageRecord> records;
        ArraySetCount(&records, budget, 1);
        for (uint32_t pass = 0;; ++pass) {
            ArraySetCount(&budgets, pass + 1, 1);
            budgets.data[pass] = budget;
            Packer packer{n, ops, stageFlags, pass, budgets.data, records.data};
            uint32_t last = 0;
            if (packer.Run(&last) != kOk || pass > 2 * n + 2)
                return 0;
            if (last)
                break;
        }
    }
    return 1;
}
