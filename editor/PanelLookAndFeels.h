#pragma once

class ModernKnobLookAndFeel;
class LedToggleLookAndFeel;
class RatioButtonLookAndFeel;

// The looks the editor lends every module panel. The editor owns the objects
// and declares them before the panels, so they outlive every user.
struct PanelLookAndFeels
{
    ModernKnobLookAndFeel* knob = nullptr;
    LedToggleLookAndFeel* ledAmber = nullptr;
    LedToggleLookAndFeel* ledAmberInverted = nullptr;
    LedToggleLookAndFeel* ledRed = nullptr;
    RatioButtonLookAndFeel* ratioButton = nullptr;
};
