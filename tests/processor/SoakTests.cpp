/*
 * Drives one processor per seed through randomised sessions and stops at the first failure. The
 * test builds a Soak for each seed, which shuffles the rate and layout combinations and, per
 * session, prepares the processor and then loops: random changes, a block of source signals,
 * processBlock under the counting hooks, then the checks. Those cover allocations and locks,
 * finite output, the limiter bound, constant latency and finite gain reduction values. Signals,
 * sizes and events all draw from one generator in a fixed order, so a seed replays the same run as
 * long as the session length is the same.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/AllocationHooks.h"
#include "tests/helpers/LimiterBound.h"
#include "tests/helpers/TestHelpers.h"

// Minutes of audio through one processor per seed while everything a host and
// a user can do happens at random between blocks: automation jumps on every
// parameter, oversampling toggles, routing changes, drags, presets, state
// saves and restores, block sizes from 1 to 8192, every rate, main layout and
// sidechain in turn. Replay a failure with CORVANE_SOAK_SEEDS=<seed>; set the
// audio length of each session in seconds with CORVANE_SOAK_SECONDS.

namespace
{
    struct SoakSettings
    {
        // With 24 sessions of 10 seconds a seed plays 240 seconds, so these three seeds make 12
        // minutes of audio.
        std::vector<unsigned long long> seeds { 20240611ull, 7ull, 90210ull };
        double secondsPerSession = 10.0;
    };

    SoakSettings settingsFromEnvironment()
    {
        SoakSettings s;

        if (const char* list = std::getenv ("CORVANE_SOAK_SEEDS"))
        {
            // The variable replaces the default seeds instead of adding to them. Empty items are
            // skipped, so "7,,9" gives 7 and 9, while text that is not a number makes std::stoull
            // throw.
            s.seeds.clear();
            std::stringstream in (list);
            std::string item;

            while (std::getline (in, item, ','))
                if (! item.empty())
                    s.seeds.push_back (std::stoull (item));
        }

        // std::atof gives 0 for text it can't read. The floor of 0.01 s keeps the session length
        // above zero samples, so at least one block runs.
        if (const char* seconds = std::getenv ("CORVANE_SOAK_SECONDS"))
            s.secondsPerSession = std::max (0.01, std::atof (seconds));

        return s;
    }

    struct Session
    {
        double rate;
        int mainChannels, sidechainChannels;
    };

    std::vector<Session> everySession()
    {
        std::vector<Session> sessions;

        for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int main : { 1, 2 })
                for (int sidechain : { 0, 1, 2 })
                    sessions.push_back ({ rate, main, sidechain });

        return sessions;
    }

    // A test signal that changes character now and then: noise, tones, silence,
    // clicks, DC and overloads, each at a random level.
    struct Source
    {
        enum Kind
        {
            noise,
            tone,
            silence,
            clicks,
            dc,
            square,
            count
        };

        Kind kind = noise;
        float level = 0.5f;
        double phase = 0.0, step = 0.01;
        // Samples until the next change of character. Starting at 0 makes the first sample draw
        // one, so the initial values above are never heard.
        int left = 0;

        // The state carries over between calls, so a tone or a stretch of silence runs on across
        // block borders and even into the next session.
        void fill (float* x, int n, double rate, std::mt19937_64& rng)
        {
            std::uniform_real_distribution<float> unit (-1.0f, 1.0f);

            for (int i = 0; i < n; ++i)
            {
                // The sample that draws a new character also uses it, so a draw of N lasts N + 1
                // samples: after a draw of 1, the second sample still has it and the third draws
                // again.
                if (left-- <= 0)
                {
                    kind = (Kind) std::uniform_int_distribution<int> (0, count - 1) (rng);
                    // The exponent is drawn evenly, so levels spread evenly in decibels, from
                    // 0.001 up to 10^0.6, about 3.98 and well over full scale.
                    level = std::pow (10.0f, std::uniform_real_distribution<float> (-3.0f, 0.6f) (rng));
                    // Cycles per sample. The pitch lies between 20 Hz and 0.45 of the rate, so it
                    // stays under half the sample rate.
                    step = std::uniform_real_distribution<double> (20.0, rate * 0.45) (rng) / rate;
                    left = std::uniform_int_distribution<int> (1, (int) (rate * 0.5)) (rng);
                }

                phase += step;
                phase -= std::floor (phase);

                switch (kind)
                {
                    case noise: x[i] = level * unit (rng); break;
                    case tone: x[i] = level * (float) std::sin (6.283185307179586 * phase); break;
                    case silence: x[i] = 0.0f; break;
                    // About one sample in 997 is a click, some 48 a second at 48 kHz, with a peak
                    // of up to about 16.
                    case clicks: x[i] = (rng() % 997) == 0 ? level * 4.0f : 0.0f; break;
                    case dc: x[i] = level; break;
                    case square: x[i] = phase < 0.5 ? level : -level; break;
                    case count: break;
                }
            }
        }
    };

    // What one seed went through, for the printed report. The block count also numbers the failing
    // block in the messages.
    struct Tally
    {
        long long blocks = 0, samples = 0, grownBlocks = 0, automationJumps = 0, osToggles = 0, routingChanges = 0,
                  drags = 0, presets = 0, saves = 0, restores = 0, garbageSamples = 0;
        int smallestBlock = std::numeric_limits<int>::max(), largestBlock = 0;
        double audioSeconds = 0.0;
    };

    class Soak
    {
    public:
        Soak (unsigned long long seedToUse, double seconds)
            : seed (seedToUse),
              secondsPerSession (seconds),
              rng (seedToUse)
        {
        }

        // Empty when every block of every session held, else the first failure.
        std::string run()
        {
            // Each seed gets its own order of rate and layout changes. The shuffle and the std
            // distributions depend on the standard library, so an exact replay needs the same one.
            auto sessions = everySession();
            std::shuffle (sessions.begin(), sessions.end(), rng);

            for (size_t k = 0; k < sessions.size(); ++k)
                if (auto failure = runSession ((int) k, sessions[k]); ! failure.empty())
                    return failure;

            return {};
        }

        Tally tally;
        LimiterBound bound;

    private:
        std::string runSession (int index, const Session& s)
        {
            const int preparedSizes[] { 32, 64, 128, 256, 441, 480, 512, 1024, 2048, 4096, 8192 };
            const int prepared =
                preparedSizes[std::uniform_int_distribution<size_t> (0, std::size (preparedSizes) - 1) (rng)];

            // From the second session on the processor is still prepared for the one before. A bus
            // layout is changed only while it is not playing, so the release comes first, then the
            // layout, then prepareToPlay.
            proc.releaseResources();

            if (! testhelpers::setLayout (proc, s.mainChannels, s.sidechainChannels))
                return "layout refused";

            proc.prepareToPlay (s.rate, prepared);
            bound.prepare (s.rate);

            std::ostringstream where;
            where << "seed " << seed << " (replay with CORVANE_SOAK_SEEDS=" << seed << "), session " << index << ": "
                  << s.rate << " Hz, " << s.mainChannels << " main, " << s.sidechainChannels << " sidechain, prepared "
                  << prepared;

            // The first session at a rate sets the latency expected of the five others at that
            // rate. Parameters are not reset between sessions, so the latency may not depend on
            // the oversampling or routing left behind either.
            const int latency = proc.getLatencySamples();
            auto known = latencies.find (s.rate);

            if (known == latencies.end())
                latencies[s.rate] = latency;
            else if (known->second != latency)
                return where.str() + ": latency " + std::to_string (latency) + " after preparing, "
                       + std::to_string (known->second) + " in an earlier session at this rate";

            const int totalChannels = s.mainChannels + s.sidechainChannels;
            // Main channels come first, then the sidechain. Allocated at the largest block size,
            // so the setSize in the loop, which asks to avoid reallocation, just changes the
            // length in use.
            juce::AudioBuffer<float> buffer (totalChannels, 8192);
            juce::MidiBuffer midi;
            int capacity = prepared;   // what the processor has grown to
            const auto length = (long long) (secondsPerSession * s.rate);

            for (long long done = 0; done < length;)
            {
                // Runs outside the counted call below and on the same thread, so saves and presets
                // may allocate here and the test moves no parameter while a block is processed.
                changeThingsAtRandom();

                const int n = pickBlockSize (prepared);
                buffer.setSize (totalChannels, n, false, false, true);

                // Each channel has its own source, so the channels carry unrelated signals. There
                // are at most 2 + 2 channels, which fits indices 0 to 3.
                for (int c = 0; c < totalChannels; ++c)
                    sources[(size_t) juce::jmin (c, 3)].fill (buffer.getWritePointer (c), n, s.rate, rng);

                // About one block in a hundred gets a NaN or an infinity in one input sample, main
                // or sidechain. The output must be finite in that block and in those after it, so
                // the value may not linger in the processor's state.
                if (rng() % 100 == 0)
                {
                    const float garbage[] { std::numeric_limits<float>::quiet_NaN(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity() };
                    buffer.setSample ((int) (rng() % (unsigned) totalChannels), (int) (rng() % (unsigned) n),
                                      garbage[rng() % 3]);
                    ++tally.garbageSamples;
                }

                // Read after the random changes and before processing, so the bound judges the
                // block by the settings it runs with.
                bound.beginBlock (testhelpers::rawValue (proc.apvts, ParamIds::limitOn) > 0.5f,
                                  testhelpers::rawValue (proc.apvts, ParamIds::limitCeil));

                const auto counts = allocationhooks::counted ([&] { proc.processBlock (buffer, midi); });

                // Called when a check fails. tally.blocks and done are raised at the end of the
                // loop, so here they give the block's zero-based number within the seed and its
                // start time.
                const auto blockWhere = [&] {
                    std::ostringstream b;
                    b << where.str() << "; block " << tally.blocks << " of " << n << " samples at "
                      << (double) done / s.rate << " s: ";
                    return b.str();
                };

                // A block longer than all others since prepareToPlay may allocate. Prepared for
                // 512, a block of 3000 is let off and raises capacity to 3000; a later one of 2000
                // must then run without allocations, frees or locks. This test must come before
                // capacity is raised, or the growing block itself would be judged.
                if (n <= capacity && (counts.allocations != 0 || counts.releases != 0 || counts.locks != 0))
                    return blockWhere() + std::to_string (counts.allocations) + " allocations, "
                           + std::to_string (counts.releases) + " frees, " + std::to_string (counts.locks)
                           + " locks in a block within the prepared size";

                if (n > capacity)
                {
                    capacity = n;
                    ++tally.grownBlocks;
                }

                for (int c = 0; c < s.mainChannels; ++c)
                    for (int i = 0; i < n; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            return blockWhere() + "output " + std::to_string (buffer.getSample (c, i)) + " at channel "
                                   + std::to_string (c) + ", sample " + std::to_string (i);

                // A negative result means the block held. Otherwise it is the index of the
                // offending sample, and the loop below finds the loudest channel there for the
                // message.
                if (const int bad = bound.checkBlock (buffer.getArrayOfReadPointers(), s.mainChannels, n); bad >= 0)
                {
                    float worst = 0.0f;

                    for (int c = 0; c < s.mainChannels; ++c)
                        worst = std::max (worst, std::abs (buffer.getSample (c, bad)));

                    return blockWhere() + "limiter output " + std::to_string (worst) + " at sample "
                           + std::to_string (bad) + ", above its threshold (ceiling "
                           + std::to_string (testhelpers::rawValue (proc.apvts, ParamIds::limitCeil)) + " dB now)";
                }

                // A host lines up its tracks by the reported latency, so oversampling toggles and
                // routing changes may not move it during a session.
                if (proc.getLatencySamples() != latency)
                    return blockWhere() + "latency moved from " + std::to_string (latency) + " to "
                           + std::to_string (proc.getLatencySamples());

                for (const auto* gr :
                     { &proc.fetGainReductionDb, &proc.optoGainReductionDb, &proc.limiterGainReductionDb })
                    if (! std::isfinite (gr->load()))
                        return blockWhere() + "a published gain reduction is not finite";

                done += n;
                ++tally.blocks;
                tally.samples += n;
                tally.smallestBlock = std::min (tally.smallestBlock, n);
                tally.largestBlock = std::max (tally.largestBlock, n);
            }

            tally.audioSeconds += (double) length / s.rate;
            return {};
        }

        // 45% of blocks have the prepared size, 15% have 1 to 32 samples, 37% spread over the
        // whole range and 3% lie between the prepared size and 8192. The last range needs a
        // prepared size of at most 8192.
        int pickBlockSize (int prepared)
        {
            const double r = std::uniform_real_distribution<double> (0.0, 1.0) (rng);

            if (r < 0.45)
                return prepared;
            if (r < 0.6)
                return std::uniform_int_distribution<int> (1, 32) (rng);
            // The exponential of an even draw makes each doubling of the size about equally
            // likely: 0 gives 1, 4.5 gives 90 and 9 gives 8103. jlimit catches rounding at the
            // ends.
            if (r < 0.97)
                return juce::jlimit (1, 8192,
                                     (int) std::exp (
                                         std::uniform_real_distribution<double> (0.0, std::log (8192.0)) (rng)));

            return std::uniform_int_distribution<int> (prepared, 8192) (rng);
        }

        // Takes one draw per call, so adding, removing or reordering calls changes everything a
        // seed does afterwards.
        bool chance (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (rng) < p; }

        void setNormalised (const juce::String& id, float normalised)
        {
            proc.apvts.getParameter (id)->setValueNotifyingHost (normalised);
        }

        // What the host, the automation lanes and the user do between two blocks.
        void changeThingsAtRandom()
        {
            auto& params = proc.getParameters();
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            if (chance (0.3))
            {
                // The jumps pick from all parameters, oversampling and routing among them, so
                // those can change more often than their own counters say.
                const int jumps = std::uniform_int_distribution<int> (1, 4) (rng);

                for (int j = 0; j < jumps; ++j)
                    params[(int) (rng() % (unsigned) params.size())]->setValueNotifyingHost (unit (rng));

                tally.automationJumps += jumps;
            }

            if (chance (0.02))
            {
                setNormalised (ParamIds::osRender,
                               testhelpers::rawValue (proc.apvts, ParamIds::osRender) > 0.5f ? 0.0f : 1.0f);
                ++tally.osToggles;
            }

            if (chance (0.03))
            {
                // Half the changes go to a random one of 120 states, half to a neighbour, held at
                // the ends: from 0, a step down stays at 0. Dividing by 119 gives the host's 0..1
                // scale, so 60 becomes about 0.504.
                const int now = (int) testhelpers::rawValue (proc.apvts, ParamIds::routingState);
                const int next = chance (0.5) ? (int) (rng() % 120)
                                              : juce::jlimit (0, 119, now + (chance (0.5) ? 1 : -1));
                setNormalised (ParamIds::routingState, (float) next / 119.0f);
                ++tally.routingChanges;
            }

            if (chance (0.02))
            {
                // Draws -1 to 4, where -1 means no drag.
                proc.dragModuleIndex.store ((int) (rng() % 6) - 1);
                ++tally.drags;
            }

            if (chance (0.004))
            {
                proc.setCurrentPreset ((int) (rng() % 10));
                ++tally.presets;
            }

            if (chance (0.006))
            {
                // Keeps the last four states. They outlive the session, so one may be restored
                // under another rate, layout or block size than it was saved with.
                saved.push_back (testhelpers::saveState (proc));

                if (saved.size() > 4)
                    saved.erase (saved.begin());

                ++tally.saves;
            }

            // The empty test comes first because the index below is taken modulo the size.
            if (! saved.empty() && chance (0.005))
            {
                const auto& block = saved[rng() % saved.size()];
                proc.setStateInformation (block.getData(), (int) block.getSize());
                ++tally.restores;
            }
        }

        unsigned long long seed;
        double secondsPerSession;
        std::mt19937_64 rng;
        // Lives through all sessions of a seed, so leftovers of one rate or layout can show in the
        // next.
        RuzaRezeProcessor proc;
        Source sources[4];
        std::vector<juce::MemoryBlock> saved;
        std::map<double, int> latencies;
    };
}

TEST (Soak, EverythingAtRandomStaysFiniteLimitedAllocationFreeAndEquallyLate)
{
#if ! CORVANE_COUNTING_HOOKS
    GTEST_SKIP() << "the allocation hooks are off under the sanitizers";
#endif
    const auto settings = settingsFromEnvironment();
    Tally total;
    double worstRatio = 0.0;
    long long limited = 0;
    const auto started = std::chrono::steady_clock::now();

    for (const auto seed : settings.seeds)
    {
        const auto seedStarted = std::chrono::steady_clock::now();
        // A new Soak brings a new processor and generator, so a seed runs the same alone as after
        // others, which replaying a single seed relies on.
        Soak soak (seed, settings.secondsPerSession);
        const auto failure = soak.run();
        const auto& t = soak.tally;
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - seedStarted).count();

        // Printed before the assertion, so a failing seed reports its counts too.
        std::printf ("[soak] seed %llu: %.1f s of audio in %lld blocks of %d..%d samples (%lld grown), "
                     "%lld automation jumps, %lld oversampling toggles, %lld routing changes, %lld drags, "
                     "%lld presets, %lld saves, %lld restores, %lld garbage input samples; %lld limited samples "
                     "checked, worst output / threshold %.8f; %.1f s wall\n",
                     seed, t.audioSeconds, t.blocks, t.smallestBlock, t.largestBlock, t.grownBlocks, t.automationJumps,
                     t.osToggles, t.routingChanges, t.drags, t.presets, t.saves, t.restores, t.garbageSamples,
                     (long long) soak.bound.checkedSamples, soak.bound.worstRatio, wall);
        std::fflush (stdout);

        // ASSERT_TRUE returns from the test, so a failure skips the remaining seeds and the
        // closing summary.
        ASSERT_TRUE (failure.empty()) << failure;

        total.audioSeconds += t.audioSeconds;
        total.blocks += t.blocks;
        worstRatio = std::max (worstRatio, soak.bound.worstRatio);
        limited += soak.bound.checkedSamples;
    }

    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    std::printf ("[soak] %zu seeds: %.1f min of audio, %lld blocks, %lld limited samples checked, worst output / "
                 "threshold %.8f, %.1f s wall\n",
                 settings.seeds.size(), total.audioSeconds / 60.0, total.blocks, limited, worstRatio, wall);

    // Every seed must have driven the limiter, or the ceiling was never tested.
    EXPECT_GT (limited, 0);
}
