/*
 * Draws a waveform as successive sweeps of phosphor dots. pullFromRing copies a span from the ring
 * and hands it to pushSamples, which either waits for a trigger (sweepIndex -1) or plots one sweep
 * point per sample, joined to the last. That state lives in scope between calls, so a sweep may
 * span several frames. tick fades the light and requests repaints, and paint draws the trace
 * between bezel and glass.
 */
#include "rack_ui/PhosphorWaveScope.h"

#include <cmath>

#include "rack_ui/RackFonts.h"

namespace
{
    constexpr int sweepPoints = 256;
}

void PhosphorWaveScope::Scope::restartTrigger() noexcept
{
    sweepIndex = -1;
    waitCount = 0;
    // Disarming means that a new dip below -0.001 must come before the next trigger.
    armed = false;
    hasLastPoint = false;
}

PhosphorWaveScope::PhosphorWaveScope (const ui::AssetRef& assetRef) : assets (&assetRef)
{
    setOpaque (false);
    setInterceptsMouseClicks (false, false);
}

PhosphorWaveScope::~PhosphorWaveScope() = default;

void PhosphorWaveScope::pullFromRing (const std::atomic<float>* ring, int writeIndex, std::uint32_t generation,
                                      int expected)
{
    if (ring == nullptr)
        return;

    const auto span = scope.reader.read (writeIndex, generation, expected);
    copyRingSpan (ring, span, scopeRingSize, scope.samples.data());
    pushSamples (scope.samples.data(), span.count, span.overrun, span.speed);
}

void PhosphorWaveScope::pushSamples (const float* samples, int count, bool overrun, float speed)
{
    auto& s = scope;
    s.energy = speed * 0.14f;

    if (count < 1 || samples == nullptr)
        return;

    // Lost samples break the sweep; start over on the fresh ones.
    if (overrun)
        s.restartTrigger();

    float level = 0.0f;

    // Non-finite samples are left out, so a span holding nothing else counts as silence.
    for (int i = 0; i < count; ++i)
        if (std::isfinite (samples[i]))
            level = std::max (level, std::abs (samples[i]));

    // Silence never sweeps.
    if (level < 0.0001f)
    {
        s.restartTrigger();
        return;
    }

    auto& grid = s.renderer.mainGrid;

    for (int n = 0; n < count; ++n)
    {
        const float v = std::isfinite (samples[n]) ? samples[n] : 0.0f;

        if (s.sweepIndex < 0)
        {
            // Tested before arming, and armed needs a real dip, so noise around zero does not
            // trigger: -0.0005, 0.0002 is ignored, while -0.002, -0.0004, 0.001 fires on the third
            // sample.
            const bool fire = s.armed && v >= 0.0f && s.previousSample < 0.0f;

            if (v < -0.001f)
                s.armed = true;

            s.previousSample = v;

            if (! fire)
            {
                s.waitCount += 1;

                // The 256th sample without a trigger falls through and becomes point 0 itself.
                if (s.waitCount < sweepPoints)
                    continue;
            }

            // Triggered, or free-running after a whole sweep's worth of waiting.
            s.sweepIndex = 0;
            s.waitCount = 0;
            s.armed = false;
            s.hasLastPoint = false;
        }

        const int i = s.sweepIndex;
        // Grid cells, two per design unit: point 0 lands at 6 and point 255 at 314. A sample of 0
        // gives y = 85, and 1 gives 11.
        const float x = ((float) i / 255.0f * 154.0f + 3.0f) / 160.0f * 320.0f;
        const float y = (42.5f - juce::jlimit (-1.03f, 1.03f, v) * 37.0f) / 85.0f * 170.0f;

        if (! s.hasLastPoint)
        {
            // The first point is a lone dot, so no line runs back from the end of the earlier
            // sweep.
            grid.deposit (x / 320.0f, y / 170.0f, s.energy);
        }
        else
        {
            // Dots at most 0.7 cells apart; a steep segment gets more light in
            // total but less per dot.
            const float dx = x - s.lastX;
            const float dy = y - s.lastY;
            // A segment of 10 cells gets 15 dots of energy / 3.87 each. The cap of 96 bounds the
            // work on very steep jumps.
            const int steps = juce::jlimit (1, 96, (int) std::ceil (std::sqrt (dx * dx + dy * dy) / 0.7f));
            const float dotEnergy = s.energy / std::sqrt ((float) steps);

            // Starts at 1 because the previous point has already lit the segment's start.
            for (int j = 1; j <= steps; ++j)
            {
                const float t = (float) j / (float) steps;
                grid.deposit ((s.lastX + dx * t) / 320.0f, (s.lastY + dy * t) / 170.0f, dotEnergy);
            }
        }

        s.lastX = x;
        s.lastY = y;
        s.hasLastPoint = true;
        s.sweepIndex = i + 1;

        if (s.sweepIndex >= sweepPoints)
            s.restartTrigger();

        s.previousSample = v;
    }
}

void PhosphorWaveScope::tick (double dt, bool repaintAllowed)
{
    auto& s = scope;
    s.renderer.mainGrid.decay (dt);
    const bool visible = s.renderer.mainGrid.peak >= phosphorLitThreshold;

    if (repaintAllowed && (visible || s.wasVisible))
    {
        // Left unchanged while repaints are disallowed, so the clearing repaint is not lost.
        s.wasVisible = visible;
        s.renderer.dirty = true;
        repaint();
    }
}

void PhosphorWaveScope::paint (juce::Graphics& g)
{
    const bool unplugged = isRackUnplugged (this);

    if (bezelIndex == -1)
    {
        const auto& manifest = assets->store->manifest;
        bezelIndex = manifest.indexOf ("scope.bezel");
        glassIndex = manifest.indexOf ("scope.glass.wave");
    }

    const float s = (float) getWidth() / 170.0f;
    assets->drawAsset (g, bezelIndex, {}, s);

    if (! unplugged)
        scope.renderer.draw (g, s);

    assets->drawAsset (g, glassIndex, {}, s);
}
