/*
 * Turns the constant parameter table into the live JUCE parameters. createParameterLayout walks
 * the rows in order and builds one parameter object for each, asking choiceTextsFor for the
 * entries of a list.
 */
#include "processor/ParameterTable.h"

#include "processor/RoutingCodec.h"

juce::StringArray choiceTextsFor (ChoiceTexts which)
{
    // A text's position is the value that the parameter holds, so inserting or reordering entries
    // changes what stored indices mean.
    switch (which)
    {
        case ChoiceTexts::fetRatio: return { "4:1", "8:1", "12:1", "20:1", "All" };
        case ChoiceTexts::stereoMode: return { "L/R", "M/S", "Mid", "Side" };
        case ChoiceTexts::routing:
        {
            juce::StringArray texts;

            // Text k describes routing index k, which keeps the list in step with
            // decodeRoutingOrder.
            for (int k = 0; k < numRoutingOrders; ++k)
                texts.add (routingOrderText (k));

            return texts;
        }
        case ChoiceTexts::none: break;
    }

    return {};
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& def : parameterTable)
    {
        const juce::ParameterID id { def.id, def.versionHint };

        switch (def.kind)
        {
            case ParameterKind::floating:
                layout.add (std::make_unique<juce::AudioParameterFloat> (
                    id, def.name, juce::NormalisableRange<float> (def.minimum, def.maximum, def.step, def.skew),
                    def.defaultValue));
                break;

            case ParameterKind::toggle:
                layout.add (std::make_unique<juce::AudioParameterBool> (id, def.name, def.defaultValue > 0.5f));
                break;

            case ParameterKind::choice:
                // JUCE derives a list's range from the number of texts, so the row's minimum,
                // maximum and step are not used here.
                layout.add (std::make_unique<juce::AudioParameterChoice> (id, def.name, choiceTextsFor (def.choices),
                                                                          (int) def.defaultValue));
                break;
        }
    }

    return layout;
}
