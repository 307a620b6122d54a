// Sounds the server places in the world (message 0xa9): the file's name,
// the point lifted to the map's altitude, one positioned sound a message,
// its handle kept until the character state is reset.
#include <cmath>

#include "Base/files/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/LogRate.h"
#include "Client/Char/ChCliInt.h"
#include "Client/Char/ChCliMsg.h"
#include "Client/Char/ChCliSound.h"
#include "Engine/Map/MapApi.h"

namespace {

// Sound group 1, neither looping nor unique.
constexpr uint32_t kServerSoundFlags = 1;
constexpr float kServerSoundAltitudeRadius = 1.0f;

float SoundMapAltitude(const AgentPosition &point, float radius) {
    // A message that comes between two maps finds no map to stand on.
    return MapIsLoaded() ? MapGetAltitude(MapPoint{point.x, point.y, point.plane}, radius) : 0.0f;
}

void SoundClose(HSound sound) {
    HandleClose(HandleOf(sound));
}

}  // namespace

const ChCliSoundIo &ChCliSoundRealIo() {
    static const ChCliSoundIo io = {SoundMapAltitude, SndPlayAt, SndStop, SoundClose};
    return io;
}

void ChCliServerSoundsStop(ChCliContext *context, uint32_t fadeMs) {
    for (HSound sound : context->serverSounds) {
        context->soundIo->stop(sound, fadeMs);
        context->soundIo->close(sound);
    }
    ArrayDestroy(&context->serverSounds);
}

void ChCliServerSoundsRelease(ChCliContext *context) {
    for (HSound sound : context->serverSounds)
        context->soundIo->close(sound);
    ArrayDestroy(&context->serverSounds);
}

void ChCliOnMsga9(const AgentPosition *point, uint32_t fileId) {
    if (!std::isfinite(point->x) || !std::isfinite(point->y)) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsga9: sound file %u at a point that is not finite, dropped",
                       fileId);
        return;
    }
    if (fileId == 0 || fileId > kFileMaxId) {
        LogRateLimited(2, __FILE__, __LINE__, "ChCliOnMsga9: sound file id %u out of range, dropped", fileId);
        return;
    }
    ChCliContext *context = ChCliGetContext();
    const ChCliSoundIo &io = *context->soundIo;
    const Vec3 position{point->x, point->y, io.altitude(*point, kServerSoundAltitudeRadius)};
    const HSound sound = io.playAt(FileIdName(fileId).name, kServerSoundFlags, position, 0.0f);
    if (sound)
        ArrayPush(&context->serverSounds, sound);
}
