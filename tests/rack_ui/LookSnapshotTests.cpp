/*
 * Puts the rack's controls on two boards, paints them with the shipped sprites and counts the
 * recorded images that fall on each control. A sheet that is not found leaves its image out, so
 * the count comes up short. Counting goes by position, which is why the controls must be laid out
 * apart from each other. The counts are made whether or not snapshots are saved.
 */
#include <gtest/gtest.h>

#include "rack_ui/ButtonLooks.h"
#include "rack_ui/RackFonts.h"
#include "rack_ui/RenderedVUMeter.h"
#include "rack_ui/SliderLooks.h"
#include "rack_ui/SwitchLooks.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/TestHelpers.h"

#include <cstdlib>
#include <functional>

// The looks against the shipped sprites: every look must find the sheets it
// names in the shipped manifest. With CORVANE_LOOK_SNAPSHOTS set to a folder,
// the boards are also written there as PNGs to be looked at.

namespace
{
    void saveSnapshot (const juce::Image& image, const juce::String& name)
    {
        const auto* dir = std::getenv ("CORVANE_LOOK_SNAPSHOTS");

        if (dir == nullptr)
            return;

        testhelpers::writePng (image, juce::File (dir).getChildFile (name + ".png"));
    }

    struct Board : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff1c1a17));

            // An empty std::function throws when called, and the editor board is made before its
            // background is set. Children are painted after this, on top of the background.
            if (background)
                background (g);
        }

        std::function<void (juce::Graphics&)> background;
    };

    // Paints the board at two device pixels per logical pixel.
    render::Recorder& paintBoard (Board& board, std::unique_ptr<render::Canvas>& canvas)
    {
        // The caller owns the canvas, so the recorder and the picture outlast this call. The next
        // call with the same canvas replaces both, so finish counting before painting again.
        canvas = std::make_unique<render::Canvas> (board.getWidth(), board.getHeight(), 2.0f);
        // Paints the board and its children straight into the canvas, without a window on screen.
        board.paintEntireComponent (*canvas->g, false);
        return *canvas->recorder;
    }

    // Images drawn within a component's bounds, give or take a glow margin (device pixels at scale 2).
    int imagesWithin (const render::Recorder& r, const juce::Component& c)
    {
        const auto area = c.getBoundsInParent().toFloat() * 2.0f;
        int n = 0;

        // An image counts only when it lies wholly inside the widened area, which keeps out the
        // faceplate and the neighbours. Ratio keys are 35 px apart: a key's area ends 78 device
        // pixels from its left edge, while the next key's sprite runs from 70 to about 132.
        for (const auto& image : r.images)
            if (area.expanded (16.0f).contains (image.destination))
                ++n;

        return n;
    }

    void setUpKnob (juce::Slider& slider, juce::LookAndFeel& look, double value, const juce::String& suffix)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        slider.setLookAndFeel (&look);
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xffffc800));
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 62, 18);
        // The range must be set before the value, because setValue limits the value to the range:
        // with the default of 0 to 10, -20 would end up as 0.
        slider.setRange (-20.0, 20.0, 0.1);
        slider.setTextValueSuffix (suffix);
        slider.setValue (value, juce::dontSendNotification);
    }
}

