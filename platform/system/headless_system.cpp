#include "platform/system/headless_system.h"

#include <cstdio>

#include "platform/audio/sound.h"
#include "platform/system/pacing.h"

namespace platform {

bool HeadlessSystem::CreateMainWindow(const char*, int w, int h) {
    width = w;
    height = h;
    windowCreated = true;
    return true;
}

bool HeadlessSystem::PeekEvent(Event* event) {
    if (events.empty()) return false;
    *event = events.front();
    events.pop_front();
    if (event->kind == EventKind::FocusGained) input.focus = true;
    if (event->kind == EventKind::FocusLost) input.focus = false;
    return true;
}

FrameInput HeadlessSystem::ReadFrameInput() {
    if (input.focus) {
        cursorX = width / 2;
        cursorY = height / 2;
        ++setCursorCalls;
    }
    return input;
}

void HeadlessSystem::WaitFrameEnd(uint32_t start, uint32_t period) {
    // The virtual clock moves only by the wait's sleeps.
    PaceFrame(
        start, period, 0, [this] { return tick; }, [this](uint32_t ms) { tick += ms; });
}

void HeadlessSystem::DebugOutput(const char* text) {
    debugLog += text;
    if (echoDebug) std::fputs(text, stderr);
}

std::unique_ptr<GraphicsSystem> HeadlessSystem::CreateGraphics() {
    if (!graphicsAvailable) return nullptr;
    return std::make_unique<GraphicsSystem>(multisample, executor);
}

std::unique_ptr<SoundDevice> HeadlessSystem::CreateSound() {
    if (soundFactory == nullptr) return nullptr;
    return soundFactory();
}

std::unique_ptr<SoundDevice> CreateHarnessSound() {
    return CreateHeadlessSoundDevice(44100);
}

}  // namespace platform
