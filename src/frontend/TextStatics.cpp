/*
 * Runs three self-running texts and a frontend starter. The scrolling static makes one entity per
 * row of its Text list from a template file, one every spawnInterval ticks, at startPoint below
 * the box. Each tick, StepRow moves, scales and fades every live row until it passes the top band
 * and is killed, and the control's entity dies once every text has been spawned and has gone. The
 * messages static turns TextMessage broker messages into counted-down entries and rewrites its
 * entity's text whenever they change. The key-bindings text fills each "%s" once with names looked
 * up through the input managers, and the starter posts its messages on its first tick.
 */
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
#include "input/InputController.h"
#include "input/InputControllerManager.h"
#include "input/InputDeviceManager.h"
#include "log/DebugLog.h"

namespace {

// Longest text the messages display holds.
constexpr size_t kMaxMessagesText = 2048;
// Rows never shrink their step below this share of the scroll speed.
constexpr float kMinRowStep = 0.3f;

// Only the three diagonal entries and the translation are written into a default-constructed
// matrix.
Matrix4 ScaleAt(const Vec3& scale, const Vec3& position) {
    Matrix4 m;
    m.m[0][0] = scale.x;
    m.m[1][1] = scale.y;
    m.m[2][2] = scale.z;
    m.SetTranslation(position);
    return m;
}

// Clamping before the cast keeps a fade value below 0 or above 255 from wrapping when narrowed to
// a byte.
uint8_t AlphaOf(float value) {
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
}

} // namespace

// The box, band heights, row spacing and speed are read before startPoint and spawnInterval are
// derived from them, so both depend on this order.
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
    // The template path is made relative to the node's own file. Without one, SpawnRow makes no
    // entities but still steps through the texts, so the control ends as if all rows had passed.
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
        // Centre starts rows at the horizontal middle of the box; every justification starts at
        // the bottom edge's y.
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
    // Rows begin past the bottom edge by the footer band height, so each grows in across that
    // band; with the default box (bottom 200, band 40) a row starts at y 240.
    startPoint.y += fScaleFooterHeight;

    if (const enXml* text = node.FindChild("Text"))
        for (const enXml* row = text->GetFirstChild(); row; row = row->GetNextSibling()) {
            std::string value;
            row->GetStringAttribute("Value", value);
            texts.push_back(value);
        }
    // The interval is the ticks a row needs to travel the row spacing, so rows arrive fRowsIndent
    // apart: spacing 20 at speed 1 gives 20 ticks, at speed 2 gives 10. A speed near zero keeps
    // the default of 10.
    if (std::fabs(fScrollSpeed) > FLT_EPSILON)
        spawnInterval = static_cast<int>(fRowsIndent / fScrollSpeed);
    // Registered here and unregistered in the destructor, which looks the manager up with
    // PeekInstance and only unregisters when it gets one.
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIScrollingTextStatic::~CAIScrollingTextStatic() {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(this);
}

