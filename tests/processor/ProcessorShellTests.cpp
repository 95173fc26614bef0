/*
 * Checks what a host sees of the processor apart from its sound: the bus layouts it accepts, its
 * names and single program, the values it publishes before any audio, how it is released and how
 * it is created. Each test builds its own processor, while processors alive at the same time share
 * one asset store. The layout rules are a table of cases run through the processor's own check,
 * and three of its rows also go through JUCE's.
 */
#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "rack_ui/AssetStore.h"
#include "tests/helpers/ProcessorTestAccess.h"

namespace
{
    using Set = juce::AudioChannelSet;

    // Inputs are listed main first, then sidechain. A missing entry means that the bus does not
    // exist, while a disabled set means that it exists but is switched off.
    struct LayoutCase
    {
        const char* what;
        std::vector<Set> inputs;
        std::vector<Set> outputs;
        bool accepted;
    };

    juce::AudioProcessor::BusesLayout makeLayout (const LayoutCase& c)
    {
        juce::AudioProcessor::BusesLayout layout;

        for (const auto& s : c.inputs)
            layout.inputBuses.add (s);

        for (const auto& s : c.outputs)
            layout.outputBuses.add (s);

        return layout;
    }
}

TEST (ProcessorShell, BusLayoutRules)
{
    // The rows say that main input and output must both exist and match, as mono or stereo, while
    // the sidechain may be missing, off, mono or stereo, and may be wider than the main bus.
    const LayoutCase cases[] {
        { "default: stereo, sidechain off", { Set::stereo(), Set::disabled() }, { Set::stereo() }, true },
        { "mono in, mono out", { Set::mono(), Set::disabled() }, { Set::mono() }, true },
        { "mono in, stereo out", { Set::mono(), Set::disabled() }, { Set::stereo() }, false },
        { "stereo in, mono out", { Set::stereo(), Set::disabled() }, { Set::mono() }, false },
        { "5.1 both ways", { Set::create5point1(), Set::disabled() }, { Set::create5point1() }, false },
        { "mono sidechain", { Set::stereo(), Set::mono() }, { Set::stereo() }, true },
        { "stereo sidechain", { Set::stereo(), Set::stereo() }, { Set::stereo() }, true },
        { "stereo sidechain on mono main", { Set::mono(), Set::stereo() }, { Set::mono() }, true },
        { "three-channel sidechain", { Set::stereo(), Set::createLCR() }, { Set::stereo() }, false },
        { "no sidechain bus at all", { Set::stereo() }, { Set::stereo() }, true },
        { "no input bus", {}, { Set::stereo() }, false },
        { "no output bus", { Set::stereo() }, {}, false },
    };

    RuzaRezeProcessor proc;

    for (const auto& c : cases)
        EXPECT_EQ (proc.isBusesLayoutSupported (makeLayout (c)), c.accepted) << c.what;

    // What JUCE's own check makes of the rules, with all three buses present.
    EXPECT_TRUE (proc.checkBusesLayoutSupported (makeLayout (cases[0])));
    // Rows are picked by position: 2 is mono in with stereo out, and 8 is the three-channel
    // sidechain. A row inserted above them would shift these numbers.
    EXPECT_FALSE (proc.checkBusesLayoutSupported (makeLayout (cases[2])));
    EXPECT_FALSE (proc.checkBusesLayoutSupported (makeLayout (cases[8])));
}

