// The player's input on the desktop system: gamepads (SDL's virtual game
// controllers, plugged in and out as the game runs) and the mouse's speed,
// invert and the keys' places, all through the real SDL window on a private
// Xvfb display.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/sdl/sdl.h"

using namespace platform;

namespace {

// An Xvfb of the test's own, whatever display the desktop has: the window
// neither shows on it nor takes its focus.
class PrivateDisplay : public ::testing::Environment {
  public:
    static bool Ready() { return ready_; }

    void SetUp() override {
        // One thread for the software renderer of the window's GL context:
        // with more about at exit, the leak checker's own tracer crashes
        // now and then (as the harness's GL leak check knows).
        setenv("LP_NUM_THREADS", "1", 1);
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Xvfb writes its display's number to descriptor 3 once it takes
            // connections.
            dup2(fds[1], 3);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) return;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        ready_ = true;
    }
    void TearDown() override {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

  private:
    static inline bool ready_ = false;
    pid_t pid_ = -1;
};

[[maybe_unused]] const auto* const kDisplay =
    ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

uint16_t Bits(std::initializer_list<Key> keys) {
    uint16_t bits = 0;
    for (Key k : keys) bits = static_cast<uint16_t>(bits | (1u << static_cast<int>(k)));
    return bits;
}

// A game controller of SDL's own making in the standard layout, plugged in
// while it lives.
class VirtualPad {
  public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Velmarond test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        joystick_ = SDL_JoystickOpen(index);
        EXPECT_NE(joystick_, nullptr) << SDL_GetError();
        EXPECT_TRUE(SDL_IsGameController(index));
        id_ = SDL_JoystickInstanceID(joystick_);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0);
        Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
    ~VirtualPad() { Unplug(); }
    SDL_JoystickID id() const { return id_; }

