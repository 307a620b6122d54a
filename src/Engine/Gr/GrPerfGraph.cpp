// Performance graphs: series of values that the back end's overlay draws.
// The core keeps the texts, colours, range, labels and the last sample; the
// overlay reads them through slots 21 and 22 and the values through the
// DDI_CMD_PERF_HUD_DRAW record.
#include "Base/rtl/Str.h"
#include "Engine/Gr/GrInt.h"

// Builds performance graphs as reference-counted id objects and queues their samples for drawing.
// GrPerfGraphMake checks and copies the caller's description, and GrPerfGraphCreate puts the
// result behind a handle. Adding a sample overwrites the graph's value array and appends a record
// with the graph's id and the array's address. DdiPerfGraphDescribe turns that id back into the
// description.
class CGrPerfGraph : public GrIdObject {
public:
    CGrPerfGraph() : GrIdObject(kGrIdPerfGraph) {}
    ~CGrPerfGraph() override {
        // The title, names and labels are StrDupW copies held as bare pointers, so each is freed
        // by hand.
        MemFree(title);
        for (char16_t *name : names)
            MemFree(name);
        for (char16_t *label : labels)
            MemFree(label);
    }

    char16_t *title = nullptr;
    CArray<char16_t *> names;  // its count is the series count
    CArray<uint32_t> colors;
    float range[2] = {};
    CArray<char16_t *> labels;
    uint32_t tag = 0xFFFFFFFFu;  // label bits of the overlay: every label ticked
    CArray<float> values;         // the last sample
};

namespace {

using PerfGraphKind = THandleKind<HGrPerfGraph, CGrPerfGraph, kGrTagPerfGraph>;

CGrPerfGraph *GraphOfId(uint32_t graphId) {
    return static_cast<CGrPerfGraph *>(GrIdLookup(kGrIdPerfGraph, graphId));
}

}  // namespace

CGrPerfGraph *GrPerfGraphMake(const char16_t *title, uint32_t seriesCount, const char16_t *const *seriesNames,
                              const uint32_t *colors, const float *range, uint32_t labelCount,
                              const char16_t *const *labels) {
    // A null range is accepted and leaves 0 to 0. labels is read only when labelCount is above
    // zero, so it may be null otherwise.
    if (!title || !seriesCount || !seriesNames || !colors || labelCount > kGrPerfGraphMaxLabels) {
        ASSERTMSG(title, "a graph needs a title");
        ASSERTMSG(seriesCount, "a graph needs a series");
        ASSERTMSG(seriesNames, "a graph needs series names");
        ASSERTMSG(colors, "a graph needs colours");
        ASSERTMSG(labelCount <= kGrPerfGraphMaxLabels, "a graph has at most 32 labels");
        return nullptr;
    }
    auto *g = new CGrPerfGraph;
    g->title = StrDupW(title);
    for (uint32_t i = 0; i < seriesCount; ++i) {
        ArrayPush(&g->names, StrDupW(seriesNames[i]));
        ArrayPush(&g->colors, colors[i]);
    }
    // Sized once, to one float per series: each sample copies exactly this count, and queued
    // records point into this storage, so it must not be resized later.
    ArraySetCount(&g->values, seriesCount, 1);
    if (range) {
        g->range[0] = range[0];
        g->range[1] = range[1];
    }
    for (uint32_t i = 0; i < labelCount; ++i)
        ArrayPush(&g->labels, StrDupW(labels[i]));
    // This reference belongs to the caller, who gives it back once done or once a handle holds the
    // graph.
    g->AddRef();
    return g;
}

void GrPerfGraphRelease(CGrPerfGraph *graph) {
    graph->Release();
}

uint32_t GrPerfGraphId(const CGrPerfGraph *graph) {
    return graph->id;
}

HGrPerfGraph GrPerfGraphCreate(const char16_t *title, uint32_t seriesCount, const char16_t *const *seriesNames,
                               const uint32_t *colors, const float *range, uint32_t labelCount,
                               const char16_t *const *labels) {
    CGrPerfGraph *g = GrPerfGraphMake(title, seriesCount, seriesNames, colors, range, labelCount, labels);
    if (!g)
        return nullptr;
    HGrPerfGraph handle = PerfGraphKind::Create(g, "HGrPerfGraph");
    g->Release();  // the handle holds the one reference
    return handle;
}

// values must hold one float per series; no length is passed to check it.
void GrPerfGraphAddSampleTo(CGrPerfGraph *graph, CGrDevice *device, const float *values) {
    ArrayCopy(graph->values.data, values, graph->values.count);
    // The back end reads the values during the next send: a second sample
    // before it overwrites the first one's values.
    auto *cmd = reinterpret_cast<DdiCmdPerfHudDraw *>(
        GrDeviceAppendRecord(device->id, 2, sizeof(DdiCmdPerfHudDraw)));
    cmd->header.code = DDI_CMD_PERF_HUD_DRAW;
    cmd->graphId = graph->id;
    // The record carries the address, not the floats, so the graph has to stay alive until the
    // send has read them.
    cmd->values = graph->values.data;
}

void GrPerfGraphAddSample(HGrPerfGraph graph, const float *values) {
    auto *g = static_cast<CGrPerfGraph *>(GrIdObjectDeref(kGrIdPerfGraph, HandleOf(graph)));
    if (!g)
        return;
    GrPerfGraphAddSampleTo(g, GrDeviceResolve(nullptr), values);
}

// The strings and arrays handed out still belong to the graph; only range is copied, into two
// floats of the caller's. For an unknown id just the two counts are written, as 0, so check them
// before using the other outputs.
void DdiPerfGraphDescribe(uint32_t graphId, const char16_t **title, uint32_t *seriesCount,
                          const char16_t *const **seriesNames, const uint32_t **colors, float *range,
                          uint32_t *labelCount, const char16_t *const **labels, uint32_t *tag) {
    const auto *g = static_cast<const CGrPerfGraph *>(GrIdFind(kGrIdPerfGraph, graphId));
    if (!g) {
        *seriesCount = 0;
        *labelCount = 0;
        return;
    }
    *title = g->title;
    *seriesCount = g->names.count;
    *seriesNames = g->names.data;
    *colors = g->colors.data;
    range[0] = g->range[0];
    range[1] = g->range[1];
    *labelCount = g->labels.count;
    *labels = g->labels.data;
    *tag = g->tag;
}

// REQUIRES the id of an existing graph, since the lookup's result is used as it comes.
void DdiPerfGraphSetTag(uint32_t graphId, uint32_t tag) {
    GraphOfId(graphId)->tag = tag;
}
