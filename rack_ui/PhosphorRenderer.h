#pragma once

#include <memory>
#include <vector>

#include <juce_graphics/juce_graphics.h>

// Below one step of an 8-bit channel a trace or marker is dark.
inline constexpr float phosphorLitThreshold = 1.0f / 255.0f;

// The scope's 160 x 85 window inside its bezel, at physical scale s.
inline juce::Rectangle<float> phosphorWindowArea (float s) noexcept
{
    return { 5.0f * s, 5.0f * s, 160.0f * s, 85.0f * s };
}

// A grid of light energy: samples deposit into it, it fades by half every
// 60 ms. Cells are row-major, index y * width + x.
struct PhosphorGrid
{
    PhosphorGrid (int gridWidth, int gridHeight);

    void decay (double dt) noexcept;
    void deposit (float x, float y, float energy) noexcept;

    int width;
    int height;
    std::vector<float> cells;
    float peak = 0.0f;   // never below the largest cell since the last clear
};

// Normalised correlation of two signals, -1..1; 0 when there is no energy.
float stereoCorrelation (const float* a, const float* b, int n) noexcept;

// Turns one or two phosphor grids into the amber (and red) glowing image of a
// scope's 160 x 85 window, at two cells per design unit.
class PhosphorRenderer
{
public:
    static constexpr int gridWidth = 320;
    static constexpr int gridHeight = 170;
    static constexpr int cellCount = gridWidth * gridHeight;

    explicit PhosphorRenderer (bool withSecondTrace);

    // s is the design scale, component width / 170.
    void draw (juce::Graphics& g, float s);

    PhosphorGrid mainGrid;
    PhosphorGrid secondGrid;
    const bool hasSecondTrace;
    juce::Image image;

    // Aligned for vector loads in the blur.
    struct alignas (32) CellBuffer
    {
        float v[cellCount];
    };

    std::unique_ptr<CellBuffer> blurMain;
    std::unique_ptr<CellBuffer> blurSecond;
    std::unique_ptr<CellBuffer> blurTemp;
    std::vector<float> columnSums;
    bool hasContent = false;
    bool dirty = false;

private:
    void renderImage();
    void blur (const float* src, float* dst) noexcept;
};
