#pragma once
// The Display page of the session settings dialog: the screen font, the shapes of the normal and
// the insert-mode cursor, the cross hair and the display options of DisplayOptions. Boxes and
// buttons write the working profile as they are clicked; storing only checks the cursor shapes.

#include "termora/dialogs/SessionSettingsPage.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
struct ProfileFont;

class CTermoraDisplayDialog : public SessionSettingsPage
{
public:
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