TEST (ShippedSprites, ModulePanelControlsFindTheirSprites)
{
    // Made without a synthetic store, so the looks below draw from the shipped sheets.
    const ui::AssetRef assets;
    ModernKnobLookAndFeel knobLook (assets);
    LedToggleLookAndFeel amber (assets, false, "amber"), amberInverted (assets, true, "amber"),
        red (assets, false, "red");
    RatioButtonLookAndFeel ratioLook (assets);

    Board board;
    board.setBounds (0, 0, 190, 600);
    const auto faceplate = assets.store->manifest.indexOf ("fet.faceplate");
    // The function holds references to locals of this test, so the board may be painted only while
    // the test is running.
    board.background = [&] (juce::Graphics& g) { assets.drawAsset (g, faceplate, {}, 1.0f); };

    RenderedVUMeter meter (assets, "vu.face.gr");
    board.addAndMakeVisible (meter);
    meter.setBounds (10, 44, 170, 95);
    meter.setGainReductionDb (-6.0f);

    // Moves the meter on by one second of its own time, 60 steps of 1/60 s, without waiting for a
    // real clock.
    for (int i = 0; i < 60; ++i)
        meter.tick (1.0 / 60.0, false);

    juce::Slider knobs[5];
    const double values[] { -20.0, -6.0, 0.0, 7.5, 20.0 };

    for (int i = 0; i < 5; ++i)
    {
        setUpKnob (knobs[i], knobLook, values[i], " dB");
        board.addAndMakeVisible (knobs[i]);
        // Two columns 87 px apart and rows 118 px apart. The integer division gives 3, so the
        // columns start at x = 11 and 98, and the fifth knob stands alone at 11, 392.
        knobs[i].setBounds ((87 - 80) / 2 + 8 + 87 * (i % 2), 156 + 118 * (i / 2), 80, 94);
    }

    LedToggleButton bypass, listen ("SC Listen"), extKey ("Ext Key");
    bypass.setLookAndFeel (&amberInverted);
    listen.setLookAndFeel (&amber);
    extKey.setLookAndFeel (&red);
    listen.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffc800));
    extKey.setColour (juce::ToggleButton::textColourId, juce::Colour (0xffffc800));
    listen.setToggleState (true, juce::dontSendNotification);
    extKey.setToggleState (true, juce::dontSendNotification);

    for (auto* b : { &bypass, &listen, &extKey })
        board.addAndMakeVisible (b);

    bypass.setBounds (190 - 34, 7, 28, 26);
    listen.setBounds (4, 600 - 33, 104, 26);
    extKey.setBounds (102, 600 - 33, 86, 26);

    juce::TextButton ratios[5];
    const char* ratioTexts[] { "4", "8", "12", "20", "ALL" };

    for (int i = 0; i < 5; ++i)
    {
        ratios[i].setButtonText (ratioTexts[i]);
        ratios[i].setLookAndFeel (&ratioLook);
        // Lights the second key and leaves the others dark, so both states need their sprite.
        ratios[i].setToggleState (i == 1, juce::dontSendNotification);
        board.addAndMakeVisible (ratios[i]);
        ratios[i].setBounds (9 + 35 * i, 514, 31, 24);
    }

    std::unique_ptr<render::Canvas> canvas;
    const auto& r = paintBoard (board, canvas);

    EXPECT_EQ (imagesWithin (r, meter), 2);   // the base and glass layers

    for (auto& knob : knobs)
        EXPECT_EQ (imagesWithin (r, knob), 1);

    for (auto* b : { &bypass, &listen, &extKey })
        EXPECT_EQ (imagesWithin (r, *b), 1) << b->getButtonText();

    for (auto& b : ratios)
        EXPECT_EQ (imagesWithin (r, b), 1) << b.getButtonText();

    saveSnapshot (canvas->finish(), "module_panel");

    // The unplugged panel, as a drag image shows it.
    board.getProperties().set (rackUnpluggedId(), true);
    // This replaces the canvas, so r must not be used from here on. The unplugged picture is saved
    // without counting its images.
    paintBoard (board, canvas);
    saveSnapshot (canvas->finish(), "module_panel_unplugged");
    clearRackUnplugged (board);

    // The controls do not own their looks, so they let go of them before the looks are destroyed
    // at the end of the test.
    for (auto& knob : knobs)
        knob.setLookAndFeel (nullptr);

    for (auto* b : { &bypass, &listen, &extKey })
        b->setLookAndFeel (nullptr);

    for (auto& b : ratios)
        b.setLookAndFeel (nullptr);
}

