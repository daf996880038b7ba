// make-sounds OUTDIR: writes the game's ten wave files. The guide's four lines
// are spoken by espeak-ng; the background track and the five effects are
// synthesised here. The same program makes the same bytes on every run: noise
// comes from our own fixed-seed generator, and nothing reads the clock.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/little_endian.h"
#include "platform/files/output_file.h"

extern char** environ;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;

// ---------------------------------------------------------------------------
// Noise: xorshift64*, seeded per sound so that each is independent of the rest.

struct Noise {
    explicit Noise(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double White() { return 2.0 * Unit() - 1.0; }
    int Below(int n) { return static_cast<int>(Unit() * n); }
    uint64_t state;
};

// ---------------------------------------------------------------------------
// Filters.

// A two-pole band-pass of constant peak gain whose centre may move every sample.
struct BandPass {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x, double centre, double q, double rate) {
        const double w0 = TWO_PI * std::min(centre, 0.45 * rate) / rate;
        const double alpha = std::sin(w0) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        const double y =
            (alpha * x - alpha * x2 - (-2.0 * std::cos(w0)) * y1 - (1.0 - alpha) * y2) / a0;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A one-pole low-pass; the cut-off may move every sample.
struct LowPass {
    double y = 0;
    double Step(double x, double cutoff, double rate) {
        const double a = 1.0 - std::exp(-TWO_PI * cutoff / rate);
        y += a * (x - y);
        return y;
    }
};

// ---------------------------------------------------------------------------
// Helpers on whole sounds.

void Normalise(std::vector<double>& s, double peak) {
    double m = 0;
    for (double v : s) m = std::max(m, std::fabs(v));
    if (m <= 0) return;
    for (double& v : s) v *= peak / m;
}

// From 0 to 1 over `seconds`, leaving 0 and arriving at 1 without a corner
// (half a cosine): an edge shaped so has no click in it, where a straight
// ramp or a step sprays energy over the whole spectrum.
double Rise(double t, double seconds) {
    if (t <= 0) return 0.0;
    if (t >= seconds) return 1.0;
    return 0.5 - 0.5 * std::cos(PI * t / seconds);
}

// Short fades so that a sound neither starts nor ends with a click.
void FadeEdges(std::vector<double>& s, size_t in, size_t out) {
    in = std::min(in, s.size());
    out = std::min(out, s.size());
    for (size_t i = 0; i < in; ++i) s[i] *= Rise(static_cast<double>(i), static_cast<double>(in));
    for (size_t i = 0; i < out; ++i)
        s[s.size() - 1 - i] *= Rise(static_cast<double>(i), static_cast<double>(out));
}

double Decay(double t, double tau) {
    return t < 0 ? 0.0 : std::exp(-t / tau);
}

// Rises smoothly over `attack` seconds, then decays with time constant `tau`.
double Hit(double t, double attack, double tau) {
    if (t < 0) return 0.0;
    if (t < attack) return Rise(t, attack);
    return std::exp(-(t - attack) / tau);
}

// ---------------------------------------------------------------------------
// Levels: the peak of each sound, as a fraction of full scale.
//
// The mixer adds the sounds that play at the same moment, at gains of at most 1,
// and whatever passes full scale is clipped. Every sound has one copy, which is
// never restarted while it plays, so at one moment the game can sound at most:
// the track; one of the guide's lines (they start at least 200 frames, 4.8
// seconds, apart and last 2); and each of the five effects once. Those peaks
// add up to 0.85 of full scale (-1.4 dBFS), so even when they all meet, at
// full volume and peak on peak, nothing clips. The track peaks only 1.6 dB
// under the effects: it sounds all the time, and its quiet opening bars, pad
// and bass alone, must still be heard.
constexpr double TRACK_PEAK = 0.104;   // -19.7 dBFS
constexpr double LINE_PEAK = 0.122;    // -18.3 dBFS
constexpr double GRAB_PEAK = 0.122;    // -18.3 dBFS
constexpr double EFFECT_PEAK = 0.125;  // -18.1 dBFS: Bang, PteroGone, WallDown, WallsAway
static_assert(TRACK_PEAK + LINE_PEAK + GRAB_PEAK + 4 * EFFECT_PEAK <= 0.85);

double MidiHz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

// ---------------------------------------------------------------------------
// The background track: 72 seconds at 120 beats a minute, 36 bars of 4/4 in
// A minor. Every note is written round a circular buffer, so a tail that runs
// past the end sounds at the start: the loop has no seam.

constexpr int MUSIC_RATE = 32000;
constexpr int BEAT = MUSIC_RATE / 2;  // 0.5 s
constexpr int BAR = 4 * BEAT;
constexpr int BARS = 36;

struct Chord {
    int root;      // MIDI note of the bass root, octave 2
    int tones[3];  // pad voicing, around middle C
};

const Chord AM{45, {57, 60, 64}};
const Chord FM{41, {57, 60, 65}};
const Chord CM{48, {55, 60, 64}};
const Chord GM{43, {55, 59, 62}};
const Chord DM{38, {57, 62, 65}};
const Chord EM{40, {55, 59, 64}};
const Chord E7{40, {56, 59, 62}};  // E with G sharp: leads home to A minor

// Nine four-bar phrases; the last turns round to the first.
const Chord* const PROGRESSION[BARS] = {
    &AM, &FM, &CM, &GM, &AM, &FM, &CM, &GM, &FM, &GM, &EM, &AM, &DM, &GM, &CM, &E7, &AM, &FM,
    &CM, &GM, &FM, &GM, &EM, &AM, &DM, &EM, &FM, &GM, &AM, &FM, &CM, &GM, &FM, &GM, &E7, &E7,
};

// The last moments of every note: whatever is left of it fades to nothing,
// so that no note is cut off with a click.
constexpr long NOTE_TAIL = MUSIC_RATE / 100;  // 10 ms

struct Track {
    std::vector<double> samples = std::vector<double>(static_cast<size_t>(BARS) * BAR, 0.0);
    // Adds `length` samples of voice(t seconds) from sample `start`, wrapping
    // round, the last NOTE_TAIL of them fading out.
    void Add(long start, long length, const std::function<double(double)>& voice) {
        const long n = static_cast<long>(samples.size());
        for (long i = 0; i < length; ++i) {
            const long k = ((start + i) % n + n) % n;
            const double tail = Rise(static_cast<double>(length - 1 - i), NOTE_TAIL);
            samples[k] += tail * voice(static_cast<double>(i) / MUSIC_RATE);
        }
    }
};

// A warm pad: two slightly detuned voices of soft harmonics, slow in and out.
void PadNote(Track& track, long start, double seconds, int note, double level) {
    const double hz = MidiHz(note);
    const double release = 0.9;
    track.Add(start, static_cast<long>((seconds + release) * MUSIC_RATE), [=](double t) {
        double env = Rise(t, 0.35);
        if (t > seconds) env *= std::exp(-(t - seconds) / (release / 4.0));
        double v = 0;
        for (int h = 1; h <= 5; ++h) {
            const double a = 1.0 / std::pow(h, 1.6);
            v += a * std::sin(TWO_PI * hz * h * 1.0018 * t);
            v += a * std::sin(TWO_PI * hz * h * 0.9982 * t + 0.7 * h);
        }
        const double swell = 0.85 + 0.15 * std::sin(TWO_PI * 0.25 * t);
        return level * env * swell * v;
    });
}

// A round plucked bass.
void BassNote(Track& track, long start, double seconds, int note, double level) {
    const double hz = MidiHz(note);
    track.Add(start, static_cast<long>((seconds + 0.04) * MUSIC_RATE), [=](double t) {
        // A quick but rounded pluck: begun any faster, the note would knock.
        double env = Rise(t, 0.008) * (0.55 + 0.45 * std::exp(-t / 0.12));
        if (t > seconds) env *= 1.0 - Rise(t - seconds, 0.04);
        const double p = TWO_PI * hz * t;
        const double bright = std::exp(-t / 0.2);
        const double v =
            std::sin(p) + (0.25 + 0.2 * bright) * std::sin(2 * p) + 0.12 * bright * std::sin(3 * p);
        return level * env * v;
    });
}

// The lead: a soft, hollow tone with a vibrato that comes in as the note holds.
void LeadNote(Track& track, long start, double seconds, int note, double level) {
    const double hz = MidiHz(note);
    const double release = 0.12;
    track.Add(start, static_cast<long>((seconds + release) * MUSIC_RATE), [=](double t) {
        double env = Rise(t, 0.02) * (0.75 + 0.25 * std::exp(-t / 0.15));
        if (t > seconds) env *= std::exp(-(t - seconds) / (release / 4.0));
        const double depth = 0.004 * std::min(1.0, t / 0.4);
        // The phase of a vibrato at 5.5 Hz: the integral of the varying frequency.
        const double phase =
            TWO_PI * hz * (t - depth * std::cos(TWO_PI * 5.5 * t) / (TWO_PI * 5.5));
        const double v = std::sin(phase) + 0.2 * std::sin(3 * phase) + 0.06 * std::sin(5 * phase) +
                         0.15 * std::sin(2 * phase);
        return level * env * v;
    });
}

// Long enough for its boom to die away before its tail fades it out.
void Kick(Track& track, long start, double level) {
    track.Add(start, static_cast<long>(0.4 * MUSIC_RATE), [=](double t) {
        const double phase = TWO_PI * (45.0 * t + 75.0 * 0.04 * (1.0 - std::exp(-t / 0.04)));
        return level * Hit(t, 0.004, 0.07) * std::sin(phase);
    });
}

void Shaker(Track& track, long start, double level, Noise& noise) {
    const long length = static_cast<long>(0.09 * MUSIC_RATE);
    std::vector<double> burst(length);
    double previous = 0;
    for (long i = 0; i < length; ++i) {
        const double w = noise.White();
        burst[i] = (w - previous) * 0.5;  // a first difference: only the hiss is left
        previous = w;
    }
    track.Add(start, length, [=](double t) {
        const long i = std::min(length - 1, static_cast<long>(t * MUSIC_RATE));
        return level * Hit(t, 0.005, 0.015) * burst[i];
    });
}

// The natural minor scale of A, as MIDI notes over the lead's range.
std::vector<int> LeadScale() {
    const int steps[] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G
    std::vector<int> notes;
    for (int octave = 0; octave < 3; ++octave)
        for (int s : steps) {
            const int n = 57 + 12 * octave + s;
            if (n >= 60 && n <= 79) notes.push_back(n);
        }
    return notes;
}

bool IsChordTone(int note, const Chord& chord) {
    for (int t : chord.tones)
        if ((note - t) % 12 == 0) return true;
    return (note - chord.root) % 12 == 0;
}

// Rhythms of one bar, in eighths: start and length.
struct Rhythm {
    int count;
    int starts[8];
    int lengths[8];
};
const Rhythm RHYTHMS[] = {
    {5, {0, 2, 3, 4, 6}, {2, 1, 1, 2, 2}},
    {3, {0, 3, 4}, {3, 1, 4}},
    {6, {0, 1, 2, 3, 4, 6}, {1, 1, 1, 1, 2, 2}},
    {3, {0, 4, 6}, {4, 2, 2}},
    {4, {0, 2, 4, 6}, {2, 2, 2, 2}},
};
const Rhythm CADENCE{2, {0, 2}, {2, 6}};

// One four-bar line over `bars`, made from its own seed: a phrase heard again
// over the same chords comes back the same.
void LeadPhrase(Track& track, int firstBar, uint64_t seed, double level) {
    Noise choose(seed);
    const std::vector<int> scale = LeadScale();
    int index = static_cast<int>(scale.size()) / 2;
    for (int b = 0; b < 4; ++b) {
        const Chord& chord = *PROGRESSION[firstBar + b];
        const Rhythm& rhythm = b == 3 ? CADENCE : RHYTHMS[choose.Below(5)];
        for (int k = 0; k < rhythm.count; ++k) {
            const bool strong = rhythm.starts[k] % 4 == 0 || rhythm.lengths[k] >= 4;
            if (strong) {
                // A chord tone a step or two away, seldom the same note again.
                int best = index;
                double bestScore = 1e9;
                for (int i = 0; i < static_cast<int>(scale.size()); ++i) {
                    int n = scale[i];
                    if (&chord == &E7 && n % 12 == 7) n += 1;  // G sharp over E
                    if (!IsChordTone(n, chord)) continue;
                    const int d = std::abs(i - index);
                    const double score = (d == 0 ? 2.5 : std::abs(d - 2.0)) + 2.0 * choose.Unit();
                    if (score < bestScore) {
                        bestScore = score;
                        best = i;
                    }
                }
                index = best;
            } else {
                // Mostly steps, leaning back towards the middle of the range.
                const int moves[] = {-2, -1, -1, 1, 1, 2};
                int move = moves[choose.Below(6)];
                const int middle = static_cast<int>(scale.size()) / 2;
                if (std::abs(index + move - middle) > 4) move = -move;
                index = std::clamp(index + move, 0, static_cast<int>(scale.size()) - 1);
            }
            int note = scale[index];
            if (&chord == &E7 && note % 12 == 7) note += 1;
            const long start = static_cast<long>(firstBar + b) * BAR + rhythm.starts[k] * BEAT / 2;
            const double seconds = rhythm.lengths[k] * 0.25 * 0.92;
            LeadNote(track, start, seconds, note, level);
        }
    }
}

std::vector<double> BackgroundTrack() {
    Track track;
    Noise noise(7);
    for (int bar = 0; bar < BARS; ++bar) {
        const Chord& chord = *PROGRESSION[bar];
        const long at = static_cast<long>(bar) * BAR;
        for (int t : chord.tones) PadNote(track, at, 2.0, t, 0.05);
        // Bass: root, a push before the third beat, the fifth, the octave.
        const int r = chord.root;
        BassNote(track, at, 0.45, r, 0.32);
        BassNote(track, at + BEAT + BEAT / 2, 0.22, r, 0.26);
        BassNote(track, at + 2 * BEAT, 0.45, r + 7, 0.28);
        BassNote(track, at + 3 * BEAT, 0.22, r + 12, 0.24);
        BassNote(track, at + 3 * BEAT + BEAT / 2, 0.22, r + 7, 0.24);
        if (bar >= 4) {
            Kick(track, at, 0.45);
            Kick(track, at + 2 * BEAT, 0.4);
            for (int e = 1; e < 8; e += 2) Shaker(track, at + e * BEAT / 2, 0.05, noise);
        }
    }
    // The lead rests in the first phrase; phrases over the same chords share a line.
    for (int phrase = 1; phrase < BARS / 4; ++phrase) {
        uint64_t seed = 1469598103934665603ull;
        for (int b = 0; b < 4; ++b)
            seed = (seed ^ static_cast<uint64_t>(PROGRESSION[phrase * 4 + b]->root * 131 +
                                                 PROGRESSION[phrase * 4 + b]->tones[0])) *
                   1099511628211ull;
        LeadPhrase(track, phrase * 4, seed, 0.16);
    }
    // A soft echo of the whole mix, taken round the loop as well.
    const std::vector<double> dry = track.samples;
    const size_t n = dry.size();
    const size_t delay = static_cast<size_t>(3 * BEAT / 4);
    for (size_t i = 0; i < n; ++i)
        track.samples[i] += 0.22 * dry[(i + n - delay) % n] + 0.08 * dry[(i + n - 2 * delay) % n];
    Normalise(track.samples, TRACK_PEAK);
    return track.samples;
}

// ---------------------------------------------------------------------------
// The five effects.

// A pellet hitting the ground: a dull thump with a spray of grit.
std::vector<double> Bang(int rate, size_t frames) {
    Noise noise(11);
    LowPass dirt, dirt2, grit;
    std::vector<double> s(frames);
    double phase = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += TWO_PI * (50.0 + 150.0 * std::exp(-t / 0.025)) / rate;
        // A thud, not a tick: the first few milliseconds rise rounded.
        const double thump = std::sin(phase) * Hit(t, 0.003, 0.05);
        // Earth is dull: the dirt goes through two poles, and darkens as it settles.
        const double cutoff = 250.0 + 1800.0 * std::exp(-t / 0.02);
        const double d = dirt2.Step(dirt.Step(noise.White(), cutoff, rate), cutoff, rate);
        const double g = grit.Step(noise.White(), 1800.0, rate) * Hit(t - 0.025, 0.002, 0.03);
        s[i] = thump + 2.5 * d * Hit(t, 0.003, 0.035) + 0.4 * g;
    }
    Normalise(s, EFFECT_PEAK);
    FadeEdges(s, static_cast<size_t>(0.001 * rate), static_cast<size_t>(0.01 * rate));
    return s;
}

// A pellet picked up: a quick rising sparkle of bells.
std::vector<double> Grab(int rate, size_t frames) {
    const double notes[] = {MidiHz(88), MidiHz(92), MidiHz(95), MidiHz(100)};  // E G# B E
    std::vector<double> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            const double u = t - 0.055 * k;
            if (u < 0) continue;
            const double tau = k == 3 ? 0.28 : 0.12;
            const double p = TWO_PI * notes[k] * u;
            v += Hit(u, 0.004, tau) * (std::sin(p) + 0.25 * std::sin(2 * p) +
                                       0.12 * Decay(u, 0.05) * std::sin(2.76 * p));
        }
        // A soft upward blip under the first notes.
        const double blip = TWO_PI * (500.0 * t + 4000.0 * t * t);
        v += 0.5 * Hit(t, 0.003, 0.05) * std::sin(blip);
        s[i] = v;
    }
    Normalise(s, GRAB_PEAK);
    FadeEdges(s, 16, static_cast<size_t>(0.03 * rate));
    return s;
}