TEST (ProcessorShell, DeclaresThreeNamedBuses)
{
    RuzaRezeProcessor proc;
    // Asserted fatally, because getBus returns null for a bus that does not exist and the pointers
    // are used below.
    ASSERT_EQ (proc.getBusCount (true), 2);
    ASSERT_EQ (proc.getBusCount (false), 1);

    const auto* input = proc.getBus (true, 0);
    const auto* output = proc.getBus (false, 0);
    const auto* sidechain = proc.getBus (true, 1);

    EXPECT_EQ (input->getName(), "Input");
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (sidechain->getName(), "Sidechain");
    EXPECT_EQ (input->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (sidechain->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
    EXPECT_FALSE (sidechain->isEnabled());
}

TEST (ProcessorShell, IdentityAndPrograms)
{
    RuzaRezeProcessor proc;
    EXPECT_EQ (proc.getName(), "Corvane");
    EXPECT_EQ (proc.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (proc.acceptsMidi());
    EXPECT_FALSE (proc.producesMidi());
    EXPECT_FALSE (proc.isMidiEffect());
    EXPECT_TRUE (proc.hasEditor());

    EXPECT_EQ (proc.getNumPrograms(), 1);
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.getProgramName (0), "Default");
    EXPECT_EQ (proc.getProgramName (1), "");
    EXPECT_EQ (proc.getProgramName (-1), "");

    // There is one fixed program, so selecting one out of range and renaming the first must both
    // change nothing.
    proc.setCurrentProgram (3);
    proc.changeProgramName (0, "Renamed");
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (proc.getProgramName (0), "Default");
}

TEST (ProcessorShell, PublishesRestValuesUntilTheFirstBlock)
{
    RuzaRezeProcessor proc;
    EXPECT_EQ (proc.fetGainReductionDb.load(), 0.0f);
    EXPECT_EQ (proc.optoGainReductionDb.load(), 0.0f);
    EXPECT_EQ (proc.limiterGainReductionDb.load(), 0.0f);
    EXPECT_FALSE (proc.sidechainPresent.load());
    EXPECT_EQ (proc.dragModuleIndex.load(), -1);
    EXPECT_EQ (proc.currentPresetIndex.load(), 0);

    EXPECT_EQ (proc.waveformRing.generation.load(), 0);
    EXPECT_EQ (proc.preWidthRing.generation.load(), 0);
    EXPECT_EQ (proc.postWidthRing.generation.load(), 0);

    for (int i = 0; i < scopeRingSize; ++i)
    {
        ASSERT_EQ (proc.waveformRing.samples[i].load(), 0.0f);
        ASSERT_EQ (proc.preWidthRing.left[i].load(), 0.0f);
        ASSERT_EQ (proc.postWidthRing.right[i].load(), 0.0f);
    }
}

TEST (ProcessorShell, ReleaseResourcesEndsADragAtOnce)
{
    RuzaRezeProcessor proc;
    ProcessorTestAccess access (proc);

    proc.dragModuleIndex = ModuleIds::opto;
    auto* fades = access.dragFades();
    // A position of 0 is fully faded out and one equal to length is fully in. So opto is part-way
    // out and fet still has its whole fade-in to go, and the release must complete both.
    fades[ModuleIds::opto].fadingOut = true;
    fades[ModuleIds::opto].position = 10;
    fades[ModuleIds::fet].position = 0;

    proc.releaseResources();

    EXPECT_EQ (proc.dragModuleIndex.load(), -1);

    for (int k = 0; k < ModuleIds::count; ++k)
    {
        EXPECT_FALSE (fades[k].fadingOut) << k;
        EXPECT_EQ (fades[k].position, fades[k].length) << k;
    }
}

TEST (ProcessorShell, ProcessorsShareOneAssetStoreThatOutlivesThem)
{
    std::weak_ptr<ui::EmbeddedAssetStore> watch;

    {
        auto first = std::make_unique<RuzaRezeProcessor>();
        auto second = std::make_unique<RuzaRezeProcessor>();
        ASSERT_NE (first->sharedAssetStore, nullptr);
        EXPECT_EQ (first->sharedAssetStore, second->sharedAssetStore);
        watch = first->sharedAssetStore;

        // This hold must be taken before the resets, since watch is a weak pointer and keeps
        // nothing alive.
        auto editorHold = ui::getSharedAssetStore();
        first.reset();
        second.reset();
        EXPECT_FALSE (watch.expired());
    }

    // The last hold ended with the block above. This fails if anything else in the process still
    // owns the store, the shared getter included.
    EXPECT_TRUE (watch.expired());
}

TEST (ProcessorShell, EntryPointMakesTheProcessor)
{
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    // A null result fails here too, since dynamic_cast of null gives null.
    EXPECT_NE (dynamic_cast<RuzaRezeProcessor*> (p.get()), nullptr);
}
