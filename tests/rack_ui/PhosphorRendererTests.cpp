/*
 * Checks the phosphor display from energy deposits to drawn pixels by running plainly written
 * models beside the real code. GridModel repeats deposit and decay in double; modelBlur and
 * modelPixel turn grid cells into the expected premultiplied colour, which is compared with what
 * rawPixel reads back. Renderer tests fill the grids, mark the renderer dirty and call draw, which
 * rebuilds the image and clears the flag. A cell's own energy drives the bright core and its heat,
 * while the blurred energy drives the halo. A separate test holds stereoCorrelation to known
 * signals. The random generators have fixed seeds, so a run repeats.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rack_ui/PhosphorRenderer.h"

namespace
{
    constexpr int W = 320;
    constexpr int H = 170;
    constexpr float qnan = std::numeric_limits<float>::quiet_NaN();
    constexpr float pinf = std::numeric_limits<float>::infinity();

    // Independent model of a grid: bilinear splat with clamped edges, in double.
    struct GridModel
    {
        int w, h;
        std::vector<double> cells;
        double peak = 0.0;

        GridModel (int width, int height) : w (width), h (height), cells ((size_t) (w * h), 0.0) {}

        void deposit (double x, double y, double e)
        {
            // Cell centres lie half a cell in from the edge, hence the 0.5. On a width of 320, x =
            // 0.5 gives 159.5, halfway between cells 159 and 160, so each gets half the energy on
            // that axis.
            const double fx = w * x - 0.5, fy = h * y - 0.5;
            const double ix = std::floor (fx), iy = std::floor (fy);
            const double tx = fx - ix, ty = fy - iy;
            // Clamping moves the share of a neighbour beyond the edge onto the edge cell, so no
            // energy is lost. At x = 0 the two columns are -1 and 0, and both become 0.
            auto cx = [this] (double v) { return (int) std::clamp (v, 0.0, (double) (w - 1)); };
            auto cy = [this] (double v) { return (int) std::clamp (v, 0.0, (double) (h - 1)); };
            const int xs[] { cx (ix), cx (ix + 1), cx (ix), cx (ix + 1) };
            const int ys[] { cy (iy), cy (iy), cy (iy + 1), cy (iy + 1) };
            const double ws[] { (1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty };

            for (int k = 0; k < 4; ++k)
            {
                auto& c = cells[(size_t) (ys[k] * w + xs[k])];
                c += e * ws[k];
                // Near an edge several of the four weights land on one cell, so the peak is taken
                // after each addition. Energies are positive here, so the last value of a cell is
                // its largest.
                peak = std::max (peak, c);
            }
        }

        void decay (double dt)
        {
            // Energy halves every 0.06 s whatever the step length: 0.12 s gives a factor of 0.25.
            const double f = std::pow (0.5, dt / 0.06);
            peak *= f;

            // The test uses the peak after scaling, so a grid can go dark in the same step that
            // brings it below 1/255, about 0.0039.
            if (peak < 1.0 / 255.0)
            {
                std::fill (cells.begin(), cells.end(), 0.0);
                peak = 0.0;
            }
            else
            {
                for (auto& c : cells)
                    c *= f;
            }
        }
    };

    void expectGridMatches (const PhosphorGrid& grid, const GridModel& model, const std::string& where)
    {
        // A size mismatch has to leave this helper before the loop indexes both arrays. The fatal
        // check returns from the helper alone, and the calling test carries on.
        ASSERT_EQ (grid.cells.size(), model.cells.size());

        // The allowance grows with the value because the grid holds floats, whose rounding error
        // is relative; the added 1 keeps it usable for cells near zero.
        for (size_t i = 0; i < model.cells.size(); ++i)
            ASSERT_NEAR (grid.cells[i], model.cells[i], 1.0e-5 * (1.0 + model.cells[i])) << where << ", cell " << i;

        EXPECT_NEAR (grid.peak, model.peak, 1.0e-5 * (1.0 + model.peak)) << where;
    }

    float cellAt (const PhosphorGrid& g, int x, int y) { return g.cells[(size_t) (y * g.width + x)]; }
}

TEST (PhosphorGrid, SizesBelowTwoBecomeOne)
{
    struct Case
    {
        int w, h, wantW, wantH;
    };
    // Width and height are corrected separately: 2 x 1 stays as it is, while 0 x -5 becomes 1 x 1,
    // so a grid always has a cell to index.
    const Case cases[] { { 0, -5, 1, 1 }, { 1, 1, 1, 1 }, { 2, 1, 2, 1 }, { 5, 4, 5, 4 }, { 320, 170, 320, 170 } };

    for (const auto& c : cases)
    {
        const PhosphorGrid g (c.w, c.h);
        EXPECT_EQ (g.width, c.wantW);
        EXPECT_EQ (g.height, c.wantH);
        EXPECT_EQ (g.cells.size(), (size_t) (c.wantW * c.wantH));
        EXPECT_EQ (g.peak, 0.0f);
        EXPECT_TRUE (std::all_of (g.cells.begin(), g.cells.end(), [] (float v) { return v == 0.0f; }));
    }
}

TEST (PhosphorGrid, DepositsOnTheFullGrid)
{
    struct Hit
    {
        int x, y;
        float e;
    };
    struct Case
    {
        const char* name;
        float x, y, e;
        std::vector<Hit> hits;
    };

    // Coordinates run from 0 to 1 with both ends included. A point outside that range is dropped
    // whole, not pulled to the edge, and so is energy that is zero, negative or not finite.
    const Case cases[] {
        { "centre splits four ways",
          0.5f,
          0.5f,
          1.0f,
          { { 159, 84, 0.25f }, { 160, 84, 0.25f }, { 159, 85, 0.25f }, { 160, 85, 0.25f } } },
        { "top-left corner keeps it all", 0.0f, 0.0f, 1.0f, { { 0, 0, 1.0f } } },
        { "bottom-right corner keeps it all", 1.0f, 1.0f, 1.0f, { { 319, 169, 1.0f } } },
        { "just outside on x", 1.0001f, 0.5f, 1.0f, {} },
        { "below zero on y", 0.5f, -0.0001f, 1.0f, {} },
        { "zero energy", 0.5f, 0.5f, 0.0f, {} },
        { "negative energy", 0.5f, 0.5f, -1.0f, {} },
        { "NaN coordinate", qnan, 0.5f, 1.0f, {} },
        { "NaN energy", 0.5f, 0.5f, qnan, {} },
        { "infinite energy", 0.5f, 0.5f, pinf, {} },
    };

    for (const auto& c : cases)
    {
        PhosphorGrid g (W, H);
        g.deposit (c.x, c.y, c.e);

        // The sum over the grid catches energy that landed in a cell the case does not list, and
        // for the rejected inputs it has to stay zero.
        double total = 0.0;
        for (auto v : g.cells)
            total += v;

        double wantTotal = 0.0;
        float wantPeak = 0.0f;

        for (const auto& hit : c.hits)
        {
            EXPECT_FLOAT_EQ (cellAt (g, hit.x, hit.y), hit.e) << c.name;
            wantTotal += hit.e;
            wantPeak = std::max (wantPeak, hit.e);
        }

        EXPECT_NEAR (total, wantTotal, 1.0e-6) << c.name;
        EXPECT_FLOAT_EQ (g.peak, wantPeak) << c.name;
    }
}

TEST (PhosphorGrid, AccumulationOnASmallGridMatchesTheBilinearModel)
{
    PhosphorGrid grid (5, 4);
    GridModel model (5, 4);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> energy (0.01f, 2.0f);

    // Corners and edges first, where weights fold onto the same cell.
    const float fixed[][2] { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 0.5f, 0 }, { 0, 0.5f }, { 0.95f, 0.97f } };

    // The last point is inside the grid but past the final cell centres: 5 * 0.95 - 0.5 = 4.25 and
    // 4 * 0.97 - 0.5 = 3.38, so all four weights fold onto cell (4, 3).
    for (const auto& p : fixed)
    {
        grid.deposit (p[0], p[1], 0.7f);
        model.deposit (p[0], p[1], 0.7);
        expectGridMatches (grid, model, "fixed point");
    }

    for (int i = 0; i < 300; ++i)
    {
        const float x = unit (rng), y = unit (rng), e = energy (rng);
        grid.deposit (x, y, e);
        model.deposit (x, y, e);
    }

    expectGridMatches (grid, model, "random deposits");

    // Without decay the peak bound is exact: the largest cell.
    EXPECT_FLOAT_EQ (grid.peak, *std::max_element (grid.cells.begin(), grid.cells.end()));
}

TEST (PhosphorGrid, DecayHalvesEverySixtyMillisecondsAndClearsWhenDark)
{
    PhosphorGrid grid (5, 4);
    GridModel model (5, 4);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    struct Step
    {
        double dt;
        int deposits;
    };
    const Step steps[] { { 0.06, 3 }, { 0.016, 0 }, { 0.033, 5 }, { 0.12, 1 }, { 0.25, 0 }, { 0.0042, 2 } };

    for (const auto& step : steps)
    {
        for (int i = 0; i < step.deposits; ++i)
        {
            const float x = unit (rng), y = unit (rng);
            grid.deposit (x, y, 0.9f);
            model.deposit (x, y, 0.9);
        }

        // Deposits come before the decay within a step, in both grid and model, so new energy
        // fades along with the old.
        grid.decay (step.dt);
        model.decay (step.dt);
        expectGridMatches (grid, model, "dt " + std::to_string (step.dt));
    }

    // Steps that are not a forward step in time change nothing.
    const auto before = grid.cells;
    const auto peakBefore = grid.peak;

    for (double dt : { 0.0, -1.0, (double) qnan, (double) pinf })
    {
        // Exact comparison is meant here: a factor of 1 or an early return passes, but a NaN or
        // infinite step must not reach the cells or the peak.
        grid.decay (dt);
        EXPECT_EQ (grid.cells, before) << "dt " << dt;
        EXPECT_EQ (grid.peak, peakBefore) << "dt " << dt;
    }

    // A peak of 0.005 halves to 0.0025, below 1/255: the grid goes dark.
    PhosphorGrid dim (5, 4);
    dim.deposit (0.0f, 0.0f, 0.005f);
    dim.decay (0.06);
    EXPECT_EQ (dim.peak, 0.0f);
    EXPECT_TRUE (std::all_of (dim.cells.begin(), dim.cells.end(), [] (float v) { return v == 0.0f; }));

    // The centre deposit puts 0.25 in each of four cells, and one half-life leaves 0.125 in each,
    // so the peak is 0.125 and not half of the deposited 1.
    PhosphorGrid half (W, H);
    half.deposit (0.5f, 0.5f, 1.0f);
    half.decay (0.06);
    EXPECT_FLOAT_EQ (cellAt (half, 160, 85), 0.125f);
    EXPECT_FLOAT_EQ (half.peak, 0.125f);
}

//==============================================================================
TEST (StereoCorrelation, KnownSignals)
{
    constexpr int n = 480;
    std::vector<float> sine (n), cosine (n), negated (n), scaled (n), silence (n, 0.0f), withNaN (n), withInf (n);

    for (int i = 0; i < n; ++i)
    {
        const double phase = 2.0 * M_PI * 5.0 * i / n;   // whole periods: sine and cosine are orthogonal
        sine[(size_t) i] = (float) std::sin (phase);
        cosine[(size_t) i] = (float) std::cos (phase);
        negated[(size_t) i] = -sine[(size_t) i];
        scaled[(size_t) i] = 3.0f * sine[(size_t) i];
    }

    // The assignment replaces the zeros with a full sine, so the one bad sample is all that
    // separates these inputs from a perfect correlation.
    withNaN = sine;
    withNaN[7] = qnan;
    withInf = sine;
    withInf[9] = pinf;

    struct Case
    {
        const char* name;
        const float* a;
        const float* b;
        int count;
        float want;
        float tolerance;
    };
    // Correlation ignores level, so a copy three times as loud still gives 1. Where the ratio has
    // no meaning, as with silence, no samples, a null array or values that are not finite, the
    // result must be exactly 0, hence the zero tolerance.
    const Case cases[] {
        { "itself", sine.data(), sine.data(), n, 1.0f, 1.0e-6f },
        { "scaled copy", sine.data(), scaled.data(), n, 1.0f, 1.0e-6f },
        { "negation", sine.data(), negated.data(), n, -1.0f, 1.0e-6f },
        { "orthogonal", sine.data(), cosine.data(), n, 0.0f, 1.0e-5f },
        { "silence", sine.data(), silence.data(), n, 0.0f, 0.0f },
        { "both silent", silence.data(), silence.data(), n, 0.0f, 0.0f },
        { "no samples", sine.data(), sine.data(), 0, 0.0f, 0.0f },
        { "missing array", nullptr, sine.data(), n, 0.0f, 0.0f },
        { "NaN sample", withNaN.data(), sine.data(), n, 0.0f, 0.0f },
        { "infinite sample", withInf.data(), sine.data(), n, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (stereoCorrelation (c.a, c.b, c.count), c.want, c.tolerance) << c.name;

    // An arbitrary pair against the textbook formula.
    std::mt19937 rng (3);
    std::normal_distribution<float> noise;
    std::vector<float> a (n), b (n);
    double sab = 0, saa = 0, sbb = 0;

    for (int i = 0; i < n; ++i)
    {
        a[(size_t) i] = noise (rng);
        // Sharing 0.6 of the first signal puts the expected correlation near 0.6 / sqrt(1.36),
        // about 0.51, well away from the easy values -1, 0 and 1. No mean is subtracted in the
        // sums below.
        b[(size_t) i] = 0.6f * a[(size_t) i] + noise (rng);
        sab += (double) a[(size_t) i] * b[(size_t) i];
        saa += (double) a[(size_t) i] * a[(size_t) i];
        sbb += (double) b[(size_t) i] * b[(size_t) i];
    }

    EXPECT_NEAR (stereoCorrelation (a.data(), b.data(), n), sab / std::sqrt (saa * sbb), 1.0e-6);
}

//==============================================================================
namespace
{
    struct Rgba
    {
        int a, r, g, b;
    };

    Rgba rawPixel (const juce::Image& image, int x, int y)
    {
        // Reads the stored premultiplied channels directly, because getPixelAt undoes the
        // premultiplication and would add rounding of its own. The cast to PixelARGB holds for
        // ARGB images alone.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        const auto* p = reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
        return { p->getAlpha(), p->getRed(), p->getGreen(), p->getBlue() };
    }

    // The tone curves, straight from their definitions.
    int toneIndex (double v) { return v > 0.0 ? (int) (std::sqrt (std::min (v, 16.0) / 16.0) * 1024.0 + 0.5) : 0; }

    // Goes back from an entry to the energy it stands for, so the curves below see the same
    // rounding as a table lookup. Entry 256 gives 16 * 0.0625 = 1.
    double toneEnergy (int i) { return 16.0 * std::pow (i / 1024.0, 2.0); }
    double core (double v)
    {
        const double b = toneEnergy (toneIndex (v));
        return b > 0 ? 1.0 - std::exp (-3.0 * std::pow (b, 0.6)) : 0.0;
    }
    double glow (double v)
    {
        const double b = toneEnergy (toneIndex (v));
        return b > 0 ? 0.7 * (1.0 - std::exp (-5.0 * std::pow (b, 0.6))) : 0.0;
    }
    // Heat stays at 0 up to an energy of 0.6 and then rises towards 1, so dim traces keep their
    // plain amber.
    double heat (double v) { return 1.0 - std::exp (-1.2 * std::max (0.0, toneEnergy (toneIndex (v)) - 0.6)); }

    // Adding 0.5 before the cut rounds to the nearest byte; the input must lie between 0 and 1.
    int toByte (double v) { return (int) (v * 255.0 + 0.5); }

    // Expected pixel from the cell (mc, sc) and blurred (mb, sb) energies.
    Rgba modelPixel (double mc, double mb, double sc, double sb, bool secondLit)
    {
        // Energies below this limit round to entry 0: sqrt(3.5e-6 / 16) * 1024 is about 0.48. The
        // curves are zero there as well, so the early return leaves no visible step.
        const double dark = 3.5e-6;

        if (mc < dark && mb < dark && sc < dark && sb < dark)
            return { 0, 0, 0, 0 };

        // Amber core towards near-white when hot, orange halo.
        const double A = core (mc), B = glow (mb), Hh = heat (mc), D = 1.0 - A;
        double red = A * 1.0 + B * D * 1.0;
        double green = A * (0.7686275 + (0.96 - 0.7686275) * Hh) + B * D * 0.6039216;
        double blue = A * (0.4196078 + (0.86 - 0.4196078) * Hh) + B * D * 0.1803922;
        double cover = 1.0 - (1.0 - B) * D;

        if (secondLit)
        {
            // Red core (1, 0.3, 0.2), halo (0.95, 0.14, 0.08).
            const double I = core (sc), J = glow (sb), K = 1.0 - I;
            // Red light is added to the amber instead of covering it, so the sums can pass 1 and
            // are cut further down. The cover combines as a product of what each layer leaves open
            // and stays within 1.
            red += I * 1.0 + J * K * 0.95;
            green += I * 0.3 + J * K * 0.14;
            blue += I * 0.2 + J * K * 0.08;
            cover = 1.0 - (1.0 - cover) * K * (1.0 - J);
        }

        const double r = std::min (1.0, red), g = std::min (1.0, green), bl = std::min (1.0, blue);
        // Premultiplied colour may not exceed its alpha. Two cores of 0.95 add up to a red of 1.9,
        // cut to 1, while the cover stays just below 1, so alpha is raised to the largest channel.
        const double alpha = std::min (1.0, std::max ({ cover, r, g, bl }));
        return { toByte (alpha), toByte (r), toByte (g), toByte (bl) };
    }

    // Box blur of radius 3 with clamped edges, summed directly (no running
    // sums), applied horizontally and vertically, twice.
    std::vector<double> modelBlur (const std::vector<float>& src)
    {
        // The source must hold W * H cells, since the loops use the full display size. The
        // horizontal sum goes into t and the vertical one back into a, so neither reads values it
        // has already overwritten.
        std::vector<double> a (src.begin(), src.end()), t (a.size());

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                {
                    double s = 0;
                    // The sum always has seven terms: at x = 0 the edge cell counts four times,
                    // once for itself and three times for the places beyond it.
                    for (int k = -3; k <= 3; ++k)
                        s += a[(size_t) (y * W + std::clamp (x + k, 0, W - 1))];
                    t[(size_t) (y * W + x)] = s / 7.0;
                }

            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                {
                    double s = 0;
                    for (int k = -3; k <= 3; ++k)
                        s += t[(size_t) (std::clamp (y + k, 0, H - 1) * W + x)];
                    a[(size_t) (y * W + x)] = s / 7.0;
                }
        }

        return a;
    }

    void expectPixelNear (const Rgba& got, const Rgba& want, int tolerance, const std::string& where)
    {
        EXPECT_NEAR (got.a, want.a, tolerance) << where;
        EXPECT_NEAR (got.r, want.r, tolerance) << where;
        EXPECT_NEAR (got.g, want.g, tolerance) << where;
        EXPECT_NEAR (got.b, want.b, tolerance) << where;
    }

    void render (PhosphorRenderer& r)
    {
        juce::Image canvas (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
        juce::Graphics g (canvas);
        // The tests change cells directly and draw clears this flag, so it has to be set again
        // before each draw. The canvas is thrown away; callers look at the renderer's own image.
        r.dirty = true;
        r.draw (g, 2.0f);
    }

    void setCell (PhosphorGrid& grid, int x, int y, float e)
    {
        // Writes one exact cell without the four-way split of deposit. The peak has to rise with
        // it, because a peak of 0 marks a dark grid. Coordinates are not checked.
        grid.cells[(size_t) (y * grid.width + x)] = e;
        grid.peak = std::max (grid.peak, e);
    }

    // Two passes of a 7-box per axis make a 13-tap triangle: (7 - |d|) / 49.
    double triangle (int d) { return std::abs (d) <= 6 ? (7.0 - std::abs (d)) / 49.0 : 0.0; }
}

TEST (PhosphorRenderer, DarkGridsDrawAndRenderNothing)
{
    for (bool second : { false, true })
    {
        PhosphorRenderer r (second);
        // Without a second trace its grid shrinks to a single cell instead of the full 320 x 170.
        EXPECT_EQ (r.secondGrid.cells.size(), second ? (size_t) (W * H) : (size_t) 1);
        EXPECT_EQ (r.image.getWidth(), W);
        EXPECT_EQ (r.image.getHeight(), H);

        juce::Image canvas (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
        {
            // The inner scope ends the Graphics object before the canvas pixels are read.
            juce::Graphics g (canvas);
            r.dirty = true;
            r.draw (g, 2.0f);
        }

        EXPECT_FALSE (r.dirty);
        EXPECT_FALSE (r.hasContent);

        for (int y = 0; y < canvas.getHeight(); y += 3)
            for (int x = 0; x < canvas.getWidth(); x += 3)
                ASSERT_EQ (canvas.getPixelAt (x, y).getARGB(), 0u);
    }
}

TEST (PhosphorRenderer, SingleCellGlowFollowsTheToneCurves)
{
    constexpr int cx = 100, cy = 60;

    struct Case
    {
        const char* name;
        float main;
        float second;
    };
    const Case cases[] {
        { "unit energy, amber", 1.0f, 0.0f }, { "faint amber", 0.05f, 0.0f }, { "very hot amber", 16.0f, 0.0f },
        { "beyond the table", 40.0f, 0.0f },  { "red only", 0.0f, 1.0f },     { "amber over red", 1.0f, 0.5f },
    };

    // (6, 6) is the outermost corner the blur reaches, with a weight of 1/2401. The two offsets of
    // 7 lie just past it and must be blank.
    const int offsets[][2] { { 0, 0 }, { 1, 0 }, { 3, 2 }, { -5, 4 }, { 6, 6 }, { 7, 0 }, { 0, -7 } };

    for (const auto& c : cases)
    {
        PhosphorRenderer r (true);

        if (c.main > 0)
            setCell (r.mainGrid, cx, cy, c.main);

        if (c.second > 0)
            setCell (r.secondGrid, cx, cy, c.second);

        render (r);
        EXPECT_TRUE (r.hasContent);

        for (const auto& o : offsets)
        {
            const bool centre = o[0] == 0 && o[1] == 0;
            const double spread = triangle (o[0]) * triangle (o[1]);
            // Away from the centre the cell energy is 0, so those pixels show halo alone. For the
            // energy of 40 the core is capped at 16, but the blurred value, 40 / 49 or about 0.82,
            // is below the cap.
            const auto want = modelPixel (centre ? c.main : 0.0, c.main * spread, centre ? c.second : 0.0,
                                          c.second * spread, c.second > 0);
            expectPixelNear (rawPixel (r.image, cx + o[0], cy + o[1]), want, 1,
                             std::string (c.name) + " at offset " + std::to_string (o[0]) + ","
                                 + std::to_string (o[1]));
        }
    }
}

TEST (PhosphorRenderer, UnitCellUsesTableEntry256)
{
    // A cell value of 1 sits on index 256 (b = 1): core 0.9502, halo 0.6953, heat 0.3812.
    EXPECT_EQ (toneIndex (1.0), 256);
    EXPECT_NEAR (core (1.0), 0.9502, 5.0e-5);
    EXPECT_NEAR (glow (1.0), 0.6953, 5.0e-5);
    EXPECT_NEAR (heat (1.0), 0.3812, 5.0e-5);

    // A lone cell of 1; its halo holds 1/49 of it.
    PhosphorRenderer r (false);
    setCell (r.mainGrid, 50, 50, 1.0f);
    render (r);
    const auto got = rawPixel (r.image, 50, 50);
    // The core value is written out as a number, so this check does not lean on the core model.
    // The halo of 1/49 gives B of about 0.27, which makes red 0.950 + 0.050 * 0.27 = 0.964, or
    // byte 246.
    const double A = 0.9502129, B = glow (1.0 / 49.0), D = 1.0 - A;
    EXPECT_NEAR (got.r, toByte (std::min (1.0, A + D * B)), 1);
    EXPECT_NEAR (got.g, toByte ((0.7686275 + 0.1913725 * 0.3812) * A + 0.6039216 * B * D), 1);
}

TEST (PhosphorRenderer, WholeImageMatchesTheModelAndStaysPremultiplied)
{
    PhosphorRenderer r (true);
    std::mt19937 rng (21);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::uniform_real_distribution<float> energy (0.002f, 3.0f);

    for (int i = 0; i < 1500; ++i)
        r.mainGrid.deposit (unit (rng), unit (rng), energy (rng));

    for (int i = 0; i < 700; ++i)
        r.secondGrid.deposit (unit (rng), unit (rng), energy (rng));

    // Edges and corners, where the blur clamps.
    for (float e : { 2.0f, 0.3f })
    {
        r.mainGrid.deposit (0.0f, 0.0f, e);
        r.mainGrid.deposit (1.0f, 1.0f, e);
        r.secondGrid.deposit (1.0f, 0.0f, e);
    }

    render (r);

    const auto mainBlur = modelBlur (r.mainGrid.cells);
    const auto secondBlur = modelBlur (r.secondGrid.cells);
    int lit = 0;

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
        {
            const size_t i = (size_t) (y * W + x);
            const auto got = rawPixel (r.image, x, y);
            // The second grid is lit across the image, so the flag is true even at pixels where
            // its energy is 0; there the red layer adds nothing.
            const auto want = modelPixel (r.mainGrid.cells[i], mainBlur[i], r.secondGrid.cells[i], secondBlur[i], true);
            ASSERT_NEAR (got.a, want.a, 2) << x << "," << y;
            ASSERT_NEAR (got.r, want.r, 2) << x << "," << y;
            ASSERT_NEAR (got.g, want.g, 2) << x << "," << y;
            ASSERT_NEAR (got.b, want.b, 2) << x << "," << y;
            // No tolerance here: a colour channel even one above alpha would break the
            // premultiplied format.
            ASSERT_GE (got.a, std::max ({ got.r, got.g, got.b })) << x << "," << y;
            lit += got.a > 0;
        }

    // Guards against a pass on an almost empty image, where both sides would agree on zeros: more
    // than 27200 pixels must be lit.
    EXPECT_GT (lit, W * H / 2);
}

TEST (PhosphorRenderer, DecayDimsTheImageThenClearsItOnce)
{
    constexpr int cx = 200, cy = 90;
    PhosphorRenderer r (false);
    setCell (r.mainGrid, cx, cy, 2.0f);

    double energy = 2.0;

    for (int frame = 0; frame < 4; ++frame)
    {
        render (r);
        expectPixelNear (rawPixel (r.image, cx, cy), modelPixel (energy, energy / 49.0, 0, 0, false), 1,
                         "frame " + std::to_string (frame));
        // Two across and one up, the halo weight is (5 / 49) * (6 / 49), about 0.0125, so the
        // first frame has 0.025 there.
        expectPixelNear (rawPixel (r.image, cx + 2, cy - 1),
                         modelPixel (0, energy * triangle (2) * triangle (1), 0, 0, false), 1,
                         "halo, frame " + std::to_string (frame));

        // Grid and expected energy halve together after the checks, so the frames see 2, 1, 0.5
        // and 0.25, and 0.125 is left after the loop.
        r.mainGrid.decay (0.06);
        energy *= 0.5;
    }

    // 2 / 2^9 is below 1/255: the grid goes dark and the next render clears.
    for (int i = 0; i < 5; ++i)
        r.mainGrid.decay (0.06);

    ASSERT_EQ (r.mainGrid.peak, 0.0f);
    render (r);
    EXPECT_FALSE (r.hasContent);

    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ (r.image.getPixelAt (x, y).getARGB(), 0u);

    // Once dark, further renders leave the image alone.
    r.image.setPixelAt (0, 0, juce::Colours::white);
    // This render marks the image dirty again, so the white pixel survives because a dark grid
    // with no content skips the clearing, not because the draw had nothing flagged.
    render (r);
    EXPECT_EQ (r.image.getPixelAt (0, 0).getARGB(), 0xffffffffu);
}

TEST (PhosphorRenderer, DrawStretchesTheImageOntoTheDisplayWindow)
{
    PhosphorRenderer r (false);
    setCell (r.mainGrid, 30, 40, 1.0f);
    setCell (r.mainGrid, 300, 150, 0.4f);

    // At design scale 2 the 320 x 170 cells land one to one on (10, 10).
    juce::Image canvas (juce::Image::ARGB, 340, 190, true, juce::SoftwareImageType());
    {
        juce::Graphics g (canvas);
        r.dirty = true;
        r.draw (g, 2.0f);
    }

    // Two points are lit cells and the third, three right and one down from the first, is halo, so
    // faint pixels are compared too.
    for (const auto& p : { juce::Point<int> (30, 40), juce::Point<int> (300, 150), juce::Point<int> (33, 41) })
    {
        const auto want = rawPixel (r.image, p.x, p.y);
        const auto got = rawPixel (canvas, p.x + 10, p.y + 10);
        expectPixelNear (got, want, 1, "point " + std::to_string (p.x) + "," + std::to_string (p.y));
        // Without this, an empty image drawn onto an empty canvas would match as well.
        EXPECT_GT (want.a, 0);
    }

    EXPECT_EQ (canvas.getPixelAt (5, 5).getARGB(), 0u);   // outside the window
}
