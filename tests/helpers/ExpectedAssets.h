/*
 * Holds constant reference data for the sprites and the VU needle, with no logic beyond a row
 * count taken from the table. Each row pairs an asset name with its file, an anchor word, a
 * rectangle and a frame count. Any change to the shipped artwork or its placement has to be
 * entered here by hand as well, or a comparison against this data will fail.
 */
#pragma once

// The shipped sprite manifest, written out independently of the code: one row
// per asset, in manifest order (sorted by name).

struct ManifestRow
{
    const char* name;
    const char* file;
    const char* anchor;
    // The offset may be negative where a sprite reaches past its anchor's origin. The lifted
    // shadows start at -24, -24 and measure 262 by 672, so around a 190 by 600 faceplate they
    // extend 24 to the left and top and 48 to the right and bottom. Only the two knob strips have
    // more than one frame, 128 each.
    int x, y, w, h, frames;
};

// Rows must stay in name order, so a new asset goes in at its sorted place, not at the end.
inline constexpr ManifestRow expectedAssets[] {
    { "button.key.down", "button_key_down@2x.png", "control", 0, 0, 26, 26, 1 },
    { "button.key.off", "button_key_off@2x.png", "control", 0, 0, 26, 26, 1 },
    { "button.lit.down", "button_lit_down@2x.png", "control", 0, 0, 134, 30, 1 },
    { "button.lit.off", "button_lit_off@2x.png", "control", 0, 0, 134, 30, 1 },
    { "button.lit.on", "button_lit_on@2x.png", "control", 0, 0, 134, 30, 1 },
    { "button.selector.down", "button_selector_down@2x.png", "control", 0, 0, 31, 24, 1 },
    { "button.selector.off", "button_selector_off@2x.png", "control", 0, 0, 31, 24, 1 },
    { "button.selector.on", "button_selector_on@2x.png", "control", 0, 0, 31, 24, 1 },
    { "button.selector.wide.down", "button_selector_wide_down@2x.png", "control", 0, 0, 62, 26, 1 },
    { "button.selector.wide.off", "button_selector_wide_off@2x.png", "control", 0, 0, 62, 26, 1 },
    { "button.selector.wide.on", "button_selector_wide_on@2x.png", "control", 0, 0, 62, 26, 1 },
    { "fader.cap", "fader_cap@2x.png", "control", -4, -2, 38, 40, 1 },
    { "fader.track", "fader_track@2x.png", "control", 0, 0, 132, 12, 1 },
    { "fet.faceplate", "fet_faceplate@2x.png", "module", 0, 0, 190, 600, 1 },
    { "fet.shadow.lifted", "fet_shadow_lifted@2x.png", "module", -24, -24, 262, 672, 1 },
    { "frame.cheeks", "frame_cheeks@2x.png", "editor", 0, 0, 1280, 760, 1 },
    { "frame.slot.empty", "frame_slot_empty@2x.png", "module", 0, 0, 190, 600, 1 },
    { "fyx.badge.off", "fyx_badge_off@2x.png", "fyx", 70, 6, 86, 34, 1 },
    { "fyx.badge.on", "fyx_badge_on@2x.png", "fyx", 70, 6, 86, 34, 1 },
    { "fyx.strip", "fyx_strip@2x.png", "fyx", -8, -8, 1160, 62, 1 },
    { "knob.72.strip", "knob_72_strip@2x.png", "knob", 0, 0, 72, 72, 128 },
    { "knob.80.strip", "knob_80_strip@2x.png", "knob", 0, 0, 80, 80, 128 },
    { "led.amber.off", "led_amber_off@2x.png", "control", -6, -6, 26, 26, 1 },
    { "led.amber.on", "led_amber_on@2x.png", "control", -6, -6, 26, 26, 1 },
    { "led.green.off", "led_green_off@2x.png", "control", -6, -6, 26, 26, 1 },
    { "led.green.on", "led_green_on@2x.png", "control", -6, -6, 26, 26, 1 },
    { "led.red.off", "led_red_off@2x.png", "control", -6, -6, 26, 26, 1 },
    { "led.red.on", "led_red_on@2x.png", "control", -6, -6, 26, 26, 1 },
    { "opto.faceplate", "opto_faceplate@2x.png", "module", 0, 0, 190, 600, 1 },
    { "opto.shadow.lifted", "opto_shadow_lifted@2x.png", "module", -24, -24, 262, 672, 1 },
    { "output.faceplate", "output_faceplate@2x.png", "output", 0, 0, 154, 600, 1 },
    { "sat.faceplate", "sat_faceplate@2x.png", "module", 0, 0, 190, 600, 1 },
    { "sat.shadow.lifted", "sat_shadow_lifted@2x.png", "module", -24, -24, 262, 672, 1 },
    { "scope.bezel", "scope_bezel@2x.png", "display", 0, 0, 170, 95, 1 },
    { "scope.glass.imager", "scope_glass_imager@2x.png", "display", 5, 5, 160, 85, 1 },
    { "scope.glass.wave", "scope_glass_wave@2x.png", "display", 5, 5, 160, 85, 1 },
    { "toggle.bat.down", "toggle_bat_down@2x.png", "control", 0, 0, 32, 46, 1 },
    { "toggle.bat.up", "toggle_bat_up@2x.png", "control", 0, 0, 32, 46, 1 },
    { "vu.face.gr", "vu_face_gr@2x.png", "display", 9, 9, 152, 77, 1 },
    { "vu.face.limiter", "vu_face_limiter@2x.png", "display", 9, 9, 152, 77, 1 },
    { "vu.glass", "vu_glass@2x.png", "display", 5, 5, 160, 85, 1 },
    { "vu.housing", "vu_housing@2x.png", "display", 0, 0, 170, 95, 1 },
    { "width.faceplate", "width_faceplate@2x.png", "module", 0, 0, 190, 600, 1 },
    { "width.shadow.lifted", "width_shadow_lifted@2x.png", "module", -24, -24, 262, 672, 1 },
};

// Follows the table by itself when rows are added or removed; the rows above give 44.
inline constexpr int expectedAssetCount = (int) (sizeof (expectedAssets) / sizeof (expectedAssets[0]));

// The shipped needle geometry of the VU meter.
inline constexpr float expectedVuPivotX = 84.9f, expectedVuPivotY = 119.75f;
// Straight up from the pivot, this radius reaches y = 119.75 - 91.8 = 27.95, between the top of
// the face at 9 and its bottom at 9 + 77 = 86. The pivot itself lies below the face.
inline constexpr float expectedVuRadius = 91.8f;
// In the order x, y, width, height, with the same numbers as the two vu.face rows, so a change to
// one must be made to the other.
inline constexpr float expectedVuFace[4] { 9.0f, 9.0f, 152.0f, 77.0f };