TEST (ShippedSprites, EditorControlsFindTheirSprites)
{
    const ui::AssetRef assets;
    ModernKnobLookAndFeel knobLook (assets);
    LitButtonLookAndFeel litLook (assets);
    HeaderKeyLookAndFeel headerLook (assets);
    // One class serves both arrow keys, with the flag choosing the direction.
    ArrowKeyLookAndFeel leftLook (assets, true), rightLook (assets, false);
    OversamplingSwitchLookAndFeel oversamplingLook (assets);
    FyxSwitchLookAndFeel fyxLook (assets);
    FyxSliderLookAndFeel faderLook (assets);
    RackMenuLookAndFeel menuLook;

    Board board;
    board.setBounds (0, 0, 760, 420);

    juce::ToggleButton oversamplingOff, oversamplingOn, fyxOn, fyxOff;
    oversamplingOff.setLookAndFeel (&oversamplingLook);
    oversamplingOn.setLookAndFeel (&oversamplingLook);
    oversamplingOn.setToggleState (true, juce::dontSendNotification);
    fyxOn.setLookAndFeel (&fyxLook);
    fyxOff.setLookAndFeel (&fyxLook);
    fyxOn.setToggleState (true, juce::dontSendNotification);

    oversamplingOff.setBounds (10, 10, 158, 46);
    oversamplingOn.setBounds (180, 10, 158, 46);
    fyxOn.setBounds (16, 300, 200, 46);
    fyxOff.setBounds (16, 360, 200, 46);

    juce::TextButton about ("About"), previous ("<"), next (">"), volMatch ("Vol Match"), limiter ("Limiter"),
        pressed ("Pressed");
    about.setLookAndFeel (&headerLook);
    previous.setLookAndFeel (&leftLook);
    next.setLookAndFeel (&rightLook);

    for (auto* b : { &volMatch, &limiter, &pressed })
        b->setLookAndFeel (&litLook);

    // The three lit buttons show three states: off, on, and on while held down.
    limiter.setToggleState (true, juce::dontSendNotification);
    pressed.setToggleState (true, juce::dontSendNotification);
    pressed.setState (juce::Button::buttonDown);

    about.setBounds (360, 20, 26, 26);
    previous.setBounds (400, 20, 26, 26);
    next.setBounds (440, 20, 26, 26);
    volMatch.setBounds (10, 80, 134, 30);
    limiter.setBounds (10, 118, 134, 30);
    pressed.setBounds (10, 156, 134, 30);

    RenderedVUMeter limiterMeter (assets, "vu.face.limiter");
    limiterMeter.setBounds (160, 80, 134, 74);
    limiterMeter.setGainReductionDb (-2.0f);

    for (int i = 0; i < 60; ++i)
        limiterMeter.tick (1.0 / 60.0, false);

    juce::Slider mix, glue, smear;
    setUpKnob (mix, knobLook, 12.0, " %");
    mix.setBounds (320, 80, 90, 102);

    for (auto* fader : { &glue, &smear })
    {
        fader->setSliderStyle (juce::Slider::LinearHorizontal);
        fader->setLookAndFeel (&faderLook);
        fader->setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
        fader->setRange (0.0, 100.0, 1.0);
        fader->setTextValueSuffix (" %");
    }

    glue.setValue (35.0, juce::dontSendNotification);
    // The full value puts the cap at the end of its travel. In a 220 px fader with this text box
    // the slider area runs from 19 to 127, so the cap covers 108 to 146 and stays inside the
    // bounds.
    smear.setValue (100.0, juce::dontSendNotification);
    glue.setBounds (250, 300, 220, 40);
    smear.setBounds (250, 360, 220, 40);

    // This list both adds the controls to the board and detaches their looks at the end, so a new
    // control belongs in it.
    std::vector<juce::Component*> all {
        &oversamplingOff, &oversamplingOn, &fyxOn,   &fyxOff,       &about, &previous, &next,
        &volMatch,        &limiter,        &pressed, &limiterMeter, &mix,   &glue,     &smear
    };

    for (auto* c : all)
        board.addAndMakeVisible (c);

    // A popup menu's background in the corner.
    board.background = [&] (juce::Graphics& g) {
        // Undoes the shift of the origin when the function returns. The menu is drawn from 0, 0
        // and lands at 500, 80, clear of the controls.
        juce::Graphics::ScopedSaveState saved (g);
        g.setOrigin ({ 500, 80 });
        menuLook.drawPopupMenuBackground (g, 200, 100);
        g.setColour (menuLook.findColour (juce::PopupMenu::textColourId));
        g.setFont (menuLook.getPopupMenuFont());
        g.drawText ("Glue Bus", juce::Rectangle<float> (12.0f, 8.0f, 180.0f, 20.0f), juce::Justification::centredLeft);
    };

    std::unique_ptr<render::Canvas> canvas;
    const auto& r = paintBoard (board, canvas);

    EXPECT_EQ (imagesWithin (r, oversamplingOff), 1);
    EXPECT_EQ (imagesWithin (r, oversamplingOn), 1);
    // A switch is made of three images, and the count must be the same on and off.
    EXPECT_EQ (imagesWithin (r, fyxOn), 3);
    EXPECT_EQ (imagesWithin (r, fyxOff), 3);

    for (auto* b : { &about, &previous, &next, &volMatch, &limiter, &pressed })
        EXPECT_EQ (imagesWithin (r, *b), 1) << b->getButtonText();

    EXPECT_EQ (imagesWithin (r, limiterMeter), 2);
    EXPECT_EQ (imagesWithin (r, mix), 1);
    EXPECT_EQ (imagesWithin (r, glue), 4);   // three track slices and the cap
    EXPECT_EQ (imagesWithin (r, smear), 4);

    saveSnapshot (canvas->finish(), "editor_controls");

    // The meter was given no look, and setting null on it changes nothing.
    for (auto* c : all)
        c->setLookAndFeel (nullptr);
}
