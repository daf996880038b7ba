// The browser's system (see web_system.h): html5 callbacks fill the keys, the
// button, the virtual cursor and the focus; the frame reads them once, as
// the SDL system's frame reads SDL's state, and the gamepads' with them.
#include "platform/web/web_system.h"

#include <GLES3/gl3.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>

#include "platform/audio/sound.h"
#include "platform/gl/gl_executor.h"
#include "platform/system/gamepad.h"
#include "platform/web/web_present.h"
#include "platform/web/web_sound.h"

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";

// The gamepads of the standard mapping that the page reads, and what it reads
// of each: the two sticks' axes (0 to 3), the right trigger's value (button
// 7), then whether A (0), Back (8), Start (9) and the d-pad (12 to 15) are
// pressed.
constexpr int kMostPads = 4;
constexpr int kPadValues = 12;

// The Gamepad API's pads, each of the standard mapping, into `out`; how many.
// A pad's values out of their range are taken as their nearest bound, and
// what is no number as at rest.
EM_JS(int, velmarond_read_gamepads, (float* out, int most), {
    var pads = navigator.getGamepads ? navigator.getGamepads() : null;
    if (!pads) return 0;
    var n = 0;
    for (var i = 0; i < pads.length && n < most; ++i) {
        var pad = pads[i];
        if (!pad || !pad.connected || pad.mapping != "standard") continue;
        var bounded = function(v, low) {
            v = Number(v);
            return v > 1 ? 1 : v < low ? low : v >= low ? v : 0;
        };
        var axis = function(k) {
            return bounded(pad.axes[k], -1);
        };
        var button = function(k) {
            return pad.buttons[k] || null;
        };
        var pressed = function(k) {
            return button(k) && button(k).pressed ? 1 : 0;
        };
        var at = (out >> 2) + n * 12;
        HEAPF32[at] = axis(0);
        HEAPF32[at + 1] = axis(1);
        HEAPF32[at + 2] = axis(2);
        HEAPF32[at + 3] = axis(3);
        HEAPF32[at + 4] = bounded(button(7) ? button(7).value : 0, 0);
        var pressedAt = [ 0, 8, 9, 12, 13, 14, 15 ];
        for (var k = 0; k < pressedAt.length; ++k) HEAPF32[at + 5 + k] = pressed(pressedAt[k]);
        ++n;
    }
    return n;
});

// The frame loop has taken the player's pause: counted on the page, where
// its tests see it.
EM_JS(void, velmarond_pause_taken, (), { Module.pausesTaken = (Module.pausesTaken || 0) + 1; });

struct KeyBinding {
    Key key;
    const char* code;  // KeyboardEvent.code: a position on the keyboard, whatever its layout
};

// Escape is the browser's: it gives the pointer back, which pauses the game.
// A game in a page ends as the page is left.
constexpr KeyBinding kKeys[] = {
    {Key::Left, "ArrowLeft"}, {Key::Up, "ArrowUp"}, {Key::Right, "ArrowRight"},
    {Key::Down, "ArrowDown"}, {Key::A, "KeyA"},     {Key::D, "KeyD"},
    {Key::S, "KeyS"},         {Key::W, "KeyW"},
};

struct ControlBinding {
    EventKind control;
    const char* code;
    bool repeats;  // a held volume key steps on as the keyboard repeats it
};

constexpr ControlBinding kControls[] = {
    {EventKind::Pause, "KeyP", false},
    {EventKind::Pause, "Pause", false},
    {EventKind::Mute, "KeyM", false},
    {EventKind::VolumeDown, "Minus", true},
    {EventKind::VolumeDown, "NumpadSubtract", true},
    {EventKind::VolumeUp, "Equal", true},
    {EventKind::VolumeUp, "NumpadAdd", true},
};

EM_JS(void, velmarond_show_paused, (int paused), {
    if (Module.showPaused) Module.showPaused(paused != 0);
});