// A pterodactyl struck: a harsh rising shriek that bursts into a crackling blast.
std::vector<double> PteroGone(int rate, size_t frames) {
    Noise noise(23);
    BandPass blast;
    LowPass boomNoise;
    std::vector<double> s(frames);
    double carrier = 0, modulator = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The shriek: frequency modulation, gliding up and wavering.
        const double glide = 900.0 + 1100.0 * std::min(1.0, t / 0.18);
        const double f = glide * (1.0 + 0.04 * std::sin(TWO_PI * 28.0 * t));
        modulator += TWO_PI * f * 1.5 / rate;
        carrier += TWO_PI * f / rate;
        double shriekEnv = Rise(t, 0.01);
        if (t > 0.19) shriekEnv *= std::exp(-(t - 0.19) / 0.03);
        const double shriek = shriekEnv * std::sin(carrier + 2.5 * std::sin(modulator));
        // The burst.
        const double u = t - 0.17;
        double burst = 0;
        if (u >= 0) {
            const double centre = 400.0 + 2800.0 * std::exp(-u / 0.1);
            const double band = blast.Step(noise.White(), centre, 0.9, rate);
            const double crackle = noise.Unit() < 0.02 * Decay(u, 0.2) ? noise.White() : 0.0;
            const double boom =
                std::sin(TWO_PI * (70.0 * u + 60.0 * 0.03 * (1 - std::exp(-u / 0.03))));
            burst = 2.2 * band * Hit(u, 0.003, 0.12) + 1.2 * crackle +
                    0.8 * boom * Hit(u, 0.003, 0.1) +
                    0.6 * boomNoise.Step(noise.White(), 500.0, rate) * Hit(u, 0.002, 0.08);
        }
        s[i] = 0.55 * shriek + burst;
    }
    Normalise(s, EFFECT_PEAK);
    FadeEdges(s, 16, static_cast<size_t>(0.02 * rate));
    return s;
}

