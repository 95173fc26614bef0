/*
 * Runs the built VST3 module the way a host does: scan the bundle, create an instance, then drive
 * it through JUCE's hosting classes and compare what comes back. The first tests need no screen
 * and cover description, buses, parameters, saved state, audio and latency. The DisplayHost tests
 * open the editor on a private X server, work it with real pointer events from xdotool, and judge
 * the result from parameter events and screenshots. Because the editor's work happens on the
 * message loop, those tests wait with display::waitFor, which runs that loop between polls.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/helpers/ExpectedParameters.h"
#include "tests/host/DisplaySession.h"

#include <mutex>
#include <vector>

// Loads the built bundle through JUCE's VST3 hosting and checks what a host sees.

namespace
{
    // The module sits at Corvane.vst3/Contents/x86_64-linux/Corvane.so.
    const juce::String bundlePath = juce::File (CORVANE_VST3_MODULE)
                                        .getParentDirectory()
                                        .getParentDirectory()
                                        .getParentDirectory()
                                        .getFullPathName();

    // Null when the scan finds no plug-in, so callers have to check. The result is a copy because
    // the OwnedArray deletes its own descriptions on return.
    std::unique_ptr<juce::PluginDescription> describeBundle()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath);

        if (types.isEmpty())
            return {};

        return std::make_unique<juce::PluginDescription> (*types[0]);
    }

    // Scans the bundle afresh on each call and returns an independent instance, which lets a test
    // hold two side by side. An error text fails the running test but does not stop it, so the
    // caller still has to assert that the pointer is not null.
    std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int block = 512)
    {
        auto description = describeBundle();

        if (description == nullptr)
            return {};

        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, rate, block, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return instance;
    }

    // Matches the whole displayed name, asked for at up to 100 characters. The pointer belongs to
    // the plug-in and is null when no name matches, for instance after a parameter was renamed.
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;

        return nullptr;
    }
}

TEST (Host, DescribesThePlugin)
{
    auto d = describeBundle();
    ASSERT_NE (d, nullptr) << "no plug-in found in " << bundlePath;
    EXPECT_EQ (d->name, "Corvane");
    EXPECT_EQ (d->manufacturerName, "Marrowtone");
    EXPECT_EQ (d->version, "1.0.1");
    EXPECT_EQ (d->category, "Fx");
    EXPECT_EQ (d->pluginFormatName, "VST3");
    EXPECT_FALSE (d->isInstrument);
    EXPECT_EQ (d->numInputChannels, 2);
    EXPECT_EQ (d->numOutputChannels, 2);
}

TEST (Host, BusesAndLayouts)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    EXPECT_EQ (plugin->getName(), "Corvane");

    ASSERT_EQ (plugin->getBusCount (true), 2);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
    EXPECT_EQ (plugin->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

    using Set = juce::AudioChannelSet;
    // The order of the add calls is the bus index: main input 0, sidechain input 1.
    auto layout = [] (Set in, Set sidechain, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.inputBuses.add (sidechain);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::mono(), Set::mono())));
    // Stereo key and output do not make up for a mono main input: this mix of widths has to be
    // refused.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo(), Set::stereo())));

    EXPECT_TRUE (plugin->enableAllBuses());
    EXPECT_TRUE (plugin->getBus (true, 1)->isEnabled());
}

TEST (Host, ParametersNamesAndDefaults)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto& params = plugin->getParameters();
    // 41 parameters of the plug-in at indices 0 to 40, plus the wrapper's bypass at 41. The loops
    // below stop at 41 for that reason, and a new parameter means changing these counts as well as
    // the expected table.
    ASSERT_EQ (params.size(), 42);

    for (int i = 0; i < 41; ++i)
    {
        const auto& e = expected::parameters[i];
        SCOPED_TRACE (e.id);
        EXPECT_EQ (params[i]->getName (100), juce::String (e.name));
        // Hosts see normalised values from 0 to 1, so the table's default is converted before
        // comparing. The current value is checked too, as a fresh instance has to start at its
        // defaults.
        EXPECT_NEAR (params[i]->getDefaultValue(), expected::normalisedDefault (e), 1.0e-6);
        EXPECT_NEAR (params[i]->getValue(), expected::normalisedDefault (e), 1.0e-6);
        EXPECT_TRUE (params[i]->isAutomatable());

        if (e.kind == expected::C)
            EXPECT_EQ (params[i]->getNumSteps(), (int) e.hi + 1);
    }

    EXPECT_EQ (params[41]->getName (100), "Bypass");
    // The routing order is held as one parameter at index 36, and its text is what shows which
    // order a value stands for.
    EXPECT_EQ (params[36]->getCurrentValueAsText(), "Sat>PreW>FET>PostW>Opto");
}

TEST (Host, StateRoundTripThroughTheVst3Interface)
{
    auto source = loadPlugin();
    ASSERT_NE (source, nullptr);

    // All values are normalised. Five stages can be ordered in 5! = 120 ways, numbered 0 to 119,
    // so 60/119 picks order 60; its text is checked at the end.
    const std::pair<const char*, float> changes[] {
        { "Saturation Drive", 0.25f }, { "FET Bypass", 0.0f },       { "Routing Order", 60.0f / 119.0f },
        { "Dry/Wet Mix", 0.5f },       { "Opto Stereo Mode", 1.0f }, { "Limiter Ceiling", 0.5f },
    };

    for (const auto& [name, value] : changes)
    {
        auto* p = findParameter (*source, name);
        ASSERT_NE (p, nullptr) << name;
        p->setValueNotifyingHost (value);
    }

    juce::MemoryBlock state;
    source->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    // A second, untouched instance: whatever differs from the defaults in it can only have come
    // through the saved state.
    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());

    // Covers the parameters that were not changed as well, so a value that shifts on its own
    // during the round trip also shows.
    for (int i = 0; i < 41; ++i)
        EXPECT_NEAR (restored->getParameters()[i]->getValue(), source->getParameters()[i]->getValue(), 1.0e-6)
            << expected::parameters[i].id;

    // The loop above only proves that both instances agree. These fixed values also catch a change
    // that never took hold in the source, where both would agree on the default.
    EXPECT_NEAR (findParameter (*restored, "Saturation Drive")->getValue(), 0.25f, 1.0e-6);
    EXPECT_EQ (findParameter (*restored, "Routing Order")->getCurrentValueAsText(), "Opto>PreW>Sat>FET>PostW");
}

namespace
{
    // A host's saved state for the plug-in whose component part (what reaches
    // the plug-in's setStateInformation) is the given bytes.
    juce::MemoryBlock hostStateWithPluginBytes (juce::AudioPluginInstance& plugin, const std::string& bytes)
    {
        // Starts from a state the instance itself produced, so everything around the replaced
        // bytes is what the hosting code really writes.
        juce::MemoryBlock hostState;
        plugin.getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

        // An empty block tells the caller that the state had no such shape; the test asserts on
        // the size before using it.
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return {};

        // Drops and deletes the controller's part, so the component bytes given here are not
        // accompanied by a controller state from the real instance.
        xml->removeChildElement (xml->getChildByName ("IEditController"), true);
        auto* component = xml->getChildByName ("IComponent");
        // The old text has to go first, or the new bytes would be appended to it. MemoryBlock's
        // base64 form stores the byte count in front, and bytes such as NUL pass through it
        // unharmed.
        component->deleteAllTextElements();
        component->addTextElement (juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding());

        juce::MemoryBlock out;
        juce::AudioProcessor::copyXmlToBinary (*xml, out);
        return out;
    }

    // One block of a sine through a prepared plug-in (a NaN in it where asked);
    // whether what comes out of the main bus is finite.
    bool playsFinite (juce::AudioPluginInstance& plugin, bool withNaN = false)
    {
        // Four channels: main left and right, then sidechain left and right. The plug-in has to be
        // prepared for blocks of 512 before this is called.
        juce::AudioBuffer<float> buffer (4, 512);
        juce::MidiBuffer midi;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, std::sin ((float) i * 0.05f) * 0.5f);

        // A single bad sample on the main left channel. Processing is in place, so it would be
        // found again below if the plug-in passed it on.
        if (withNaN)
            buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());

        plugin.processBlock (buffer, midi);

        // Only channels 0 and 1 carry the stereo output; the other two held the key signal and are
        // not judged.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;

        return true;
    }

    // Text in the plug-in's own state envelope.
    std::string pluginState (const std::string& text)
    {
        // Layout: the four characters, the text's length as four bytes with the lowest first, the
        // text, and a closing NUL that the length leaves out. A text of 300 bytes (0x12c) gets the
        // length bytes 2c 01 00 00. This is the form JUCE's copyXmlToBinary writes.
        const auto n = (juce::uint32) text.size();
        std::string block = "VC2!";

        for (int i = 0; i < 4; ++i)
            block += (char) ((n >> (8 * i)) & 0xff);

        return block + text + std::string (1, '\0');
    }
}

// Projects that hung or crashed a host at load: the plug-in ignores them and
// plays on, and a well-formed state sent the same way still loads.
TEST (Host, CraftedStatesLeaveThePluginAsItWas)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const std::string root = "<Parameters preset=\"2\">";
    // The value 40 reads back as 0.4 normalised, which is how the test tells a state that was
    // applied from one that was ignored.
    const std::string drive = "<PARAM id=\"DRIVE\" value=\"40\"/>";
    std::string deep;

    // None of these elements is ever closed, so the text is 600,000 bytes of opening tags.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    // The NUL is joined on as a one-character std::string because a NUL inside a plain literal
    // would end the text there.
    const std::pair<const char*, std::string> crafted[] {
        { "a character reference cut by a NUL",
          declaration + root + "<PARAM id=\"DRIVE\" value=\"&#x" + std::string (1, '\0') + "4\"/></Parameters>" },
        { "an entity that expands to markup",
          declaration + "<!DOCTYPE Parameters [<!ENTITY p '" + drive + "'>]>" + root + "&p;</Parameters>" },
        { "an entity that refers to itself",
          declaration + "<!DOCTYPE Parameters [<!ENTITY a \"&a;\">]>" + root + "<x v=\"&a;\"/></Parameters>" },
        { "elements nested 200,000 deep", declaration + root + deep },
    };

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    auto* driveParameter = findParameter (*plugin, "Saturation Drive");
    ASSERT_NE (driveParameter, nullptr);

    for (const auto& [what, text] : crafted)
    {
        // Set again for each case and kept apart from the 0.4 that the DRIVE element would give,
        // so finding 0.25 afterwards means the state changed nothing here.
        driveParameter->setValueNotifyingHost (0.25f);
        const auto state = hostStateWithPluginBytes (*plugin, pluginState (text));
        ASSERT_GT (state.getSize(), 0u) << what;
        plugin->setStateInformation (state.getData(), (int) state.getSize());

        EXPECT_NEAR (driveParameter->getValue(), 0.25f, 1.0e-6) << what;

        // Prepared and released in each round, so every state is followed by a fresh start of the
        // audio side.
        plugin->prepareToPlay (48000.0, 512);
        EXPECT_TRUE (playsFinite (*plugin)) << what;
        plugin->releaseResources();
    }

    // The control for the cases above: if the envelope were built wrongly, every state would be
    // ignored and they would all pass for the wrong reason.
    const auto good = hostStateWithPluginBytes (*plugin, pluginState (declaration + root + drive + "</Parameters>"));
    plugin->setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_NEAR (driveParameter->getValue(), 0.4f, 1.0e-6);
}

// One NaN goes in with the sine, and the whole output block has to be finite.
TEST (Host, ProcessesAudio)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (playsFinite (*plugin, true));
    plugin->releaseResources();
}

// Compares the latency the plug-in reports with the one it has, by sending in a single sample of
// 1.0 and finding the highest peak in the output.
TEST (Host, ReportsTheLatencyWhereAnImpulseComesOut)
{
    struct Case
    {
        double rate;
        int block;
        // In samples. At 48 kHz 1 ms is 48 samples, so 60 + 48 + 13 = 121; at 44.1 kHz it is 44
        // whole samples, so 60 + 44 + 13 = 117.
        int latency;
    };
    // 60 samples of oversampling plus a lookahead of 1 ms + 13 samples.
    const Case cases[] { { 48000.0, 512, 121 }, { 44100.0, 441, 117 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto plugin = loadPlugin (c.rate, c.block);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (c.rate, c.block);

        // The wrapper hands the latency to the host through the message loop.
        display::waitFor ([&] { return plugin->getLatencySamples() == c.latency; }, 5000, 20);

        // Read again after the wait, whose result is not used: on a timeout the comparison below
        // fails and prints the number that was reported.
        const int latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, c.latency);

        // Input and output share one buffer, so it needs as many channels as the larger side.
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, c.block);
        juce::MidiBuffer midi;
        int found = -1;
        float best = 0.0f;

        for (int blockIndex = 0; blockIndex < 4; ++blockIndex)
        {
            // The buffer still holds the last block's output and would be fed back in as input
            // without this.
            buffer.clear();

            if (blockIndex == 0)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, 10, 1.0f);

            plugin->processBlock (buffer, midi);

            // The strict comparison keeps the first of several equal peaks. The position counts
            // across blocks, so sample 5 of block 1 at a block size of 512 is 517.
            for (int i = 0; i < c.block; ++i)
                if (std::abs (buffer.getSample (0, i)) > best)
                {
                    best = std::abs (buffer.getSample (0, i));
                    found = blockIndex * c.block + i;
                }
        }

        // The impulse went in at sample 10, so a latency of 121 puts it at 131. The height check
        // makes sure that the impulse itself was found and not some low ripple.
        EXPECT_EQ (found, 10 + latency);
        EXPECT_GT (best, 0.9f);
        plugin->releaseResources();
    }
}

//==============================================================================
namespace
{
    // Every change and gesture the host hears from the plug-in, in order.
    struct ParameterRecorder : juce::AudioProcessorParameter::Listener
    {
        enum Kind
        {
            begin,
            change,
            end
        };

        // The new value is not kept; tests read values from the parameter and use the events for
        // order and nesting only.
        struct Event
        {
            int index;
            Kind kind;
        };

        // Registers with every parameter, the wrapper's bypass included. Only what happens from
        // here on is recorded, so a test creates it right before the action it watches.
        explicit ParameterRecorder (juce::AudioPluginInstance& p) : plugin (p)
        {
            for (auto* param : plugin.getParameters())
                param->addListener (this);
        }

        // The parameters hold a bare pointer to this object, so it has to be removed from them
        // while the plug-in still exists.
        ~ParameterRecorder() override
        {
            for (auto* param : plugin.getParameters())
                param->removeListener (this);
        }

        void parameterValueChanged (int index, float) override { add ({ index, change }); }
        void parameterGestureChanged (int index, bool starting) override { add ({ index, starting ? begin : end }); }

        // Parameter listeners may be called from any thread, hence the lock here and in
        // snapshot().
        void add (Event e)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            events.push_back (e);
        }

        // Returns a copy, so a test can walk the list while further events still come in.
        std::vector<Event> snapshot()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return events;
        }

        juce::AudioPluginInstance& plugin;
        std::mutex mutex;
        std::vector<Event> events;
    };

    // Where the preset selector's next key sits in the plug-in's window.
    const juce::Point<int> nextPresetKeyCentre { 662 + 286 + 13, 23 + 1 + 13 };

    // What the host heard of one parameter: "[" a gesture's begin, "v" a
    // value, "]" its end.
    juce::String eventsOf (const std::vector<ParameterRecorder::Event>& events, int index)
    {
        // A begin, two values and an end of the asked parameter give "[vv]"; events of other
        // parameters are left out, even when they fell in between.
        juce::String s;

        for (const auto& e : events)
            if (e.index == index)
                s << (e.kind == ParameterRecorder::begin ? "[" : e.kind == ParameterRecorder::end ? "]" : "v");

        return s;
    }

    // Exactly one gesture with values inside it and nothing outside.
    bool isOneGesture (const juce::String& s)
    {
        // The length rules out "[]", a gesture without a value. Two gestures such as "[v][v]" fail
        // too, because the part between the outer brackets is then "v][v".
        return s.length() >= 3 && s.startsWithChar ('[') && s.endsWithChar (']')
               && s.substring (1, s.length() - 1).containsOnly ("v");
    }
}

namespace
{
    // The bundle's own window, opened by the host in a window of its own on a
    // private X server, once the plug-in has drawn its rack into it.
    struct DisplayHost : ::testing::Test
    {
        // A missing tool skips the test, while a server that does not start fails it. The first
        // call of server() starts Xvfb and sets DISPLAY, so it has to come before any window is
        // opened.
        void SetUp() override
        {
            if (const auto missing = display::missingTools(); missing.isNotEmpty())
                GTEST_SKIP() << "not installed: " << missing;

            ASSERT_TRUE (display::server().isRunning());
            display::ignoreXErrors();

            plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (48000.0, 512);

            editor.reset (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);

            // The window is later looked up by this title, so the name is set before the editor
            // goes onto the desktop.
            const juce::String windowName ("Corvane host window");
            editor->setName (windowName);
            editor->setTopLeftPosition (40, 30);
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setVisible (true);

            juce::String window;
            // The condition also stores the window id, which is needed after the wait.
            ASSERT_TRUE (
                display::waitFor ([&] { return (window = display::findWindow (windowName)).isNotEmpty(); }, 20000))
                << "the host window never appeared";

            juce::Image shot;
            const auto file = shotFile ("before");
            // The next-preset key in window coordinates: 26 pixels square from (948, 24), so its
            // centre is (961, 37), the same point as nextPresetKeyCentre.
            const juce::Rectangle<int> keyArea (948, 24, 26, 26);

            // A window can be on screen before its content is painted, so the wait asks for the
            // full size and for more than 20 colours on the key. Each pass reads the geometry
            // again, and the last reading is what origin() uses from then on.
            const bool drawn = display::waitFor (
                [&] {
                    geometry = display::geometryOf (window);
                    shot = display::screenshot (file);
                    return geometry.width == 1280 && geometry.height == 760
                           && display::colourCount (shot, keyArea + origin()) > 20;
                },
                30000, 250);

            ASSERT_TRUE (drawn) << geometry.width << " x " << geometry.height << " at " << geometry.x << ", "
                                << geometry.y;
        }

        // Also runs after a skipped or failed SetUp, where either pointer may be null. The editor
        // goes first, as it has to be gone before its plug-in.
        void TearDown() override
        {
            editor.reset();

            if (plugin != nullptr)
                plugin->releaseResources();
        }

        // The window's position on the screen as last measured. It is taken from the X tools and
        // not from the position asked for in SetUp.
        juce::Point<int> origin() const { return { geometry.x, geometry.y }; }

        // One picture per test and moment, as tests may run side by side.
        static juce::File shotFile (const juce::String& moment)
        {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            return display::outputFile (juce::String (test->name()) + "-" + moment + ".png");
        }

        // xdotool arguments for a point of the plug-in's window.
        juce::StringArray at (juce::Point<int> p) const
        {
            p += origin();
            return { juce::String (p.x), juce::String (p.y) };
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        // Declared after the plug-in, so it would also be destroyed before it.
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        display::Geometry geometry;
    };
}

// A click on the next-preset key reaches the host as edits inside begin/end
// gestures.
TEST_F (DisplayHost, PresetKeyClickReachesTheHostAsGestures)
{
    auto* mix = findParameter (*plugin, "Dry/Wet Mix");
    auto* fetBypass = findParameter (*plugin, "FET Bypass");
    ASSERT_NE (mix, nullptr);
    ASSERT_NE (fetBypass, nullptr);
    ASSERT_NEAR (mix->getValue(), 1.0f, 1.0e-6);

    ParameterRecorder recorder (*plugin);
    // With --sync xdotool waits until the pointer has arrived, so the click cannot land at the old
    // place.
    juce::StringArray click { "xdotool", "mousemove", "--sync" };
    click.addArray (at (nextPresetKeyCentre));
    click.addArray ({ "click", "1" });
    ASSERT_TRUE (display::execute (click).succeeded);

    // Preset 1 ("Drum Smash 30%") mixes 30 % and switches the FET stage in.
    const bool applied =
        display::waitFor ([&] { return std::abs (mix->getValue() - 0.3f) < 1.0e-4 && fetBypass->getValue() < 0.5f; },
                          10000);

    // Let the last end-of-gesture messages arrive; the display shows the new preset.
    display::waitFor ([] { return false; }, 300);
    const auto events = recorder.snapshot();
    display::screenshot (shotFile ("after"));

    ASSERT_TRUE (applied) << "the click applied no preset; " << events.size() << " host events";

    // Every change of a plug-in parameter lies inside a gesture on it.
    std::vector<int> open (plugin->getParameters().size(), 0);
    // `open` counts the gestures under way for each parameter: a begin adds one, an end takes one
    // off, and a value is only right while the count is above zero.
    int changes = 0, gestures = 0;

    for (const auto& e : events)
    {
        SCOPED_TRACE (e.index);
        // Stops the test on the wrapper's bypass at index 41, which belongs to no preset.
        ASSERT_LT (e.index, 41) << "the wrapper's own bypass moved";

        switch (e.kind)
        {
            case ParameterRecorder::begin:
                ++open[(size_t) e.index];
                ++gestures;
                break;
            case ParameterRecorder::end:
                ASSERT_GT (open[(size_t) e.index], 0);
                --open[(size_t) e.index];
                break;
            case ParameterRecorder::change:
                EXPECT_GT (open[(size_t) e.index], 0);
                ++changes;
                break;
        }
    }

    // An end without a begin was caught in the loop; this finds a begin without an end.
    for (size_t i = 0; i < open.size(); ++i)
        EXPECT_EQ (open[i], 0) << "gesture left open on " << i;

    EXPECT_GE (gestures, 9);
    EXPECT_GE (changes, 2);
}

// A click on a selector button reaches the host as one gesture on its
// parameter, which a host in touch or latch mode records.
TEST_F (DisplayHost, SelectorClickReachesTheHostAsOneGesture)
{
    auto* ratio = findParameter (*plugin, "FET Ratio");
    ASSERT_NE (ratio, nullptr);
    ASSERT_NEAR (ratio->getValue(), 0.0f, 1.0e-6);

    // "12:1" of the FET panel, in slot 2 of the default order.
    ParameterRecorder recorder (*plugin);
    juce::StringArray click { "xdotool", "mousemove", "--sync" };
    // Slots start at x = 68 and are 198 wide, so slot 2 starts at 464 and the button's centre is
    // (558, 594) in the window.
    click.addArray (at ({ 68 + 198 * 2 + 79 + 15, 68 + 514 + 12 }));
    click.addArray ({ "click", "1" });
    ASSERT_TRUE (display::execute (click).succeeded);

    const bool written = display::waitFor ([&] { return std::abs (ratio->getValue() - 0.5f) < 1.0e-4; }, 10000);
    // A condition that never holds turns waitFor into a pause that keeps the message loop running,
    // so late events still reach the recorder.
    display::waitFor ([] { return false; }, 300);
    const auto events = recorder.snapshot();
    ASSERT_TRUE (written) << ratio->getValue();

    EXPECT_TRUE (isOneGesture (eventsOf (events, ratio->getParameterIndex())))
        << eventsOf (events, ratio->getParameterIndex());

    // The other half of the check: eventsOf looks at one parameter only and would not show a
    // second one moving.
    for (const auto& e : events)
        EXPECT_EQ (e.index, ratio->getParameterIndex()) << "another parameter moved";
}

// Dragging the opto panel (slot 4 of the default order) onto slot 0 swaps it
// with the saturation panel; the host sees the new routing order, inside one
// gesture.
TEST_F (DisplayHost, DraggingAPanelReordersTheRack)
{
    auto* routing = findParameter (*plugin, "Routing Order");
    ASSERT_NE (routing, nullptr);
    ASSERT_EQ (routing->getCurrentValueAsText(), "Sat>PreW>FET>PostW>Opto");
    ParameterRecorder recorder (*plugin);

    // Grab the opto panel by its header, lift it across the rack in steps and
    // let go over the first slot.
    juce::StringArray drag { "xdotool", "mousemove", "--sync" };
    drag.addArray (at ({ 930, 96 }));
    // The button stays down when xdotool exits; the release is a command of its own, which leaves
    // time for a picture of the drag.
    drag.addArray ({ "mousedown", "1", "sleep", "0.2" });

    // Twenty steps from (910, 101) to (150, 291), moving left and gently down. The last point lies
    // in slot 0, which spans x = 68 to 266.
    for (int x = 910; x >= 150; x -= 40)
    {
        drag.addArray ({ "mousemove", "--sync" });
        drag.addArray (at ({ x, 96 + (930 - x) / 4 }));
        drag.addArray ({ "sleep", "0.03" });
    }

    ASSERT_TRUE (display::execute (drag).succeeded);

    // Held over the first slot: the lifted panel, its empty slot, the outline.
    display::waitFor ([] { return false; }, 300);
    display::screenshot (shotFile ("during"));
    ASSERT_TRUE (display::execute ({ "xdotool", "mouseup", "1" }).succeeded);

    // A swap and not an insertion: only the first and last stages trade places, and the three
    // between them stay where they were.
    const bool swapped =
        display::waitFor ([&] { return routing->getCurrentValueAsText() == "Opto>PreW>FET>PostW>Sat"; }, 10000);

    display::waitFor ([] { return false; }, 500);
    display::screenshot (shotFile ("after"));
    EXPECT_TRUE (swapped) << routing->getCurrentValueAsText();

    const auto heard = eventsOf (recorder.snapshot(), routing->getParameterIndex());
    EXPECT_TRUE (isOneGesture (heard)) << heard;
}

namespace
{
    // Mean brightness of the walnut cheek on the window's left.
    int cheekBrightness (const juce::Image& shot, juce::Point<int> origin)
    {
        // The sum of the three mean channels, from 0 for black to 765 for white.
        const auto c = display::meanColour (shot, juce::Rectangle<int> (6, 400, 36, 200) + origin);
        return c.getRed() + c.getGreen() + c.getBlue();
    }

    // Counts exact matches over the whole picture. `bounds`, when given, receives the smallest
    // rectangle around them, or an empty one when there are none.
    int pixelsOfColour (const juce::Image& shot, juce::Colour colour, juce::Rectangle<int>* bounds = nullptr)
    {
        int n = 0;
        juce::Rectangle<int> found;

        for (int y = 0; y < shot.getHeight(); ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                if (shot.getPixelAt (x, y).getARGB() == colour.getARGB())
                {
                    // The first match starts the rectangle and later ones widen it: pixels at (3,
                    // 5) and (7, 6) give x 3, y 5, width 5, height 2.
                    found = n++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
                }

        if (bounds != nullptr)
            *bounds = found;

        return n;
    }
}

// While the about page shows, a click anywhere closes it and reaches nothing
// under it: not the "Limiter" button, a ratio button, a preset key or a module.
TEST_F (DisplayHost, AboutPageTakesTheClickThatClosesIt)
{
    const auto open = cheekBrightness (display::screenshot (shotFile ("closed")), origin());
    // The page is recognised by the cheek falling below a quarter of this brightness, which needs
    // a bright enough start. A failed screenshot gives 0 and stops the test here.
    ASSERT_GT (open, 60);
    const auto veiled = [&] (const juce::String& moment) {
        return cheekBrightness (display::screenshot (shotFile (moment)), origin()) < open / 4;
    };

    const juce::Point<int> aboutKey { 1180 + 13, 24 + 13 };
    const std::pair<const char*, juce::Point<int>> clicks[] {
        { "limiter", { 1068 + 67, 626 + 15 } }, { "ratio", { 68 + 198 * 2 + 79 + 15, 68 + 514 + 12 } },
        { "preset key", nextPresetKeyCentre },  { "opto panel", { 930, 96 } },
        { "background", { 20, 300 } },
    };

    // Every click closes the page, so each round opens it again first.
    for (const auto& [name, point] : clicks)
    {
        SCOPED_TRACE (name);
        juce::StringArray openPage { "xdotool", "mousemove", "--sync" };
        openPage.addArray (at (aboutKey));
        openPage.addArray ({ "click", "1" });
        ASSERT_TRUE (display::execute (openPage).succeeded);
        ASSERT_TRUE (display::waitFor ([&] { return veiled ("open"); }, 10000, 100)) << "the page did not open";

        // Created once the page is open, so it hears nothing but the closing click.
        ParameterRecorder recorder (*plugin);
        juce::StringArray click { "xdotool", "mousemove", "--sync" };
        click.addArray (at (point));
        click.addArray ({ "click", "1" });
        ASSERT_TRUE (display::execute (click).succeeded);

        EXPECT_TRUE (display::waitFor ([&] { return ! veiled ("after"); }, 10000, 100)) << "the page stayed open";
        display::waitFor ([] { return false; }, 300);
        // Zero events of any kind: even an empty gesture would mean that the click got through.
        EXPECT_EQ (recorder.snapshot().size(), 0u) << "the click reached a control under the page";
    }
}

// Resting the pointer on the oversampling switch shows its tip, in the rack
// menus' colours.
TEST_F (DisplayHost, RestingOnTheSwitchShowsItsTooltip)
{
    const juce::Colour menuBackground (0xff15110c);
    // Pixels of this colour that are there without a tip; the wait below asks for 2000 more than
    // that.
    const auto before = pixelsOfColour (display::screenshot (shotFile ("before-tip")), menuBackground);

    // The pointer is first parked on the background, so that reaching the switch is a real move
    // onto it, and is then left at rest there.
    juce::StringArray rest { "xdotool", "mousemove", "--sync" };
    rest.addArray (at ({ 20, 300 }));
    rest.addArray ({ "sleep", "0.3", "mousemove", "--sync" });
    rest.addArray (at ({ 998 + 79, 13 + 23 }));
    ASSERT_TRUE (display::execute (rest).succeeded);

    juce::Image shot;
    juce::Rectangle<int> tip;
    const bool shown = display::waitFor (
        [&] {
            shot = display::screenshot (shotFile ("tip"));
            return pixelsOfColour (shot, menuBackground, &tip) > before + 2000;
        },
        10000, 200);

    ASSERT_TRUE (shown) << "no tooltip";

    // Beside the pointer, with amber text on it.
    const auto pointer = origin() + juce::Point<int> (998 + 79, 13 + 23);
    // With the window at (40, 30) the pointer is at (1117, 66), so the tip has to end left of x =
    // 1117 with its top between 67 and 105.
    EXPECT_LT (tip.getRight(), pointer.x);
    EXPECT_GT (tip.getY(), pointer.y);
    EXPECT_LT (tip.getY(), pointer.y + 40);

    int amber = 0;

    // Counts pixels strong in red, fair in green and weak in blue; a tip with no text drawn on its
    // background would not reach the 100 asked for.
    for (int y = tip.getY(); y < tip.getBottom(); ++y)
        for (int x = tip.getX(); x < tip.getRight(); ++x)
            if (const auto c = shot.getPixelAt (x, y); c.getRed() > 150 && c.getGreen() > 80 && c.getBlue() < 80)
                ++amber;

    EXPECT_GT (amber, 100);
}
