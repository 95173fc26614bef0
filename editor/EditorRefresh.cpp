/*
 * Brings the processor's state to the screen on two clocks. The timer callback compares parameters
 * with what is shown and hands gain reduction and lamp states to the panels. refreshDisplays runs
 * once per display frame, estimates the frame period, derives from it which frames are meter and
 * scope ticks, and then feeds the rings to the scopes before ticking them.
 */
#include "editor/RuzaRezeEditor.h"

#include "rack_ui/SampleRingReader.h"

#include <cmath>

void RuzaRezeEditor::timerCallback()
{
    if (routingIndexFromRaw (routingStateValue->load()) != appliedRoutingIndex)
    {
        // Automation, a preset or a state load moved the rack; a drag in
        // progress is abandoned.
        clearDragState();
        // clearDragState has to run before this, while slotOrder still holds the panels it makes
        // visible. Animations stop before the layout, or one still running would carry its panel
        // back towards the old slot.
        applyRoutingFromParameter();
        animator.cancelAllAnimations (true);
        layoutRackSlots();
        repaint();
    }

    for (auto* panel : slotOrder)
        panel->setBrightness (panel->isBypassed() ? 0.45f : 1.0f);

    presetSelector.refreshModifiedState();

    fetPanel.getVuMeter().setGainReductionDb (processorRef.fetGainReductionDb.load());

    // Read once, so both lamps show the same state within a tick.
    const bool present = processorRef.sidechainPresent.load();
    fetPanel.updateExtKeyButton (fetPanel.getExtKeyButton(), present);
    optoPanel.updateExtKeyButton (optoPanel.getExtKeyButton(), present);

    optoPanel.getVuMeter().setGainReductionDb (processorRef.optoGainReductionDb.load());

    // The look is redone only when the switch differs from what is shown, not on every tick.
    if (const bool on = volMatchValue->load() > 0.5f; on != volMatchOnShown)
        showVolMatchLook (on);

    limiterMeter.setGainReductionDb (processorRef.limiterGainReductionDb.load());

    if (const bool on = limitOnValue->load() > 0.5f; on != limiterOnShown)
        showLimiterLook (on);

    if (const bool on = fyxOnValue->load() > 0.5f; on != fyxOnShown)
        showCharacterLook (on);
}

// The first valid frame sets framePeriod outright; later ones move it by a twentieth of the
// difference. With a period of 10 ms, a 50 ms frame counts as 20 ms and gives 10.5 ms.
void RuzaRezeEditor::refreshDisplays (double timestamp)
{
    // The first call has no earlier time to subtract, and its zero leaves the estimate untouched.
    const double dt = hasLastVBlankTime ? timestamp - lastVBlankTime : 0.0;
    lastVBlankTime = timestamp;
    hasLastVBlankTime = true;

    // Stalls and hidden windows leave the estimate alone; one long frame
    // counts as two periods at most.
    if (std::isfinite (dt) && dt > 0.0 && dt < 0.1)
        framePeriod = framePeriod > 0.0 ? framePeriod + (std::min (2.0 * framePeriod, dt) - framePeriod) * 0.05 : dt;

    ++framesSinceMeterTick;
    scopeTickDue = false;

    // Whole frames per meter tick: an interval of 33 ms at 16.7 ms a frame would give 2. Until a
    // period is known, every frame is a tick.
    const int meterEvery = framePeriod > 0.0 ? (int) std::max (1L, std::lround (meterInterval / framePeriod)) : 1;
    const bool meterTick = framesSinceMeterTick >= meterEvery;

    if (meterTick)
    {
        // Scope ticks fall only on meter ticks, so they are counted in those. A ratio of 2.03
        // gives 2, one of 2.2 gives 3.
        ++meterTicksSinceScopeTick;
        framesSinceMeterTick = 0;

        // A ratio just above a whole number counts as that number.
        const int scopeEvery = framePeriod > 0.0
                                   ? std::max (1, (int) std::ceil (scopeInterval / (meterEvery * framePeriod) - 0.05))
                                   : 1;

        if (meterTicksSinceScopeTick >= scopeEvery)
        {
            meterTicksSinceScopeTick = 0;
            scopeTickDue = true;
        }
    }

    fetPanel.getVuMeter().tick (dt, meterTick);
    optoPanel.getVuMeter().tick (dt, meterTick);
    limiterMeter.tick (dt, meterTick);

    // The rings fill at the oversampled rate, but a count of host-rate samples
    // is what the readers compare with.
    const double rate = processorRef.getSampleRate();
    // A rate of 48000 Hz and 1/64 s give 750 samples. The cap keeps the conversion within int, and
    // -1 stands for no usable rate or time.
    const int expected = rate > 0.0 && dt > 0.0 ? (int) std::min (rate * dt, 1000000.0) : -1;

    // One position serves both channels, so left and right stay paired.
    const auto pre = loadRingPosition (processorRef.preWidthRing);
    preWidthPanel.getImager().pushSamples (processorRef.preWidthRing.left, processorRef.preWidthRing.right,
                                           pre.writeIndex, pre.generation, expected);

    const auto post = loadRingPosition (processorRef.postWidthRing);
    postWidthPanel.getImager().pushSamples (processorRef.postWidthRing.left, processorRef.postWidthRing.right,
                                            post.writeIndex, post.generation, expected);

    const auto wave = loadRingPosition (processorRef.waveformRing);
    saturationPanel.getWaveScope().pullFromRing (processorRef.waveformRing.samples, wave.writeIndex, wave.generation,
                                                 expected);

    // Ticked after the rings are read, so a due tick can already use this frame's samples.
    preWidthPanel.getImager().tick (dt, scopeTickDue);
    postWidthPanel.getImager().tick (dt, scopeTickDue);
    saturationPanel.getWaveScope().tick (dt, scopeTickDue);
}
