#pragma once
// The Display page of the session settings dialog: the screen font, the shapes of the normal and
// the insert-mode cursor, the cross hair and the display options of DisplayOptions. Boxes and
// buttons write the working profile as they are clicked; storing only checks the cursor shapes.

#include "termora/dialogs/SessionPageIds.h"
#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
struct ProfileFont;

class CTermoraDisplayDialog : public SessionSettingsPage
{
public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = sessionpage::Display,
            CursorBlink = 1414,
            InsertCursorBlink = 1588,
            CursorCrossHair = 1598,
            InsertCursorCrossHair = 1599,
            SolidFrame = 1457,
            ShowAttributes = 1458,
            BlinkAsReverse = 1459,
            StatusLineInWindow = 1460,
            OptimisedDrawingOff = 1783,
            Font = 1560,
            ChangeFont = 1561,
            ScaleFont = 1562,
            Sample = 1563,
            CursorSolid = 1415,
            CursorUnderscore = 1416,
            CursorBar = 1417,
            InsertSolid = 1585,
            InsertUnderscore = 1586,
            InsertBar = 1587,
            CrossHorizontal = 1622,
            CrossVertical = 1623,
            CrossBoth = 1624,
        };
    };

    CTermoraDisplayDialog(CTermoraSessionProfile& profile, SessionSettingsOwner& owner,
                          QWidget* parent);

    bool OnPageStore() override;
    bool OnPageLoad(CTermoraSessionProfile& profile) override;

    // The point size of a font height (negative: character height in pixels) at a resolution.
    static int PointSize(int height, int dotsPerInch);
    // The profile's screen font as a QFont.
    static QFont FontOf(const ProfileFont& font, int points);
    // Takes a chosen font into the profile: face, height and weight, the point size as the first
    // number of ScreenFont, and "Scale font to fit terminal window" when the face is scalable.
    static void TakeFont(CTermoraSessionProfile& profile, const QFont& font, int dotsPerInch);
    // The screen font dialog (the Display page's button, Setup > Screen Font...): fixed-pitch
    // faces only, opened on the profile's font; OK takes the chosen font into the profile
    // (TakeFont) and answers true.
    static bool ChooseScreenFont(CTermoraSessionProfile& profile, int dotsPerInch, QWidget* parent);

private:
    void Load();
    void OnChangeFont();

    QLineEdit* m_font;
    QCheckBox* m_scale;
    QPushButton* m_sample;
    QRadioButton* m_normal[3];
    QRadioButton* m_insert[3];
    QRadioButton* m_crossHair[3];
};
