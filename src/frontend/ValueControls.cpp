/*
 * Four frontend controls that keep a value in step with an entity and often with a broker
 * parameter. The slider caches the boxes of its Track and Thumb children once both are valid and
 * converts between value and thumb x both ways, for SetValue, broker changes, left/right moves and
 * mouse drags. The progress bar adds one clip plane to its model and moves it with a percentage.
 * The edit box appends typed characters to its text and mirrors it to a Text child and the broker.
 * The list box builds rows of cell entities from a template, one per column offset, and moves a
 * Cursor child to the row chosen by keys or a click.
 */
#include "frontend/ValueControls.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

#include "data/Broker.h"
#include "data/Paths.h"
#include "data/Xml.h"
#include "entities/Entity.h"
#include "entities/EntityManager.h"
#include "entities/HitManager.h"
#include "entities/behaviours/TransformBehaviours.h"
#include "frontend/FrontendInput.h"
#include "frontend/FrontendManager.h"
#include "input/InputDevice.h"
#include "log/DebugLog.h"
#include "render/Font.h"
#include "render/Model.h"

namespace {

// A box is valid only when its minimum does not exceed its maximum on any axis; an inverted box
// fails.
bool IsValidBox(const Box3& box) {
    return box.vMin.x <= box.vMax.x && box.vMin.y <= box.vMax.y && box.vMin.z <= box.vMax.z;
}

// Destructors use PeekInstance, so a control that outlives the frontend manager skips
// unregistering.
void Unregister(CAIFrontendControl* control) {
    if (CFrontendManager* frontend = CFrontendManager::PeekInstance())
        frontend->UnregisterControl(control);
}

} // namespace