// A barrier knocked down: a short fall, a heavy panel crashing, one bounce.
std::vector<double> WallDown(int rate, size_t frames) {
    Noise noise(31);
    BandPass whoosh;
    LowPass crunch;
    const double modes[] = {143.0, 267.0, 398.0, 611.0, 873.0, 1190.0, 1630.0};
    const double taus[] = {0.16, 0.12, 0.09, 0.07, 0.05, 0.035, 0.025};
    std::vector<double> s(frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fall = whoosh.Step(noise.White(), 600.0 + 1500.0 * t / 0.08, 1.2, rate) *
                            (t < 0.08 ? t / 0.08 : std::exp(-(t - 0.08) / 0.01));
        double v = 0.5 * fall;
        const double impacts[] = {0.08, 0.23};
        const double weights[] = {1.0, 0.35};
        const double c = crunch.Step(noise.White(), 2500.0, rate);
        for (int k = 0; k < 2; ++k) {
            const double u = t - impacts[k];
            if (u < 0) continue;
            double ring = 0;
            for (int m = 0; m < 7; ++m)
                ring += std::sin(TWO_PI * modes[m] * u + m) * Decay(u, taus[m]) / (1.0 + 0.3 * m);
            const double thud =
                std::sin(TWO_PI * (55.0 * u + 80.0 * 0.03 * (1 - std::exp(-u / 0.03))));
            v += weights[k] * (0.9 * thud * Hit(u, 0.0015, 0.07) +
                               0.7 * ring * Hit(u, 0.0015, 1.0) + 1.8 * c * Hit(u, 0.0015, 0.035));
        }
        s[i] = v;
    }
    Normalise(s, EFFECT_PEAK);
    FadeEdges(s, 16, static_cast<size_t>(0.02 * rate));
    return s;
}