void CAIScrollingTextStatic::SpawnRow() {
    // Tick checks nextText against texts.size() before calling. The index advances even when no
    // entity is made, so a failing template never stalls the list.
    const std::string& text = texts[nextText++];
    CEntity* row = sTextTemplateXml.empty() ? nullptr
                                            : enEntityManager::GetInstance().CreateEntityFromFile(sTextTemplateXml);
    if (!row)
        return;
    // Unit scale at startPoint is only a start: StepRow, run later in the same Tick, replaces it
    // with the band-based scale.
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
    // A row is killed once it is above the top by more than the header band, after it has fully
    // shrunk; with top -200 and band 40 that is below y -240.
    if (y < top - fScaleHeaderHeight) {
        row.Kill();
        return false;
    }
    // A band of zero height does no scaling rather than dividing by zero.
    float s = 1.0f;
    // s falls from 1 at the box edge to 0 at the far end of the band: at y 220 with bottom 200 and
    // band 40, s is 0.5.
    if (y > bottom && fScaleFooterHeight > FLT_EPSILON)
        s = 1.0f - (y - bottom) / fScaleFooterHeight;
    else if (y < top && fScaleHeaderHeight > FLT_EPSILON)
        s = 1.0f - (top - y) / fScaleHeaderHeight;
    const bool inside = y >= top && y <= bottom;
    // Outside the box a row slows with its scale, but never below kMinRowStep of the speed: speed
    // 1 at s 0.5 moves 0.5, at s 0 moves 0.3, so a row at zero scale still leaves the band.
    position.y -= inside ? fScrollSpeed : fScrollSpeed * std::max(s, kMinRowStep);
    // The scale uses the position before the move, while the fade below uses the position after
    // it.
    row.localMatrix = ScaleAt(p3TextSize * (inside ? 1.0f : s), position);

    // Fading happens only when both fade bands are set; with either at zero, rows keep whatever
    // alpha they have.
    if (fFadeHeaderHeight > FLT_EPSILON && fFadeFooterHeight > FLT_EPSILON) {
        const float ny = position.y;
        // At ny -150 with top -200 and a header band of 100, alpha is 127.5, stored as 127; a row
        // outside the box is fully transparent.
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
    // Spawning runs before stepping, so a new row also moves this tick. counter starts at 10: with
    // an interval of 10 or less the first row comes on the first tick, with 20 it comes on the
    // tenth.
    while (nextText < texts.size()) {
        if (++counter < spawnInterval)
            break;
        SpawnRow();
        counter = 0;
        // An interval of one tick or less spawns one row a tick, never all rows at once.
        if (spawnInterval <= 1)
            break;
    }
    // StepRow kills the rows that left the box and returns false for them, so the erase drops
    // their pointers in the same pass.
    activeRows.erase(std::remove_if(activeRows.begin(), activeRows.end(),
                                    [this](CEntity* row) { return !StepRow(*row); }),
                     activeRows.end());
    // With an empty Text list this kills the entity on the first tick.
    if (nextText >= texts.size() && activeRows.empty())
        entity->Kill();
}

// Entries are joined oldest first with one newline between them, and the result is cut to
// kMaxMessagesText bytes.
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

// Every TextMessage among the current broker messages adds an entry; its argument is the text,
// then ',' or ';', then a tick count, as "Hello,100".
void CAITextMessagesStatic::Tick() {
    if (const CMessagesBroker* queue = CMessagesBroker::PeekInstance())
        for (const tMessage& message : queue->GetCurrentMessages()) {
            if (message.type != eMessageType::TextMessage)
                continue;
            const std::string& argument = message.arguments;
            const size_t cut = argument.find_first_of(",;");
            tEntry entry;
            entry.text = CLocalisation::GetInstance().Translate(argument.substr(0, cut));
            // Without a separator the count is 0, as it is from atoi for a non-number. Such
            // entries, and any with a count of 1 or less, are dropped in this same tick by the
            // countdown below.
            entry.ticksLeft = cut == std::string::npos ? 0 : std::atoi(argument.c_str() + cut + 1);
            entries.push_back(entry);
            Rebuild();
        }
    // The countdown also runs in the tick an entry arrives, and the text is rebuilt only when an
    // entry actually expired.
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
    // bStarted is set first, so the messages go out once even when the entity lives on without
    // bDieOnFinish.
    bStarted = true;
    tMessage start;
    start.type = eMessageType::FrontendStart;
    start.arguments = sStartDialogID;
    CMessagesBroker& queue = CMessagesBroker::GetInstance();
    // FrontendStart is posted before the node's extra messages.
    queue.PostMessage(start);
    queue.PostMessages(messages);
    if (bDieOnFinish && entity)
        entity->Kill();
}

namespace {

// The name of the control bound to "Device\action", or empty when there is none.
std::string BoundControlName(std::string_view binding) {
    // A binding without a backslash names no device and yields an empty name, which Tick shows as
    // "not set".
    const size_t cut = binding.find('\\');
    if (cut == std::string_view::npos)
        return {};
    // Device kinds in the input managers' order.
    constexpr std::string_view kDevices[] = {"Keyboard", "Mouse", "Joystick"};
    // Device names match regardless of case; a name outside the three leaves kind at -1.
    int kind = -1;
    for (int i = 0; i < 3; ++i)
        if (EqualsNoCase(binding.substr(0, cut), kDevices[i]))
            kind = i;
    const CInputControllerManager* controllers = CInputControllerManager::PeekInstance();
    const CInputDeviceManager* devices = CInputDeviceManager::PeekInstance();
    const CInputController* controller = controllers ? controllers->GetController(kind) : nullptr;
    const CInputDevice* input = devices ? devices->GetDevice(kind) : nullptr;
    // The action after the backslash is looked up on the controller; a negative code means nothing
    // is bound to it.
    const int code = controller ? controller->GetCode(std::string(binding.substr(cut + 1))) : -1;
    return input && code >= 0 ? input->GetDisplayName(code) : std::string();
}

} // namespace

CAIKeyBindingsText::CAIKeyBindingsText(const enXml& node) : C_AI(node) {
    std::string list;
    node.GetStringAttribute("sBindings", list);
    // The list is split at ';' and empty pieces are skipped, so "A;;B;" gives A and B. end is
    // clamped to the size once no ';' remains, and start then passes the size, which ends the
    // loop.
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(';', start), list.size());
        if (end > start)
            bindings.push_back(list.substr(start, end - start));
        start = end + 1;
    }
}

void CAIKeyBindingsText::Tick() {
    if (!entity || bDone)
        return;
    bDone = true;
    // The text was localised when its entity was made; only the names are put in here, as text,
    // so a name can never be read as a format.
    std::string text = entity->GetText();
    size_t at = 0;
    for (const std::string& binding : bindings) {
        // Bindings and placeholders pair up in order; extra bindings are ignored once no "%s" is
        // left, and extra placeholders stay as they are.
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        std::string name = BoundControlName(binding);
        if (name.empty())
            name = CLocalisation::GetInstance().Translate(std::string("not set"));
        text.replace(at, 2, name);
        // The search resumes after the inserted name, so a name that itself contains "%s" is never
        // replaced.
        at += name.size();
    }
    entity->SetText(text);
}