CAISlider::CAISlider(const enXml& node) : CAIFrontendControl(node) {
    node.GetFloatAttribute("fRangeMin", fRangeMin);
    node.GetFloatAttribute("fRangeMax", fRangeMax);
    node.GetStringAttribute("sBrokerValue", sBrokerValue);
    node.GetStringAttribute("sMouseCursor", sMouseCursor);
    // The value starts at the range minimum; the thumb is placed from it on the second tick.
    value = fRangeMin;
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAISlider::~CAISlider() {
    Unregister(this);
}

bool CAISlider::RefreshGeometry() {
    if (!entity)
        return false;
    const CEntity* track = entity->FindChild("Track");
    const CEntity* thumb = entity->FindChild("Thumb");
    if (!track || !thumb)
        return false;
    // The boxes are captured once: after both are valid, later calls only check that the children
    // exist. The track box is taken in world space and the thumb box in local space, so the
    // thumb's extents can be subtracted from the track's world edges.
    if (!bGeometryKnown) {
        trackBox = track->worldBox;
        thumbBox = thumb->localBox;
        bGeometryKnown = IsValidBox(trackBox) && IsValidBox(thumbBox);
    }
    return true;
}

void CAISlider::GetThumbRange(float& lo, float& hi) const {
    // lo puts the thumb's left edge on the track's left end and hi puts its right edge on the
    // right end: track x 100..300 with a thumb box of -10..10 gives 110 and 290.
    lo = trackBox.vMin.x - thumbBox.vMin.x;
    hi = trackBox.vMax.x - thumbBox.vMax.x;
}

void CAISlider::PlaceThumb(float x) {
    CEntity* thumb = entity->FindChild("Thumb");
    Vec3 position = thumb->worldMatrix.GetTranslation();
    position.x = x;
    // Only x of the world position changes; the local matrix is then recomputed from it, so the
    // thumb keeps its place under its parent.
    thumb->worldMatrix.SetTranslation(position);
    thumb->SetLocalFromWorld();
}

void CAISlider::SetValue(float v) {
    // Written so that a reversed range cannot trip the clamp; a NaN keeps the minimum.
    value = std::isnan(v) ? fRangeMin : std::max(fRangeMin, std::min(v, fRangeMax));
    // The value is stored even when the geometry is not known yet, and the thumb catches up the
    // next time SetValue runs, as on the second tick.
    if (!RefreshGeometry() || !bGeometryKnown)
        return;
    float lo = 0.0f, hi = 0.0f;
    GetThumbRange(lo, hi);
    // The value maps linearly onto the thumb range: range 0..100 with lo 110 and hi 290 puts value
    // 50 at x 200.
    const float range = fRangeMax - fRangeMin;
    // A zero value range puts the thumb at the start rather than dividing by zero.
    const float x = std::fabs(range) > FLT_EPSILON ? (value - fRangeMin) * (hi - lo) / range + lo : lo;
    PlaceThumb(x);
}

void CAISlider::Tick() {
    // The Focus child's visibility follows HasFocus and is only touched when the two differ.
    if (CEntity* focus = entity ? entity->FindChild("Focus") : nullptr; focus && focus->bVisible != HasFocus()) {
        focus->bVisible = HasFocus();
        focus->UpdateVisibility();
    }
    ++tickCount;
    // The thumb is not placed on the first tick. On the second the stored value is applied, so a
    // SetValue made before then still shows on the track.
    if (tickCount == 1)
        return;
    if (tickCount == 2) {
        SetValue(value);
        return;
    }
    float brokerValue = 0.0f;
    // The broker value is applied only when it differs from the current one, and SetValue clamps
    // it to the range.
    if (!sBrokerValue.empty() && GetBroker().GetFloatSubParameter(sBrokerValue, brokerValue) &&
        brokerValue != value)
        SetValue(brokerValue);
    // Keys run before the drag, so a drag in the same tick has the last word on the value.
    KeyStep();
    DragStep();
}

bool CAISlider::IsFocusable() const {
    return entity && entity->effectiveVisible;
}

void CAISlider::KeyStep() {
    // Only the visible, focused slider of the current dialog reacts to moves.
    if (!entity || !entity->effectiveVisible || !OwnerIsCurrent() || !HasFocus())
        return;
    const eMenuMove move = MenuInput::GetMove();
    if (move != eMenuMove::Left && move != eMenuMove::Right) {
        // Moves other than left and right go to the shared navigation, so up and down still leave
        // the slider.
        HandleNavigation();
        return;
    }
    // A range of 0..100 steps by 5 per move; a reversed range steps the other way.
    const float step = (fRangeMax - fRangeMin) / 20.0f;
    SetValue(value + (move == eMenuMove::Right ? step : -step));
    // The move is consumed so no other control acts on the same press.
    MenuInput::ConsumeMove(move);
    if (!sBrokerValue.empty())
        GetBroker().SetFloatSubParameter(sBrokerValue, value);
}

void CAISlider::DragStep() {
    if (!RefreshGeometry() || !entity->effectiveVisible || !OwnerIsCurrent())
        return;
    const CEntity* track = entity->FindChild("Track");
    const enHitManager* hits = enHitManager::PeekInstance();
    const bool hovered = hits && hits->GetTopMouseEntity() == track;
    // A drag starts only with a press while the mouse is over Track itself. It then continues off
    // the track until the button is released.
    if (!bDragging && hovered && MenuInput::PointerButtonPressed())
        bDragging = true;
    // The cursor override is written on every tick the slider is hovered or dragged.
    if ((bDragging || hovered) && !sMouseCursor.empty())
        GetBroker().SetStringSubParameter("Mouse\\sCursor", sMouseCursor);
    if (!bDragging)
        return;
    if (!MenuInput::PointerButtonDown()) {
        bDragging = false;
        return;
    }
    if (!bGeometryKnown)
        return;
    float lo = 0.0f, hi = 0.0f;
    GetThumbRange(lo, hi);
    float mouseX = 0.0f, mouseY = 0.0f;
    CInputDeviceMouse::GetMouseCursorPosition(mouseX, mouseY);
    // The mouse x is clamped to lo..hi before both the thumb and the value are set from it: with
    // lo 110 and hi 290, x 155 on a 0..100 range gives 25.
    const float x = std::max(lo, std::min(mouseX, hi));
    PlaceThumb(x);
    // A track no wider than the thumb has one position: the minimum.
    value = hi - lo > FLT_EPSILON ? (x - lo) * (fRangeMax - fRangeMin) / (hi - lo) + fRangeMin : fRangeMin;
    if (!sBrokerValue.empty())
        GetBroker().SetFloatSubParameter(sBrokerValue, value);
}

// Press and Unpress start and stop a drag without DragStep's hover test, and both report the event
// as handled.
bool CAISlider::Press() {
    bDragging = true;
    return true;
}

bool CAISlider::Unpress() {
    bDragging = false;
    return true;
}

CAIProgress::CAIProgress(const enXml& node) : CAIFrontendControl(node) {
    node.GetStringAttribute("sBrokerPath", sBrokerPath);
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIProgress::~CAIProgress() {
    Unregister(this);
}

void CAIProgress::Tick() {
    CModel* model = entity ? entity->GetModel() : nullptr;
    // The plane is added on the first tick and the bar is not cut that tick. Without a model at
    // that moment, bHasPlane stays false and the bar is never cut.
    if (bFirstTick) {
        bFirstTick = false;
        if (model) {
            planeIndex = model->AddClipPlane(ClipPlane{});
            bHasPlane = true;
        }
        return;
    }
    if (!bHasPlane || !model)
        return;
    // With a broker path, the percentage is read from it every tick before the cut; without one,
    // SetPercent alone drives the bar.
    if (!sBrokerPath.empty())
        GetBroker().GetFloatSubParameter(sBrokerPath, fPercent);
    const Box3& box = model->modelBox;
    const float width = std::fabs(box.vMax.x - box.vMin.x);
    // The plane's fourth component is minus the model box's right edge less that percentage of its
    // width: box x 0..200 at 25 percent gives 150, so -150.
    model->SetClipPlane(planeIndex, ClipPlane{-1.0f, 0.0f, 0.0f, -(box.vMax.x - width * fPercent * 0.01f)});
}

CAIEditBox::CAIEditBox(const enXml& node) : CAIFrontendControl(node) {
    node.GetStringAttribute("sBrokerPath", sBrokerPath);
    node.GetStringAttribute("sText", sText);
    node.GetIntAttribute("iMaxCharacters", iMaxCharacters);
    node.GetBoolAttribute("bShowCursor", bShowCursor);
    node.GetIntAttribute("iCursorBlinkDelay", iCursorBlinkDelay);
    // The initial text goes to the broker here, so the broker holds sText before the first tick.
    if (!sBrokerPath.empty())
        GetBroker().SetStringSubParameter(sBrokerPath, sText);
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIEditBox::~CAIEditBox() {
    Unregister(this);
}

bool CAIEditBox::FontHasGlyph(const CEntity* label, unsigned char c) const {
    const CFont* font = label ? label->GetFont() : nullptr;
    // Every character passes when there is no label, no font, or an unloaded font, and a space
    // always passes, whatever its glyph looks like.
    if (!font || !font->IsLoaded() || c == ' ')
        return true;
    const tGlyph& glyph = font->GetGlyph(c);
    // A glyph whose texture rectangle has no width or no height counts as missing.
    return glyph.u0 != glyph.u1 && glyph.v0 != glyph.v1;
}

void CAIEditBox::Tick() {
    // A hidden box does nothing, and tickCount only advances past this return, so the blink pauses
    // while hidden.
    if (!entity || !entity->effectiveVisible)
        return;
    // A blink delay below 1 means a steady cursor (it would divide by zero).
    if (bShowCursor && iCursorBlinkDelay > 0 && tickCount % iCursorBlinkDelay == 0)
        bCursorShown = !bCursorShown;
    CEntity* label = entity->FindChild("Text");
    CInputDeviceKeyboard* keyboard = MenuInput::Keyboard();
    const std::string* typed = keyboard ? &keyboard->GetTypedText() : nullptr;
    if (typed && !typed->empty()) {
        // Typed bytes apply in order: 8 erases the last byte, codes below 32 and 127 are dropped,
        // and any other byte is kept while the text is under iMaxCharacters and the font can draw
        // it.
        for (const char ch : *typed) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == 8) {
                if (!sText.empty())
                    sText.pop_back();
            } else if (c >= 32 && c != 127 && static_cast<int>(sText.size()) < iMaxCharacters &&
                       FontHasGlyph(label, c)) {
                sText += ch;
            }
        }
        // A typed space must not also press the focused button.
        keyboard->Consume(kScanSpace);
        // The broker is written only in ticks that had typing.
        if (!sBrokerPath.empty())
            GetBroker().SetStringSubParameter(sBrokerPath, sText);
    }
    if (label) {
        // The '|' cursor goes only into the shown string, never into sText or the broker.
        shown = sText;
        if (bShowCursor && bCursorShown)
            shown += '|';
        // SetText runs only when the shown string changed.
        if (label->GetText() != shown)
            label->SetText(shown);
    }
    ++tickCount;
}

CAIListBox::CAIListBox(const enXml& node) : CAIFrontendControl(node) {
    node.GetVector3Attribute("p3LeftUpCorner", p3LeftUpCorner);
    node.GetVector3Attribute("p3RightDownCorner", p3RightDownCorner);
    node.GetFloatAttribute("fTextHeight", fTextHeight);
    // A text height below epsilon becomes 1, so placing rows and turning a click into a row never
    // divide by zero.
    if (fTextHeight < FLT_EPSILON)
        fTextHeight = 1.0f;
    // Each child of Columns adds one column at its p3Offset, in order, and every row gets one cell
    // per column.
    if (const enXml* columns = node.FindChild("Columns"))
        for (const enXml* column = columns->GetFirstChild(); column; column = column->GetNextSibling()) {
            Vec3 offset{0.0f, 0.0f, 0.0f};
            column->GetVector3Attribute("p3Offset", offset);
            columnOffsets.push_back(offset);
        }
    if (node.GetStringAttribute("sTextTemplateXml", sTextTemplateXml) && !sTextTemplateXml.empty())
        sTextTemplateXml = MakeFullPath(sTextTemplateXml, node.GetSourcePath());
    if (sTextTemplateXml.empty())
        CDebugLog::GetInstance().WriteLevel(
            2, "Warning. List box does not contain valid text template xml. Text will not be displayed. Xml: %s.",
            node.GetName().c_str());
    if (columnOffsets.empty())
        CDebugLog::GetInstance().WriteLevel(2, "Warning. List box does not contain columns. Xml: %s.",
                                            node.GetName().c_str());
    CFrontendManager::GetInstance().RegisterControl(this);
}

CAIListBox::~CAIListBox() {
    Unregister(this);
}

void CAIListBox::AddRow() {
    // A cell slot stays null when there is no entity or template, or when the template fails, so
    // GetCell can return null for a valid row and column.
    std::vector<CEntity*> cells(columnOffsets.size(), nullptr);
    // Rows are placed by their index when added: row 3 with text height 20 sits at y offset plus
    // 60. The cells keep that place when rows before them are removed.
    const float rowY = static_cast<float>(rows.size()) * fTextHeight;
    for (size_t column = 0; column < columnOffsets.size() && entity && !sTextTemplateXml.empty(); ++column) {
        CEntity* cell = enEntityManager::GetInstance().CreateEntityFromFile(sTextTemplateXml);
        if (!cell)
            continue;
        const Vec3& offset = columnOffsets[column];
        // The placement goes both to a CAIPosition attached to the cell and straight into its
        // local matrix with an immediate transform update, so the cell is in place before its
        // first tick.
        enXml placement("AI");
        placement.SetVector3Attribute("p3Position", {offset.x, offset.y + rowY, offset.z});
        auto position = std::make_unique<CAIPosition>(placement);
        position->SetEntity(cell);
        cell->AddSuffixAI(std::move(position));
        entity->AddChild(cell);
        cell->localMatrix.SetTranslation({offset.x, offset.y + rowY, offset.z});
        cell->UpdateTransform(true);
        cell->UpdateVisibility();
        cells[column] = cell;
    }
    rows.push_back(std::move(cells));
}

void CAIListBox::RemoveRow(int row) {
    if (row < 0 || row >= GetRowCount())
        return;
    for (CEntity* cell : rows[static_cast<size_t>(row)])
        if (cell)
            cell->Kill();
    // If the selection then points past the end, it is pulled back to the new last row.
    rows.erase(rows.begin() + row);
    // Removing the only row leaves the selection at row 0 with nothing to point at.
    if (selectedRow >= GetRowCount())
        SelectRow(std::max(GetRowCount() - 1, 0));
}

void CAIListBox::ClearRows() {
    // Removing from the front one row at a time kills every cell and leaves the selection at 0.
    while (!rows.empty())
        RemoveRow(0);
}

CEntity* CAIListBox::GetCell(int row, int column) const {
    // Out-of-range indices, negative ones included, give null instead of reading past the vectors.
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= static_cast<int>(columnOffsets.size()))
        return nullptr;
    return rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

namespace {

// Space kept clear between a cell's text and the next column.
constexpr float kColumnGap = 8.0f;

std::string FitToWidth(const CFont& font, float scale, const std::string& text, float room) {
    // A text that fits is returned unchanged. Otherwise bytes are dropped from its end until the
    // rest plus "..." fits, and when nothing fits the result is "..." alone.
    if (font.MeasureLine(text, scale) <= room)
        return text;
    const std::string_view ellipsis = "...";
    const float ellipsisWidth = font.MeasureLine(ellipsis, scale);
    size_t kept = text.size();
    while (kept > 0 && font.MeasureLine(std::string_view(text).substr(0, kept), scale) + ellipsisWidth > room)
        --kept;
    return text.substr(0, kept) + std::string(ellipsis);
}

} // namespace

void CAIListBox::SetCellText(int row, int column, const std::string& text) {
    CEntity* cell = GetCell(row, column);
    if (!cell)
        return;
    const auto next = static_cast<size_t>(column) + 1;
    if (cell->GetFont() && next < columnOffsets.size()) {
        // The room is the distance to the next column's x minus kColumnGap: columns at x 0 and 120
        // leave 112. Texts in the last column, or in a cell without a font, are never cut.
        const float room = columnOffsets[next].x - columnOffsets[static_cast<size_t>(column)].x - kColumnGap;
        // The text is measured at the cell's x scale, taken from its local matrix.
        cell->SetText(FitToWidth(*cell->GetFont(), cell->localMatrix.m[0][0], text, room));
        return;
    }
    cell->SetText(text);
}

void CAIListBox::ShowCursor(bool show) {
    if (CEntity* cursor = entity ? entity->FindChild("Cursor") : nullptr) {
        cursor->bVisible = show;
        cursor->UpdateVisibility();
    }
}

void CAIListBox::MoveCursor(int row) {
    // selectedRow is set even when there is no Cursor child to move.
    selectedRow = row;
    CEntity* cursor = entity ? entity->FindChild("Cursor") : nullptr;
    if (!cursor)
        return;
    // The corners bound the rows, which clicks select; the cursor is centred on its row.
    const Vec3 position{(p3LeftUpCorner.x + p3RightDownCorner.x) * 0.5f,
                        p3LeftUpCorner.y + (static_cast<float>(row) + 0.5f) * fTextHeight, p3LeftUpCorner.z};
    // Row 2 with top -100 and height 20 puts the cursor at y -50, the middle of that row.
    cursor->localMatrix.SetTranslation(position);
    // A cursor placed by its scene is put back there every tick by that placement: it moves too.
    for (const std::unique_ptr<C_AI>& ai : cursor->GetSuffixAIs())
        if (auto* placement = dynamic_cast<CAIMatrix*>(ai.get()))
            placement->SetTranslation(position);
}

void CAIListBox::SelectRow(int row) {
    // Row 0 is accepted even with no rows, so the selection can always return to 0; any other row
    // must exist.
    if (row == 0 || (row > 0 && row < GetRowCount()))
        MoveCursor(row);
}

void CAIListBox::Tick() {
    // With no rows, a hidden cursor, or selection turned off, neither keys nor clicks change the
    // selection.
    if (!entity || !entity->effectiveVisible || !bSelectable || rows.empty())
        return;
    const CEntity* cursor = entity->FindChild("Cursor");
    if (!cursor || !cursor->bVisible)
        return;
    // Keys and the gamepad move the selection too, so the list needs no mouse; the buttons of the
    // dialog then move with Tab and left / right.
    if (OwnerIsCurrent()) {
        const eMenuMove move = MenuInput::GetMove();
        if (move == eMenuMove::Up || move == eMenuMove::Down) {
            const int step = move == eMenuMove::Up ? -1 : 1;
            // Up and down stop at the first and last rows instead of wrapping.
            MoveCursor(std::clamp(selectedRow + step, 0, GetRowCount() - 1));
            MenuInput::ConsumeMove(move);
        }
    }
    if (!MenuInput::PointerButtonPressed())
        return;
    // The click position comes from the broker's Mouse node and is ignored unless the mouse is
    // reported visible and both coordinates are present.
    const enXml* mouse = GetBroker().FindNode("Mouse");
    float x = 0.0f, y = 0.0f;
    bool visible = false;
    if (!mouse || !mouse->GetBoolSubParameter("bVisible", visible) || !visible ||
        !mouse->GetFloatSubParameter("fXPosition", x) || !mouse->GetFloatSubParameter("fYPosition", y))
        return;
    // The corners are offsets from the entity's world position, so the hit test moves with the
    // list.
    const Vec3 origin = entity->GetWorldPosition();
    const float top = origin.y + p3LeftUpCorner.y;
    if (x < origin.x + p3LeftUpCorner.x || x > origin.x + p3RightDownCorner.x || y < top ||
        y > origin.y + p3RightDownCorner.y)
        return;
    // Rows count from the top corner: a click 45 below it with height 20 is row 2, and a click
    // inside the box but below the last row selects the last row.
    const int row = static_cast<int>((y - top) / fTextHeight);
    MoveCursor(std::min(row, GetRowCount() - 1));
}
