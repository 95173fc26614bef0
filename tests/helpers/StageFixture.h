#pragma once

#include <gtest/gtest.h>

#include "processor/RuzaRezeProcessor.h"
#include "tests/helpers/ProcessorTestAccess.h"

// A processor prepared at 44.1 kHz, 512-sample blocks, for tests that drive
// one stage directly at the oversampled rate.
class StageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepare();
        rate = access.oversampledRate();
    }

    // Host rate 44.1 kHz in 2x mode: the stages run at 88.2 kHz.
    void prepare() { proc.prepareToPlay (44100.0, 512); }

    RuzaRezeProcessor proc;
    ProcessorTestAccess access { proc };
    double rate = 0.0;
};
