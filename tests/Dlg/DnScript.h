// Drives the modal loops of the downloader's windows from a test: a host
// event source that the message seam polls at every peek runs one step of a
// script each time, with the dialog window that was created last.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Base/os/OsWindow.h"
#include "Platform/PlatWindow.h"

class DnScript {
public:
    // A step returns true when it is done (the next one runs at the next
    // poll) and false to be asked again.
    using Step = std::function<bool(PlatWindow *window)>;
    explicit DnScript(std::vector<Step> steps);
    ~DnScript();
    size_t Done() const { return m_next; }

    // Helpers for steps.
    static void Click(PlatWindow *window, int32_t x, int32_t y);
    static void Key(uint32_t scanCode);

private:
    static void Poll(bool wait);
    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_inside = false;
};

// The canvas of the latest repaint dumped into dir (empty when none): the
// PPM's pixels after its header.
std::string DnLastCanvas(const std::string &dir);
// FNV-1a over a canvas: the golden screens are fixed by it.
uint64_t DnCanvasHash(const std::string &pixels);
