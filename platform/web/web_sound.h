// The page's sound device and its track. The page fetches the track (a
// resource that comes later, platform/files/resources.h) after its first
// frame; until it is in, the game loads and plays a track of silence of the
// same length, so the game runs the same whether it has come or not. The
// device is the harness's mixer, which keeps a note of everything the game
// tells it meanwhile; once the track is in, a new mixer is told it all again
// over the real samples, mixing as many frames as the first did, and takes
// the first one's place: from then on the mix is the harness's, frame for
// frame. Until then the page is handed no sound at all.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/audio/sound.h"

namespace platform {

std::unique_ptr<SoundDevice> CreateWebSoundDevice(int outputRate);

// The page fetches a track whose samples are `sampleBytes` long, and the game
// plays silence in its place meanwhile: told before any device is made. The
// buffer the game makes of that length is taken for the track's.
void ExpectWebTrack(uint32_t sampleBytes);

enum class WebTrack {
    Coming,   // asked for, not in: no sound is handed to the page
    In,       // every mix has it
    Missing,  // it did not come, or was refused: the effects alone are heard
};
WebTrack WebTrackState();

// The track's samples have come (`samples`, which outlive every device): each
// device mixes them from now on as though they had been there from the start. A device that could
// not be told it all again goes on with its effects alone; "" when all could,
// else one line that says so.
std::string WebTrackArrived(std::span<const uint8_t> samples);

// The track will not come: the devices forget their notes and go on as they are.
void WebTrackMissing();

}  // namespace platform
