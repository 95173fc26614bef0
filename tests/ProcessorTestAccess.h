/*
 * Gives tests access to processor internals by reference: nothing is copied, so reads are current,
 * writes reach the live processor, and the processor must outlive this object.
 */
#pragma once

#include "processor/RuzaRezeProcessor.h"

// The tests' window into the processor's private DSP state.
struct ProcessorTestAccess
{
    explicit ProcessorTestAccess (RuzaRezeProcessor& p) : proc (p) {}

    DragFadeRamp* dragFades() { return proc.dragFades; }
    bool applyRoutingImmediately() const { return proc.applyRoutingImmediately.load(); }
    void setApplyRoutingImmediately (bool v) { proc.applyRoutingImmediately.store (v); }
    const std::array<std::atomic<float>*, numCachedParameters>& rawValuePointers() const { return proc.rawValuePointers; }
    size_t numSignatureValues() const { return proc.signatureValues.size(); }

    RuzaRezeProcessor& proc;
};
