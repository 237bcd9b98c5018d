#pragma once
// The dialog that edits a page layout: the four margins, the orientation and the page size in rows
// and columns. The printer settings page opens it with a profile's page layout and stores the
// results back after OK.
//
// Margins are held in thousandths of an inch when the user's locale measures in U.S. units, in
// hundredths of a millimetre otherwise (the units of the printer thread's margins), and shown and
// typed in inches or millimetres accordingly.
//
// Controls keep their dialog ids (Control below) as object names; OK and Cancel are the dialog's
// "1" and "2" (DialogButtons).

#include "common/ControlId.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QGroupBox;
class QLineEdit;
class QRadioButton;

class CPageLayoutDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 324,
            Margins = 1650, // the group of the four margins
            Left = 1651,
            Right = 1652,
            Top = 1653,
            Bottom = 1654,
            Orientation = 1655, // the group of the two radio buttons
            Portrait = 1656,
            Landscape = 1657,
            PageSize = 1658, // the group of rows and columns
            RowsLabel = 1659,
            Rows = 1660,
            ColumnsLabel = 1661,
            Columns = 1662,
            Help = 1663,
        };
    };

    static constexpr std::uint32_t kHelpContext = 915;

    // The unit system comes from the user's locale (QLocale's default) at construction.
    explicit CPageLayoutDialog(QWidget* parent = nullptr);

    // A margin as shown: inches with three decimals in U.S. units, millimetres with two
    // otherwise. A negative value shows as 0.
    static QString FormatMargin(std::int32_t value, bool usUnits);
    // A typed margin: digits with at most one '.', the decimals cut or padded to three (U.S.
    // units) or two; an empty text is 0. Nothing for any other text or a value beyond the 32-bit
    // range.
    static std::optional<std::int32_t> ParseMargin(const QString& text, bool usUnits);

    bool UsesUsUnits() const { return m_usUnits; }

    // Set by the creator before showing, read back after OK.
    std::int32_t marginLeft = 250;
    std::int32_t marginTop = 250;
    std::int32_t marginRight = 250;
    std::int32_t marginBottom = 250;
    int rows = 66;
    int columns = 80;
    // 0 portrait, 1 landscape.
    int orientation = 0;
    // Hides the page size group.
    bool hidePageSize = false;

    // Takes the controls into the members; stays open on the first margin, row or column count
    // that is not valid (the margins checked left, right, top, bottom), with its message shown.
    void accept() override;

signals:
    // The Help button: the help topic to show.
    void helpRequested(std::uint32_t context);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnInitDialog();
    // Parses the edit's margin into the member and shows it again; on a bad text shows the margin
    // error, puts the focus back with the text selected and fails.
    bool CheckMargin(QLineEdit* edit, std::int32_t& margin);
    // A count of the edit within the range; on a bad one shows the range message, puts the focus
    // back and fails.
    bool CheckCount(QLineEdit* edit, int minimum, int maximum, int& count);
    std::int32_t* MarginOf(QObject* edit);

    const bool m_usUnits;
    bool m_initialised = false;
    // A margin is being checked: the focus moves that its message causes are not checks.
    bool m_checking = false;

    QGroupBox* m_marginGroup;
    QLineEdit* m_left;
    QLineEdit* m_right;
    QLineEdit* m_top;
    QLineEdit* m_bottom;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QGroupBox* m_pageSizeGroup;
    QLineEdit* m_rows;
    QLineEdit* m_columns;
};
