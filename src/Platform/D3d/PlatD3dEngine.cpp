// The choice of what draws under a new device (PlatD3dEngine.h).
#include "Platform/D3d/PlatD3dEngine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "Platform/D3d/PlatD3dCore.h"

namespace {

// Keeps the program-wide choice of what draws and applies it when a device core asks for its
// engine. The setters store into atomics, so they can run on another thread than a device's
// creation. ChooseEngine combines the wish from Choice with the installed factory, and an empty
// m_engine means software. It then records the name under g_nameLock and reports it through the
// hook.
std::atomic<IPlatD3d::EngineFactory> g_factory{nullptr};
std::atomic<PlatD3dDeviceChoice> g_choice{PlatD3dDeviceChoice::Auto};
std::atomic<void (*)(const char *)> g_choiceHook{nullptr};
std::atomic<CPlatD3dOwnFrames *> g_ownFrames{nullptr};
std::mutex g_nameLock;
std::string g_lastName = "software";   // guarded by g_nameLock
// What the last logged line named: the first device's choice is logged,
// then each change.
std::string g_loggedName;  // guarded by g_nameLock

PlatD3dDeviceChoice Choice() {
    // The environment is read again on each call. The match is exact, so "GL" or an empty value
    // falls through to the stored choice.
    if (const char *env = getenv("VD_DEVICE")) {
        if (strcmp(env, "soft") == 0)
            return PlatD3dDeviceChoice::Soft;
        if (strcmp(env, "gl") == 0)
            return PlatD3dDeviceChoice::Gl;
    }
    return g_choice.load();
}

}  // namespace

namespace IPlatD3d {

void SetEngineFactory(EngineFactory factory) { g_factory.store(factory); }

void EngineLog(const std::string &line) {
    if (auto hook = g_choiceHook.load())
        hook(line.c_str());
}

}  // namespace IPlatD3d

void PlatD3dSetDeviceChoice(PlatD3dDeviceChoice choice) { g_choice.store(choice); }

void PlatD3dSetOwnFrames(CPlatD3dOwnFrames *host) { g_ownFrames.store(host); }

CPlatD3dOwnFrames *PlatD3dGetOwnFrames() { return g_ownFrames.load(); }

void PlatD3dSetChoiceHook(void (*hook)(const char *line)) { g_choiceHook.store(hook); }

std::string PlatD3dLastDeviceName() {
    std::lock_guard<std::mutex> hold(g_nameLock);
    return g_lastName;
}

void CPlatD3dCore::ChooseEngine() {
    PlatD3dDeviceChoice choice = Choice();
    std::string why;
    IPlatD3d::EngineFactory factory = g_factory.load();
    if (choice != PlatD3dDeviceChoice::Soft) {
        if (!factory)
            why = "no OpenGL device in this program";
        else
            m_engine = factory(this, &why);
    }
    // A failed Gl wish gives "software (OpenGL was asked for: ...)"; Auto adds the reason only if
    // a factory was there to fail.
    std::string name = m_engine ? m_engine->Describe() : "software";
    if (!m_engine && choice == PlatD3dDeviceChoice::Gl)
        name += " (OpenGL was asked for: " + why + ")";
    else if (!m_engine && choice == PlatD3dDeviceChoice::Auto && factory)
        name += " (" + why + ")";
    // The line goes out when what runs changes, not for every device.
    std::lock_guard<std::mutex> hold(g_nameLock);
    g_lastName = m_engine ? m_engine->Describe() : "software";
    if (name != g_loggedName) {
        g_loggedName = name;
        // The hook runs with g_nameLock held, so it must not call PlatD3dLastDeviceName, which
        // takes the same non-recursive mutex.
        IPlatD3d::EngineLog("graphics device: " + name);
    }
}