    // From -1 to 1; a trigger from 0, which SDL's own layout makes of the
    // joystick's whole range.
    void Axis(SDL_GameControllerAxis axis, double value) {
        const bool trigger =
            axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
        const double raw = trigger ? value * 65535 - 32768 : value * 32767;
        SDL_JoystickSetVirtualAxis(joystick_, axis, static_cast<Sint16>(std::lround(raw)));
    }
    void Button(SDL_GameControllerButton button, bool down) {
        SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void Stick(SDL_GameControllerAxis xAxis, double x, double y) {
        Axis(xAxis, x);
        Axis(static_cast<SDL_GameControllerAxis>(xAxis + 1), y);
    }
    void Unplug() {
        if (joystick_ == nullptr) return;
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

class SdlPlayerInput : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateDisplay::Ready()) GTEST_SKIP() << "no Xvfb";
        // The test's own hold on the joysticks, for its virtual ones.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    void TearDown() override {
        system_.reset();
        if (PrivateDisplay::Ready()) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // The game's window with `options`, once it has the focus.
    void Open(const InputOptions& options = {}) {
        system_.reset();
        WindowOptions window;
        window.windowed = true;
        system_ = CreateSdlSystem(window, options);
        ASSERT_TRUE(system_->window().CreateMainWindow("Velmarond", 800, 600))
            << system_->window().Error();
        system_->window().ShowMainWindow();
        bool focus = false;
        for (int i = 0; i < 500 && !focus; ++i) {
            focus = Frame().focus;
            if (!focus) SDL_Delay(10);
        }
        ASSERT_TRUE(focus) << "the window never had the focus";
        Frame();  // the cursor at the centre
    }
    // Every event waiting, as the frame loop takes them before a frame.
    void Pump() {
        Event e;
        while (system_->window().PeekEvent(&e)) events_.push_back(e.kind);
    }
    // The events, then the frame's input; events_ holds this frame's events.
    FrameInput Frame() {
        events_.clear();
        Pump();
        return system_->player().ReadFrameInput();
    }
    int Pauses() const {
        int n = 0;
        for (EventKind k : events_) n += k == EventKind::Pause;
        return n;
    }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Motion(int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    // A key pressed and let go before the frame.
    static void Tap(SDL_Scancode key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = key;
        Push(e);
        e.type = SDL_KEYUP;
        Push(e);
    }

    std::unique_ptr<System> system_;
    std::vector<EventKind> events_;
};

TEST_F(SdlPlayerInput, LeftStickWalksOnlyPastTheDeadZone) {
    struct Row {
        float deadZone;
        double x, y;
        uint16_t walk;
    };
    const Row rows[] = {
        {0.25f, 0, 0, 0},
        {0.25f, 0.2, -0.2, 0},
        {0.25f, 0, -0.3, Bits({Key::W})},
        {0.25f, 0, 0.3, Bits({Key::S})},
        {0.25f, 1, 0.1, Bits({Key::D})},
        {0.25f, -1, 1, Bits({Key::A, Key::S})},
        {0.5f, 0.45, -0.45, 0},
        {0.5f, -0.6, -0.9, Bits({Key::A, Key::W})},
        {0.0f, 0.01, 0, Bits({Key::D})},
    };
    VirtualPad pad;  // plugged in before the game starts
    for (const Row& row : rows) {
        InputOptions options;
        options.deadZone = row.deadZone;
        Open(options);
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTX, row.x, row.y);
        // Held as long as the stick stays there.
        for (int frame = 0; frame < 3; ++frame) {
            const FrameInput in = Frame();
            EXPECT_EQ(in.held, row.walk) << row.deadZone << " " << row.x << "," << row.y;
            EXPECT_EQ(in.mouseDx, 0);
            EXPECT_EQ(in.mouseDy, 0);
        }
        pad.Stick(SDL_CONTROLLER_AXIS_LEFTX, 0, 0);
        EXPECT_EQ(Frame().held, 0);
    }
}

TEST_F(SdlPlayerInput, RightStickMovesTheCursorBySpeedAndInvert) {
    struct Row {
        float speed;
        bool invert;
        double x, y;
        std::vector<int> dx, dy;  // frame by frame
    };
    const Row rows[] = {
        {1, false, 1, 0, {12, 12}, {0, 0}},
        {1, false, 0, 1, {0, 0}, {12, 12}},
        {1, true, 0, 1, {0, 0}, {-12, -12}},
        {1, true, 0, -1, {0, 0}, {12, 12}},
        {2, false, -1, 0, {-24, -24}, {0, 0}},
        // 1.5 pixels a frame: the halves are carried.
        {0.125f, false, 1, 0, {1, 2, 1, 2}, {0, 0, 0, 0}},
        // Into a corner no faster than straight on: 8.49 pixels each way.
        {1, false, 1, -1, {8, 8, 9}, {-8, -8, -9}},
        // Within the dead zone whatever the direction, though each axis alone is short of it.
        {10, false, 0.15, 0.15, {0, 0}, {0, 0}},
        // Past the game's own limit of 60 pixels a frame, which comes after.
        {10, false, 1, 0, {120, 120}, {0, 0}},
    };
    for (const Row& row : rows) {
        InputOptions options;
        options.mouseSpeed = row.speed;
        options.invertLook = row.invert;
        Open(options);
        VirtualPad pad;  // plugged in as the game runs
        pad.Stick(SDL_CONTROLLER_AXIS_RIGHTX, row.x, row.y);
        for (size_t frame = 0; frame < row.dx.size(); ++frame) {
            const FrameInput in = Frame();
            EXPECT_EQ(in.mouseDx, row.dx[frame]) << row.speed << " " << row.x << "," << row.y;
            EXPECT_EQ(in.mouseDy, row.dy[frame]) << row.speed << " " << row.x << "," << row.y;
            EXPECT_EQ(in.held, 0);
        }
    }
}

TEST_F(SdlPlayerInput, AOrTheTriggerFiresAndAPressWithinAFrameCounts) {
    Open();
    VirtualPad pad;
    const uint16_t fire = Bits({Key::LeftButton});
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Frame().held, fire);
    EXPECT_EQ(Frame().held, fire);
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Frame().held, 0);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.45);
    EXPECT_EQ(Frame().held, 0) << "short of half";
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.55);
    EXPECT_EQ(Frame().held, fire);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    EXPECT_EQ(Frame().held, 0);
    // The left trigger fires nothing.
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 1);
    EXPECT_EQ(Frame().held, 0);

    // Pressed and let go between two frames: held in the next one only.
    struct Flick {
        const char* what;
        void (*press)(VirtualPad&, bool);
        uint16_t held;
    };
    const Flick flicks[] = {
        {"A", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_A, on); }, fire},
        {"the trigger",
         [](VirtualPad& p, bool on) { p.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, on ? 1 : 0); },
         fire},
        {"the left stick",
         [](VirtualPad& p, bool on) { p.Axis(SDL_CONTROLLER_AXIS_LEFTY, on ? -1 : 0); },
         Bits({Key::W})},
        {"Back", [](VirtualPad& p, bool on) { p.Button(SDL_CONTROLLER_BUTTON_BACK, on); },
         Bits({Key::Escape})},
    };
    for (const Flick& f : flicks) {
        f.press(pad, true);
        Pump();
        f.press(pad, false);
        EXPECT_EQ(Frame().held, f.held) << f.what;
        EXPECT_EQ(Frame().held, 0) << f.what;
    }
}

