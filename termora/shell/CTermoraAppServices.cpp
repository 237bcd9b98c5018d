// CTermoraApp: the application services (printer, alerts, help, message text, screen font).
#include "termora/shell/CTermoraApp.h"

#include "common/InstalledFixedFace.h"
#include "common/ShellCommands.h"
#include "common/printing/Printers.h"
#include "termora/dialogs/HelpTopics.h"
#include "termora/model/CTermoraPersistentData.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QUrl>

namespace {

// Height of a LOGFONT of that point size on a 96 dpi screen, as the session profiles store it.
std::int32_t logicalHeight(int points)
{
    return -(points * 96 + 36) / 72;
}

constexpr std::uint8_t kFixedPitchModern = 49;   // FIXED_PITCH | FF_MODERN

} // namespace

CTermoraApp::Desktop CTermoraApp::systemDesktop()
{
    Desktop desktop;
    // No sound theme is played by alias here: every alert is the simple beep.
    desktop.playSound = [](const QString&) { return false; };
    desktop.beep = []() {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
    };
    desktop.open = [](const QString& address) { return ShellOpen(address, 1) == 0; };
    desktop.printerInstalled = [](const QString& printer) { return IsInstalledPrinter(printer); };
    return desktop;
}

// ---- Printer ----

int CTermoraApp::GetPrinterSelection(QString& name, bool& landscape,
                                     std::uint16_t& paperTray) const
{
    name.clear();
    landscape = false;
    paperTray = 0;
    if (!m_printer)
        return 0;
    name = m_printer->name;
    landscape = m_printer->landscape;
    paperTray = m_printer->paperTray;
    return 1;
}

int CTermoraApp::SelectPrinterByName(const QString& name, bool landscape, std::uint16_t paperTray)
{
    if (!m_desktop.printerInstalled || !m_desktop.printerInstalled(name))
        return 0;
    // Tray 0 leaves the printer's own default paper source.
    const PrinterChoice choice{name, landscape, paperTray};
    m_printer = choice;
    if (m_store)
        m_store->printer = choice;
    return 1;
}

void CTermoraApp::OnFilePrintSetup()
{
    QPrinter printer;
    if (m_printer) {
        printer.setPrinterName(m_printer->name);
        printer.setPageOrientation(m_printer->landscape ? QPageLayout::Landscape
                                                        : QPageLayout::Portrait);
    }
    QPrintDialog dialog(&printer, m_frame ? m_frame->Window() : nullptr);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    if (dialog.exec() != QDialog::Accepted || printer.printerName().isEmpty())
        return;
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    // The dialog does not choose a tray: the same printer keeps its tray.
    const std::uint16_t tray =
        m_printer && m_printer->name == printer.printerName() ? m_printer->paperTray : 0;
    SelectPrinterByName(printer.printerName(), landscape, tray);
}

// ---- Alerts ----

QString CTermoraApp::AlertSoundAlias(unsigned kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("SystemDefault");
    case 16:
        return QStringLiteral("SystemHand");
    case 32:
        return QStringLiteral("SystemQuestion");
    case 48:
        return QStringLiteral("SystemExclamation");
    case 64:
        return QStringLiteral("SystemAsterisk");
    default:
        return QString();
    }
}

void CTermoraApp::PlayAlert(unsigned kind)
{
    const bool played = m_desktop.playSound && m_desktop.playSound(AlertSoundAlias(kind));
    if (!played && m_desktop.beep)
        m_desktop.beep();
}

// ---- Help ----

void CTermoraApp::WinHelp(std::uint32_t data, unsigned /*command*/)
{
    // The manual installed with the program; a topic that has a section of its own opens at that
    // section's anchor, any other opens the manual as a whole. Help that is absent is no error.
    if (!m_desktop.open || m_helpFilePath.isEmpty() || !QFileInfo(m_helpFilePath).isFile())
        return;
    const QString section = HelpSection(data);
    if (section.isEmpty()) {
        m_desktop.open(m_helpFilePath);
        return;
    }
    QUrl address = QUrl::fromLocalFile(QFileInfo(m_helpFilePath).absoluteFilePath());
    address.setFragment(section);
    m_desktop.open(address.toString());
}

QString CTermoraApp::HelpSection(std::uint32_t topic)
{
    switch (topic) {
    case helptopic::FileTransfer:
        return QStringLiteral("file-transfer-indfile");
    default:
        return QString();
    }
}

// ---- Frame services ----

void CTermoraApp::SetMessageText(const QString& text)
{
    if (m_frame)
        m_frame->SetMessageText(text);
}

void CTermoraApp::UpdateMacroMenus()
{
    if (m_frame)
        m_frame->UpdateMacroMenus();
}

void CTermoraApp::UpdateScriptMenus()
{
    if (m_frame)
        m_frame->UpdateScriptMenus();
}

// ---- Default screen font ----

int CTermoraApp::GetDefaultScreenFont(ProfileFont& font) const
{
    const QScreen* screen =
        QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr;
    return DefaultScreenFontFor(screen ? screen->size() : QSize(), font);
}

int CTermoraApp::DefaultScreenFontFor(const QSize& screen, ProfileFont& font)
{
    const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    font = ProfileFont();
    font.pitchAndFamily = kFixedPitchModern;
    int points = 0;
    if (screen.width() > 800 && screen.height() > 600) {
        font.faceName = QStringLiteral("Courier New");
        font.weight = 700;
        points = 14;
    } else if (screen == QSize(800, 600)) {
        font.faceName = QStringLiteral("Terminal");
        font.weight = 400;
        points = 14;
    } else {
        font.faceName = fixed.family();
        font.weight = 400;
        points = fixed.pointSize() > 0 ? fixed.pointSize() : 10;
    }
    font.faceName = InstalledFixedFace::Or(font.faceName);
    font.faceName.truncate(ProfileFont::kMaxFaceLength);
    font.height = logicalHeight(points);
    return points;
}
