#pragma once

#include <array>
#include <utility>
#include <vector>

#include "processor/ParameterIds.h"
#include "processor/RoutingCodec.h"

// A compiled-in sound: its rack order and the values that differ from the
// defaults, each in the parameter's own units (a switch or list as its index).
struct FactoryPreset
{
    const char* name;
    RoutingOrder order;
    std::vector<std::pair<const char*, float>> values;
};

constexpr int numFactoryPresets = 10;

extern const std::array<FactoryPreset, numFactoryPresets> factoryPresets;

// Parameters a preset never sets and the modified test never compares: the
// listen and external-key switches and the render quality belong to the
// session, not the sound; the routing order is handled on its own.
inline constexpr std::array<const char*, 8> presetExcludedIds {
    { ParamIds::osRender, ParamIds::fetScExt, ParamIds::optoScExt, ParamIds::fetScListen, ParamIds::scListen,
      ParamIds::preWidthScListen, ParamIds::postWidthScListen, ParamIds::routingState }
};
