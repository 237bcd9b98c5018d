#include "termora/shell/ScreenFontCommands.h"

#include "termora/dialogs/CTermoraDisplayDialog.h"
#include "termora/engine/CTermoraSession.h"
#include "termora/engine/presentation/ScreenPresentation.h"
#include "termora/engine/screen/ScreenFonts.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/SessionProfileOptions.h"

#include <QFontDatabase>

#include <algorithm>

namespace {

// Runs the action with the window's font scaling held off, then restores the profile's bit.
void WithoutScaling(CTermoraSessionProfile& profile, const std::function<void()>& action)
{
    const std::uint32_t options = profile.FontOptions;
    profile.FontOptions &= ~fontopt::ScaleToWindow;
    action();
    profile.FontOptions = (profile.FontOptions & ~fontopt::ScaleToWindow) | (options & fontopt::ScaleToWindow);
}

} // namespace

std::optional<int> ScreenFontCommands::NextSize(bool scalable, const QList<int>& sizes, int points, Step step)
{
    if (scalable) {
        if (step == Step::Larger)
            return points + 1;
        if (points > kSmallestPoints)
            return points - 1;
        return std::nullopt;
    }
    QList<int> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    if (step == Step::Larger) {
        const auto next = std::upper_bound(sorted.begin(), sorted.end(), points);
        if (next != sorted.end())
            return *next;
        return std::nullopt;
    }
    const auto next = std::lower_bound(sorted.begin(), sorted.end(), points);
    if (next != sorted.begin())
        return *std::prev(next);
    return std::nullopt;
}

int ScreenFontCommands::CurrentPoints(const CTermoraSession& session, int dotsPerInch)
{
    const QFont& font = session.Presentation().Fonts().Get(ScreenPainter::Font::Normal);
    if (font.pixelSize() > 0)
        return CTermoraDisplayDialog::PointSize(font.pixelSize(), dotsPerInch);
    return font.pointSize() > 0 ? font.pointSize() : session.Profile().ScreenFontHeight;
}

bool ScreenFontCommands::Resize(CTermoraSession& session, Step step, int dotsPerInch, QWidget* device,
                                const std::function<void()>& relayout)
{
    CTermoraSessionProfile& profile = session.Profile();
    const ScreenFonts& fonts = session.Presentation().Fonts();
    const std::optional<int> points =
        NextSize(fonts.Scalable(), QFontDatabase::pointSizes(fonts.FaceName()),
                 CurrentPoints(session, dotsPerInch), step);
    if (!points)
        return false;
    profile.ScreenFontHeight = std::int16_t(*points);
    profile.ScreenFontWidth = 0;
    WithoutScaling(profile, [&] {
        session.Presentation().CreateFonts(0, 0, device);
        if (relayout)
            relayout();
    });
    // The profile's font is the one the session made.
    const QFont& made = session.Presentation().Fonts().Get(ScreenPainter::Font::Normal);
    if (made.pixelSize() > 0)
        profile.ScreenFont.height = -made.pixelSize();
    profile.ScreenFont.width = 0;
    profile.Modified = true;
    return true;
}

bool ScreenFontCommands::Choose(CTermoraSession& session, int dotsPerInch, QWidget* parent,
                                const std::function<void()>& apply)
{
    CTermoraSessionProfile& profile = session.Profile();
    if (!CTermoraDisplayDialog::ChooseScreenFont(profile, dotsPerInch, parent))
        return false;
    profile.Modified = true;
    WithoutScaling(profile, apply);
    return true;
}
