/*
 * Holds one terminal group's colours as a flat list of words, two per attribute, next to a view of
 * the constant table they came from. The type picks the table: SetDefaults sizes the list from it,
 * and ResetColor and ReadFile go back to it for single values. The setters clear the high byte of
 * what they store and mark the scheme changed, and WriteFile writes only a changed scheme. The
 * constructor and ReadFile therefore clear that mark again after SetDefaults has set it.
 */
#include "termora/model/CTermoraColorScheme.h"

#include "termora/model/OneSettingsLine.h"
#include "termora/model/ProfileFileWriter.h"
#include "termora/model/TerminalFamilies.h"

#include "common/FileNames.h"
#include "common/TextSplit.h"
#include "platform/AppBase.h"

#include <algorithm>
#include <array>

namespace {

const QString kSection = QStringLiteral("Color Scheme");

constexpr std::uint32_t rgb(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    // The arguments are not masked, so each must lie within 0 to 255. rgb(255, 0, 0) gives
    // 0x0000FF and rgb(0, 0, 255) gives 0xFF0000.
    return red | (green << 8) | (blue << 16);
}

constexpr std::uint32_t kBlack = rgb(0, 0, 0);
// Applied to colours that come in from callers, to keep the high byte of each stored word 0.
constexpr std::uint32_t kColorMask = 0x00FFFFFF;
// Numbers in one "Color_<n>" value: three for the foreground, then three for the background.
constexpr int kComponentCount = 6;

// Foreground, background per attribute.
constexpr std::array<std::uint32_t, 30> kDefaults3270 = {
    rgb(0, 255, 0),     kBlack, // uniform foreground/background
    rgb(0, 255, 0),     kBlack, // operator information area
    rgb(0, 255, 0),     kBlack, // unprotected normal intensity
    rgb(255, 0, 0),     kBlack, // unprotected high intensity
    rgb(0, 0, 255),     kBlack, // protected normal intensity
    rgb(255, 255, 255), kBlack, // protected high intensity
    rgb(192, 192, 192), kBlack, // attribute character
    rgb(0, 255, 0),     kBlack, // 3279 default
    rgb(0, 0, 255),     kBlack, // 3279 blue
    rgb(255, 0, 0),     kBlack, // 3279 red
    rgb(255, 0, 255),   kBlack, // 3279 pink
    rgb(0, 255, 0),     kBlack, // 3279 green
    rgb(0, 255, 255),   kBlack, // 3279 turquoise
    rgb(255, 255, 0),   kBlack, // 3279 yellow
    rgb(255, 255, 255), kBlack, // 3279 white
};

constexpr std::array<std::uint32_t, 24> kDefaults5250 = {
    rgb(0, 255, 0),     kBlack, // uniform foreground/background
    rgb(0, 255, 0),     kBlack, // operator information area
    rgb(0, 0, 0),       kBlack, // black
    rgb(255, 0, 0),     kBlack, // red
    rgb(0, 255, 0),     kBlack, // green
    rgb(0, 0, 255),     kBlack, // blue
    rgb(255, 0, 255),   kBlack, // pink
    rgb(255, 255, 0),   kBlack, // yellow
    rgb(0, 255, 255),   kBlack, // turquoise
    rgb(255, 255, 255), kBlack, // white
    rgb(192, 192, 192), kBlack, // attribute character
    rgb(255, 255, 255), kBlack, // column separator
};

constexpr std::array<std::uint32_t, 42> kDefaultsVt = {
    rgb(0, 255, 0),     kBlack,         // uniform foreground/background
    rgb(0, 255, 0),     kBlack,         // operator information area
    rgb(0, 255, 0),     kBlack,         // default
    rgb(255, 0, 0),     kBlack,         // red
    rgb(0, 255, 0),     kBlack,         // green
    rgb(0, 0, 255),     kBlack,         // blue
    rgb(255, 255, 0),   kBlack,         // yellow
    rgb(255, 0, 255),   kBlack,         // magenta
    rgb(0, 255, 255),   kBlack,         // cyan
    rgb(128, 128, 128), kBlack,         // black
    rgb(255, 255, 255), kBlack,         // white
    rgb(255, 255, 0),   kBlack,         // bold default
    rgb(128, 0, 0),     kBlack,         // bold red
    rgb(0, 128, 0),     kBlack,         // bold green
    rgb(0, 0, 128),     kBlack,         // bold blue
    rgb(128, 128, 0),   kBlack,         // bold yellow
    rgb(128, 0, 128),   kBlack,         // bold magenta
    rgb(0, 128, 128),   kBlack,         // bold cyan
    rgb(192, 192, 192), kBlack,         // bold black
    rgb(128, 128, 128), kBlack,         // bold white
    rgb(0, 0, 0),       rgb(0, 255, 0), // reverse video
};

// The position of an id is its attribute number, so the order must follow the colour table of the
// same group: the id at n names the words 2n and 2n + 1.
constexpr std::uint16_t kTextIds3270[] = {20738, 20739, 20740, 20741, 20742, 20743, 20744, 20745,
                                          20746, 20747, 20748, 20749, 20750, 20751, 20752};
constexpr std::uint16_t kTextIds5250[] = {20753, 20754, 20755, 20756, 20757, 20758,
                                          20759, 20760, 20761, 20762, 20763, 20764};
constexpr std::uint16_t kTextIdsVt[] = {20765, 20766, 20767, 20768, 20769, 20770, 20771,
                                        20772, 20773, 20774, 20775, 20776, 20777, 20778,
                                        20779, 20780, 20781, 20782, 20783, 20784, 20785};

// Ties each colour table to its list of names: 30 words need 15 ids, 24 need 12 and 42 need 21.
// Adding an attribute to just one of the two stops the build.
static_assert(kDefaults3270.size() == 2 * std::size(kTextIds3270));
static_assert(kDefaults5250.size() == 2 * std::size(kTextIds5250));
static_assert(kDefaultsVt.size() == 2 * std::size(kTextIdsVt));

// The spans point into the constant tables above, which last as long as the program, so a scheme
// can keep such a view and be copied with it.
struct GroupDefaults
{
    std::span<const std::uint32_t> colors;
    std::span<const std::uint16_t> textIds;
    // Null marks a type without a group; SetDefaults tests this, not the spans.
    const char16_t* name;
};

// The built-in colours of the type's group; empty for types outside the three
// groups.
GroupDefaults groupDefaults(std::uint32_t type)
{
    switch (type) {
    case kFamily3278:
    case kFamily3279:
    case kFamily3287:
        return {kDefaults3270, kTextIds3270, u"3270 Default"};
    case kFamily5250:
    case kFamily5250Printer:
        return {kDefaults5250, kTextIds5250, u"5250 Default"};
    case kFamilyVt100:
    case kFamilyVt220:
        return {kDefaultsVt, kTextIdsVt, u"VT100 Default"};
    default:
        return {{}, {}, nullptr};
    }
}

// The inverse of rgb: index 0 gives red, 1 green and 2 blue. For 0x00FF00 the three results are 0,
// 255 and 0.
std::uint32_t component(std::uint32_t color, int index)
{
    return (color >> (8 * index)) & 0xFF;
}

QString colorKey(int attribute)
{
    return QStringLiteral("Color_%1").arg(attribute);
}

} // namespace

