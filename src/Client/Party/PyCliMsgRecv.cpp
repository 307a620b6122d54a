// The party unit's receive side: the generic stub for every server code but
// 0x1d9, whose 16-bit array the stub of its own reads, with the probe that
// takes the fields in test builds.
#include <iterator>

#include "Client/Party/PyCliMsg.h"
#include "Client/Party/PyCliMsgLayouts.h"

namespace {

#if VD_TEST_BUILD
CharMsgProbeFn g_pyMsgProbe = nullptr;

// 0x1d9's lists: the value count and each value a word, then the row count
// and the rows' words.
struct PyMsgProbeExtra {
    static void Put(CharMsgProbeWords &p, const PyMsgFormation *lists) {
        p.Put(lists->valueCount);
        for (uint32_t i = 0; i < lists->valueCount; ++i)
            p.Put(uint32_t(lists->values[i]));
        p.Put(lists->triples.count);
        p.PutWords(lists->triples.rows, lists->triples.count * lists->triples.rowWords);
    }
};

template <typename Handler, typename... Fields>
bool PyMsgProbed(Handler handler, Fields... fields) {
    return CharMsgProbeCall<PyMsgProbeExtra>(g_pyMsgProbe, handler, fields...);
}
#else
template <typename Handler, typename... Fields>
constexpr bool PyMsgProbed(Handler, Fields...) {
    return false;
}
#endif

struct PyMsgProbe {
    template <typename Handler, typename... Fields>
    static bool Take(Handler handler, Fields... fields) {
        return PyMsgProbed(handler, fields...);
    }
};

// 0x1d9: count<=16(x2), data, group<=16 of three int32. The layer has
// checked both counts against their maxima before the stub runs.
int PyMsgRecv1d9(const void *record, void *) {
    constexpr uint32_t kRowWords = 3;
    CharMsgRecord r(record, CharMsgRecordBytes(kPyRecv1d9, uint32_t(std::size(kPyRecv1d9))));
    r.U32();  // the code
    PyMsgFormation lists;
    lists.values = static_cast<const uint16_t *>(r.Array(MsgFieldSizeOf(kPyRecv1d9[1]), 2, &lists.valueCount));
    lists.triples.count = r.U32();
    ASSERT(lists.triples.count <= MsgFieldSizeOf(kPyRecv1d9[3]));
    lists.triples.rowWords = kRowWords;
    lists.triples.rows = static_cast<const uint32_t *>(r.Bytes(lists.triples.count * kRowWords * 4));
    const PyMsgFormation *fields = &lists;
    if (!PyMsgProbe::Take(PyCliOnMsg1d9, fields))
        PyCliOnMsg1d9(fields);
    return 1;
}

#define PY_RECV(code)                                                                                         \
    {                                                                                                         \
        kPyRecv##code, uint32_t(std::size(kPyRecv##code)),                                                    \
            CharMsgReadStub<PyMsgProbe, kPyRecv##code, uint32_t(std::size(kPyRecv##code)), PyCliOnMsg##code> \
    }
constexpr MsgLayout kPyRecvTable[] = {
    PY_RECV(1b4), PY_RECV(1b5), PY_RECV(1b6), PY_RECV(1b7), PY_RECV(1b8), PY_RECV(1b9), PY_RECV(1ba),
    PY_RECV(1bb), PY_RECV(1bc), PY_RECV(1bd), PY_RECV(1be), PY_RECV(1bf), PY_RECV(1c0), PY_RECV(1c1),
    PY_RECV(1c2), PY_RECV(1c3), PY_RECV(1c4), PY_RECV(1c5), PY_RECV(1c6), PY_RECV(1c7), PY_RECV(1c8),
    PY_RECV(1c9), PY_RECV(1ca), PY_RECV(1cb), PY_RECV(1cc), PY_RECV(1cd), PY_RECV(1ce), PY_RECV(1cf),
    PY_RECV(1d0), PY_RECV(1d1), PY_RECV(1d2), PY_RECV(1d3), PY_RECV(1d4), PY_RECV(1d5), PY_RECV(1d6),
    PY_RECV(1d7), PY_RECV(1d8), {kPyRecv1d9, uint32_t(std::size(kPyRecv1d9)), PyMsgRecv1d9},
    PY_RECV(1da), PY_RECV(1db), PY_RECV(1dc), PY_RECV(1dd), PY_RECV(1de), PY_RECV(1df), PY_RECV(1e0),
    PY_RECV(1e1), PY_RECV(1e2), PY_RECV(1e4), PY_RECV(1e5), PY_RECV(1e6), PY_RECV(1e7), PY_RECV(1e8),
};
#undef PY_RECV
static_assert(std::size(kPyRecvTable) == kPyMsgRecvCount);
static_assert(CharMsgLargestRecord(kPyRecvTable) <= kMsgLayoutMaxRecord, "a record the message layer takes");
static_assert(CharMsgFixedBytes(kPyRecv1d9) == 4 + 4 + 32 + 4, "1d9: the value count, room for 16 values, the row count");

}  // namespace

#if VD_TEST_BUILD
void PyCliMsgSetProbeForTest(CharMsgProbeFn probe) {
    g_pyMsgProbe = probe;
}
#endif

const MsgLayout *PyCliMsgRecvTable() {
    return kPyRecvTable;
}
