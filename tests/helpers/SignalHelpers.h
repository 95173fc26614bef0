#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

// Signal generators and analysers shared by the tests that measure sound.
namespace signals
{
    using Signal = std::vector<float>;
    using Channels = std::vector<Signal>;

    constexpr double twoPi = 6.283185307179586;

    inline Signal sine (double frequency, double rate, int length, float amplitude = 1.0f, double phase = 0.0)
    {
        Signal x ((size_t) length);

        for (int i = 0; i < length; ++i)
            x[(size_t) i] = amplitude * (float) std::sin (twoPi * frequency * i / rate + phase);

        return x;
    }

    // Uniform white noise in [-amplitude, amplitude], repeatable by seed.
    inline Signal noise (int length, unsigned seed, float amplitude = 1.0f)
    {
        std::mt19937 engine (seed);
        std::uniform_real_distribution<float> dist (-amplitude, amplitude);
        Signal x ((size_t) length);

        for (auto& v : x)
            v = dist (engine);

        return x;
    }

    // A tone at half the rate: +a, -a, +a, ... starting with +a at firstIndex
    // (sample 0 of the signal being firstIndex). Every sample has the same
    // magnitude, so a detector sees a perfectly steady level, and a high-pass
    // passes it at exactly unity.
    inline Signal halfRateTone (int length, float amplitude, int firstIndex = 0)
    {
        Signal x ((size_t) length);

        for (int i = 0; i < length; ++i)
            x[(size_t) i] = ((firstIndex + i) & 1) == 0 ? amplitude : -amplitude;

        return x;
    }

    // Left = mid + side, right = mid - side.
    inline Channels fromMidSide (const Signal& mid, const Signal& side)
    {
        Channels lr (2, Signal (mid.size()));

        for (size_t i = 0; i < mid.size(); ++i)
        {
            lr[0][i] = mid[i] + side[i];
            lr[1][i] = mid[i] - side[i];
        }

        return lr;
    }

    inline Signal impulse (int length, int position, float amplitude = 1.0f)
    {
        Signal x ((size_t) length, 0.0f);
        x[(size_t) position] = amplitude;
        return x;
    }

    inline Signal add (const Signal& a, const Signal& b)
    {
        Signal y (a);

        for (size_t i = 0; i < y.size(); ++i)
            y[i] += b[i];

        return y;
    }

    inline Signal slice (const Signal& x, int start, int length)
    {
        return Signal (x.begin() + start, x.begin() + start + length);
    }

    inline double rms (const float* x, int length)
    {
        double sum = 0.0;

        for (int i = 0; i < length; ++i)
            sum += (double) x[i] * (double) x[i];

        return std::sqrt (sum / std::max (1, length));
    }

    inline double rms (const Signal& x) { return rms (x.data(), (int) x.size()); }

    inline double peak (const Signal& x)
    {
        double m = 0.0;

        for (float v : x)
            m = std::max (m, (double) std::abs (v));

        return m;
    }

    inline int peakIndex (const Signal& x)
    {
        int best = 0;

        for (int i = 1; i < (int) x.size(); ++i)
            if (std::abs (x[(size_t) i]) > std::abs (x[(size_t) best]))
                best = i;

        return best;
    }

    inline double toDb (double gain) { return 20.0 * std::log10 (std::max (gain, 1.0e-30)); }
    inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

    // Complex amplitude of one frequency in x (a single-bin DFT, scaled so that
    // a sine of amplitude A gives magnitude A when the length holds whole periods).
    inline std::complex<double> toneBin (const float* x, int length, double frequency, double rate)
    {
        double re = 0.0, im = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const double w = twoPi * frequency * (double) i / rate;
            re += x[i] * std::cos (w);
            im -= x[i] * std::sin (w);
        }