CTermoraColorScheme::CTermoraColorScheme(const QString& name, std::uint32_t type)
    : m_name(OneSettingsName(name)), m_type(type)
{
    SetDefaults();
    // SetDefaults marks the scheme changed, which a newly built one must not be.
    m_modified = false;
}

void CTermoraColorScheme::CopyFrom(const CTermoraColorScheme& other)
{
    *this = other;
}

void CTermoraColorScheme::SetDefaults()
{
    const GroupDefaults group = groupDefaults(m_type);
    if (group.name != nullptr) {
        m_defaultName = QString::fromUtf16(group.name);
        m_defaults = group.colors;
    }
    // The list must have its full size before SetColors runs, because SetColors copies only as
    // many words as the list already holds; into an empty list it would copy nothing.
    m_colors.assign(m_defaults.size(), 0);
    SetColors(m_defaults);
}

std::uint32_t CTermoraColorScheme::GetColor(int index) const
{
    if (index < 0 || index >= GetColorCount())
        return 0;
    return m_colors[static_cast<std::size_t>(index)];
}

void CTermoraColorScheme::SetColor(int index, std::uint32_t color)
{
    if (index < 0 || index >= GetColorCount())
        return;
    m_colors[static_cast<std::size_t>(index)] = color & kColorMask;
    m_modified = true;
}

void CTermoraColorScheme::GetColors(std::span<std::uint32_t> destination) const
{
    const std::size_t count = std::min(destination.size(), m_colors.size());
    std::copy_n(m_colors.begin(), count, destination.begin());
}

void CTermoraColorScheme::SetColors(std::span<const std::uint32_t> source)
{
    // The shorter side decides. Ten words given to a 24-word scheme replace words 0 to 9 and leave
    // the other 14 alone.
    const std::size_t count = std::min(source.size(), m_colors.size());
    for (std::size_t i = 0; i < count; ++i)
        m_colors[i] = source[i] & kColorMask;
    m_modified = true;
}

void CTermoraColorScheme::SetColorForAll(std::uint32_t color, int first)
{
    if (first != 0 && first != 1)
        return;
    // Steps over pairs: first 1 visits words 1, 3, 5 and so on, which are the backgrounds.
    for (std::size_t i = static_cast<std::size_t>(first); i < m_colors.size(); i += 2)
        m_colors[i] = color & kColorMask;
    m_modified = true;
}

void CTermoraColorScheme::ResetColor(int attribute)
{
    const int attributes = GetColorCount() / 2;
    // The size comparison guards the reads from m_defaults below, which use indexes checked only
    // against m_colors.
    if (attribute < -1 || attribute >= attributes || m_defaults.size() != m_colors.size())
        return;
    if (attribute == -1) {
        std::copy(m_defaults.begin(), m_defaults.end(), m_colors.begin());
    } else if (attribute == 0) {
        // i % 2 picks word 0 or 1 of the defaults, the pair of attribute 0. In a VT scheme this
        // also turns the reverse video background, word 41, from green to black.
        for (std::size_t i = 0; i < m_colors.size(); ++i)
            m_colors[i] = m_defaults[i % 2];
    } else {
        // Attribute 3 owns the words 6 and 7.
        const auto word = static_cast<std::size_t>(2 * attribute);
        m_colors[word] = m_defaults[word];
        m_colors[word + 1] = m_defaults[word + 1];
    }
    m_modified = true;
}

