#pragma once

#include <array>

// Module ids name the five rack modules; -1 means none.
namespace ModuleIds
{
    constexpr int none = -1;
    constexpr int saturation = 0;
    constexpr int fet = 1;
    constexpr int opto = 2;
    constexpr int preWidth = 3;
    constexpr int postWidth = 4;
    constexpr int count = 5;
}

// Element i is the module in rack slot i; slot 0 runs first.
using RoutingOrder = std::array<int, ModuleIds::count>;

constexpr int numRoutingOrders = 120;
constexpr int defaultRoutingIndex = 13;

// Short names used in the routing texts, by module id.
extern const char* const moduleShortNames[ModuleIds::count];

// Drag descriptions of the module panels, by module id.
extern const char* const modulePanelIds[ModuleIds::count];

// Index of an order in the lexicographic list of all 120 orders (factorial-base Lehmer code).
int encodeRoutingOrder (const RoutingOrder& order) noexcept;

// The index must already be in 0..119.
void decodeRoutingOrder (int index, RoutingOrder& order) noexcept;

// The raw "ROUTING_STATE" value to a decodable index: nearest integer with ties
// to even, clamped to 0..119. A NaN gives 0.
int routingIndexFromRaw (float rawValue) noexcept;

// The text of an order, for example "Sat>PreW>FET>PostW>Opto".
const char* routingOrderText (int index) noexcept;