class BrowserSystem final : public WebSystem {
  public:
    ~BrowserSystem() override;
    bool CreateMainWindow(const char* title, int width, int height) override;
    void ShowMainWindow() override {}
    const std::string& Error() const override { return error_; }
    bool PeekEvent(Event* event) override {
        if (events_.empty()) ReadStart();
        if (events_.empty()) return false;
        *event = events_.front();
        events_.pop_front();
        if (event->kind == EventKind::Pause) velmarond_pause_taken();
        return true;
    }
    FrameInput ReadFrameInput() override;
    uint32_t TickCount() override {
        return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now()));
    }
    // The animation frames pace the game (app/web_main.cpp): a frame never waits.
    void WaitFrameEnd(uint32_t, uint32_t) override {}
    // The seconds since 1970 from the browser's clock: Emscripten's time_t is
    // a 32-bit long, which runs out in 2038.
    int64_t CalendarTime() override {
        return static_cast<int64_t>(std::floor(emscripten_date_now() / 1000.0));
    }
    void DebugOutput(const char* text) override { std::fputs(text, stderr); }
    std::unique_ptr<GraphicsSystem> CreateGraphics() override {
        if (!executor_) return nullptr;
        // No multisampling, as the harness reports none: the same recorded
        // frames, and on a software WebGL the same cost per pixel.
        return std::make_unique<GraphicsSystem>(MultisampleSupport{}, executor_.get());
    }
    // The mixer, pulled frame by frame by the page's loop as the harness pulls
    // it, so the sounds that have ended are the same on every run; the track
    // joins it when the page has fetched it (platform/web/web_sound.h).
    std::unique_ptr<SoundDevice> CreateSound() override { return CreateWebSoundDevice(44100); }
    void Present() override {
        if (!canvas_) return;
        canvas_->Present();
        shown_ = true;
    }
    void StartAnimationFrame() override {
        // Once a frame has been shown, the frames go straight into the canvas
        // where its depth buffer has the offscreen one's 24 bits: one pass over
        // every pixel fewer a frame than drawing the picture offscreen and
        // then into the canvas, which on a software rasterizer was a sixth of
        // the GPU process's time. Asked no sooner: the question waits for the
        // GPU process, which held the first frame up by 120 ms.
        if (depthAsked_ || !shown_ || !executor_) return;
        depthAsked_ = true;
        GLint depthBits = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_DEPTH_BITS, &depthBits);
        executor_->DrawIntoDrawable(depthBits >= 24);
    }

    void SetScriptedInput(const FrameInput& input) override { scripted_ = input; }
    void ClearScriptedInput() override { scripted_.reset(); }
    bool ReadPicture(std::vector<uint8_t>* rgba) override {
        return executor_ && executor_->ReadPixels(rgba);
    }
    void FinishDrawing() override {
        // WebGL's finish does not wait for the GPU process; reading a pixel
        // of the picture does, as it needs the frame drawn.
        if (!executor_) return;
        uint8_t pixel[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }

    // What the page's events change.
    void OnKey(const EmscriptenKeyboardEvent* e, bool down, bool* ours);
    void OnButton(int button, bool down);
    void OnMotion(int64_t dx, int64_t dy);
    void OnFocus();
    void OnPointerLock(bool locked);
    void GamePaused(bool paused) override;

  private:
    // The gamepads as the page has them now; how many.
    int SamplePads(PadState* pads);
    // The gamepads' keys and their right sticks' motion of the cursor, with
    // the focus.
    void ReadGamepads(FrameInput* in);
    // A gamepad's Start pressed, with the focus: the player's pause. Read as
    // the events are, so that it reaches a game that reads no frame's input.
    void ReadStart();
    bool PageHasFocus() const {
        return EM_ASM_INT({ return document.hasFocus() && !document.hidden ? 1 : 0; }) != 0;
    }

    std::string error_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool shown_ = false, depthAsked_ = false;  // of this context's frames
    std::unique_ptr<GlExecutor> executor_;
    std::unique_ptr<CanvasPresenter> canvas_;
    std::deque<Event> events_;
    std::optional<FrameInput> scripted_;
    uint16_t held_ = 0;
    // Keys and the button pressed since the last frame read them: a press
    // shorter than a frame still reaches the game.
    uint16_t pressed_ = 0;
    bool focus_ = true;
    bool paused_ = false;
    bool callbacksSet_ = false;
    int width_ = FRAME_WIDTH, height_ = FRAME_HEIGHT;
    int cursorX_ = FRAME_WIDTH / 2, cursorY_ = FRAME_HEIGHT / 2;
    // The page has no settings: the gamepads are read with the defaults.
    const InputOptions options_{};
    PixelCarry carryX_, carryY_;
    bool startHeld_ = false;
};

