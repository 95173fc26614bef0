/*
 * Sets the plug-in up around its parameter tree and supplies what each block needs from it.
 * Construction builds the oversamplers, then resolves parameter ids to raw-value pointers, so that
 * reading a parameter later is a plain atomic load without a lookup. The rack runs through a table
 * of member functions indexed by module id, and its stages share one buffer, each hearing the
 * result of the one before.
 */
#include "processor/RuzaRezeProcessor.h"

#include <algorithm>

#include "rack_ui/AssetStore.h"
#include "editor/RuzaRezeEditor.h"

namespace
{
    // The exponent is a power of two: 1 gives 2x, 2 gives 4x. The last argument leaves JUCE's
    // integer-latency option off, so the reported latency may have a fractional part.
    std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (int factorExponent)
    {
        return std::make_unique<juce::dsp::Oversampling<float>> (
            2, (size_t) factorExponent, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    }

    bool isMonoOrStereo (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    }
}

// Entries stand in ModuleIds order, since runStagesInOrder() uses a module id as the index; a new
// or moved id needs the same change here.
const std::array<RuzaRezeProcessor::StageFunction, ModuleIds::count> RuzaRezeProcessor::stageTable {
    &RuzaRezeProcessor::processSaturation, &RuzaRezeProcessor::processFet,       &RuzaRezeProcessor::processOpto,
    &RuzaRezeProcessor::processPreWidth,   &RuzaRezeProcessor::processPostWidth,
};

// The sidechain has to stay the second input, because isBusesLayoutSupported() looks it up as
// input bus 1.
juce::AudioProcessor::BusesProperties RuzaRezeProcessor::makeBuses()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false);
}

RuzaRezeProcessor::RuzaRezeProcessor()
    : juce::AudioProcessor (makeBuses()),
      apvts (*this, nullptr, "Parameters", createParameterLayout()),
      sharedAssetStore (ui::getSharedAssetStore())
{
    mainOversampler2x = makeOversampler (1);
    mainOversampler4x = makeOversampler (2);
    sidechainOversampler2x = makeOversampler (1);
    sidechainOversampler4x = makeOversampler (2);

    // Must come after apvts is constructed, which is what registers the parameters looked up here.
    cacheParameterPointers();
}

RuzaRezeProcessor::~RuzaRezeProcessor() = default;

const juce::String RuzaRezeProcessor::getName() const { return "Corvane"; }

void RuzaRezeProcessor::releaseResources() { resetDragFades(); }

double RuzaRezeProcessor::getTailLengthSeconds() const { return 0.0; }
bool RuzaRezeProcessor::acceptsMidi() const { return false; }
bool RuzaRezeProcessor::producesMidi() const { return false; }
bool RuzaRezeProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* RuzaRezeProcessor::createEditor() { return new RuzaRezeEditor (*this); }
bool RuzaRezeProcessor::hasEditor() const { return true; }

// Factory presets are kept apart from host programs, in currentPresetIndex, so a program change
// from the host alters nothing.
int RuzaRezeProcessor::getNumPrograms() { return 1; }
int RuzaRezeProcessor::getCurrentProgram() { return 0; }
void RuzaRezeProcessor::setCurrentProgram (int) {}

// VST3 conformance checks reject a program list whose one program has no name.
const juce::String RuzaRezeProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }

void RuzaRezeProcessor::changeProgramName (int, const juce::String&) {}

bool RuzaRezeProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();

    if (! isMonoOrStereo (out))
        return false;

    // Mono to mono and stereo to stereo pass; mono to stereo does not. The sidechain's width is
    // free of this rule.
    if (layouts.getMainInputChannelSet() != out)
        return false;

    if (layouts.inputBuses.size() < 2)
        return true;

    const auto sidechain = layouts.getChannelSet (true, 1);
    // A size of 0 is a disabled sidechain bus.
    return sidechain.size() == 0 || isMonoOrStereo (sidechain);
}

void RuzaRezeProcessor::resetDragFades() noexcept
{
    dragModuleIndex.store (ModuleIds::none, std::memory_order_relaxed);

    for (auto& fade : dragFades)
    {
        // A full position is a wet share of 1: with fadingOut false, step() then leaves it there.
        fade.position = fade.length;
        fade.fadingOut = false;
    }
}

void RuzaRezeProcessor::cacheParameterPointers()
{
    for (size_t i = 0; i < cachedParameters.size(); ++i)
    {
        // Entry i must belong to Param value i, as param() indexes both arrays by the enum. An id
        // the layout does not create would leave a null pointer here.
        rawValuePointers[i] = apvts.getRawParameterValue (cachedParameters[i].id);

        if (auto* p = apvts.getParameter (cachedParameters[i].id))
            cachedDefaults[i] = p->convertFrom0to1 (p->getDefaultValue());
    }

    signatureValues.clear();

    for (auto* p : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
        {
            const auto id = ranged->getParameterID();

            const bool excluded = std::any_of (signatureExcludedIds.begin(), signatureExcludedIds.end(),
                                               [&id] (const char* e) { return id == e; });

            if (! excluded)
                signatureValues.push_back (
                    { apvts.getRawParameterValue (id), ranged->convertFrom0to1 (ranged->getDefaultValue()) });
        }
    }
}

// The growing weights make the sum depend on which parameter holds which value: 0.2 and 0.8 give
// about 1.494, swapped about 1.124. A NaN is replaced first, since a NaN sum would never compare
// equal, even to itself.
double RuzaRezeProcessor::computeParameterSignature() const noexcept
{
    double sum = 0.0;
    double weight = 1.0;

    for (const auto& v : signatureValues)
    {
        sum += (double) orDefault (v.value->load (std::memory_order_relaxed), v.defaultValue) * weight;
        weight *= 1.6180339887;

        // Keeps late parameters from drowning early ones: after 29 entries the weight is about
        // 1149851 and folds back to about 2.15.
        if (weight > 1000000.0)
            weight = weight * 0.000001 + 1.0;
    }

    return sum;
}

void RuzaRezeProcessor::runStagesInOrder (juce::AudioBuffer<float>& buffer, const RoutingOrder& order)
{
    // Order {0, 3, 1, 4, 2}, index 13, runs saturation, pre width, FET, post width, opto. Each
    // entry must be a real module id; ModuleIds::none would index outside the table.
    for (const int module : order)
        (this->*stageTable[(size_t) module]) (buffer);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new RuzaRezeProcessor(); }
