/*
 * Pins down the mapping between a routing index from 0 to 119 and an order of the five modules.
 * Worked rows fix single values, loops over the whole index range show that the mapping is
 * one-to-one and sorted, and further checks cover raw parameter values and display texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "processor/RoutingCodec.h"

namespace
{
    constexpr int Sat = 0, FET = 1, Opto = 2, PreW = 3, PostW = 4;

    struct WorkedRow
    {
        int index;
        RoutingOrder order;
    };

    // The index is the lexicographic rank of the order. For row 13, Sat comes first and adds 0 x
    // 24, PreW is third of the four left and adds 2 x 6, FET is first of three and adds 0 x 2, and
    // PostW is second of two and adds 1, which gives 13.
    const WorkedRow workedRows[] {
        { 0, { Sat, FET, Opto, PreW, PostW } },   { 1, { Sat, FET, Opto, PostW, PreW } },
        { 2, { Sat, FET, PreW, Opto, PostW } },   { 6, { Sat, Opto, FET, PreW, PostW } },
        { 13, { Sat, PreW, FET, PostW, Opto } },  { 23, { Sat, PostW, PreW, Opto, FET } },
        { 24, { FET, Sat, Opto, PreW, PostW } },  { 27, { FET, Sat, PreW, PostW, Opto } },
        { 60, { Opto, PreW, Sat, FET, PostW } },  { 118, { PostW, PreW, Opto, Sat, FET } },
        { 119, { PostW, PreW, Opto, FET, Sat } },
    };
}

TEST (RoutingCodec, WorkedRowsEncodeAndDecode)
{
    for (const auto& row : workedRows)
    {
        EXPECT_EQ (encodeRoutingOrder (row.order), row.index) << "index " << row.index;

        RoutingOrder decoded {};
        decodeRoutingOrder (row.index, decoded);
        EXPECT_EQ (decoded, row.order) << "index " << row.index;
    }
}

TEST (RoutingCodec, EveryIndexIsADistinctPermutationAndRoundTrips)
{
    std::set<RoutingOrder> seen;

    for (int k = 0; k < numRoutingOrders; ++k)
    {
        RoutingOrder order {};
        decodeRoutingOrder (k, order);

        std::set<int> modules (order.begin(), order.end());
        EXPECT_EQ (modules, (std::set<int> { 0, 1, 2, 3, 4 })) << "index " << k;
        EXPECT_EQ (encodeRoutingOrder (order), k);
        seen.insert (order);
    }

    EXPECT_EQ (seen.size(), (size_t) numRoutingOrders);
}

TEST (RoutingCodec, OrdersAreListedLexicographically)
{
    RoutingOrder previous {};
    decodeRoutingOrder (0, previous);

    for (int k = 1; k < numRoutingOrders; ++k)
    {
        RoutingOrder order {};
        decodeRoutingOrder (k, order);
        // Comparing neighbours is enough, since a strict order carries over along the chain.
        EXPECT_LT (previous, order) << "index " << k;
        previous = order;
    }
}

TEST (RoutingCodec, RawValueRoundsHalvesToEvenAndClamps)
{
    // 12.5 to 12 and 13.5 to 14 together rule out both truncation and rounding halves away from
    // zero. NaN and the infinities have no int value, so they must be caught before the
    // conversion.
    const struct
    {
        float raw;
        int index;
    } cases[] {
        { 12.5f, 12 },
        { 13.5f, 14 },
        { 13.4f, 13 },
        { 0.5f, 0 },
        { 118.5f, 118 },
        { 119.4f, 119 },
        { -3.0f, 0 },
        { 250.0f, 119 },
        { 0.0f, 0 },
        { 119.0f, 119 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 119 },
        { -std::numeric_limits<float>::infinity(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (routingIndexFromRaw (c.raw), c.index) << "raw " << c.raw;
}

TEST (RoutingCodec, TextsJoinShortNames)
{
    EXPECT_STREQ (routingOrderText (0), "Sat>FET>Opto>PreW>PostW");
    EXPECT_STREQ (routingOrderText (1), "Sat>FET>Opto>PostW>PreW");
    EXPECT_STREQ (routingOrderText (13), "Sat>PreW>FET>PostW>Opto");
    EXPECT_STREQ (routingOrderText (24), "FET>Sat>Opto>PreW>PostW");
    EXPECT_STREQ (routingOrderText (119), "PostW>PreW>Opto>FET>Sat");
}