uint16_t Bit(Key key) {
    return static_cast<uint16_t>(1u << static_cast<int>(key));
}

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void* data) {
    bool ours = false;
    static_cast<BrowserSystem*>(data)->OnKey(e, true, &ours);
    return ours ? EM_TRUE : EM_FALSE;  // ours: the arrows do not scroll the page
}

EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* e, void* data) {
    bool ours = false;
    static_cast<BrowserSystem*>(data)->OnKey(e, false, &ours);
    return ours ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnPointerLockChange(int, const EmscriptenPointerlockChangeEvent* e, void* data) {
    static_cast<BrowserSystem*>(data)->OnPointerLock(e->isActive != 0);
    return EM_FALSE;
}

EM_BOOL OnMouseDown(int, const EmscriptenMouseEvent* e, void* data) {
    static_cast<BrowserSystem*>(data)->OnButton(e->button, true);
    return EM_FALSE;  // the page's own click handler takes the pointer lock
}

EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* e, void* data) {
    static_cast<BrowserSystem*>(data)->OnButton(e->button, false);
    return EM_FALSE;
}

EM_BOOL OnMouseMove(int, const EmscriptenMouseEvent* e, void* data) {
    static_cast<BrowserSystem*>(data)->OnMotion(e->movementX, e->movementY);
    return EM_FALSE;
}

EM_BOOL OnFocusEvent(int, const EmscriptenFocusEvent*, void* data) {
    static_cast<BrowserSystem*>(data)->OnFocus();
    return EM_FALSE;
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent*, void* data) {
    static_cast<BrowserSystem*>(data)->OnFocus();
    return EM_FALSE;
}

BrowserSystem::~BrowserSystem() {
    if (callbacksSet_) {
        // No callback may reach the system once it is gone.
        emscripten_html5_remove_all_event_listeners();
    }
    canvas_.reset();
    executor_.reset();  // while its context is still current
    if (context_ != 0) emscripten_webgl_destroy_context(context_);
}

bool BrowserSystem::CreateMainWindow(const char*, int width, int height) {
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    // Another arena in the same page draws with the context it already has.
    if (executor_ && width == width_ && height == height_) return true;
    width_ = width;
    height_ = height;
    // The canvas holds exactly the picture; the page scales it with 4:3 kept.
    emscripten_set_canvas_element_size(kCanvas, width, height);
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = EM_FALSE;
    // The frames are drawn straight into the canvas (StartAnimationFrame),
    // which then needs a depth buffer. It does not keep its picture once
    // shown (that cost the first frame 120 ms): the picture is read in the
    // animation frame that drew it (app/web_main.cpp).
    attrs.depth = EM_TRUE;
    attrs.stencil = EM_FALSE;
    attrs.antialias = EM_FALSE;
    attrs.preserveDrawingBuffer = EM_FALSE;
    context_ = emscripten_webgl_create_context(kCanvas, &attrs);
    if (context_ <= 0) {
        error_ = "velmarond: this browser offers no WebGL 2";
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    std::string message;
    executor_ = GlExecutor::Create(&message);
    if (!executor_) {
        error_ = "velmarond: WebGL 2 cannot draw the game: " + message;
        return false;
    }
    shown_ = depthAsked_ = false;
    canvas_ = std::make_unique<CanvasPresenter>(executor_.get(), width, height);

    // Each callback is handed this system.
    callbacksSet_ = true;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKeyUp);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouseDown);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouseUp);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE, OnMouseMove);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocusEvent);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnFocusEvent);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, this, EM_TRUE,
                                              OnPointerLockChange);
    focus_ = PageHasFocus();
    cursorX_ = width / 2;
    cursorY_ = height / 2;
    return true;
}