// What the player pressed and moved while the game was paused is no frame's:
// a tap of a key, a click, a pad's flick and the mouse's motion are
// forgotten as the game goes on; what is still held is held.
TEST_F(SdlPlayerInput, WhatCameWhilePausedIsForgottenAsTheGameGoesOn) {
    Open();
    VirtualPad pad;
    system_->window().GamePaused(true);
    Tap(SDL_SCANCODE_W);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    Push(click);
    click.type = SDL_MOUSEBUTTONUP;
    Push(click);
    Motion(50, -20);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -1);  // still held as the game goes on
    Pump();
    system_->window().GamePaused(false);
    const FrameInput first = Frame();
    EXPECT_EQ(first.held, Bits({Key::W})) << "only the stick still held";
    EXPECT_EQ(first.mouseDx, 0);
    EXPECT_EQ(first.mouseDy, 0);
    // Without the pause the same taps would have been the frame's.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
    Frame();
    Tap(SDL_SCANCODE_D);
    Motion(50, -20);
    const FrameInput unpaused = Frame();
    EXPECT_EQ(unpaused.held, Bits({Key::D}));
    EXPECT_EQ(unpaused.mouseDx, 50);
}

TEST_F(SdlPlayerInput, StartPausesOncePressBackIsEscapeHeldTheDpadTheArrows) {
    Open();
    VirtualPad pad;
    Frame();
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    FrameInput in = Frame();
    EXPECT_EQ(Pauses(), 1);
    EXPECT_EQ(in.held, 0) << "Start is no key of the game's";
    EXPECT_EQ(Frame().held, 0);
    EXPECT_EQ(Pauses(), 0) << "held, it pauses no more";
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);
    Frame();
    EXPECT_EQ(Pauses(), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_START, true);
    Frame();
    EXPECT_EQ(Pauses(), 1);
    pad.Button(SDL_CONTROLLER_BUTTON_START, false);

    pad.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(Frame().held, Bits({Key::Escape}));
    pad.Button(SDL_CONTROLLER_BUTTON_BACK, false);
    EXPECT_EQ(Frame().held, 0);
    EXPECT_EQ(Pauses(), 0);

    const struct {
        SDL_GameControllerButton button;
        Key key;
    } arrows[] = {{SDL_CONTROLLER_BUTTON_DPAD_UP, Key::Up},
                  {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Key::Down},
                  {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left},
                  {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::Right}};
    for (const auto& arrow : arrows) {
        pad.Button(arrow.button, true);
        EXPECT_EQ(Frame().held, Bits({arrow.key}));
        pad.Button(arrow.button, false);
        EXPECT_EQ(Frame().held, 0);
    }
}

TEST_F(SdlPlayerInput, GamepadsPluggedInAndOutAsTheGameRuns) {
    Open();
    EXPECT_EQ(Frame(), FrameInput{}) << "no gamepad, no input";
    auto first = std::make_unique<VirtualPad>();
    first->Stick(SDL_CONTROLLER_AXIS_LEFTX, 0, -1);
    EXPECT_EQ(Frame().held, Bits({Key::W}));
    // A second one at once: both count.
    VirtualPad second;
    second.Button(SDL_CONTROLLER_BUTTON_A, true);
    second.Stick(SDL_CONTROLLER_AXIS_RIGHTX, 1, 0);
    FrameInput in = Frame();
    EXPECT_EQ(in.held, Bits({Key::W, Key::LeftButton}));
    EXPECT_EQ(in.mouseDx, 12);
    // Unplugged with the stick still pushed: the walk stops, and the game
    // lets go of the gamepad (SDL keeps a joystick while anyone holds it).
    const SDL_JoystickID gone = first->id();
    first.reset();
    in = Frame();
    EXPECT_EQ(in.held, Bits({Key::LeftButton}));
    EXPECT_EQ(in.mouseDx, 12);
    EXPECT_EQ(SDL_JoystickFromInstanceID(gone), nullptr);
    second.Unplug();
    EXPECT_EQ(Frame(), FrameInput{});
    EXPECT_EQ(Frame(), FrameInput{});
    // And in again.
    VirtualPad third;
    third.Button(SDL_CONTROLLER_BUTTON_BACK, true);
    EXPECT_EQ(Frame().held, Bits({Key::Escape}));
}

