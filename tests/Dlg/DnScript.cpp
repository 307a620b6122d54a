/*
 * Feeds scripted input to modal loops that block their caller. Constructing a script makes it the
 * current one and registers the poll function; each poll hands the newest window to the current
 * step and advances when the step returns true. A script must therefore outlive the call it
 * drives, and only the latest one constructed is served. The remaining functions read back dumped
 * canvases and hash them.
 */
#include "Dlg/DnScript.h"

#include <cstdio>
#include <filesystem>

#include "TestSupport/TestSupport.h"

namespace {
DnScript *g_script = nullptr;
}

DnScript::DnScript(std::vector<Step> steps) : m_steps(std::move(steps)) {
    g_script = this;
    PlatSetMessageSource(Poll);
}

DnScript::~DnScript() {
    PlatSetMessageSource(nullptr);
    g_script = nullptr;
}

void DnScript::Poll(bool) {
    DnScript *s = g_script;
    // Without a window the step is not used up; it waits for a later poll.
    if (!s || s->m_inside || s->m_next >= s->m_steps.size() || !OsWindowGetLast())
        return;
    s->m_inside = true;  // a step's own input polls again
    if (s->m_steps[s->m_next](OsWindowGetLast()))
        ++s->m_next;
    s->m_inside = false;
}

void DnScript::Click(PlatWindow *window, int32_t x, int32_t y) {
    PlatPoint p = {x, y};
    PlatClientToScreen(window, &p);
    PlatInputMouseMove(p.x, p.y);
    PlatInputMouseButton(0, true, false);
    PlatInputMouseButton(0, false, false);
}

void DnScript::Key(uint32_t scanCode) {
    PlatInputKey(scanCode, false, true);
    PlatInputKey(scanCode, false, false);
}

std::string DnLastCanvas(const std::string &dir) {
    std::string lastName;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The latest dump is the one whose name is greatest in text order.
        if (name.rfind("canvas-", 0) == 0 && name > lastName)
            lastName = name;
    }
    if (lastName.empty())
        return "";
    const std::string ppm = ReadWholeFile(dir + "/" + lastName);
    // Skip the three header lines.
    size_t at = 0;
    for (int line = 0; line < 3; ++line)
        at = ppm.find('\n', at) + 1;
    return ppm.substr(at);
}

uint64_t DnCanvasHash(const std::string &pixels) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : pixels) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}