void BrowserSystem::OnKey(const EmscriptenKeyboardEvent* e, bool down, bool* ours) {
    for (const ControlBinding& c : kControls) {
        if (std::strcmp(e->code, c.code) != 0) continue;
        *ours = true;
        if (down && !scripted_ && (c.repeats || !e->repeat)) events_.push_back(Event{c.control});
    }
    for (const KeyBinding& k : kKeys) {
        if (std::strcmp(e->code, k.code) != 0) continue;
        *ours = true;
        if (down) {
            held_ |= Bit(k.key);
            pressed_ |= Bit(k.key);
        } else {
            held_ &= static_cast<uint16_t>(~Bit(k.key));
        }
    }
}

void BrowserSystem::OnButton(int button, bool down) {
    if (button != 0) return;
    // A click on the paused picture goes on; it is no shot.
    if (paused_) {
        if (down && !scripted_) events_.push_back(Event{EventKind::Resume});
        return;
    }
    // The click that takes the pointer lock is not a shot.
    EmscriptenPointerlockChangeEvent lock;
    const bool locked =
        emscripten_get_pointerlock_status(&lock) == EMSCRIPTEN_RESULT_SUCCESS && lock.isActive;
    if (down && !locked) return;
    if (down) {
        held_ |= Bit(Key::LeftButton);
        pressed_ |= Bit(Key::LeftButton);
    } else {
        held_ &= static_cast<uint16_t>(~Bit(Key::LeftButton));
    }
}

void BrowserSystem::OnMotion(int64_t dx, int64_t dy) {
    // Only the locked mouse is the game's; the cursor stops at the picture's
    // edges like a real one, however far the event says it went: html5's
    // long is 32 bits here, and the sum is taken in 64 so that a move near
    // its limit cannot overflow an int.
    EmscriptenPointerlockChangeEvent lock;
    if (paused_ || emscripten_get_pointerlock_status(&lock) != EMSCRIPTEN_RESULT_SUCCESS ||
        !lock.isActive)
        return;
    cursorX_ = static_cast<int>(std::clamp<int64_t>(cursorX_ + dx, 0, width_ - 1));
    cursorY_ = static_cast<int>(std::clamp<int64_t>(cursorY_ + dy, 0, height_ - 1));
}

void BrowserSystem::OnPointerLock(bool locked) {
    // The pointer given back (Escape, another window) pauses the game; taken
    // again (a click on the picture) it goes on.
    if (!scripted_) events_.push_back(Event{locked ? EventKind::Resume : EventKind::Suspend});
}

void BrowserSystem::GamePaused(bool paused) {
    paused_ = paused;
    velmarond_show_paused(paused ? 1 : 0);
    if (paused) return;
    pressed_ = 0;
    held_ &= static_cast<uint16_t>(~Bit(Key::LeftButton));  // the click that went on is no shot
    cursorX_ = width_ / 2;
    cursorY_ = height_ / 2;
}

void BrowserSystem::OnFocus() {
    const bool now = PageHasFocus();
    if (now == focus_) return;
    focus_ = now;
    // Keys released elsewhere send no key-up here.
    if (!now) held_ = pressed_ = 0;
    if (!scripted_) events_.push_back(Event{now ? EventKind::FocusGained : EventKind::FocusLost});
}

FrameInput BrowserSystem::ReadFrameInput() {
    FrameInput in;
    if (scripted_) {
        in = *scripted_;
    } else {
        in.focus = focus_;
        in.held = static_cast<uint16_t>(held_ | pressed_);
        pressed_ = 0;
        ReadGamepads(&in);
        in.mouseDx = cursorX_ - width_ / 2;
        in.mouseDy = cursorY_ - height_ / 2;
    }
    // Every frame with the focus, scripted or not, measures a fresh
    // displacement from the centre.
    if (in.focus) {
        cursorX_ = width_ / 2;
        cursorY_ = height_ / 2;
    }
    return in;
}

