#include "frontend/TextStatics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/Hash.h"
#include "data/Localisation.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "frontend/FrontendManager.h"
#include "log/DebugLog.h"

namespace {

// Longest text the messages display holds.
constexpr size_t kMaxMessagesText = 2048;
// Rows never shrink their step below this share of the scroll speed.
constexpr float kMinRowStep = 0.3f;

Matrix4 ScaleAt(const Vec3& scale, const Vec3& position) {
    Matrix4 m;
    m.m[0][0] = scale.x;
    m.m[1][1] = scale.y;
    m.m[2][2] = scale.z;
    m.SetTranslation(position);
    return m;
}

uint8_t AlphaOf(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

} // namespace

CAIScrollingTextStatic::CAIScrollingTextStatic(const enXml& node) : CAIFrontendControl(node) {
    node.GetVector3Attribute("p3LeftUpCorner", p3LeftUpCorner);
    node.GetVector3Attribute("p3RightDownCorner", p3RightDownCorner);
    node.GetFloatAttribute("fScaleHeaderHeight", fScaleHeaderHeight);
    node.GetFloatAttribute("fScaleFooterHeight", fScaleFooterHeight);
    node.GetFloatAttribute("fFadeHeaderHeight", fFadeHeaderHeight);
    node.GetFloatAttribute("fFadeFooterHeight", fFadeFooterHeight);
    node.GetFloatAttribute("fRowsIndent", fRowsIndent);
    node.GetVector3Attribute("p3TextSize", p3TextSize);
    node.GetFloatAttribute("fScrollSpeed", fScrollSpeed);
    if (node.GetStringAttribute("sTextTemplateXml", sTextTemplateXml) && !sTextTemplateXml.empty())
        sTextTemplateXml = MakeFullPath(sTextTemplateXml, node.GetSourcePath());
    else
        CDebugLog::GetInstance().WriteLevel(2,
                                            "Warning. Scroll text static does not contain valid text template "
                                            "xml. Text will not be displayed. Xml: %s.",
                                            node.GetName().c_str());

    std::string justification = "Left";
    node.GetStringAttribute("sJustification", justification);
    if (justification == "Center") {
        startPoint = {(p3LeftUpCorner.x + p3RightDownCorner.x) / 2.0f, p3RightDownCorner.y,
                      p3RightDownCorner.z / 2.0f};
    } else if (justification == "Right") {
        startPoint = p3RightDownCorner;
    } else {
        if (justification != "Left")
            CDebugLog::GetInstance().WriteLevel(
                2, "Warning. Wrong justification constant met: %s. In file %s. Using default.",
                justification.c_str(), node.GetSourcePath().c_str());
        startPoint = {p3LeftUpCorner.x, p3RightDownCorner.y, 0.0f};
    }
    startPoint.y += fScaleFooterHeight;

    if (const enXml* text = node.FindChild("Text"))
        for (const enXml* row = text->GetFirstChild(); row; row = row->GetNextSibling()) {
            std::string value;
            row->GetStringAttribute("Value", value);
            texts.push_back(value);
        }
    if (std::fabs(fScrollSpeed) > FLT_EPSILON)
        spawnInterval = static_cast<int>(fRowsIndent / fScrollSpeed);
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIScrollingTextStatic::~CAIScrollingTextStatic() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

void CAIScrollingTextStatic::SpawnRow() {
    const std::string& text = texts[nextText++];
    CEntity* row = sTextTemplateXml.empty() ? nullptr
                                            : enEntityManager::GetInstance().CreateEntityFromFile(sTextTemplateXml);
    if (!row)
        return;
    row->localMatrix = ScaleAt({1.0f, 1.0f, 1.0f}, startPoint);
    row->SetText(CLocalisation::GetInstance().Translate(text));
    entity->AddChild(row);
    row->UpdateVisibility();
    activeRows.push_back(row);
}

bool CAIScrollingTextStatic::StepRow(CEntity& row) const {
    const float top = p3LeftUpCorner.y;
    const float bottom = p3RightDownCorner.y;
    Vec3 position = row.localMatrix.GetTranslation();
    const float y = position.y;
    if (y < top - fScaleHeaderHeight) {
        row.Kill();
        return false;
    }
    // A band of zero height does no scaling rather than dividing by zero.
    float s = 1.0f;
    if (y > bottom && fScaleFooterHeight > FLT_EPSILON)
        s = 1.0f - (y - bottom) / fScaleFooterHeight;
    else if (y < top && fScaleHeaderHeight > FLT_EPSILON)
        s = 1.0f - (top - y) / fScaleHeaderHeight;
    const bool inside = y >= top && y <= bottom;
    position.y -= inside ? fScrollSpeed : fScrollSpeed * std::max(s, kMinRowStep);
    row.localMatrix = ScaleAt(p3TextSize * (inside ? 1.0f : s), position);

    if (fFadeHeaderHeight > FLT_EPSILON && fFadeFooterHeight > FLT_EPSILON) {
        const float ny = position.y;
        float alpha = 255.0f;
        if (ny < top || ny > bottom)
            alpha = 0.0f;
        else if (ny < top + fFadeHeaderHeight)
            alpha = (ny - top) / fFadeHeaderHeight * 255.0f;
        else if (ny > bottom - fFadeFooterHeight)
            alpha = (bottom - ny) / fFadeFooterHeight * 255.0f;
        row.SetAlpha(AlphaOf(alpha), false);
    }
    return true;
}

void CAIScrollingTextStatic::Tick() {
    if (!entity)
        return;
    while (nextText < texts.size()) {
        if (++counter < spawnInterval)
            break;
        SpawnRow();
        counter = 0;
        // An interval of one tick or less spawns one row a tick, never all rows at once.
        if (spawnInterval <= 1)
            break;
    }
    activeRows.erase(std::remove_if(activeRows.begin(), activeRows.end(),
                                    [this](CEntity* row) { return !StepRow(*row); }),
                     activeRows.end());
    if (nextText >= texts.size() && activeRows.empty())
        entity->Kill();
}

void CAITextMessagesStatic::Rebuild() {
    shown.clear();
    for (const tEntry& entry : entries) {
        if (!shown.empty())
            shown += '\n';
        shown += entry.text;
    }
    if (shown.size() > kMaxMessagesText)
        shown.resize(kMaxMessagesText);
    if (entity)
        entity->SetText(shown);
}

void CAITextMessagesStatic::Tick() {
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages()) {
            if (message.type != eMessageType::TextMessage)
                continue;
            const std::string& argument = message.arguments;
            const size_t cut = argument.find_first_of(",;");
            tEntry entry;
            entry.text = CLocalisation::GetInstance().Translate(argument.substr(0, cut));
            entry.ticksLeft = cut == std::string::npos ? 0 : std::atoi(argument.c_str() + cut + 1);
            entries.push_back(entry);
            Rebuild();
        }
    const size_t before = entries.size();
    for (tEntry& entry : entries)
        --entry.ticksLeft;
    entries.erase(std::remove_if(entries.begin(), entries.end(), [](const tEntry& e) { return e.ticksLeft < 1; }),
                  entries.end());
    if (entries.size() != before)
        Rebuild();
}

CAIFrontendStarter::CAIFrontendStarter(const enXml& node) : C_AI(node) {
    node.GetStringAttribute("sStartDialogID", sStartDialogID);
    node.GetBoolAttribute("bDieOnFinish", bDieOnFinish);
    CMessagesBroker::ReadMessageList(node, "sMessage", messages);
}

void CAIFrontendStarter::Tick() {
    if (bStarted)
        return;
    bStarted = true;
    tMessage start;
    start.type = eMessageType::FrontendStart;
    start.arguments = sStartDialogID;
    CMessagesBroker& queue = CMessagesBroker::GetInstance();
    queue.PostMessage(start);
    queue.PostMessages(messages);
    if (bDieOnFinish && entity)
        entity->Kill();
}
