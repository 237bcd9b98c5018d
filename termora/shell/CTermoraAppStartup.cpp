// CTermoraApp: construction, start-up and destruction.
#include "termora/shell/CTermoraApp.h"

#include "common/FormatString.h"
#include "common/ResourceText.h"
#include "common/SettingsPlaceText.h"
#include "common/printing/CPrinterThreadSCS.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/RuntimeFolder.h"
#include "termora/model/CTermoraPersistentData.h"
#include "termora/shell/CommandLineParser.h"
#include "termora/shell/ShellStringIds.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QWidget>

#include <cstdlib>
#include <ctime>

namespace {

// Brings the main window to the front, restored when it was minimised.
void bringForward(QWidget* window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

CTermoraApp::CTermoraApp()
    : m_desktop(systemDesktop())
{
    m_instances.Join();
    HllSharedMemoryAccess::SetInstance(&m_hllapi);
}

CTermoraApp::~CTermoraApp()
{
    // The frame goes first: its sessions still reach the store and the printer thread.
    m_frame.reset();
    // The sessions have freed their WinHLLAPI records; the lock and the area go with m_hllapi.
    if (HllSharedMemoryAccess::Instance() == &m_hllapi)
        HllSharedMemoryAccess::SetInstance(nullptr);
    m_store.reset();
    m_printerThread.reset();
    m_instances.Leave();
    // The private fonts go with m_fonts.
}

// MaxInstances of the user, else of the machine; -1 (or no usable instance section) sets no
// limit. The count already includes this instance.
bool CTermoraApp::instancesExceeded()
{
    const QString configuration = QStringLiteral("Configuration");
    const QString name = QStringLiteral("MaxInstances");
    int maximum = GetProfileIntEx(configuration, name, -1);
    if (maximum == -1) {
        const auto machine = platform::ProfileStore::instance().readNumber(
            platform::ProfileStore::Hive::Machine, configuration, name);
        maximum = machine ? static_cast<int>(*machine) : -1;
    }
    if (maximum == -1 || !m_instances.IsJoined())
        return false;
    return m_instances.Count() > maximum;
}

int CTermoraApp::InitInstance(const QStringList& arguments,
                              const AppMainFrame::Factory& createFrame)
{
    // The user-interface languages are chosen here when they come.
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    if (instancesExceeded()) {
        // No message: the instance the user already has comes forward with this command line.
        // It runs in another folder: a file named relative to this one goes over with its full
        // path, or it would be looked for there.
        m_instances.HandToLastMainWindow(CommandLineParser::WithAbsoluteFiles(arguments.mid(1)));
        return 0;
    }

    // Settings that are not the user's own were not read, and nothing is saved over them.
    if (const QString refused = SettingsStoreRefusalText(platform::ProfileStore::instance().refusal());
        !refused.isEmpty())
        platform::messageBox(refused, QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);

    m_programPath = QCoreApplication::instance()
                        ? QCoreApplication::applicationFilePath()
                        : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    const QFileInfo program(m_programPath);
    m_programFolder = program.path() + QLatin1Char('/');

    m_installFolder = GetInstallPath();
    m_helpFilePath = m_installFolder + QStringLiteral("termora.md");
    const QString dataFolder = GetDataPath();

    m_fonts.AddFolderFonts(m_programFolder);
    if (!dataFolder.isEmpty())
        m_fonts.AddFolderFonts(dataFolder);

    m_store = std::make_unique<CTermoraPersistentData>(dataFolder);
    m_store->printerInstalled = [this](const QString& name) {
        return m_desktop.printerInstalled && m_desktop.printerInstalled(name);
    };
    if (m_store->Load() == 0)
        return 0;   // the store has told the user
    SetPreferencesWord(m_store->configuration.preferences);
    // The printer the settings name becomes current when it is installed; otherwise the setting
    // stays as it is, for when the printer is back.
    if (m_store->printer) {
        const PrinterChoice named = *m_store->printer;
        SelectPrinterByName(named.name, named.landscape, named.paperTray);
    }

    m_printerThread = std::make_unique<CPrinterThreadSCS>();

    m_commandLine = CommandLineParser::Parse(arguments);

    // The interface language: the one chosen before, else the user's locale's.
    if (!IsLanguageSelectionDisabled()) {
        auto languages = std::make_unique<CLanguages>(m_programFolder);
        if (languages->Count() > 1) {
            const QString chosen = GetProfileStringEx(QStringLiteral("Configuration"),
                                                      QStringLiteral("LanguageCode"));
            if (chosen.isEmpty())
                languages->SelectByLocale(QLocale::system().name());
            else
                languages->SelectByAbbreviation(chosen);
            m_languages = std::move(languages);
        }
    }

    // The user's other programs reach this one through the private runtime folder; without it
    // they cannot, and the user is told which folder stands in the way and why.
    if (const std::string problem = platform::RuntimeFolder::Problem(); !problem.empty())
        platform::messageBox(FormatString(LoadResourceString(shelltext::RuntimeFolderNotPrivate),
                                          QString::fromStdString(problem)),
                             QString(), platform::MB_OK | platform::MB_ICONEXCLAMATION);

    // The frame continues start-up once the message loop runs: the profiles that connect at
    // start-up, then the command line's session or script (StartupTarget).
    if (createFrame)
        m_frame = createFrame(*this);
    if (!m_frame)
        return 0;
    if (!m_commandLine.hidden)
        m_frame->Window()->show();
    m_news.Start(m_frame->Window());

    m_instances.PublishMainWindow(
        [this](const QStringList& handedOver) { takeHandOver(handedOver); },
        [this] {
            if (m_frame)
                bringForward(m_frame->Window());
        });

    // The news check starts here when it comes.
    return 1;
}

void CTermoraApp::takeHandOver(const QStringList& arguments)
{
    if (!m_frame)
        return;
    bringForward(m_frame->Window());

    TermoraCommandLine commandLine = CommandLineParser::Parse(QStringList{m_programPath} + arguments);
    if (!commandLine.session.isEmpty() || !commandLine.script.isEmpty())
        m_frame->OpenCommandLine(commandLine);
}