int BrowserSystem::SamplePads(PadState* pads) {
    float values[kMostPads * kPadValues];
    const int n = std::clamp(velmarond_read_gamepads(values, kMostPads), 0, kMostPads);
    for (int i = 0; i < n; ++i) {
        const float* v = values + i * kPadValues;
        PadState& pad = pads[i];
        pad.leftX = v[0];
        pad.leftY = v[1];
        pad.rightX = v[2];
        pad.rightY = v[3];
        pad.rightTrigger = v[4];
        pad.a = v[5] != 0;
        pad.back = v[6] != 0;
        pad.start = v[7] != 0;
        pad.up = v[8] != 0;
        pad.down = v[9] != 0;
        pad.left = v[10] != 0;
        pad.right = v[11] != 0;
    }
    return n;
}

void BrowserSystem::ReadGamepads(FrameInput* in) {
    if (!focus_) return;
    PadState pads[kMostPads];
    const int n = SamplePads(pads);
    double dx = 0.0, dy = 0.0;
    for (int i = 0; i < n; ++i) {
        in->held = static_cast<uint16_t>(in->held | PadKeys(pads[i], options_.deadZone));
        double x = 0.0, y = 0.0;
        PadLook(pads[i], options_, &x, &y);
        dx += x;
        dy += y;
    }
    cursorX_ = std::clamp(cursorX_ + carryX_.Take(dx), 0, width_ - 1);
    cursorY_ = std::clamp(cursorY_ + carryY_.Take(dy), 0, height_ - 1);
}

void BrowserSystem::ReadStart() {
    if (scripted_) return;
    PadState pads[kMostPads];
    const int n = SamplePads(pads);
    bool start = false;
    for (int i = 0; i < n; ++i) start = start || pads[i].start;
    // Once a press, as it goes down.
    if (start && !startHeld_ && focus_) events_.push_back(Event{EventKind::Pause});
    startHeld_ = start;
}

struct AnimationLoop {
    std::function<bool(double)> frame;
};

EM_BOOL OnAnimationFrame(double now, void* data) {
    auto* loop = static_cast<AnimationLoop*>(data);
    if (loop->frame(now)) return EM_TRUE;
    delete loop;
    return EM_FALSE;
}

EM_JS(void, velmarond_console_log, (const char* text), { console.log(UTF8ToString(text)); });
EM_JS(void, velmarond_hand_game, (const void* game), { Module.velmarondGame = game; });
EM_JS(void, velmarond_show_seed, (unsigned seed), {
    if (Module.showSeed) Module.showSeed(seed >>> 0);
});
EM_JS(void, velmarond_first_frame, (), {
    document.body.dataset.firstFrame = String(performance.now());
    if (Module.onFirstFrame) Module.onFirstFrame();
});
EM_JS(void, velmarond_mark_track, (int arrived),
      { document.body.dataset.track = arrived ? "in" : "missing"; });
EM_JS(void, velmarond_show_game_over, (const char* text), {
    if (Module.showGameOver) Module.showGameOver(UTF8ToString(text));
});

}  // namespace

std::unique_ptr<WebSystem> CreateWebSystem() {
    return std::make_unique<BrowserSystem>();
}

void RunAnimationFrames(std::function<bool(double now)> frame) {
    emscripten_request_animation_frame_loop(OnAnimationFrame, new AnimationLoop{std::move(frame)});
}

double WebNow() {
    return emscripten_get_now();
}

void ConsoleLog(const std::string& line) {
    std::string text = line;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    velmarond_console_log(text.c_str());
}

void HandGameToPage(const void* game) {
    velmarond_hand_game(game);
}

void FirstFrameDrawn() {
    static bool told = false;
    if (told) return;
    told = true;
    velmarond_first_frame();
}

void MarkTrack(bool in) {
    velmarond_mark_track(in ? 1 : 0);
}

void ShowSeed(uint32_t seed) {
    velmarond_show_seed(seed);
}

void ShowGameOver(const std::string& line) {
    velmarond_show_game_over(line.c_str());
}

}  // namespace platform
