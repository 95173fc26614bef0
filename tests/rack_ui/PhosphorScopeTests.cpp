/*
 * Feeds synthetic samples to two phosphor scopes, a stereo imager and a wave sweep, and compares
 * their light, marker and trigger state with values worked out independently here. The imager
 * reads a ring in two steps: a first push notes the position, then samples are written and
 * published, and the next push turns what arrived into light. The wave scope mostly takes its
 * samples directly and runs them through a trigger and a 256-point sweep. Ticks then fade the
 * light and request repaints, and paint draws it. Internal state is read and sometimes set through
 * ScopeTestAccess, so those tests depend on its field names and meanings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "processor/ScopeRing.h"
#include "rack_ui/RackFonts.h"
#include "tests/helpers/RenderRecorder.h"
#include "tests/helpers/ScopeTestAccess.h"
#include "tests/helpers/TestHelpers.h"

namespace
{
    constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
    // One step of an 8-bit channel. A grid whose peak is below this counts as dark in the repaint
    // test.
    constexpr double lit = 1.0 / 255.0;

    // Light in a grid: total energy and its centre in 0..1 coordinates. The
    // bilinear splat keeps both exactly, away from the clamped edges.
    struct Light
    {
        double total = 0, x = 0, y = 0;
    };

    // Sums the cells and weights each by its centre, (x + 0.5) / width, so a splat divided over
    // neighbouring cells still gives its exact landing point. A dark grid gives zero for the total
    // and for both coordinates.
    Light measure (const PhosphorGrid& g)
    {
        Light l;

        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
            {
                const double c = g.cells[(size_t) (y * g.width + x)];
                l.total += c;
                l.x += c * (x + 0.5) / g.width;
                l.y += c * (y + 0.5) / g.height;
            }

        // Without this guard a dark grid would give 0 / 0, and the NaN centre would fail every
        // comparison it meets.
        if (l.total > 0)
        {
            l.x /= l.total;
            l.y /= l.total;
        }

        return l;
    }

    // A stereo ring written the way the width stages write it.
    struct StereoFeed
    {
        std::unique_ptr<StereoScopeRing> ring = std::make_unique<StereoScopeRing>();
        int idx = 0;

        // Stores both channels at the same index, then publishes once at the end, so one call is
        // one span to the reader. The right vector must be at least as long as the left, because
        // the loop follows the left one's length.
        void write (const std::vector<float>& l, const std::vector<float>& r)
        {
            for (size_t i = 0; i < l.size(); ++i)
            {
                ScopeRingWriter::store (ring->left, idx, l[i]);
                ScopeRingWriter::store (ring->right, idx, r[i]);
                // The mask wraps the index, so a write longer than the ring overwrites its oldest
                // samples.
                idx = (idx + 1) & scopeRingMask;
            }

            ScopeRingWriter::publish (*ring, idx);
        }

        // Hands over the ring with its published position, as a look by the display would. The
        // sample count in expected matters after an overrun, where it sets how much light the
        // surviving points carry; -1 is used where no count is given.
        void push (PhosphorImager& imager, int expected = -1)
        {
            const auto pos = loadRingPosition (*ring);
            imager.pushSamples (ring->left, ring->right, pos.writeIndex, pos.generation, expected);
        }
    };

    // The imager's geometry: a half disc of radius 62 centred at (80, 74) in
    // the 160 x 85 window; mid up, side across.
    struct Expected
    {
        int grid;   // 0 none, 1 amber (main), 2 red (second)
        double x, y;
    };

    // A second, plain version of the mapping from a sample pair to its landing point, in 0..1
    // window coordinates. For 0.5, 0.5 the side is 0 and the height 0.7071, so y = (74 - 43.84) /
    // 85 = 0.3548 on the amber grid.
    Expected imagerPoint (double l, double r)
    {
        // Both channels must be tiny for the point to be dropped; one audible side is enough to
        // light it. A NaN fails this comparison and goes on to the next check.
        if (std::abs (l) < 0.0001 && std::abs (r) < 0.0001)
            return { 0, 0, 0 };

        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            // The negated comparisons make NaN count as tiny, since NaN >= 0.0001 is false. So NaN
            // beside 0.00001 gives nothing, while NaN beside 0.5, or an infinite sample, lands at
            // the centre of the baseline.
            if (! (std::abs (l) >= 0.0001) && ! (std::abs (r) >= 0.0001))
                return { 0, 0, 0 };

            return { 1, 80.0 / 160.0, 74.0 / 85.0 };
        }

        // Clamping comes before the rotation, so it can bend the direction of unequal loud pairs:
        // 20 and 4 become 8 and 4. Clamping the radius alone would give another angle.
        l = std::clamp (l, -8.0, 8.0);
        r = std::clamp (r, -8.0, 8.0);
        double side = (r - l) / std::sqrt (2.0);
        const double mid = (l + r) / std::sqrt (2.0);
        double h = std::abs (mid);
        const double radius = std::hypot (side, h);

        // Points beyond the rim are pulled back along their own direction. For 1, -1 the side is
        // -1.414 and the radius 1.414, which gives side -1 and x = (80 - 62) / 160.
        if (radius > 1.0)
        {
            side /= radius;
            h /= radius;
        }

        // A mid of exactly 0 stays amber, so pure opposite phase is not red. The height is
        // subtracted because y grows downwards.
        return { mid < 0 ? 2 : 1, (80.0 + 62.0 * side) / 160.0, (74.0 - 62.0 * h) / 85.0 };
    }
}

//==============================================================================
TEST (PhosphorImager, PointsLandOnTheHalfDisc)
{
    const ui::AssetRef assets;
    struct Case
    {
        const char* name;
        float l, r;
    };
    const Case cases[] {
        { "mono", 0.5f, 0.5f },
        { "mono at full scale, on the rim", 1.0f, 1.0f },
        { "opposite phase, on the baseline", 1.0f, -1.0f },
        { "negative mono, mirrored and red", -0.5f, -0.5f },
        { "left only, up-left", 0.5f, 0.0f },
        { "right only, up-right", 0.0f, 0.5f },
        { "negative left only, red up-right", -0.5f, 0.0f },
        { "far beyond full scale", 20.0f, 20.0f },
        { "NaN beside a sample, centre of the baseline", qnan, 0.5f },
        { "both tiny", 0.00005f, -0.00005f },
        { "NaN beside a tiny sample", qnan, 0.00001f },
    };

    // The first numbers are the documented landing points.
    EXPECT_NEAR (imagerPoint (0.5, 0.5).y, (74.0 - 0.70710677 * 62.0) / 85.0, 1e-7);
    // Worked by hand, these figures pin imagerPoint itself, so that an error there cannot hide
    // behind the same error in the imager.
    EXPECT_NEAR (imagerPoint (0.5, 0.5).y, 0.3548, 1e-4);
    EXPECT_NEAR (imagerPoint (1, 1).y, 12.0 / 85.0, 1e-7);
    EXPECT_NEAR (imagerPoint (1, -1).x, 18.0 / 160.0, 1e-7);

    for (const auto& c : cases)
    {
        // A new imager for each case keeps the grids free of earlier light, so the total below
        // belongs to a single sample.
        PhosphorImager imager (assets);
        StereoFeed feed;
        feed.push (imager);   // first look: notes the position only
        feed.write ({ c.l }, { c.r });
        feed.push (imager);

        auto& s = ScopeTestAccess::state (imager);
        const auto amber = measure (s.renderer.mainGrid);
        const auto red = measure (s.renderer.secondGrid);
        const auto want = imagerPoint (c.l, c.r);

        const auto& hit = want.grid == 2 ? red : amber;
        const auto& other = want.grid == 2 ? amber : red;

        // Exactly zero, with no tolerance: a point must not leave even a trace on the grid of the
        // other colour.
        EXPECT_EQ (other.total, 0.0) << c.name;

        if (want.grid == 0)
        {
            EXPECT_EQ (hit.total, 0.0) << c.name;
            continue;
        }

        // One sample at normal speed adds 0.032 in total, however the splat divides it among the
        // cells. Points clamped onto the rim or the baseline carry the same light as the others.
        EXPECT_NEAR (hit.total, 0.032, 1e-6) << c.name;
        EXPECT_NEAR (hit.x, want.x, 1e-5) << c.name;
        EXPECT_NEAR (hit.y, want.y, 1e-5) << c.name;
    }
}

TEST (PhosphorImager, CorrelationMarkerFollowsTheSignal)
{
    const ui::AssetRef assets;
    constexpr int n = 400;
    // The fixed seed repeats the same generator sequence on each run. The expected value is
    // computed from the generated noise itself, so it does not rest on the exact numbers.
    std::mt19937 rng (17);
    std::normal_distribution<float> noise (0.0f, 0.3f);

    std::vector<float> sine (n), negated (n), other (n), zeros (n, 0.0f), noiseA (n), noiseB (n);

    for (int i = 0; i < n; ++i)
    {
        sine[(size_t) i] = 0.7f * (float) std::sin (2.0 * M_PI * i / 40.0);
        negated[(size_t) i] = -sine[(size_t) i];
        noiseA[(size_t) i] = noise (rng);
        noiseB[(size_t) i] = noise (rng);
    }

    // Correlation without removing the mean: the sum of products over the root of the two
    // energies. A silent side makes aa * bb zero, and the result is then 0 instead of 0 / 0.
    auto correlation = [] (const std::vector<float>& a, const std::vector<float>& b) {
        double ab = 0, aa = 0, bb = 0;

        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += (double) a[i] * b[i];
            aa += (double) a[i] * a[i];
            bb += (double) b[i] * b[i];
        }

        return aa * bb > 0 ? ab / std::sqrt (aa * bb) : 0.0;
    };

    // The channels are held by reference, so the vectors above must outlive the table.
    struct Case
    {
        const char* name;
        const std::vector<float>& l;
        const std::vector<float>& r;
        double want;
    };
    const Case cases[] {
        { "mono", sine, sine, 1.0 },
        { "inverted", sine, negated, -1.0 },
        { "uncorrelated", noiseA, noiseB, correlation (noiseA, noiseB) },
        { "one side silent", sine, zeros, 0.0 },
    };

    for (const auto& c : cases)
    {
        PhosphorImager imager (assets);
        StereoFeed feed;
        feed.push (imager);
        feed.write (c.l, c.r);
        feed.push (imager);

        auto& s = ScopeTestAccess::state (imager);
        // The target is right straight after the push, before any tick. The position follows
        // later, below.
        EXPECT_NEAR (s.marker.target, c.want, 1e-6) << c.name;
        EXPECT_EQ (s.markerBrightness, 1.0f) << c.name;

        if (std::string (c.name) == "uncorrelated")
        {
            // Over 400 independent pairs the correlation scatters by about 1 / sqrt(400) = 0.05,
            // so 0.2 leaves four times that.
            EXPECT_LT (std::abs (c.want), 0.2) << "the noise should be nearly independent";
        }

        // The marker glides there on the needle's spring within a second.
        for (int frame = 0; frame < 60; ++frame)
            imager.tick (1.0 / 60.0, false);

        // One second is long enough to settle but shorter than the 1.199 s after which the fading
        // marker goes dark and its target returns to 0. Running many more frames here would test
        // the way home instead.
        EXPECT_NEAR (s.marker.position, c.want, 0.01) << c.name;
    }
}

TEST (PhosphorImager, TinySamplesLeaveEverythingDark)
{
    const ui::AssetRef assets;
    PhosphorImager imager (assets);
    StereoFeed feed;
    feed.push (imager);
    // Both values are below the 0.0001 limit. Taken as a signal they would have a correlation of
    // -1, so a target of 0 below shows that they were left out of the marker as well as the grids.
    feed.write (std::vector<float> (300, 0.00009f), std::vector<float> (300, -0.00005f));
    feed.push (imager);

    auto& s = ScopeTestAccess::state (imager);
    EXPECT_EQ (s.renderer.mainGrid.peak, 0.0f);
    EXPECT_EQ (s.renderer.secondGrid.peak, 0.0f);
    EXPECT_EQ (s.markerBrightness, 0.0f);
    EXPECT_EQ (s.marker.target, 0.0);
}

TEST (PhosphorImager, OverrunSpreadsTheLostLightOverTheWholeRing)
{
    const ui::AssetRef assets;
    PhosphorImager imager (assets);
    StereoFeed feed;
    // The first look notes the position, here with an explicit count of 0 expected samples.
    feed.push (imager, 0);
    // 600 samples are more than the ring's 512, so the reader has been overrun and the earliest
    // ones are gone.
    feed.write (std::vector<float> (600, 0.3f), std::vector<float> (600, 0.3f));
    feed.push (imager, 1300);

    // 512 points, each 0.032 times the speed 1300 / 512.
    const auto amber = measure (ScopeTestAccess::state (imager).renderer.mainGrid);
    // The product comes to 1300 * 0.032 = 41.6, the light that 1300 separate samples would have
    // left. The expected count decides this, not the 600 actually written.
    EXPECT_NEAR (amber.total, 512 * 0.032 * (1300.0 / 512.0), 1e-3);
}

TEST (PhosphorImager, MarkerFadesAndGoesHomeWhenDark)
{
    const ui::AssetRef assets;
    PhosphorImager imager (assets);
    StereoFeed feed;
    feed.push (imager);
    feed.write (std::vector<float> (100, 0.4f), std::vector<float> (100, 0.4f));
    feed.push (imager);

    auto& s = ScopeTestAccess::state (imager);
    ASSERT_EQ (s.markerBrightness, 1.0f);

    // Halves every 150 ms: 2^(-t / 0.15); dark below 1/255, after 0.15 log2(255) = 1.199 s.
    double t = 0;

    for (int frame = 1; frame <= 150; ++frame)
    {
        imager.tick (0.01, false);
        // Computed from the frame number, so rounding does not add up over the 150 steps.
        t = frame * 0.01;

        const double model = std::pow (2.0, -t / 0.15);

        // The gap between 1.19 and 1.21 is left unchecked because the cut falls inside it: the
        // model is still just above 1/255 at 1.19 s and just below it at 1.20 s.
        if (t < 1.19)
        {
            // The tolerance is relative to the model, so the check stays equally strict when the
            // brightness has dropped to a few thousandths.
            EXPECT_NEAR (s.markerBrightness, model, 1e-4 * model) << "t " << t;
            EXPECT_EQ (s.marker.target, 1.0) << "t " << t;
        }
        else if (t > 1.21)
        {
            EXPECT_EQ (s.markerBrightness, 0.0f) << "t " << t;
            EXPECT_EQ (s.marker.target, 0.0) << "t " << t;
        }

        if (frame == 15)
        {
            EXPECT_NEAR (s.markerBrightness, 0.5, 1e-4);
        }
    }
}

TEST (PhosphorScopes, RepaintOnlyWhileLitAndOnceMoreAfterGoingDark)
{
    const ui::AssetRef assets;
    PhosphorImager imager (assets);
    PhosphorWaveScope wave (assets);
    // References into the scopes, so the checks below see each change without fetching the state
    // again.
    auto& si = ScopeTestAccess::state (imager);
    auto& sw = ScopeTestAccess::state (wave);

    // The dirty mark goes with every repaint request; a paint clears it.
    imager.tick (1.0 / 60.0, true);
    wave.tick (1.0 / 60.0, true);
    EXPECT_FALSE (si.renderer.dirty);
    EXPECT_FALSE (sw.renderer.dirty);

    StereoFeed feed;
    feed.push (imager);
    feed.write (std::vector<float> (200, 0.5f), std::vector<float> (200, 0.2f));
    feed.push (imager);
    // The steady 0.5 has no zero crossing, so the first 255 samples pass waiting and the sweep
    // starts with the 256th. With 300 samples, 45 points are lit. The temporary vector lives until
    // this call has returned.
    wave.pushSamples (std::vector<float> (300, 0.5f).data(), 300, false, 1.0f);

    // These ticks fade the light although repainting is not allowed, which is why the marker's
    // frame count below starts at 2.
    imager.tick (1.0 / 60.0, false);
    wave.tick (1.0 / 60.0, false);
    EXPECT_FALSE (si.renderer.dirty) << "repaint not allowed";
    EXPECT_FALSE (sw.renderer.dirty) << "repaint not allowed";

    // Clears the dirty mark before each tick, standing in for a paint, and counts the ticks that
    // set it again. Being lit is judged after the tick, so a request in the dark is the one that
    // wipes the last glow from the screen.
    auto runUntilDark = [] (auto& scope, auto& state, auto isLit) {
        int requests = 0, darkRequests = 0;

        // 300 frames are 5 s, far beyond the marker's fade, so repeated requests after going dark
        // would show up in both counts.
        for (int frame = 0; frame < 300; ++frame)
        {
            state.renderer.dirty = false;
            scope.tick (1.0 / 60.0, true);
            requests += state.renderer.dirty ? 1 : 0;
            darkRequests += (state.renderer.dirty && ! isLit()) ? 1 : 0;
        }

        return std::make_pair (requests, darkRequests);
    };

    const auto [imagerRequests, imagerDark] = runUntilDark (imager, si, [&] {
        return si.renderer.mainGrid.peak >= lit || si.renderer.secondGrid.peak >= lit || si.markerBrightness > 0;
    });

    const auto [waveRequests, waveDark] = runUntilDark (wave, sw, [&] { return sw.renderer.mainGrid.peak >= lit; });

    // The marker outlives the phosphor: lit while 2^(-m / 9) >= 1/255 after
    // the m-th frame of 1/60 s (frame 1 was the one without repaints).
    int litFrames = 0;
    // One frame is 1/60 s of a 0.15 s half-life, or 1/9 of a halving. The condition holds up to m
    // = 71, since 9 * log2(255) is 71.95, which gives 70 lit frames and 71 requests.
    for (int m = 2; m <= 301; ++m)
        litFrames += std::pow (2.0, -m / 9.0) >= lit ? 1 : 0;

    EXPECT_EQ (imagerRequests, litFrames + 1);
    EXPECT_EQ (imagerDark, 1);
    // A loose lower bound: the decay of the wave's phosphor is not modelled here, and the exact
    // demand is the single dark request below.
    EXPECT_GT (waveRequests, 10);
    EXPECT_EQ (waveDark, 1);
}

//==============================================================================
namespace
{
    // Grid column of sweep point i. The 256 points span 154 of the window's 160 units with 3 units
    // free on either side: point 0 is at 6 and point 255 at 314 of 320.
    float sweepX (int i) { return ((float) i / 255.0f * 154.0f + 3.0f) / 160.0f * 320.0f; }
    // Grid row of a sample. Zero lies on the middle row, 85 of 170, and 1.0 at 11. Values beyond
    // 1.03 stay at 8.78, so the trace cannot leave the window.
    float sweepY (float v) { return (42.5f - std::clamp (v, -1.03f, 1.03f) * 37.0f) / 85.0f * 170.0f; }

    // Shortcut for the direct path, with no overrun and speed 1 unless a test says otherwise.
    void push (PhosphorWaveScope& scope, const std::vector<float>& v, bool overrun = false, float speed = 1.0f)
    {
        scope.pushSamples (v.data(), (int) v.size(), overrun, speed);
    }
}

TEST (PhosphorWaveScope, SweepStartsOnAnUpwardZeroCrossingAfterADip)
{
    const ui::AssetRef assets;
    // The 64-sample sine starts just past its peak, at phase 0.26, so the first upward crossing
    // lies at 47.36 and sample 48 is the first one at or above zero. Being between samples, the
    // crossing does not hang on rounding.
    std::vector<float> sine (1000);

    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.8f * (float) std::sin (2.0 * M_PI * ((double) i / 64.0 + 0.26));

    // Independently: armed by a sample below -0.001, fires on v >= 0 after v < 0.
    std::vector<size_t> starts;
    {
        bool armed = false, sweeping = false;
        float prev = 0;
        size_t point = 0;

        for (size_t i = 0; i < sine.size(); ++i)
        {
            const float v = sine[i];

            if (! sweeping)
            {
                // A rise from below zero is not enough; a dip below -0.001 must have come first.
                // Ripple between -0.001 and 0 therefore does not start a sweep.
                const bool fire = armed && v >= 0 && prev < 0;
                armed = armed || v < -0.001f;

                if (fire)
                {
                    sweeping = true;
                    armed = false;
                    point = 0;
                    starts.push_back (i);
                }
            }

            // The crossing sample is counted in the same pass, so it is point 0 and the sweep ends
            // 255 samples after it.
            if (sweeping && ++point == 256)
                sweeping = false;

            // Kept up to date during a sweep too, so the first sample after it is compared with
            // its real neighbour.
            prev = v;
        }
    }

    ASSERT_GE (starts.size(), 3u);
    // The sweep covers samples 48 to 303. Sample 304 is itself an upward crossing, but nothing has
    // armed the trigger since the sweep began, so the next start is 368: 256 + 64 = 320 later.
    EXPECT_EQ (starts[1] - starts[0], 320u);   // a sweep, then the next crossing

    PhosphorWaveScope scope (assets);
    auto& s = ScopeTestAccess::state (scope);

    push (scope, std::vector<float> (sine.begin(), sine.begin() + (long) starts[0]));
    // A sweepIndex of -1 means no sweep is running; otherwise it is the number of the next point
    // to draw.
    EXPECT_EQ (s.sweepIndex, -1);
    EXPECT_TRUE (s.armed);
    EXPECT_EQ (s.renderer.mainGrid.peak, 0.0f);

    // The crossing sample is point 0, at grid x 6.
    push (scope, { sine[starts[0]] });
    EXPECT_EQ (s.sweepIndex, 1);
    const auto first = measure (s.renderer.mainGrid);
    EXPECT_NEAR (first.total, 0.14, 1e-6);
    EXPECT_NEAR (first.x * 320.0, 6.0, 1e-3);
    EXPECT_NEAR (first.y * 170.0, sweepY (sine[starts[0]]), 1e-3);

    // 255 more points end the sweep; then it waits for the next crossing.
    push (scope, std::vector<float> (sine.begin() + (long) starts[0] + 1, sine.begin() + (long) starts[0] + 256));
    EXPECT_EQ (s.sweepIndex, -1);

    // This span begins with the crossing at 304, which must be ignored, and then holds the dip
    // that arms the trigger for 368.
    push (scope, std::vector<float> (sine.begin() + (long) starts[0] + 256, sine.begin() + (long) starts[1]));
    EXPECT_EQ (s.sweepIndex, -1);
    push (scope, { sine[starts[1]] });
    EXPECT_EQ (s.sweepIndex, 1);
}

TEST (PhosphorWaveScope, DcRunsFreeAfterAWholeSweepOfWaiting)
{
    const ui::AssetRef assets;
    PhosphorWaveScope scope (assets);
    auto& s = ScopeTestAccess::state (scope);
    const auto& grid = s.renderer.mainGrid;

    push (scope, std::vector<float> (255, 0.5f));
    EXPECT_EQ (s.sweepIndex, -1);
    // One sample short of a whole sweep of waiting: the scope must still be dark.
    EXPECT_EQ (s.waitCount, 255);
    EXPECT_EQ (grid.peak, 0.0f);

    // The 256th waiting sample starts the sweep and is itself point 0, so the index is already 1.
    push (scope, { 0.5f });
    EXPECT_EQ (s.sweepIndex, 1);
    EXPECT_EQ (s.waitCount, 0);

    push (scope, std::vector<float> (255, 0.5f));
    EXPECT_EQ (s.sweepIndex, -1) << "the wait begins again";

    // Flat: point 0 alone, then two dots per step (1.2078 grid units apart),
    // each 0.14 / sqrt(2).
    EXPECT_NEAR (sweepX (1) - sweepX (0), 1.2078, 1e-4);
    const auto light = measure (grid);
    // The dots of a step share its light by the root of their number, so two of them add 0.14 *
    // sqrt(2) = 0.198, not 0.14. Over 255 steps plus point 0 this comes to about 50.63.
    EXPECT_NEAR (light.total, 0.14 + 255 * 2 * 0.14 / std::sqrt (2.0), 1e-3);
    EXPECT_NEAR (light.y * 170.0, sweepY (0.5f), 1e-3);

    // Point 0 at grid x 6 and point 255 at x 314 light columns 5..314 only.
    for (int y = 0; y < grid.height; ++y)
        for (int x = 0; x < grid.width; ++x)
            if (x < 5 || x > 314)
            {
                ASSERT_EQ (grid.cells[(size_t) (y * grid.width + x)], 0.0f) << x << "," << y;
            }

    // The level 0.5 maps to y = 48, the border between rows 47 and 48, so both are lit. At the
    // ends, x = 6 is shared by columns 5 and 6, and x = 314 by 313 and 314.
    EXPECT_GT (grid.cells[(size_t) (47 * grid.width + 5)], 0.0f);
    EXPECT_GT (grid.cells[(size_t) (48 * grid.width + 314)], 0.0f);
}

TEST (PhosphorWaveScope, SegmentsAreDottedAndCapped)
{
    const ui::AssetRef assets;
    struct Case
    {
        const char* name;
        float from, to;
        int wantDots;
    };
    // Dots are at most 0.7 grid units apart until the cap. The jump to 0.8 is 59.21 long and needs
    // 85. The clipped jump is about 76.2 long and would need 109, but 96 dots reach only 67.2 at
    // that spacing.
    const Case cases[] {
        { "moderate jump", 0.0f, 0.8f,
          (int) std::ceil (std::hypot (sweepX (1) - sweepX (0), sweepY (0.0f) - sweepY (0.8f)) / 0.7) },
        { "clipped at 1.03, longer than 67.2: capped", 0.0f, 2.0f, 96 },
        { "flat", 0.3f, 0.3f, 2 },
    };

    EXPECT_NEAR (sweepY (2.0f), 8.78, 1e-4);
    EXPECT_GT (sweepY (0.0f) - sweepY (2.0f), 67.2);

    for (const auto& c : cases)
    {
        PhosphorWaveScope scope (assets);
        auto& s = ScopeTestAccess::state (scope);
        // The crossing test accepts exactly 0, so the cases starting at 0.0 fire as well.
        push (scope, { -0.5f, c.from });   // dip, then the crossing: point 0
        ASSERT_EQ (s.sweepIndex, 1) << c.name;
        // Taken after point 0, so the difference below belongs to the one segment.
        const double before = measure (s.renderer.mainGrid).total;

        push (scope, { c.to });
        const auto light = measure (s.renderer.mainGrid);
        // N dots of 0.14 / sqrt(N) add up to 0.14 * sqrt(N): about 1.29 for 85 dots and 1.37 for
        // the capped 96.
        EXPECT_NEAR (light.total - before, 0.14 * c.wantDots / std::sqrt ((double) c.wantDots), 1e-4) << c.name;
        EXPECT_LE (c.wantDots, 96);
    }
}

TEST (PhosphorWaveScope, OverrunSilenceAndSpeedRestartOrScaleTheTrace)
{
    const ui::AssetRef assets;
    {
        // An overrun span restarts the trigger before its samples are looked at.
        PhosphorWaveScope scope (assets);
        auto& s = ScopeTestAccess::state (scope);
        push (scope, { -0.5f, 0.1f, 0.2f });
        // The sample 0.1 fires as point 0 and 0.2 is point 1, so point 2 comes next.
        ASSERT_EQ (s.sweepIndex, 2);

        push (scope, std::vector<float> (10, 0.3f), true, 2.0f);
        EXPECT_EQ (s.sweepIndex, -1);
        // The ten new samples count as waiting: they are positive, but the restart has dropped the
        // sweep and no dip has armed it again.
        EXPECT_EQ (s.waitCount, 10);
        // The normal 0.14 times the speed of 2.
        EXPECT_FLOAT_EQ (s.energy, 0.28f);

        PhosphorWaveScope steady (assets);
        push (steady, { -0.5f, 0.1f, 0.2f });
        push (steady, std::vector<float> (10, 0.3f));
        // The same samples without the overrun continue the old sweep, from 2 to 12. This shows
        // that the flag, not the data, caused the restart above.
        EXPECT_EQ (ScopeTestAccess::state (steady).sweepIndex, 12);
    }
    {
        // Silence never sweeps and resets an armed trigger.
        PhosphorWaveScope scope (assets);
        auto& s = ScopeTestAccess::state (scope);
        push (scope, { -0.5f, -0.4f });
        ASSERT_TRUE (s.armed);
        // After the dip to -0.4 these positive values would count as an upward crossing, and 400
        // of them would outlast the 256-sample wait. Neither may start a sweep, because samples
        // this small are silence.
        push (scope, std::vector<float> (400, 0.00009f));
        EXPECT_FALSE (s.armed);
        EXPECT_EQ (s.waitCount, 0);
        EXPECT_EQ (s.sweepIndex, -1);
        EXPECT_EQ (s.renderer.mainGrid.peak, 0.0f);
    }
    {
        // The span's speed sets the energy even when it holds nothing.
        PhosphorWaveScope scope (assets);
        scope.pushSamples (nullptr, 0, false, 3.0f);
        EXPECT_FLOAT_EQ (ScopeTestAccess::state (scope).energy, 0.42f);
    }
    {
        // A NaN sample is drawn as 0.
        PhosphorWaveScope scope (assets);
        auto& s = ScopeTestAccess::state (scope);
        // The NaN after the dip also acts as 0 for the trigger: it completes the crossing and
        // becomes point 0 on the middle row.
        push (scope, { -0.5f, qnan });
        EXPECT_EQ (s.sweepIndex, 1);
        EXPECT_NEAR (measure (s.renderer.mainGrid).y * 170.0, sweepY (0.0f), 1e-3);
    }
}

TEST (PhosphorWaveScope, RingFeedShowsWhatArrivedSinceTheLastLook)
{
    const ui::AssetRef assets;
    auto ring = std::make_unique<ScopeRing>();
    int idx = 0;
    // 700 samples are more than the ring holds, so the last span runs across its end. No span is
    // longer than 250, so nothing is lost between looks.
    std::vector<float> signal (700);

    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.6f * (float) std::sin (2.0 * M_PI * (double) i / 50.0);

    // Stores the samples first and publishes the new position afterwards, once per span, so a
    // later pull finds them in place.
    auto write = [&] (size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
        {
            ScopeRingWriter::store (ring->samples, idx, signal[i]);
            idx = (idx + 1) & scopeRingMask;
        }

        ScopeRingWriter::publish (*ring, idx);
    };

    // One scope reads from the ring and the other gets the same samples by hand, for a
    // cell-by-cell comparison.
    PhosphorWaveScope fed (assets), direct (assets);
    auto pull = [&] {
        const auto pos = loadRingPosition (*ring);
        fed.pullFromRing (ring->samples, pos.writeIndex, pos.generation, -1);
    };

    write (0, 200);
    pull();   // first look: nothing shown
    write (200, 450);
    pull();
    write (450, 700);
    pull();

    // The first 200 samples are left out, because the first look shows nothing, and the spans are
    // split where the pulls were.
    push (direct, std::vector<float> (signal.begin() + 200, signal.begin() + 450));
    push (direct, std::vector<float> (signal.begin() + 450, signal.end()));

    // Exact equality: both paths must do the same arithmetic, and a single dropped or repeated
    // sample would shift the trace.
    EXPECT_EQ (ScopeTestAccess::state (fed).renderer.mainGrid.cells,
               ScopeTestAccess::state (direct).renderer.mainGrid.cells);
    // Two dark grids would also be equal, so this makes sure that a sweep was drawn.
    EXPECT_GT (ScopeTestAccess::state (fed).renderer.mainGrid.peak, 0.0f);
}

//==============================================================================
namespace
{
    // Draws the component with its children into a cleared, transparent software image, whose
    // pixels can be read without a window on screen.
    juce::Image paintScope (juce::Component& scope)
    {
        juce::Image image (juce::Image::ARGB, scope.getWidth(), scope.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        scope.paintEntireComponent (g, true);
        return image;
    }

    void savePng (const juce::Image& image, const juce::String& name)
    {
        testhelpers::writePng (image, testhelpers::besideBinary ("scope-renders").getChildFile (name + ".png"));
    }

    // Pixels that differ, inside and outside the phosphor window.
    std::pair<int, int> differences (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> window)
    {
        // The loops run over the size of the first image, so both must have the same size. The
        // whole ARGB value is compared, and a change of alpha alone counts as a difference.
        int inside = 0, outside = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
                    (window.contains (x, y) ? inside : outside) += 1;

        return { inside, outside };
    }

    int countOpaque (const juce::Image& image)
    {
        // Pixels with an alpha above zero are counted, including half-transparent ones.
        int n = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;

        return n;
    }

    // Renders a scope idle, live and unplugged (inside a lifted panel), and
    // compares: unplugged looks exactly like idle; live differs only inside
    // the window.
    template <typename Scope, typename Feed>
    void renderThreeWays (const char* name, const char* glassName, Feed feed)
    {
        const ui::AssetRef assets;
        juce::Component panel;
        Scope scope (assets);
        panel.addAndMakeVisible (scope);
        panel.setSize (340, 190);
        scope.setBounds (0, 0, 340, 190);   // design scale 2

        EXPECT_EQ (ScopeTestAccess::bezelIndex (scope), -1) << "looked up at the first paint, not before";

        const auto idle = paintScope (scope);
        EXPECT_EQ (ScopeTestAccess::bezelIndex (scope), assets.store->manifest.indexOf ("scope.bezel"));
        EXPECT_EQ (ScopeTestAccess::glassIndex (scope), assets.store->manifest.indexOf (glassName));
        // Needed beside the two equalities: if the names were not found, both sides could agree on
        // -1.
        EXPECT_GE (ScopeTestAccess::bezelIndex (scope), 0);
        EXPECT_GE (ScopeTestAccess::glassIndex (scope), 0);

        feed (scope);
        const auto live = paintScope (scope);

        // The mark is set on the panel, not on the scope, and the phosphor is still lit. The scope
        // must notice its parent's state and draw the idle look.
        panel.getProperties().set (rackUnpluggedId(), true);
        // Set by hand, since no tick runs between the live and the unplugged paint.
        ScopeTestAccess::state (scope).renderer.dirty = true;
        const auto unplugged = paintScope (scope);
        clearRackUnplugged (panel);

        savePng (idle, juce::String (name) + "-idle");
        savePng (live, juce::String (name) + "-live");
        savePng (unplugged, juce::String (name) + "-unplugged");

        // The 160 x 85 window, 5 units in from the left and the top, at scale 2.
        const juce::Rectangle<int> window (10, 10, 320, 170);
        EXPECT_GT (countOpaque (idle), 340 * 190 / 2) << name << ": the bezel is drawn";

        const auto [unpluggedInside, unpluggedOutside] = differences (idle, unplugged, window);
        EXPECT_EQ (unpluggedInside, 0) << name;
        EXPECT_EQ (unpluggedOutside, 0) << name;

        const auto [liveInside, liveOutside] = differences (idle, live, window);
        EXPECT_GT (liveInside, 500) << name;
        EXPECT_EQ (liveOutside, 0) << name;
    }
}

TEST (PhosphorScopes, RenderedHeadlessIdleLiveAndUnplugged)
{
    renderThreeWays<PhosphorImager> ("imager", "scope.glass.imager", [] (PhosphorImager& imager) {
        // A wide stereo signal with a positive correlation, and a little red.
        std::vector<float> l (512), r (512);

        for (size_t i = 0; i < l.size(); ++i)
        {
            const double t = (double) i / 48.0;
            l[i] = (float) (0.6 * std::sin (2 * M_PI * t) + 0.2 * std::sin (2 * M_PI * 3.1 * t));
            r[i] = (float) (0.5 * std::sin (2 * M_PI * t + 0.5));
        }

        // The ring is needed only during these calls. The light is in the imager's grids by the
        // time the feed goes out of scope.
        StereoFeed feed;
        feed.push (imager);
        feed.write (l, r);
        feed.push (imager);

        for (int frame = 0; frame < 2; ++frame)
            imager.tick (1.0 / 60.0, true);
    });

    renderThreeWays<PhosphorWaveScope> ("wave", "scope.glass.wave", [] (PhosphorWaveScope& wave) {
        // A period of 128 samples puts two waves into a sweep. The first dip arms the trigger, the
        // sweep starts near sample 128, and 512 samples are enough to complete it.
        std::vector<float> v (512);

        for (size_t i = 0; i < v.size(); ++i)
            v[i] = (float) std::tanh (2.0 * std::sin (2 * M_PI * (double) i / 128.0));

        wave.pushSamples (v.data(), (int) v.size(), false, 1.0f);
        wave.tick (1.0 / 60.0, true);
    });
}

TEST (PhosphorImager, MarkerIsDrawnBelowTheDiscAtTheCorrelation)
{
    const ui::AssetRef assets;

    struct Case
    {
        const char* name;
        float l, r;
        double correlation;
    };
    const Case cases[] { { "mono", 0.5f, 0.5f, 1.0 }, { "inverted", 0.5f, -0.5f, -1.0 } };
    // Filled in the order of the table, so index 0 is mono and index 1 inverted in the comparisons
    // after the loop.
    std::vector<juce::Colour> dots;
    std::vector<int> haloGreen;

    for (const auto& c : cases)
    {
        PhosphorImager imager (assets);
        imager.setBounds (0, 0, 340, 190);
        StereoFeed feed;
        feed.push (imager);
        feed.write (std::vector<float> (64, c.l), std::vector<float> (64, c.r));
        feed.push (imager);

        // Let the marker arrive while the phosphor fades out, then light it again.
        for (int frame = 0; frame < 60; ++frame)
            imager.tick (1.0 / 60.0, false);

        auto& s = ScopeTestAccess::state (imager);
        // Fresh dark grids remove what is left of the glow, so the marker is the sole difference
        // between the two pictures. The brightness must be set again as well, having faded to
        // about 1 % in that second.
        s.renderer.mainGrid = PhosphorGrid (320, 170);
        s.renderer.secondGrid = PhosphorGrid (320, 170);
        s.markerBrightness = 1.0f;
        s.renderer.dirty = true;

        juce::Image image (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            imager.paint (g);
        }

        juce::Image bare (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
        {
            // The same imager is painted again with the marker off, so the bezel, the glass and
            // the screen are identical in both images.
            s.markerBrightness = 0.0f;
            juce::Graphics g (bare);
            imager.paint (g);
        }

        savePng (image, juce::String ("imager-marker-") + c.name);

        // Where the marker differs from the bare screen: around x = 85 + 40c,
        // y = 85 in design units, twice that in pixels.
        const int markerX = (int) std::lround (2 * (85 + 40 * c.correlation));
        int changedNearMarker = 0, changedElsewhere = 0;

        for (int y = 0; y < 190; ++y)
            for (int x = 0; x < 340; ++x)
                if (image.getPixelAt (x, y).getARGB() != bare.getPixelAt (x, y).getARGB())
                {
                    // The bar runs from the centre, x = 170, to the marker at 250 or 90. The min
                    // and max handle both directions, and 8 pixels of margin leave room for the
                    // halo and the dot.
                    const bool onBar = std::abs (y - 170) <= 8 && x >= std::min (170, markerX) - 8
                                       && x <= std::max (170, markerX) + 8;
                    (onBar ? changedNearMarker : changedElsewhere) += 1;
                }

        EXPECT_GT (changedNearMarker, 100) << c.name;
        EXPECT_EQ (changedElsewhere, 0) << c.name;

        dots.push_back (image.getPixelAt (markerX, 170));

        // Halfway along the bar, above its core: only the wide halo bar.
        const int midX = (170 + markerX) / 2;
        // The bare pixel is subtracted, so what remains is the green added by the halo and not the
        // screen behind it.
        haloGreen.push_back ((int) image.getPixelAt (midX, 166).getGreen()
                             - (int) bare.getPixelAt (midX, 166).getGreen());
    }

    // Anti-correlation turns the marker red.
    ASSERT_EQ (dots.size(), 2u);
    EXPECT_GT ((int) dots[0].getGreen(), (int) dots[1].getGreen() + 40);
    EXPECT_GE ((int) dots[1].getRed(), 200);
    EXPECT_GT (haloGreen[0], 0);
    EXPECT_GT (haloGreen[0], haloGreen[1] + 5);
}

namespace
{
    // An imager 340 x 190 (s = 2) with its phosphor dark and its marker lit at
    // brightness b and correlation c.
    juce::Image paintMarker (float c, float b)
    {
        const ui::AssetRef assets;
        PhosphorImager imager (assets);
        imager.setBounds (0, 0, 340, 190);
        auto& s = ScopeTestAccess::state (imager);
        // Places the marker directly at the correlation. No tick follows, so it neither glides nor
        // fades before the paint.
        s.marker.reset (c);
        s.markerBrightness = b;

        juce::Image image (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        imager.paint (g);
        return image;
    }

    // Mixes channel by channel, from the first colour at k = 0 to the second at k = 1. Keep k
    // within that range, since the result is cast to eight bits.
    juce::Colour towards (juce::Colour from, juce::Colour to, double k)
    {
        const auto mix = [k] (int a, int b) { return (juce::uint8) std::lround (a + (b - a) * k); };
        return juce::Colour (mix (from.getRed(), to.getRed()), mix (from.getGreen(), to.getGreen()),
                             mix (from.getBlue(), to.getBlue()));
    }

    // Compares the three colour channels separately and ignores alpha.
    bool nearColour (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
}

// The marker's layers in pixels over the dark screen: the wide bar alone at
// 0.16 b, under it and the narrower one at 0.35 b, and the dot's core mixed
// 35 % towards white on top, at b.
TEST (PhosphorImager, MarkerBarsAndDotInTheirColoursAndAlphas)
{
    const juce::Colour core (0xffffc46b), halo (0xffff9a2e), red (0xffff4a33);
    // Plain source-over blending onto an opaque colour, with alpha on the 0..255 scale and
    // rounding after each layer, much as an 8-bit image stores it.
    const auto over = [] (juce::Colour src, double alpha, juce::Colour dst) {
        const auto mix = [alpha] (int a, int b) {
            return (juce::uint8) std::lround (a * alpha / 255.0 + b * (1.0 - alpha / 255.0));
        };
        return juce::Colour (mix (src.getRed(), dst.getRed()), mix (src.getGreen(), dst.getGreen()),
                             mix (src.getBlue(), dst.getBlue()));
    };

    const struct
    {
        float c, b;
    } cases[] { { 0.5f, 1.0f }, { 0.5f, 0.6f }, { -0.4f, 1.0f }, { -0.9f, 0.8f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.c) + " at " + std::to_string (c.b));
        const auto image = paintMarker (c.c, c.b);
        const auto bare = paintMarker (c.c, 0.0f);
        // The share of red grows from 0 at correlation 0 to 1 at -2/3. So -0.4 gives 0.6, -0.9 is
        // held at 1, and positive values stay amber.
        const double redShare = c.c < 0.0f ? std::min (1.0, -1.5 * c.c) : 0.0;
        const auto coreColour = towards (core, red, redShare);
        const auto haloColour = towards (halo, red, redShare);
        const float markerX = 85.0f + 40.0f * c.c;
        // The midpoint in units is (85 + markerX) / 2, and the scale of 2 cancels the division.
        // For c = 0.5 the marker is at 105 and this pixel at 190.
        const int midX = (int) std::lround (85.0f + markerX);   // halfway along the bar, in pixels (s = 2)
        // Rounded to whole alpha steps before blending: at full brightness 40.8 becomes 41 and
        // 89.25 becomes 89.
        const double wideAlpha = std::lround (255.0 * 0.16 * c.b), middleAlpha = std::lround (255.0 * 0.35 * c.b);

        // Row 166 (83.0..83.5): the wide bar alone; 168 (84.0..84.5): the wide and the middle bar.
        const auto wide = over (haloColour, wideAlpha, bare.getPixelAt (midX, 166));
        EXPECT_TRUE (nearColour (image.getPixelAt (midX, 166), wide, 2))
            << image.getPixelAt (midX, 166).toDisplayString (true) << " instead of " << wide.toDisplayString (true);

        // The wide bar goes down first and the middle one over it; swapping them would change the
        // mix. The tolerance is one step larger than above because two layers are rounded.
        const auto both = over (haloColour, middleAlpha, over (haloColour, wideAlpha, bare.getPixelAt (midX, 168)));
        EXPECT_TRUE (nearColour (image.getPixelAt (midX, 168), both, 3))
            << image.getPixelAt (midX, 168).toDisplayString (true) << " instead of " << both.toDisplayString (true);

        // The dot's centre pixel, wholly inside the 2.2-unit core dot.
        const int dotX = (int) std::floor (2.0f * markerX), dotY = 170;
        const auto underDot = image.getPixelAt (dotX, dotY);
        // Rebuilds the stack from the bottom: the wide bar, the middle bar, the core bar at 0.85 b
        // and the halo of the dot. That halo has the same 0.35 b as the middle bar, hence the
        // reused alpha.
        const auto beneath = [&] {
            auto b = bare.getPixelAt (dotX, dotY);
            b = over (haloColour, wideAlpha, b);
            b = over (haloColour, middleAlpha, b);
            b = over (coreColour, std::lround (255.0 * 0.85 * c.b), b);
            return over (haloColour, middleAlpha, b);
        }();
        const auto dot = over (towards (coreColour, juce::Colours::white, 0.35), std::lround (255.0 * c.b), beneath);
        // At full brightness the core dot is opaque and hides the layers beneath, so 2 steps are
        // enough. At lower brightness they show through with their rounding errors, and 8 are
        // allowed.
        EXPECT_TRUE (nearColour (underDot, dot, c.b == 1.0f ? 2 : 8))
            << underDot.toDisplayString (true) << " instead of " << dot.toDisplayString (true);
    }
}

// The phosphor and the marker are drawn inside the 160 x 85 window, clipped to
// the whole device pixels that contain it; the bezel and the glass are not.
TEST (PhosphorImager, PhosphorAndMarkerAreClippedToTheWindow)
{
    const ui::AssetRef assets;
    PhosphorImager imager (assets);
    imager.setBounds (0, 0, 255, 143);   // s = 1.5: the window's edges fall on half pixels
    StereoFeed feed;
    feed.push (imager);
    std::vector<float> l (512), r (512);

    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = (float) (0.6 * std::sin (0.13 * (double) i));
        r[i] = (float) (0.5 * std::sin (0.13 * (double) i + 0.5));
    }

    feed.write (l, r);
    feed.push (imager);
    imager.tick (1.0 / 60.0, true);
    // Set after the tick, which has already faded the marker by one frame.
    ScopeTestAccess::state (imager).markerBrightness = 1.0f;

    render::Canvas canvas (255, 143);
    imager.paint (*canvas.g);
    const auto& rec = *canvas.recorder;

    const auto window = phosphorWindowArea (1.5f).getSmallestIntegerContainer();
    // The window runs from 7.5 to 247.5 across and from 7.5 to 135 down. Rounded outwards this is
    // 7 to 248 and 7 to 135, or 241 x 128 pixels.
    EXPECT_EQ (window, juce::Rectangle<int> (7, 7, 241, 128));

    // The phosphor fills the window; the bezel and the glass stand in as images too.
    int phosphorImages = 0;

    for (const auto& image : rec.images)
    {
        // The phosphor image is recognised by its destination, which keeps the fractional edges;
        // the clip is what lies on whole pixels.
        if (render::near (image.destination, phosphorWindowArea (1.5f)))
        {
            ++phosphorImages;
            EXPECT_EQ (image.clip, window);
        }
        else
        {
            // The other images must keep the full component as their clip, so the window's clip
            // may not leak into what is drawn before or after it.
            EXPECT_EQ (image.clip, juce::Rectangle<int> (0, 0, 255, 143));
        }
    }

    EXPECT_EQ (phosphorImages, 1);
    // The marker's fills are picked out by height: 120 to 135 pixels is 80 to 90 units, around its
    // centre line at 127.5 pixels. A new fill centred in that band would also be counted.
    const auto markerFills = std::count_if (rec.fills.begin(), rec.fills.end(), [] (const render::Fill& f) {
        return render::boundsOf (f).getCentreY() > 120.0f && render::boundsOf (f).getCentreY() < 135.0f;
    });
    EXPECT_EQ (markerFills, 5);   // three bars and two dots, around y = 85 x 1.5

    for (const auto& f : rec.fills)
        if (render::boundsOf (f).getCentreY() > 120.0f && render::boundsOf (f).getCentreY() < 135.0f)
            EXPECT_EQ (f.clip, window);
}
