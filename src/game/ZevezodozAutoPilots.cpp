/*
 * Steers the player ship along straight legs by rewriting the translation of its trajectory matrix
 * each tick. Both autopilots take start, target and leg length from their XML node and work with
 * the broker's state flags. The spawn pilot flies while "bSpawning" is set and clears it when it
 * arrives. The vendor pilot restarts whenever the into- or from-vendor flag changes, flies one or
 * two legs, and clears the flag that started it when the last leg ends.
 */
#include "game/ZevezodozAutoPilots.h"

#include "data/Broker.h"
#include "data/Xml.h"
#include "entities/Entity.h"

namespace {

// The share of a leg flown after `count` of `total` ticks, in floats so the ship glides.
float Progress(int count, int total) {
    // For example, 15 of 30 ticks gives 0.5, halfway along the leg. Callers only call it when
    // count is below total, so total is positive here.
    return static_cast<float>(count) / static_cast<float>(total);
}

} // namespace

CAISpawnAutoPilot::CAISpawnAutoPilot(const enXml& node) : C_AI(node) {
    node.GetVector3Attribute("p3StartPosition", m_start);
    node.GetVector3Attribute("p3FinishPosition", m_finish);
    node.GetIntAttribute("iMoveTime", m_moveTime);
}

void CAISpawnAutoPilot::Tick() {
    CBroker& broker = GetBroker();
    // Without an entity or outside the spawn state this tick does nothing.
    if (!entity || !broker.GetBoolSubParameterDefault("Zevezodoz\\State\\bSpawning", false))
        return;
    // With a move time of 30, ticks 0..29 interpolate and tick 30 snaps exactly to the finish and
    // ends spawning. m_count is never reset, so a later bSpawning flag is answered at once by
    // snapping to the finish.
    if (m_count < m_moveTime) {
        entity->trajectoryMatrix.SetTranslation(m_start + (m_finish - m_start) * Progress(m_count, m_moveTime));
    } else {
        entity->trajectoryMatrix.SetTranslation(m_finish);
        broker.SetBoolSubParameter("Zevezodoz\\State\\bSpawning", false);
    }
    ++m_count;
}

CAIVendorAutoPilot::CAIVendorAutoPilot(const enXml& node) : C_AI(node) {
    node.GetVector3Attribute("p3VendorPosition", m_vendor);
    node.GetVector3Attribute("p3FinishPosition", m_finish);
    node.GetIntAttribute("iMoveTime", m_moveTime);
}

void CAIVendorAutoPilot::Tick() {
    CBroker& broker = GetBroker();
    if (!entity || broker.GetBoolSubParameterDefault("Game\\bVendorFinished", false))
        return;
    enXml& state = *broker.FindNode("Zevezodoz\\State", true);
    const bool into = state.GetBoolSubParameterDefault("bFlyingIntoVendor", false);
    const bool from = state.GetBoolSubParameterDefault("bFlyingFromVendor", false);
    // Any change of either flag, including one going false, starts over: count 0, first phase, and
    // the start is taken from the local matrix where the ship is now.
    if (into != m_lastInto || from != m_lastFrom) {
        m_count = 0;
        m_phase = 1;
        m_start = entity->localMatrix.GetTranslation();
        m_lastInto = into;
        m_lastFrom = from;
    }

    // Begins from the current trajectory translation, so the axes a phase does not steer keep
    // their values.
    Vec3 position = entity->trajectoryMatrix.GetTranslation();
    if (into) {
        if (m_phase == 1) {
            // First across to the shop's spot, keeping the height.
            if (m_count >= m_moveTime) {
                position.x = m_vendor.x;
                position.y = m_vendor.y;
                m_phase = 2;
                m_count = 1;
            } else {
                const Vec3 at = m_start + (m_vendor - m_start) * Progress(m_count, m_moveTime);
                position.x = at.x;
                position.y = at.y;
                ++m_count;
            }
        } else {
            // Then down (or up) into it.
            position.x = m_vendor.x;
            position.y = m_vendor.y;
            if (m_count < m_moveTime) {
                // The height runs from the z where the flight began, which the first leg left
                // untouched.
                position.z = m_start.z + (m_vendor.z - m_start.z) * Progress(m_count, m_moveTime);
                ++m_count;
            } else {
                position.z = m_vendor.z;
                m_phase = 1;
                // Clearing the flag ends the flight, and next tick the flag change resets the
                // counters again.
                state.SetBoolSubParameter("bFlyingIntoVendor", false);
            }
        }
    } else if (from) {
        if (m_count < m_moveTime) {
            // Leaving the vendor moves all three axes in a single leg.
            position = m_start + (m_finish - m_start) * Progress(m_count, m_moveTime);
            ++m_count;
        } else {
            position = m_finish;
            state.SetBoolSubParameter("bFlyingFromVendor", false);
        }
    } else {
        // Between flights the steering has the ship.
        return;
    }
    entity->trajectoryMatrix.SetTranslation(position);
}
