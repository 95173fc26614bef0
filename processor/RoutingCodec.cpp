/*
 * Maps each order of the five modules to one number from 0 to 119 and back, and gives each number
 * a readable text. The encoding ranks the permutations in lexical order, so index 0 is the order
 * 0, 1, 2, 3, 4.
 */
#include "processor/RoutingCodec.h"

#include <cmath>
#include <string>

const char* const moduleShortNames[ModuleIds::count] { "Sat", "FET", "Opto", "PreW", "PostW" };

const char* const modulePanelIds[ModuleIds::count] { "SAT_PANEL", "FET_PANEL", "OPTO_PANEL", "PRE_WIDTH_PANEL",
                                                     "POST_WIDTH_PANEL" };

namespace
{
    // Factorials of the number of slots still to fill. The final 1 only keeps the division in
    // decodeRoutingOrder valid.
    constexpr int slotWeights[ModuleIds::count] { 24, 6, 2, 1, 1 };
}

// Expects a permutation. For 0, 3, 1, 4, 2 the 3 has two smaller values after it and the 4 has
// one: 2 * 6 + 1 * 1 = 13.
int encodeRoutingOrder (const RoutingOrder& order) noexcept
{
    int index = 0;

    for (int i = 0; i < ModuleIds::count; ++i)
    {
        int smallerAfter = 0;

        for (int j = i + 1; j < ModuleIds::count; ++j)
            if (order[(size_t) j] < order[(size_t) i])
                ++smallerAfter;

        index += smallerAfter * slotWeights[i];
    }

    return index;
}

// Inverse of encodeRoutingOrder; index must lie in 0 to 119, or q would leave the pool.
void decodeRoutingOrder (int index, RoutingOrder& order) noexcept
{
    int pool[ModuleIds::count] { 0, 1, 2, 3, 4 };
    int poolSize = ModuleIds::count;
    int remainder = index;

    for (int i = 0; i < ModuleIds::count; ++i)
    {
        const int weight = slotWeights[i];
        const int q = remainder / weight;
        order[(size_t) i] = pool[q];

        // Closes the gap so the unused modules stay in ascending order, as the ranking requires.
        for (int k = q; k < poolSize - 1; ++k)
            pool[k] = pool[k + 1];

        --poolSize;
        remainder %= weight;
    }
}

int routingIndexFromRaw (float rawValue) noexcept
{
    // Written so that a NaN never reaches the float-to-int conversion.
    if (! (rawValue > 0.0f))
        return 0;

    if (rawValue >= (float) (numRoutingOrders - 1))
        return numRoutingOrders - 1;

    return (int) std::nearbyint (rawValue);
}

const char* routingOrderText (int index) noexcept
{
    struct Texts
    {
        Texts()
        {
            for (int k = 0; k < numRoutingOrders; ++k)
            {
                RoutingOrder order;
                decodeRoutingOrder (k, order);
                std::string s = moduleShortNames[order[0]];

                for (size_t i = 1; i < order.size(); ++i)
                    s += std::string (">") + moduleShortNames[order[i]];

                texts[(size_t) k] = s;
            }
        }

        std::array<std::string, numRoutingOrders> texts;
    };

    // Built once, on the first call, so the returned pointers stay valid until the program ends.
    static const Texts all;
    return all.texts[(size_t) (index < 0 ? 0 : (index >= numRoutingOrders ? numRoutingOrders - 1 : index))].c_str();
}