TEST_F(SdlPlayerInput, MouseSpeedInvertAndTheKeysPlaces) {
    struct Step {
        std::vector<std::pair<int, int>> motions;
        std::vector<SDL_Scancode> taps;
        int dx, dy;
        uint16_t held;
    };
    struct Row {
        const char* what;
        float speed;
        bool invert;
        std::vector<std::pair<Key, const char*>> names;
        std::vector<Step> frames;
    };
    const Row rows[] = {
        {"as the mouse goes", 1, false, {}, {{{{7, -3}, {2, 1}}, {}, 9, -2, 0}}},
        {"faster, the half pixels carried",
         2.5f,
         false,
         {},
         {{{{3, 1}}, {}, 7, 2, 0}, {{{1, 1}}, {}, 3, 3, 0}}},
        {"slower, the quarters add up",
         0.25f,
         false,
         {},
         {{{{1, 0}, {1, 0}, {1, 0}}, {}, 0, 0, 0}, {{{1, -1}}, {}, 1, 0, 0}}},
        {"up and down swapped", 1, true, {}, {{{{2, 5}}, {}, 2, -5, 0}}},
        {"to the picture's edges", 10, false, {}, {{{{100, -100}}, {}, 399, -300, 0}}},
        {"out of bounds speeds bounded", 1000, false, {}, {{{{1, 1}}, {}, 10, 10, 0}}},
        {"the nine keys where they were",
         1,
         false,
         {},
         {{{},
           {SDL_SCANCODE_W, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_UP,
            SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_ESCAPE,
            SDL_SCANCODE_LCTRL},
           0,
           0,
           Bits({Key::W, Key::A, Key::S, Key::D, Key::Up, Key::Down, Key::Left, Key::Right,
                 Key::Escape})}}},
        {"a walk key moved",
         1,
         false,
         {{Key::W, "Space"}},
         {{{}, {SDL_SCANCODE_SPACE}, 0, 0, Bits({Key::W})},
          {{}, {SDL_SCANCODE_W}, 0, 0, 0},
          {{}, {SDL_SCANCODE_UP}, 0, 0, Bits({Key::Up})}}},
        {"a key that fires, by a name in any case",
         1,
         false,
         {{Key::LeftButton, "left ctrl"}, {Key::Escape, "Q"}},
         {{{}, {SDL_SCANCODE_LCTRL}, 0, 0, Bits({Key::LeftButton})},
          {{}, {SDL_SCANCODE_Q, SDL_SCANCODE_A}, 0, 0, Bits({Key::Escape, Key::A})},
          {{}, {SDL_SCANCODE_ESCAPE}, 0, 0, 0}}},
        {"an unknown name keeps the default",
         1,
         false,
         {{Key::D, "NoSuchKey"}},
         {{{}, {SDL_SCANCODE_D}, 0, 0, Bits({Key::D})}}},
    };
    for (const Row& row : rows) {
        InputOptions options;
        options.mouseSpeed = row.speed;
        options.invertLook = row.invert;
        for (const auto& [key, name] : row.names) options.keyNames[static_cast<int>(key)] = name;
        Open(options);
        for (size_t i = 0; i < row.frames.size(); ++i) {
            const Step& step = row.frames[i];
            for (const auto& [dx, dy] : step.motions) Motion(dx, dy);
            for (SDL_Scancode key : step.taps) Tap(key);
            const FrameInput in = Frame();
            EXPECT_EQ(in.mouseDx, step.dx) << row.what << ", frame " << i;
            EXPECT_EQ(in.mouseDy, step.dy) << row.what << ", frame " << i;
            EXPECT_EQ(in.held, step.held) << row.what << ", frame " << i;
        }
    }
}

TEST(SdlKeyNames, KnownAreTheNamesOfScancodesInAnyCase) {
    for (const char* name : {"W", "w", "Left", "Escape", "Space", "Left Ctrl", "left ctrl", "F5"})
        EXPECT_TRUE(KnownKeyName(name)) << name;
    for (const char* name : {"", "NoSuchKey", " W", "Ctrl", "Left Control"})
        EXPECT_FALSE(KnownKeyName(name)) << name;
}

}  // namespace
