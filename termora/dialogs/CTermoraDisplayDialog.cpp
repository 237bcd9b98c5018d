/*
 * Edits a session profile's screen font and display option bits on one settings page. Load carries
 * values from the profile to the controls; the click handlers carry them back, writing straight
 * into the profile that m_profile points to and calling MarkModified. A font change runs through
 * ChooseScreenFont, which makes a QFont with FontOf, shows the font dialog and writes the choice
 * back with TakeFont, after which Load redraws the page. OnPageStore therefore has nothing to
 * collect and only puts cursor shapes out of range back to 0.
 */
#include "termora/dialogs/CTermoraDisplayDialog.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/ui/TabChain.h"
#include "platform/ModalDialog.h"
#include "termora/dialogs/DialogStringIds.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/dialogs/SessionSettingsOwner.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Control = CTermoraDisplayDialog::Control;

// Ties a check box to its mask in DisplayOptions. The constructor creates the boxes in table
// order, which also gives their grid rows; the blink and cross hair boxes go under their cursor
// group instead.
struct Box
{
    int id;
    const char* text;
    std::uint32_t bit;
};
constexpr Box kBoxes[] = {
    {Control::CursorBlink, "Blink", dispopt::CursorBlinks},
    {Control::InsertCursorBlink, "Blink", dispopt::InsertCursorBlinks},
    {Control::CursorCrossHair, "Cross Hair", dispopt::CursorCrossHair},
    {Control::InsertCursorCrossHair, "Cross Hair", dispopt::InsertCursorCrossHair},
    {Control::SolidFrame, "Solid terminal window frame", dispopt::SolidFrame},
    {Control::ShowAttributes, "Display attribute characters", dispopt::ShowAttributes},
    {Control::BlinkAsReverse, "Display blink fields as reverse video", dispopt::BlinkAsReverse},
    {Control::StatusLineInWindow, "Display Operator Information Area in terminal window",
     dispopt::StatusLineInWindow},
    {Control::OptimisedDrawingOff, "Disable optimized screen drawing",
     dispopt::OptimisedDrawingDisabled},
};

} // namespace

CTermoraDisplayDialog::CTermoraDisplayDialog(CTermoraSessionProfile& profile,
                                             SessionSettingsOwner& owner, QWidget* parent)
    : SessionSettingsPage(profile, owner, Control::Dialog, helptopic::DisplayPage, parent)
{
    m_font = MakeEdit(Control::Font);
    m_font->setReadOnly(true);
    auto* change = Make<QPushButton>(Control::ChangeFont, QStringLiteral("Change..."));
    change->setAutoDefault(false);
    m_scale =
        Make<QCheckBox>(Control::ScaleFont, QStringLiteral("Scale font to fit terminal window"));
    m_sample =
        Make<QPushButton>(Control::Sample, LoadResourceString(dialogtext::DisplaySample).left(6));
    m_sample->setFlat(true);
    m_sample->setMinimumHeight(48);
    // Nothing is connected to the sample's click; it is a button only for its looks and stays out
    // of the Tab order.
    m_sample->setFocusPolicy(Qt::NoFocus);

    auto* grid = new QGridLayout(this);
    auto* fontGroup = new QGroupBox(QStringLiteral("Font"), this);
    auto* fontLayout = new QGridLayout(fontGroup);
    fontLayout->addWidget(m_font, 0, 0);
    fontLayout->addWidget(change, 0, 1);
    fontLayout->addWidget(m_scale, 1, 0, 1, 2);
    fontLayout->addWidget(m_sample, 2, 0, 1, 2);
    grid->addWidget(fontGroup, 0, 0, 1, 3);

    const char* shapes[3] = {"Solid", "Underscore", "Vertical Bar"};
    const int normalIds[3] = {Control::CursorSolid, Control::CursorUnderscore, Control::CursorBar};
    const int insertIds[3] = {Control::InsertSolid, Control::InsertUnderscore, Control::InsertBar};
    const int crossIds[3] = {Control::CrossHorizontal, Control::CrossVertical, Control::CrossBoth};
    const char* crossTexts[3] = {"Horizontal", "Vertical", "Both"};
    // Builds a titled box of three radio buttons and hands the index of the clicked one to
    // onClick. For the cursor groups that index is the stored shape value, so the order of ids and
    // texts must not change. The layout comes back so that check boxes can be added below the
    // buttons.
    auto makeGroup = [&](const char* title, const int* ids, const char* const* texts,
                         QRadioButton** buttons, int column, auto onClick) {
        auto* group = new QGroupBox(QString::fromLatin1(title), this);
        auto* layout = new QVBoxLayout(group);
        auto* exclusive = new QButtonGroup(this);
        for (int i = 0; i < 3; ++i) {
            buttons[i] = Make<QRadioButton>(ids[i], QString::fromLatin1(texts[i]));
            exclusive->addButton(buttons[i]);
            layout->addWidget(buttons[i]);
            connect(buttons[i], &QRadioButton::clicked, this, [onClick, i] { onClick(i); });
        }
        grid->addWidget(group, 1, column);
        return layout;
    };
    QVBoxLayout* normal = makeGroup("Normal Cursor", normalIds, shapes, m_normal, 0, [this](int i) {
        // The shape sits in the lowest bits, so the index goes in unshifted: Vertical Bar clears
        // the mask and ORs in 2, leaving the other options as they were.
        m_profile->DisplayOptions = (m_profile->DisplayOptions & ~dispopt::CursorShapeMask)
                                    | std::uint32_t(i);
        MarkModified();
    });
    QVBoxLayout* insert =
        makeGroup("Insert Mode Cursor", insertIds, shapes, m_insert, 1, [this](int i) {
            m_profile->DisplayOptions = (m_profile->DisplayOptions & ~dispopt::InsertCursorShapeMask)
                                        | (std::uint32_t(i) << dispopt::InsertCursorShapeShift);
            MarkModified();
        });
    makeGroup("Cross Hair Style", crossIds, crossTexts, m_crossHair, 2, [this](int i) {
        // Two bits hold three choices: "Both" is stored as neither bit set. They are cleared
        // first, or going from Horizontal to Vertical would leave the two set, which Load shows as
        // Horizontal.
        m_profile->DisplayOptions &= ~(dispopt::CrossHairHorizontal | dispopt::CrossHairVertical);
        if (i == 0)
            m_profile->DisplayOptions |= dispopt::CrossHairHorizontal;
        else if (i == 1)
            m_profile->DisplayOptions |= dispopt::CrossHairVertical;
        MarkModified();
    });
    int row = 2;
    for (const Box& b : kBoxes) {
        auto* box = Make<QCheckBox>(b.id, QString::fromLatin1(b.text));
        m_boxes.emplace_back(box, b.bit);
        const std::uint32_t bit = b.bit;
        // clicked comes from the user, not from setChecked, so Load can fill the boxes without
        // marking the profile as modified.
        connect(box, &QCheckBox::clicked, this, [this, box, bit] {
            SetBit(m_profile->DisplayOptions, bit, box->isChecked());
            MarkModified();
        });
        if (bit == dispopt::CursorBlinks || bit == dispopt::CursorCrossHair)
            normal->addWidget(box);
        else if (bit == dispopt::InsertCursorBlinks || bit == dispopt::InsertCursorCrossHair)
            insert->addWidget(box);
        else
            grid->addWidget(box, row++, 0, 1, 3);
    }
    grid->setRowStretch(row, 1);
    connect(m_scale, &QCheckBox::clicked, this, [this] {
        SetBit(m_profile->FontOptions, fontopt::ScaleToWindow, m_scale->isChecked());
        MarkModified();
    });
    connect(change, &QPushButton::clicked, this, &CTermoraDisplayDialog::OnChangeFont);
    // Tab follows the rows as they are drawn.
    TabChain::FollowLayout(*this);
    Load();
}