// The barriers blown away: a rising rush of wind with two climbing tones.
std::vector<double> WallsAway(int rate, size_t frames) {
    Noise noise(47);
    BandPass low, high;
    std::vector<double> s(frames);
    const double length = static_cast<double>(frames) / rate;
    double p1 = 0, p2 = 0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double x = t / length;
        const double centre = 150.0 * std::pow(40.0, std::min(1.0, t / 4.2));
        const double w = noise.White();
        const double rush =
            low.Step(w, centre, 1.6, rate) + 0.6 * high.Step(w, centre * 1.9, 2.5, rate);
        const double f1 = 110.0 * std::pow(8.0, x);
        p1 += TWO_PI * f1 / rate;
        p2 += TWO_PI * f1 * 1.5 / rate;
        const double tremolo = 0.75 + 0.25 * std::sin(TWO_PI * (4.0 * t + 1.5 * t * t));
        const double tones = (std::sin(p1) + 0.6 * std::sin(p2)) * tremolo;
        double env = std::pow(std::min(1.0, t / 3.6), 1.5);
        if (t > length - 0.7) env *= std::max(0.0, (length - t) / 0.7);
        s[i] = env * (1.4 * rush + 0.35 * tones);
    }
    Normalise(s, EFFECT_PEAK);
    FadeEdges(s, 32, 32);
    return s;
}