        return std::complex<double> (re, im) * (2.0 / (double) length);
    }

    inline double toneAmplitude (const Signal& x, double frequency, double rate)
    {
        return std::abs (toneBin (x.data(), (int) x.size(), frequency, rate));
    }

    // Response at f of the bilinear second-order high-pass with corner fc and
    // quality q, prewarped at its corner.
    inline std::complex<double> highPassResponse (double f, double fc, double rate, double q)
    {
        const std::complex<double> s (0.0, std::tan (0.5 * twoPi * f / rate) / std::tan (0.5 * twoPi * fc / rate));
        return s * s / (s * s + s / q + 1.0);
    }

    // Level of (actual - expected) relative to expected, in dB, over the
    // samples from 'start' on; expected[i] is compared with actual[i + delay].
    inline double nullDepthDb (const Signal& actual, const Signal& expected, int delay, int start = 0)
    {
        double diff = 0.0, ref = 0.0;

        for (int i = start; i + delay < (int) actual.size() && i < (int) expected.size(); ++i)
        {
            const double e = expected[(size_t) i];
            const double d = (double) actual[(size_t) (i + delay)] - e;
            diff += d * d;
            ref += e * e;
        }

        return 10.0 * std::log10 (std::max (diff, 1.0e-30) / std::max (ref, 1.0e-30));
    }

    // Feeds whole signals through a processor in blocks of blockSize, with
    // a buffer of totalChannels (main channels first, then the sidechain's).
    // 'beforeBlock' runs before each block with the index of its first sample.
    template <typename BeforeBlock>
    Channels process (juce::AudioProcessor& proc, const Channels& input, int blockSize, int totalChannels,
                      BeforeBlock&& beforeBlock)
    {
        const int length = (int) input[0].size();
        Channels output (input.size(), Signal ((size_t) length, 0.0f));
        juce::AudioBuffer<float> buffer (totalChannels, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            beforeBlock (start);
            buffer.setSize (totalChannels, n, false, false, true);
            buffer.clear();

            for (size_t c = 0; c < input.size() && (int) c < totalChannels; ++c)
                buffer.copyFrom ((int) c, 0, input[c].data() + start, n);

            proc.processBlock (buffer, midi);

            for (size_t c = 0; c < input.size() && (int) c < totalChannels; ++c)
                std::copy (buffer.getReadPointer ((int) c), buffer.getReadPointer ((int) c) + n,
                           output[c].begin() + start);
        }

        return output;
    }

    inline Channels process (juce::AudioProcessor& proc, const Channels& input, int blockSize, int totalChannels)
    {
        return process (proc, input, blockSize, totalChannels, [] (int) {});
    }

    // Largest |a[i] - b[i]| over [start, end).
    inline double maxAbsDifference (const Signal& a, const Signal& b, int start, int end)
    {
        double m = 0.0;

        for (int i = start; i < end; ++i)
            m = std::max (m, std::abs ((double) a[(size_t) i] - (double) b[(size_t) i]));

        return m;
    }

    // Response at one frequency of a second-order section with a0 = 1.
    inline std::complex<double> biquadResponse (double b0, double b1, double b2, double a1, double a2, double frequency,
                                                double rate)
    {
        const auto z1 = std::polar (1.0, -twoPi * frequency / rate);
        const auto z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }

    // Response of the one-pole DC blocker z = y - x1 + c * y1.
    inline std::complex<double> dcBlockerResponse (double c, double frequency, double rate)
    {
        return biquadResponse (1.0, -1.0, 0.0, -c, 0.0, frequency, rate);
    }

    // Feeds channels through a stage function in place, block by block, the
    // way the chain hands a stage its slice: a buffer that refers to the data.
    // 'beforeBlock' runs before each block with the index of its first sample.
    template <typename Stage, typename BeforeBlock>
    void runInBlocks (Channels& x, int blockSize, Stage&& stage, BeforeBlock&& beforeBlock)
    {
        const int length = (int) x[0].size();
        float* data[2] {};

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            beforeBlock (start);

            for (size_t c = 0; c < x.size() && c < 2; ++c)
                data[c] = x[c].data() + start;

            juce::AudioBuffer<float> slice (data, (int) std::min<size_t> (x.size(), 2), n);
            stage (slice);
        }
    }

    template <typename Stage>
    void runInBlocks (Channels& x, int blockSize, Stage&& stage)
    {
        runInBlocks (x, blockSize, stage, [] (int) {});
    }
}
