#include "entities/behaviours/TextureAnimation.h"

#include <cfloat>
#include <cstdint>

#include "log/DebugLog.h"
#include "data/Xml.h"
#include "entities/Entity.h"

namespace {

// The model's texture translation, with its texture transform switched on.
void SetTextureTranslation(CModel& model, float u, float v) {
    if (auto* hook = GetEntityRenderHooks().SetTextureTranslation)
        hook(&model, u, v);
}

} // namespace

CAITextureMove::CAITextureMove(const enXml& node) {
    float speed = 0.0f;
    if (node.GetFloatAttribute("fSpeed", speed))
        m_speed = speed / 30.0f;
    Vec3 vector = m_direction;
    node.GetVector3Attribute("p3Vector", vector);
    if (LengthSq(vector) < FLT_EPSILON)
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning: %s->CAITextureMove->Wrong vector p3Vector: (%Lg, %Lg, %Lg)", node.GetName().c_str(),
            static_cast<long double>(vector.x), static_cast<long double>(vector.y),
            static_cast<long double>(vector.z));
    // Kept as given; a zero vector stays zero and the texture does not move.
    m_direction = Normalize(vector);
}

void CAITextureMove::Tick() {
    CModel* model = entity->GetModel();
    if (!model)
        return;
    m_offset += m_direction * m_speed;
    SetTextureTranslation(*model, m_offset.x, m_offset.y);
}

CAIAnimateTextureCoordinates::CAIAnimateTextureCoordinates(const enXml& node) {
    int start = 0;
    node.GetIntAttribute("iNumStepsU", m_numStepsU);
    node.GetIntAttribute("iNumStepsV", m_numStepsV);
    node.GetIntAttribute("iStart", start);
    node.GetFloatAttribute("fStepU", m_stepU);
    node.GetFloatAttribute("fStepV", m_stepV);
    node.GetFloatAttribute("fOriginU", m_originU);
    node.GetFloatAttribute("fOriginV", m_originV);
    node.GetIntAttribute("iDelay", m_delay);
    node.GetBoolAttribute("bLooped", m_bLooped);
    node.GetBoolAttribute("bDieOnFinish", m_bDieOnFinish);
    // A sheet without cells never plays (Tick checks); there is no first cell to pick.
    if (m_numStepsU <= 0 || m_numStepsV <= 0)
        return;
    // Column start mod columns, row (start div columns) mod rows: the cell of start modulo the
    // sheet, so a negative start counts back from the last cell and every start names a cell.
    const int64_t cells = static_cast<int64_t>(m_numStepsU) * m_numStepsV;
    const int64_t cell = ((start % cells) + cells) % cells;
    m_column = static_cast<int>(cell % m_numStepsU);
    m_row = static_cast<int>(cell / m_numStepsU);
}

void CAIAnimateTextureCoordinates::Tick() {
    if (m_bFinished || m_numStepsU <= 0 || m_numStepsV <= 0)
        return;
    if (++m_tickCounter <= m_delay)
        return;
    m_tickCounter = 0;
    CModel* model = entity->GetModel();
    if (!model)
        return;
    if (++m_column >= m_numStepsU) {
        m_column = 0;
        if (++m_row >= m_numStepsV) {
            m_row = 0;
            if (!m_bLooped) {
                m_bFinished = true;
                if (m_bDieOnFinish)
                    entity->Kill();
                // A sheet of several cells keeps its last cell shown; a single cell is shown
                // now, as it never was before.
                if (m_numStepsU * m_numStepsV > 1)
                    return;
            }
        }
    }
    SetTextureTranslation(*model, static_cast<float>(m_column) * m_stepU + m_originU,
                          static_cast<float>(m_row) * m_stepV + m_originV);
}