void CTermoraColorScheme::Rename(const QString& name)
{
    m_name = OneSettingsName(name);
    // With the old file name gone, the next GetFileName makes one from the new name.
    m_fileName.clear();
    m_modified = true;
}

bool CTermoraColorScheme::IsDefault() const
{
    // Without the first test, an unnamed scheme of no group would count as built-in, since both
    // names are empty.
    return !m_defaultName.isEmpty() && m_name == m_defaultName;
}

QString CTermoraColorScheme::GetFileName()
{
    if (m_fileName.isEmpty())
        m_fileName = MakeFileName(m_name, QStringLiteral("tcs"));
    return m_fileName;
}

bool CTermoraColorScheme::ReadFile(const QString& dataFolder, const QString& fileName)
{
    platform::AppBase* app = platform::AppBase::instance();
    if (app == nullptr)
        return false;
    const QString path = PathInFolder(dataFolder, fileName);

    // Name and type are read into locals and checked before a member is touched, so a refused file
    // leaves the scheme as it was.
    const QString name = OneSettingsName(
        app->GetProfileStringEx(kSection, QStringLiteral("Name"), QString(), path));
    if (name.isEmpty())
        return false;
    const std::uint32_t type = GetGroupFromName(
        app->GetProfileStringEx(kSection, QStringLiteral("Type"), QString(), path));
    if (type == 0)
        return false;

    m_fileName = fileName;
    m_name = name;
    m_type = type;
    // Needs the new m_type. It sizes the list for the loop below and supplies the colours for
    // attributes the file leaves out.
    SetDefaults();

    for (int attribute = 0; attribute < GetColorCount() / 2; ++attribute) {
        QString value = app->GetProfileStringEx(kSection, colorKey(attribute), QString(), path);
        if (value.isEmpty())
            continue;
        const auto word = static_cast<std::size_t>(2 * attribute);
        // Starting from 0 is what makes components missing at the end of a short value read as 0.
        std::uint32_t words[2] = {0, 0};
        for (int field = 0; field < kComponentCount && !value.isEmpty(); ++field) {
            const QString text = SplitAtChar(value, u',').trimmed();
            // Field 4, for example, gives word 1 and shift 1: the green of the background.
            const int wordIndex = field / 3;
            const int shift = field % 3;
            std::uint32_t part = 0;
            if (!text.isEmpty()) {
                bool ok = false;
                // With a built-in foreground of 0,255,0 the value "0,300,0,,,64" gives the
                // foreground 0x00FF00, as 300 is out of range and the built-in 255 steps in, and
                // the background 0x400000, as the empty fields count as 0.
                const int number = text.toInt(&ok, 10);
                part =
                    (ok && number >= 0 && number <= 0xFF)
                        ? static_cast<std::uint32_t>(number)
                        : component(m_defaults[word + static_cast<std::size_t>(wordIndex)], shift);
            }
            words[wordIndex] |= part << (8 * shift);
        }
        m_colors[word] = words[0];
        m_colors[word + 1] = words[1];
    }
    // Undoes the mark left by SetDefaults: the scheme now matches its file.
    m_modified = false;
    return true;
}

bool CTermoraColorScheme::WriteFile(const QString& dataFolder, const QString& fileName)
{
    if (!m_modified)
        return true;
    m_fileName = fileName;
    ProfileFileWriter file(dataFolder, fileName);
    // Removes the old keys first, so that none survives that is not written again below.
    file.clearSection(kSection);
    file.write(kSection, QStringLiteral("Name"), m_name);
    file.write(kSection, QStringLiteral("Type"), GetGroupName(m_type));
    // Stops at the first failed write; commit then decides the result.
    for (int attribute = 0; file.ok() && attribute < GetColorCount() / 2; ++attribute) {
        const auto word = static_cast<std::size_t>(2 * attribute);
        const std::uint32_t fore = m_colors[word];
        const std::uint32_t back = m_colors[word + 1];
        // The order must match what ReadFile expects. Green on black becomes "0,255,0,0,0,0".
        const QString value = QStringLiteral("%1,%2,%3,%4,%5,%6")
                                  .arg(component(fore, 0))
                                  .arg(component(fore, 1))
                                  .arg(component(fore, 2))
                                  .arg(component(back, 0))
                                  .arg(component(back, 1))
                                  .arg(component(back, 2));
        file.write(kSection, colorKey(attribute), value);
    }
    // On failure the changed mark stays set, so a later call tries again.
    if (!file.commit())
        return false;
    m_modified = false;
    return true;
}

std::span<const std::uint16_t> CTermoraColorScheme::GetAttributeTextIds(std::uint32_t type)
{
    return groupDefaults(type).textIds;
}
