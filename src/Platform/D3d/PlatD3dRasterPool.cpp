// The raster workers: one process-wide set of threads that run the tiles of a
// flush. Work is handed out through one atomic counter; the pixels a tile
// writes belong to it alone, so the only shared state is the job itself,
// published before the workers are woken and read back after the last one
// has signalled (both through the platform's events, which order memory).
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <vector>

#include "Platform/D3d/PlatD3dRaster.h"
#include "Platform/PlatApi.h"

namespace IPlatD3d {
namespace {

constexpr uint32_t kMaxRasterThreads = 64;

class CRasterPool {
  public:
    CRasterPool() { PlatMutexInit(&m_busy); }
    ~CRasterPool() {
        m_stop = true;
        for (Worker &w : m_workers)
            PlatEventSet(w.go);
        for (Worker &w : m_workers) {
            PlatThreadJoin(w.thread, kPlatInfinite);
            PlatEventDestroy(w.go);
        }
        if (m_done)
            PlatEventDestroy(m_done);
        PlatMutexDestroy(&m_busy);
    }

    void Run(uint32_t threads, uint32_t count, RasterTask task, void *context) {
        if (threads > count)
            threads = count;
        // Another device's flush holds the workers: this one runs alone,
        // which gives the same pixels.
        if (threads <= 1 || !PlatMutexTryLock(&m_busy)) {
            for (uint32_t i = 0; i < count; ++i)
                task(context, i);
            return;
        }
        uint32_t helpers = Grow(threads - 1);
        if (helpers == 0) {
            PlatMutexUnlock(&m_busy);
            for (uint32_t i = 0; i < count; ++i)
                task(context, i);
            return;
        }
        m_task = task;
        m_context = context;
        m_count = count;
        m_next.store(0, std::memory_order_relaxed);
        m_remaining.store(helpers, std::memory_order_relaxed);
        for (uint32_t i = 0; i < helpers; ++i)
            PlatEventSet(m_workers[i].go);
        Work();
        PlatEventWait(m_done, kPlatInfinite);
        PlatMutexUnlock(&m_busy);
    }

  private:
    struct Worker {
        CRasterPool *pool;
        PlatThread *thread;
        PlatEvent *go;
    };

    void Work() {
        for (;;) {
            uint32_t i = m_next.fetch_add(1, std::memory_order_relaxed);
            if (i >= m_count)
                return;
            m_task(m_context, i);
        }
    }

    static uint32_t WorkerMain(void *raw) {
        auto *self = static_cast<CRasterPool *>(raw);
        // The index is found by the event the thread waits on.
        PlatEvent *go = self->m_starting;
        PlatEventSet(self->m_started);
        for (;;) {
            PlatEventWait(go, kPlatInfinite);
            if (self->m_stop)
                return 0;
            self->Work();
            if (self->m_remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
                PlatEventSet(self->m_done);
        }
    }

    // Starts workers up to wanted; returns how many there are (fewer when
    // the system refuses a thread).
    uint32_t Grow(uint32_t wanted) {
        if (!m_done) {
            m_done = PlatEventCreate(false, false);
            m_started = PlatEventCreate(false, false);
            if (!m_done || !m_started)
                return 0;
        }
        while (m_workers.size() < wanted) {
            PlatEvent *go = PlatEventCreate(false, false);
            if (!go)
                break;
            m_starting = go;
            PlatThread *t = PlatThreadCreate(WorkerMain, this, "vd-raster");
            if (!t) {
                PlatEventDestroy(go);
                break;
            }
            PlatEventWait(m_started, kPlatInfinite);
            m_workers.push_back({this, t, go});
        }
        return uint32_t(std::min<size_t>(m_workers.size(), wanted));
    }

    PlatMutex m_busy;
    std::vector<Worker> m_workers;
    PlatEvent *m_done = nullptr;
    PlatEvent *m_started = nullptr;
    PlatEvent *m_starting = nullptr;
    std::atomic<bool> m_stop{false};
    RasterTask m_task = nullptr;
    void *m_context = nullptr;
    uint32_t m_count = 0;
    std::atomic<uint32_t> m_next{0};
    std::atomic<uint32_t> m_remaining{0};
};

CRasterPool &Pool() {
    static CRasterPool pool;
    return pool;
}

std::atomic<uint32_t> g_forcedThreads{0};

}  // namespace

uint32_t RasterThreadCount(bool *forced) {
    *forced = true;
    if (uint32_t count = g_forcedThreads.load(std::memory_order_relaxed))
        return std::min(count, kMaxRasterThreads);
    if (const char *text = getenv("VD_RASTER_THREADS")) {
        char *end = nullptr;
        long n = strtol(text, &end, 10);
        if (end != text && *end == '\0' && n >= 1)
            return uint32_t(std::min<long>(n, kMaxRasterThreads));
    }
    *forced = false;
    // The processors this process may use, not those online: eight workers
    // pinned to two processors take turns at every flush.
    return std::min<uint32_t>(std::max<uint32_t>(PlatUsableProcessorCount(), 1), 8);
}

void RasterRun(uint32_t threads, uint32_t count, RasterTask task, void *context) {
    Pool().Run(threads, count, task, context);
}

}  // namespace IPlatD3d

void PlatD3dSetRasterThreads(uint32_t threads) { IPlatD3d::g_forcedThreads.store(threads, std::memory_order_relaxed); }