// Points are pixels * 72 / dots per inch, rounded to nearest by adding half the divisor first.
// Height -13 at 96 gives (48 + 936) / 96 = 10. A resolution of 0 or less gives 0, which FontOf
// takes as no size.
int CTermoraDisplayDialog::PointSize(int height, int dotsPerInch)
{
    if (dotsPerInch <= 0)
        return 0;
    return (dotsPerInch / 2 + std::abs(height) * 72) / dotsPerInch;
}

QFont CTermoraDisplayDialog::FontOf(const ProfileFont& font, int points)
{
    QFont result(font.faceName);
    result.setStyleHint(QFont::TypeWriter);
    if (points > 0)
        result.setPointSize(points);
    // A weight of 0 leaves Qt's default. Others are cut to a multiple of ten and held to 100 to
    // 900: 455 becomes 450, 1000 becomes 900.
    if (font.weight > 0)
        result.setWeight(QFont::Weight(std::clamp(font.weight / 10 * 10, 100, 900)));
    result.setItalic(font.italic != 0);
    // The family's own name of that style ("Book", "Oblique"): a font dialog finds its style by
    // name and would otherwise take another one of the family.
    const QString family = QFontInfo(result).family();
    // While best is empty, the first style with the right slant is taken whatever its weight.
    // Later ones must be strictly nearer: for weight 400 with styles of 300 and 500, the one
    // listed first stays.
    QString best;
    int bestDistance = 0;
    for (const QString& style : QFontDatabase::styles(family)) {
        // Oblique counts as slanted too (QFontDatabase::italic tells only italic).
        const bool slanted = QFontDatabase::font(family, style, 10).style() != QFont::StyleNormal;
        if (slanted != result.italic())
            continue;
        const int distance = std::abs(QFontDatabase::weight(family, style) - int(result.weight()));
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    if (!best.isEmpty())
        result.setStyleName(best);
    return result;
}

void CTermoraDisplayDialog::TakeFont(CTermoraSessionProfile& profile, const QFont& font,
                                     int dotsPerInch)
{
    // pointSize is -1 for a font sized in pixels; 10 points are used then.
    const int points = font.pointSize() > 0 ? font.pointSize() : 10;
    // The family as installed, without a foundry the font list may add.
    const QString family = QFontInfo(font).family();
    profile.ScreenFont.faceName = family.left(ProfileFont::kMaxFaceLength);
    // The inverse of PointSize, with 36 as half of 72 for rounding. 10 points at 96 dots per inch
    // give -(960 + 36) / 72 = -13, which PointSize turns back into 10.
    profile.ScreenFont.height = -(points * dotsPerInch + 36) / 72;
    profile.ScreenFont.width = 0;
    profile.ScreenFont.weight = font.weight();
    profile.ScreenFont.italic = font.italic() ? 1 : 0;
    profile.ScreenFontHeight = std::int16_t(points);
    profile.ScreenFontWidth = 0;
    // A bitmap face that comes in several sizes counts as scalable too. The result replaces the
    // user's setting of the scale box, so a face with a single size switches scaling off.
    const bool scalable = QFontDatabase::isScalable(family)
                          || QFontDatabase::pointSizes(family).size() > 1;
    SetBit(profile.FontOptions, fontopt::ScaleToWindow, scalable);
}

// The page keeps a pointer, not a copy, so the profile has to live as long as the page may write
// to it.
bool CTermoraDisplayDialog::OnPageLoad(CTermoraSessionProfile& profile)
{
    m_profile = &profile;
    Load();
    return true;
}

void CTermoraDisplayDialog::Load()
{
    m_loading = true;
    const CTermoraSessionProfile& p = *m_profile;
    m_scale->setChecked((p.FontOptions & fontopt::ScaleToWindow) != 0);
    m_font->setText(FormatString(u"%s - %dpt", p.ScreenFont.faceName,
                                 PointSize(p.ScreenFont.height, logicalDpiY())));
    const std::uint32_t options = p.DisplayOptions;
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while the three are set one by one. A shape above 2 then leaves them all unchecked instead
    // of keeping the previous button.
    auto selectShape = [](QRadioButton* const* buttons, std::uint32_t shape) {
        QButtonGroup* group = buttons[0]->group();
        group->setExclusive(false);
        for (int i = 0; i < 3; ++i)
            buttons[i]->setChecked(std::uint32_t(i) == shape);
        group->setExclusive(true);
    };
    selectShape(m_normal, options & dispopt::CursorShapeMask);
    selectShape(m_insert, (options & dispopt::InsertCursorShapeMask) >> dispopt::InsertCursorShapeShift);
    // Horizontal wins if both bits are set; neither bit means "Both", the way the click handler
    // stores it.
    selectShape(m_crossHair, (options & dispopt::CrossHairHorizontal)  ? 0
                             : (options & dispopt::CrossHairVertical) ? 1
                                                                      : 2);
    for (auto& [box, bit] : m_boxes)
        box->setChecked((options & bit) != 0);
    QFont sample = FontOf(p.ScreenFont, PointSize(p.ScreenFont.height, logicalDpiY()));
    m_sample->setFont(sample);
    m_sample->setStyleSheet(QStringLiteral(
        "QPushButton{background:black;color:rgb(0,255,0);border:2px inset gray}"));
    m_loading = false;
}

// Cancel leaves the profile untouched. Accepting runs TakeFont even when the same face was kept,
// so the width goes to 0 and the scale option is set anew. Marking the profile as modified is left
// to the caller.
bool CTermoraDisplayDialog::ChooseScreenFont(CTermoraSessionProfile& profile, int dotsPerInch,
                                             QWidget* parent)
{
    QFontDialog dialog(parent);
    // The dialog builds its list of faces from its options when it is given its font: a cell
    // holds one character, so only fixed-pitch faces are offered.
    dialog.setOption(QFontDialog::MonospacedFonts, true);
    dialog.setCurrentFont(
        FontOf(profile.ScreenFont, PointSize(profile.ScreenFont.height, dotsPerInch)));
    if (platform::runModalDialog(dialog) != QDialog::Accepted)
        return false;
    TakeFont(profile, dialog.currentFont(), dotsPerInch);
    return true;
}

void CTermoraDisplayDialog::OnChangeFont()
{
    if (!ChooseScreenFont(*m_profile, logicalDpiY(), this))
        return;
    MarkModified();
    // TakeFont may have changed the scale option as well as the font, so the whole page is
    // refreshed.
    Load();
}

bool CTermoraDisplayDialog::OnPageStore()
{
    std::uint32_t& options = m_profile->DisplayOptions;
    // The buttons write only 0 to 2, so a larger shape came in with the profile; it falls back to
    // 0, Solid, and the owner is told that the profile has changed.
    if ((options & dispopt::CursorShapeMask) > dispopt::CursorBar) {
        options &= ~dispopt::CursorShapeMask;
        m_owner.SetModified(true);
    }
    if (((options & dispopt::InsertCursorShapeMask) >> dispopt::InsertCursorShapeShift)
        > dispopt::CursorBar) {
        options &= ~dispopt::InsertCursorShapeMask;
        m_owner.SetModified(true);
    }
    return true;
}