// ---------------------------------------------------------------------------
// The voice lines.

// The byte at `at` of a file read whole, as the little-endian readers take it.
const uint8_t* At(const std::string& b, size_t at) {
    return reinterpret_cast<const uint8_t*>(b.data()) + at;
}

// The first channel of a 16-bit PCM wave file, and its rate; false when unreadable.
bool ReadWave(const std::string& path, std::vector<double>* samples, int* rate) {
    std::ifstream f(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    int channels = 0, bits = 0;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string id = b.substr(at, 4);
        const size_t n = ReadLe32(At(b, at + 4));
        const size_t body = at + 8;
        if (id == "fmt " && body + 16 <= b.size()) {
            channels = ReadLe16(At(b, body + 2));
            *rate = static_cast<int>(ReadLe32(At(b, body + 4)));
            bits = ReadLe16(At(b, body + 14));
        } else if (id == "data") {
            if (channels < 1 || bits != 16) return false;
            // A streamed file may leave the size unset: take what is there.
            const size_t end = std::min(b.size(), body + n);
            for (size_t i = body; i + 2 * channels <= end; i += 2 * channels)
                samples->push_back(static_cast<int16_t>(ReadLe16(At(b, i))) / 32768.0);
            return true;
        }
        at = body + n + (n & 1);
    }
    return false;
}

