#pragma once

// Controls that show or edit a value: the slider (a thumb dragged along a track, bound to a
// broker float), the progress bar (a model cut at a percentage), the edit box (typed text bound
// to a broker string) and the list box (rows of text cells with a selection cursor).

#include <string>
#include <vector>

#include "core/Box3.h"
#include "core/Math.h"
#include "frontend/FrontendElement.h"

class CAISlider : public CAIFrontendControl {
public:
    explicit CAISlider(const enXml& node);
    ~CAISlider() override;

    // Places the thumb on the second tick, then follows the broker value and the mouse drag.
    void Tick() override;
    bool Press() override;
    bool Unpress() override;
    // Focus lets keys and a gamepad move the thumb (left / right) without a mouse.
    bool SetActive(bool /*active*/) override { return true; }
    [[nodiscard]] bool IsFocusable() const override;

    [[nodiscard]] float GetValue() const noexcept { return value; }
    // Clamped to the range; moves the thumb when the geometry is known.
    void SetValue(float v);
    [[nodiscard]] bool IsDragging() const noexcept { return bDragging; }

private:
    // Finds "Track" and "Thumb" and their boxes until both are valid; false without them.
    bool RefreshGeometry();
    // The thumb's left edge range along the track.
    void GetThumbRange(float& lo, float& hi) const;
    void PlaceThumb(float x);
    void DragStep();
    // Left / right on focus step the value by a twentieth of the range.
    void KeyStep();

    float fRangeMin = 0.0f;
    float fRangeMax = 100.0f;
    std::string sBrokerValue;
    std::string sMouseCursor;
    float value = 0.0f;
    int tickCount = 0;
    bool bGeometryKnown = false;
    Box3 trackBox;
    Box3 thumbBox;
    bool bDragging = false;
};

class CAIProgress : public CAIFrontendControl {
public:
    explicit CAIProgress(const enXml& node);
    ~CAIProgress() override;

    // Adds a clip plane to the model on the first tick, then cuts the model at fPercent.
    void Tick() override;
    void SetPercent(float percent) noexcept { fPercent = percent; }
    [[nodiscard]] float GetPercent() const noexcept { return fPercent; }

private:
    std::string sBrokerPath;
    float fPercent = 50.0f;
    bool bFirstTick = true;
    bool bHasPlane = false;
    size_t planeIndex = 0;
};

class CAIEditBox : public CAIFrontendControl {
public:
    // Writes "sText" to the broker path at once.
    explicit CAIEditBox(const enXml& node);
    ~CAIEditBox() override;

    // Applies the typed characters (8 erases), blinks the cursor, mirrors the text.
    void Tick() override;
    [[nodiscard]] const std::string& GetText() const noexcept { return sText; }

private:
    // Whether the font of the "Text" child can draw the character (any character without a
    // loaded font).
    [[nodiscard]] bool FontHasGlyph(const CEntity* label, unsigned char c) const;

    std::string sBrokerPath;
    std::string sText;
    int iMaxCharacters = 10;
    bool bShowCursor = true;
    int iCursorBlinkDelay = 15;
    bool bCursorShown = true;
    int tickCount = 0;
    std::string shown;
};

class CAIListBox : public CAIFrontendControl {
public:
    explicit CAIListBox(const enXml& node);
    ~CAIListBox() override;

    // Selects the row under a click (while selectable and the cursor shows).
    void Tick() override;

    void AddRow();
    void RemoveRow(int row);
    void ClearRows();
    // A text wider than the room up to the next column is cut and ends in "...", so it never
    // runs into its neighbour.
    void SetCellText(int row, int column, const std::string& text);
    void ShowCursor(bool show);
    void SelectRow(int row);
    [[nodiscard]] int GetSelectedRow() const noexcept { return selectedRow; }
    [[nodiscard]] int GetRowCount() const noexcept { return static_cast<int>(rows.size()); }
    [[nodiscard]] CEntity* GetCell(int row, int column) const;
    void SetSelectable(bool selectable) noexcept { bSelectable = selectable; }
    [[nodiscard]] bool IsSelectable() const noexcept { return bSelectable; }

private:
    void MoveCursor(int row);

    Vec3 p3LeftUpCorner;
    Vec3 p3RightDownCorner;
    float fTextHeight = 1.0f;
    std::vector<Vec3> columnOffsets;
    std::string sTextTemplateXml;
    // One cell entity (or null) per column; the list box's entity owns them as children.
    std::vector<std::vector<CEntity*>> rows;
    int selectedRow = 0;
    bool bSelectable = true;
};
