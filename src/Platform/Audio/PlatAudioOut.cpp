// The process's mix and its SDL2 audio output. SDL's audio thread pulls
// 44,100 Hz stereo 16-bit frames from the mixer; SDL converts when the
// device wants another format. Without a working device (no sound server, a
// build machine) SDL's "dummy" driver keeps the mix running silently.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Platform/Audio/PlatAudio.h"

namespace {

constexpr uint16_t kOutFrames = 1024;

// SDL's output format record.
using OutFormat = SDL_AudioSpec;

struct AudioOut {
    std::mutex lock;
    uint32_t users = 0;
    PlatMixer *mixer = nullptr;
    SDL_AudioDeviceID device = 0;
    std::string name;
    std::string driver;
};

AudioOut &Out() {
    static AudioOut out;
    return out;
}

void SDLCALL OutPull(void *user, Uint8 *stream, int len) {
    PlatMixerRender(static_cast<PlatMixer *>(user), reinterpret_cast<int16_t *>(stream),
                    static_cast<uint32_t>(len) / (kPlatMixChannels * 2));
}

// Opens the default device of the audio driver SDL starts; true on success.
bool OutOpen(AudioOut &out) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    OutFormat want{};
    want.freq = static_cast<int>(kPlatMixRate);
    want.format = AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(kPlatMixChannels);
    want.samples = kOutFrames;
    want.callback = OutPull;
    want.userdata = out.mixer;
    OutFormat have{};
    const char *first = SDL_GetNumAudioDevices(0) > 0 ? SDL_GetAudioDeviceName(0, 0) : nullptr;
    out.name = first ? first : "";
    out.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!out.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    const char *driver = SDL_GetCurrentAudioDriver();
    out.driver = driver ? driver : "";
    if (out.name.empty())
        out.name = "Vd output (" + out.driver + ")";
    SDL_PauseAudioDevice(out.device, 0);
    return true;
}

}  // namespace

PlatMixer *PlatAudioAcquire() {
    AudioOut &out = Out();
    std::lock_guard<std::mutex> guard(out.lock);
    if (out.users) {
        ++out.users;
        return out.mixer;
    }
    out.mixer = PlatMixerCreate();
    bool opened = OutOpen(out);
    // SDL starts no "dummy" driver by itself; a machine without sound gets
    // it unless the user chose a driver.
    if (!opened && !std::getenv("SDL_AUDIODRIVER")) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        opened = OutOpen(out);
    }
    if (!opened) {
        PlatMixerDestroy(out.mixer);
        out.mixer = nullptr;
        out.name.clear();
        out.driver.clear();
        return nullptr;
    }
    out.users = 1;
    return out.mixer;
}

void PlatAudioRelease() {
    AudioOut &out = Out();
    std::lock_guard<std::mutex> guard(out.lock);
    if (!out.users || --out.users)
        return;
    // Closing waits for the callback to return, so the mixer outlives it.
    SDL_CloseAudioDevice(out.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    out.device = 0;
    PlatMixerDestroy(out.mixer);
    out.mixer = nullptr;
    out.name.clear();
    out.driver.clear();
}

const char *PlatAudioDeviceName() {
    AudioOut &out = Out();
    std::lock_guard<std::mutex> guard(out.lock);
    return out.name.c_str();
}

const char *PlatAudioDriverName() {
    AudioOut &out = Out();
    std::lock_guard<std::mutex> guard(out.lock);
    return out.driver.c_str();
}