// Runs espeak-ng with an argument vector (no shell); its exit status, or -1.
int Speak(const std::string& text, int speed, const std::string& outPath) {
    const std::string speedArg = std::to_string(speed);
    std::vector<std::string> args = {"espeak-ng", "-v",     "en+m3", "-p",    "35",
                                     "-s",        speedArg, "-w",    outPath, text};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<double> Resample(const std::vector<double>& in, int from, int to) {
    if (from == to || in.empty()) return in;
    const size_t n = static_cast<size_t>(static_cast<double>(in.size()) * to / from);
    std::vector<double> out(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = static_cast<double>(i) * from / to;
        const size_t k = static_cast<size_t>(x);
        const double f = x - k;
        const double a = in[std::min(k, in.size() - 1)];
        const double b = in[std::min(k + 1, in.size() - 1)];
        out[i] = a + (b - a) * f;
    }
    return out;
}

// One spoken line fitted to `frames` at `rate`: the speech trimmed of its
// silences, sped up until it fits with room to spare, then set a little after
// the start. Empty when espeak-ng cannot be run.
std::vector<double> VoiceLine(const std::string& text, int rate, size_t frames,
                              const std::string& tempPath) {
    const double lead = 0.06;
    const size_t room = frames - static_cast<size_t>((lead + 0.1) * rate);
    for (int speed = 140; speed <= 400; speed += 10) {
        if (Speak(text, speed, tempPath) != 0) return {};
        std::vector<double> raw;
        int rawRate = 0;
        const bool ok = ReadWave(tempPath, &raw, &rawRate);
        if (!ok || rawRate <= 0) return {};
        std::vector<double> speech = Resample(raw, rawRate, rate);
        size_t first = 0, last = speech.size();
        while (first < last && std::fabs(speech[first]) < 0.01) ++first;
        while (last > first && std::fabs(speech[last - 1]) < 0.01) --last;
        if (last - first > room) continue;
        std::vector<double> line(speech.begin() + first, speech.begin() + last);
        Normalise(line, LINE_PEAK);
        FadeEdges(line, static_cast<size_t>(0.005 * rate), static_cast<size_t>(0.01 * rate));
        std::vector<double> out(frames, 0.0);
        std::copy(line.begin(), line.end(), out.begin() + static_cast<long>(lead * rate));
        return out;
    }
    return {};
}

// ---------------------------------------------------------------------------
// Writing the files.

void PutLe(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutText(std::string& s, const std::string& text, size_t field) {
    std::string t = text.substr(0, field);
    t.resize(field, '\0');
    s += t;
}

// A broadcast-wave description chunk body: 602 bytes, version 0.
std::string BextBody(const std::string& description) {
    std::string b;
    PutText(b, description, 256);
    PutText(b, "make-sounds", 32);  // originator
    PutText(b, "velmarond", 32);    // originator reference
    PutText(b, "2024-01-01", 10);   // origination date
    PutText(b, "00:00:00", 8);      // origination time
    PutLe(b, 0, 4);                 // time reference, low and high
    PutLe(b, 0, 4);
    PutLe(b, 0, 2);       // version
    b.append(64, '\0');   // UMID
    b.append(190, '\0');  // reserved
    return b;
}

struct WaveLayout {
    const char* file;
    uint16_t channels;
    uint32_t rate;
    uint32_t dataBytes;
    bool extraChunks;  // "bext" and "junk" before "data"
    const char* description;
};

std::string WaveFile(const WaveLayout& layout, const std::vector<double>& mono) {
    std::string data;
    for (double v : mono) {
        const int16_t q = static_cast<int16_t>(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0));
        for (int c = 0; c < layout.channels; ++c) PutLe(data, static_cast<uint16_t>(q), 2);
    }
    std::string body = "WAVE";
    body += "fmt ";
    PutLe(body, 16, 4);
    PutLe(body, 1, 2);
    PutLe(body, layout.channels, 2);
    PutLe(body, layout.rate, 4);
    PutLe(body, layout.rate * layout.channels * 2, 4);
    PutLe(body, layout.channels * 2, 2);
    PutLe(body, 16, 2);
    if (layout.extraChunks) {
        const std::string bext = BextBody(layout.description);
        body += "bext";
        PutLe(body, static_cast<uint32_t>(bext.size()), 4);
        body += bext;
        body += "junk";
        PutLe(body, 74, 4);
        body.append(74, '\0');
    }
    body += "data";
    PutLe(body, static_cast<uint32_t>(data.size()), 4);
    body += data;
    std::string file = "RIFF";
    PutLe(file, static_cast<uint32_t>(body.size()), 4);
    return file + body;
}

// What an interrupted run must remove: espeak-ng's scratch folder. Set
// before it exists, read by the signal handler.
char scratchFile[4096];
char scratchFolder[4096];
volatile sig_atomic_t haveScratch = 0;

void CopyPath(char (&to)[4096], const std::string& from) {
    std::snprintf(to, sizeof to, "%s", from.c_str());
}

void RemoveOwnFilesAndDie(int signal) {
    if (haveScratch) {
        unlink(scratchFile);
        rmdir(scratchFolder);
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The table of wave layouts: every file the game embeds, with the channels,
// rate and sample bytes it must have.
const WaveLayout WAVE_LAYOUTS[] = {
    {"bang.wav", 1, 44100, 17604, false, "Velmarond: a pellet hits the ground"},
    {"barrier.wav", 2, 22050, 176400, false, "Velmarond: DESTROY THESE BARRIERS"},
    {"enter.wav", 1, 32000, 4608000, true, "Velmarond: background track"},
    {"grab.wav", 1, 44100, 85552, false, "Velmarond: a pellet picked up"},
    {"pellets.wav", 2, 22050, 176400, true, "Velmarond: GRAB THE PELLETS"},
    {"ptero.wav", 2, 22050, 176400, true, "Velmarond: SHOOT THE PTERODACTYLS"},
    {"pterogone.wav", 1, 44100, 50298, false, "Velmarond: a pterodactyl bursts"},
    {"walldown.wav", 1, 44100, 37664, false, "Velmarond: a barrier crashes down"},
    {"wallsaway.wav", 1, 22050, 203498, false, "Velmarond: the barriers blown away"},
    {"welcome.wav", 2, 22050, 176400, true, "Velmarond: WELCOME TO VELMAROND"},
};

// Makes the ten files in outDir, using scratch for espeak-ng's output; 0 when
// all were written. A file that cannot be written stops the run.
int MakeSounds(const std::string& outDir, const std::string& scratch) {
    int failures = 0;
    for (const WaveLayout& layout : WAVE_LAYOUTS) {
        const size_t frames = layout.dataBytes / (2u * layout.channels);
        const int rate = static_cast<int>(layout.rate);
        const std::string file = layout.file;
        std::vector<double> mono;
        if (file == "bang.wav")
            mono = Bang(rate, frames);
        else if (file == "enter.wav")
            mono = BackgroundTrack();
        else if (file == "grab.wav")
            mono = Grab(rate, frames);
        else if (file == "pterogone.wav")
            mono = PteroGone(rate, frames);
        else if (file == "walldown.wav")
            mono = WallDown(rate, frames);
        else if (file == "wallsaway.wav")
            mono = WallsAway(rate, frames);
        else {
            // The description holds the words of the line after its prefix.
            const std::string text =
                std::string(layout.description).substr(std::strlen("Velmarond: "));
            mono = VoiceLine(text, rate, frames, scratch);
            if (mono.empty()) {
                std::fprintf(stderr, "make-sounds: espeak-ng could not speak \"%s\"\n",
                             text.c_str());
                ++failures;
                continue;
            }
        }
        if (mono.size() != frames) {
            std::fprintf(stderr, "make-sounds: %s came out %zu frames, not %zu\n", layout.file,
                         mono.size(), frames);
            ++failures;
            continue;
        }
        // Written whole beside the target and renamed in, or not at all.
        std::string error;
        if (!platform::WriteWholeFile(outDir + "/" + file, WaveFile(layout, mono), &error)) {
            std::fprintf(stderr, "make-sounds: cannot write %s\n", error.c_str());
            return 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-sounds OUTDIR\n");
        return 2;
    }
    // espeak-ng writes each spoken line into a folder of our own, where no one
    // else can put or take a file of the same name.
    // A file-size limit makes a write fail, to be reported like any other, instead
    // of killing the run; an interrupted run takes its own files away with it.
    std::signal(SIGXFSZ, SIG_IGN);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemoveOwnFilesAndDie);
    const char* tmp = std::getenv("TMPDIR");
    std::string scratchDir =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/make-sounds-XXXXXX";
    if (scratchDir.size() + 16 >= sizeof scratchFolder || mkdtemp(scratchDir.data()) == nullptr) {
        std::fprintf(stderr, "make-sounds: cannot make a scratch folder in %s: %s\n",
                     tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", std::strerror(errno));
        return 1;
    }
    const std::string scratch = scratchDir + "/line.wav";
    CopyPath(scratchFolder, scratchDir);
    CopyPath(scratchFile, scratch);
    haveScratch = 1;
    const int status = MakeSounds(argv[1], scratch);
    unlink(scratch.c_str());
    rmdir(scratchDir.c_str());
    return status;
}
