// What the game shows over its own picture without being part of it: the
// dimmed picture with "PAUSED" while the game waits, and the volume's line
// for a moment after the player changes it. It is drawn by a device of its
// own, so the game's device, its states and the frames it records never see
// it: the game plays and records the same with or without it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"

class VectorFont;

struct OverlayLine {
    std::string text;   // capitals and . , ! ? in the game's font; anything else takes a place
    float x, y, scale;  // in the font's text space: x and y from -400 to 400
};

// `text` centred across the picture at height y.
OverlayLine CentredLine(const std::string& text, float y, float scale);

class Overlay {
  public:
    // On the graphics runtime the game's device comes from; made when first
    // needed, so a game that never shows it makes nothing.
    explicit Overlay(platform::GraphicsSystem* graphics) : graphics_(graphics) {}
    ~Overlay();

    // The record that draws over the last picture: dimmed to half when
    // `dim`, then `lines` in white. Null when there is no device to draw with.
    const platform::FrameRecord* Build(bool dim, const std::vector<OverlayLine>& lines);

  private:
    bool Make();

    platform::GraphicsSystem* graphics_;
    std::unique_ptr<platform::Device> device_;
    std::unique_ptr<VectorFont> font_;
    std::unique_ptr<platform::VertexBuffer> shade_;
    platform::Material white_{}, black_{};
    bool failed_ = false;
};

// The volume's line: "VOLUME" and a bar of ten places, one filled for each
// ten of the level ("VOLUME IIIIIII..."), or "MUTED".
std::string VolumeText(int level, bool muted);
