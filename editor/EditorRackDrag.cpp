/*
 * Keeps the rack's panels in slotOrder and converts that order from and to the routing parameter.
 * A drag hides its panel and records dragSourceSlot, moves only shift the highlight, and a drop
 * swaps two slots, stores the new index, lays the rack out and animates the panels into place.
 * dragSourceSlot is -1 outside a valid drag, and the move and drop handlers test it.
 * appliedRoutingIndex is the index slotOrder stands for, which the timer compares with the
 * parameter.
 */
#include "editor/RuzaRezeEditor.h"

#include "editor/PanelParts.h"
#include "editor/RackSlots.h"

void RuzaRezeEditor::applyRoutingFromParameter()
{
    const int index = routingIndexFromRaw (routingStateValue->load());
    RoutingOrder order;
    decodeRoutingOrder (index, order);

    // Indexed by module id, while order lists module ids by slot, so the loop turns one into the
    // other.
    const auto byModule = panelsByModule();
    slotOrder.clearQuick();

    for (const int module : order)
        slotOrder.add (byModule[(size_t) module]);

    // If this were left stale, the timer would see a difference and rebuild the rack on each tick.
    appliedRoutingIndex = index;
}

void RuzaRezeEditor::layoutRackSlots()
{
    for (int i = 0; i < slotOrder.size(); ++i)
    {
        slotOrder[i]->setBounds (rackSlots::bounds (i));
        slotOrder[i]->setSlotNumber (i + 1);
    }
}

// The inverse of applyRoutingFromParameter: reads the index back from the panels' present slots.
int RuzaRezeEditor::currentRoutingIndex()
{
    RoutingOrder order {};

    for (int i = 0; i < slotOrder.size() && i < ModuleIds::count; ++i)
        order[(size_t) i] = moduleIdOf (slotOrder[i]);

    return encodeRoutingOrder (order);
}

// Compares addresses, so a component that is not a rack panel gives none.
int RuzaRezeEditor::moduleIdOf (const juce::Component* component)
{
    const auto byModule = panelsByModule();

    for (int module = 0; module < ModuleIds::count; ++module)
        if (byModule[(size_t) module] == component)
            return module;

    return ModuleIds::none;
}

void RuzaRezeEditor::setDragModuleIndex (int moduleId) { processorRef.dragModuleIndex.store (moduleId); }

// Also runs when no drag is under way, and after one that ended without a drop, so it shows every
// hidden panel again, not just the one at dragSourceSlot.
void RuzaRezeEditor::clearDragState()
{
    setDragModuleIndex (ModuleIds::none);
    dragSourceSlot = -1;
    clearHighlight();

    for (auto* panel : slotOrder)
        if (! panel->isVisible())
            panel->setVisible (true);

    repaint();
}

// The panel must already have its final bounds: they are read as the goal before the panel is put
// back at start. The move takes 140 ms and slows to a stop.
void RuzaRezeEditor::animatePanelTo (DragPanel& panel, juce::Rectangle<int> start)
{
    const auto final = panel.getBounds();

    if (start.isEmpty() || start == final)
        return;

    panel.setBounds (start);
    animator.animateComponent (&panel, final, 1.0f, 140, false, 2.0, 0.0);
}

// Moves arrive far more often than the slot changes, so an unchanged slot returns early and a
// change repaints just the old and the new highlight. -1 means no slot.
void RuzaRezeEditor::setHoveredSlot (int slot)
{
    if (slot == hoveredSlot)
        return;

    if (hoveredSlot >= 0)
        repaint (rackSlots::highlightArea (hoveredSlot));

    hoveredSlot = slot;

    if (hoveredSlot >= 0)
        repaint (rackSlots::highlightArea (hoveredSlot));
}

bool RuzaRezeEditor::isInterestedInDragSource (const SourceDetails& details)
{
    const auto description = details.description.toString();

    for (const auto* id : modulePanelIds)
        if (description == id)
            return true;

    return false;
}

void RuzaRezeEditor::dragOperationStarted (const SourceDetails& details)
{
    // Panels still gliding from the last drop jump to their goals first, so the new drag starts
    // from a settled rack.
    animator.cancelAllAnimations (true);
    clearDragState();
    layoutRackSlots();

    auto* panel = dynamic_cast<DragPanel*> (details.sourceComponent.get());
    const int slot = panel != nullptr ? slotOrder.indexOf (panel) : -1;

    // A source outside the rack leaves dragSourceSlot at -1, so its moves highlight nothing and
    // its drop changes nothing.
    if (slot < 0)
        return;

    dragSourceSlot = slot;
    panel->setVisible (false);
    repaint (rackSlots::bounds (slot));
    setDragModuleIndex (moduleIdOf (panel));
}

void RuzaRezeEditor::dragOperationEnded (const SourceDetails&) { clearDragState(); }

void RuzaRezeEditor::itemDragMove (const SourceDetails& details)
{
    setHoveredSlot (dragSourceSlot < 0 ? -1 : rackSlots::under (details.localPosition.x));
}

void RuzaRezeEditor::itemDragExit (const SourceDetails&) { clearHighlight(); }

void RuzaRezeEditor::clearHighlight() { setHoveredSlot (-1); }

void RuzaRezeEditor::itemDropped (const SourceDetails& details)
{
    animator.cancelAllAnimations (true);
    clearHighlight();

    auto* panel = dynamic_cast<DragPanel*> (details.sourceComponent.get());

    // The timer may have reordered the rack during the drag and reset dragSourceSlot to -1. The
    // range test must come before slotOrder is indexed.
    if (panel == nullptr || ! juce::isPositiveAndBelow (dragSourceSlot, slotOrder.size())
        || slotOrder[dragSourceSlot] != panel)
    {
        clearDragState();
        return;
    }

    const int target = rackSlots::under (details.localPosition.x);
    // The glide begins where the dragged image was let go: a pointer at (500, 200) holding the
    // panel at (40, 20) gives a top left corner of (460, 180).
    const auto grab = panel->getDragStartPosition();
    const auto start = rackSlots::bounds (0).withPosition (details.localPosition - grab);
    const int source = dragSourceSlot;
    dragSourceSlot = -1;

    DragPanel* displaced = nullptr;
    juce::Rectangle<int> displacedFrom;

    // A drop on the panel's own slot writes no parameter; the panel just glides home. Otherwise
    // dragging slot 0 to slot 3 turns 0 1 2 3 4 into 3 1 2 0 4.
    if (target != source)
    {
        // A swap, not an insertion: the panels in between keep their slots.
        slotOrder.swap (source, target);
        displaced = slotOrder[source];
        displacedFrom = displaced->getBounds();
        appliedRoutingIndex = currentRoutingIndex();

        // Written after appliedRoutingIndex, so the timer sees no outside change.
        writeIndex (processorRef.apvts, ParamIds::routingState, appliedRoutingIndex);
    }

    setDragModuleIndex (ModuleIds::none);
    // Must follow the reading of displacedFrom, as it overwrites the old bounds, and precede the
    // animations, which take the new bounds as their goal.
    layoutRackSlots();
    panel->setVisible (true);
    animatePanelTo (*panel, start);

    if (displaced != nullptr)
        animatePanelTo (*displaced, displacedFrom);

    repaint();
}
