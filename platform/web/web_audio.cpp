// The page's sound: each frame's mix handed to the page's script, which plays
// it through the Web Audio API (web/sound.js and its worklet) once the
// player's first click has started the audio context; nothing while the track
// is still coming, so that what the page plays is the harness's mix
// (platform/web/web_sound.h).
#include <emscripten.h>

#include "platform/web/web_sound.h"
#include "platform/web/web_system.h"

namespace platform {

namespace {

EM_JS(void, velmarond_queue_audio, (const int16_t* stereo, int frames), {
    if (Module.queueAudio)
        Module.queueAudio(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2));
});

}  // namespace

void QueueWebAudio(const int16_t* stereo, int frames) {
    if (frames > 0 && WebTrackState() != WebTrack::Coming) velmarond_queue_audio(stereo, frames);
}

}  // namespace platform
