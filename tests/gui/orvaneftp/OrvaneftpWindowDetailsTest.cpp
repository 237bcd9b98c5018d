// The Orvaneftp window as a person meets it on a virtual X server, bare and under openbox: files
// dragged within the local list drop into the folder row they are let go on, next to them or rows
// away (the drag entering over the file's own row, where it may not drop), and a drag that ends
// without a drop (let go where it may not drop, or given up with Escape) leaves nothing behind, so
// that a file dragged in from another program afterwards drops into the list's folder. A Connect
// dialog cancelled leaves its slot's tab "Session N", not named after the session it offered.
// An FTPS server's certificate question (vsftpd with TLS, a certificate made for the test) shows
// the certificate's SHA-256 fingerprint, and a Reject is logged as the user's refusal. Keys, clicks
// and drags are real X events from xdotool.

#include "common/CSSLCertificateDialog.h"
#include "common/ControlId.h"
#include "orvaneftp/engine/tests/FtpAppSandbox.h"
#include "orvaneftp/ui/CLocalFileListCtrl.h"
#include "orvaneftp/ui/CLocalFileListView.h"
#include "orvaneftp/ui/COutputTabs.h"
#include "orvaneftp/ui/COutputView.h"
#include "orvaneftp/ui/CSessionCommands.h"
#include "platform/MessagePump.h"
#include "tests/gui/OpenboxWindowManager.h"
#include "tests/gui/XdoTool.h"
#include "tests/gui/orvaneftp/OrvaneftpFrameBed.h"
#include "tests/gui/orvaneftp/OrvaneftpMenuWalk.h"
#include "tests/peers/PeerProcess.h"
#include "tests/peers/VsftpdServer.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestFiles.h"

#include <QDialog>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace windowdetails {

constexpr std::uint32_t kPaneWaitMs = 5000;
constexpr std::uint32_t kPeerWaitMs = 20000;

enum class Desktop { BareX, Openbox };

// Another program's window that files are dragged from, as a file manager's: a press in it starts
// a drag of the file, offered for copying.
class DragSourceWindow : public QWidget
{
public:
    explicit DragSourceWindow(const QString& path) : m_path(path)
    {
        setWindowTitle(QStringLiteral("drag source"));
        resize(200, 120);
    }

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(m_path)});
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction);
    }

private:
    QString m_path;
};

class OrvaneftpWindowDetailsTest : public ::testing::TestWithParam<Desktop>, protected FtpAppSandbox
{
protected:
    void SetUp() override
    {
        if (const QString missing = XdoTool::missingForWindowTests(); !missing.isEmpty())
            GTEST_FAIL() << missing.toStdString();
        m_withOpenbox = GetParam() == Desktop::Openbox;
        if (m_withOpenbox) {
            if (const QString missing = OpenboxWindowManager::missing(); !missing.isEmpty())
                GTEST_FAIL() << missing.toStdString();
            ASSERT_TRUE(m_openbox.start()) << m_openbox.describe().toStdString();
        }
        ASSERT_TRUE(m_local.isValid());
        ASSERT_TRUE(m_elsewhere.isValid());
        ASSERT_TRUE(testfiles::writeBytes(m_local.filePath("file.txt"), "the file"));
        ASSERT_TRUE(QDir(m_local.path()).mkpath("inner"));
        ASSERT_NO_FATAL_FAILURE(m_bed.Open(app, m_local.path()));
        ASSERT_TRUE(platform::pumpUntil([&] { return LocalRow("file.txt") >= 0 && LocalRow("inner") >= 0; },
                                        kPaneWaitMs));
    }

    void TearDown() override
    {
        m_source.reset();
        m_bed.Close();
        m_vsftpd.stop();
        m_openbox.stop();
    }

    void FocusFrame()
    {
        ASSERT_NO_FATAL_FAILURE(XdoAct({m_withOpenbox ? "windowactivate" : "windowfocus", "--sync",
                                        QString::number(m_frame->winId())}));
        ASSERT_TRUE(platform::pumpUntil([&] { return m_frame->isActiveWindow(); }, kPaneWaitMs));
    }

    CLocalFileListCtrl& Local() { return m_frame->LocalList().List(); }
    int LocalRow(const QString& name)
    {
        for (int row = 0; row < Local().Model().Count(); ++row) {
            if (Local().Model().At(row).cells[0] == name)
                return row;
        }
        return -1;
    }
    QPoint RowCentre(int row)
    {
        QTreeView* view = Local().ReportView();
        const QRect cell = view->visualRect(Local().Model().index(row, 0));
        return view->viewport()->mapToGlobal(QPoint(cell.left() + 20, cell.center().y()));
    }
    // A point of the local list below its rows: the list's own folder.
    QPoint ListBackground()
    {
        QTreeView* view = Local().ReportView();
        return view->viewport()->mapToGlobal(QPoint(view->viewport()->width() / 2, view->viewport()->height() - 10));
    }

    void DragFromTo(const QPoint& from, const QPoint& to, bool escape = false)
    {
        ASSERT_NO_FATAL_FAILURE(DragAtScreen(from, to, escape));
    }

    bool m_withOpenbox = false;
    OpenboxWindowManager m_openbox;
    QTemporaryDir m_local;
    QTemporaryDir m_elsewhere;
    VsftpdServer m_vsftpd;
    std::unique_ptr<DragSourceWindow> m_source;
    OrvaneftpFrameBed m_bed;
    QStringList& m_log = m_bed.log;
    std::unique_ptr<CFtpDoc>& m_doc = m_bed.doc;
    std::unique_ptr<CMainFrame>& m_frame = m_bed.frame;
};

// A file of the local list dragged onto the row of a folder of the list is copied into it; the
// file stays where it was.
TEST_P(OrvaneftpWindowDetailsTest, ALocalFileDraggedOntoAFolderRowIsCopiedThere)
{
    ASSERT_NO_FATAL_FAILURE(FocusFrame());
    ASSERT_NO_FATAL_FAILURE(DragFromTo(RowCentre(LocalRow("file.txt")), RowCentre(LocalRow("inner"))));
    EXPECT_TRUE(platform::pumpUntil([&] { return QFileInfo::exists(m_local.filePath("inner/file.txt")); },
                                    kPaneWaitMs));
    EXPECT_EQ(testfiles::readBytes(m_local.filePath("inner/file.txt")), "the file");
    EXPECT_EQ(testfiles::readBytes(m_local.filePath("file.txt")), "the file");
}

// A file dragged from its own row, where it may not drop (the list's own folder), over the rows
// between it and a folder row two and three rows away: the drop is decided where it is let go,
// and the file is copied into that folder.
TEST_P(OrvaneftpWindowDetailsTest, ALocalFileDraggedOntoAFolderRowRowsAwayIsCopiedThere)
{
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(testfiles::writeBytes(m_local.filePath(name), name));
    m_doc->SetLocalFolder(m_local.path(), nullptr, true);
    ASSERT_TRUE(platform::pumpUntil([&] { return LocalRow("c.txt") >= 0; }, kPaneWaitMs));
    for (const int distance : {2, 3}) {
        SCOPED_TRACE(distance);
        QString dragged;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "file.txt"}) {
            if (std::abs(LocalRow(name) - LocalRow("inner")) == distance)
                dragged = name;
        }
        ASSERT_FALSE(dragged.isEmpty()) << "no file lies that far from the folder row";
        ASSERT_NO_FATAL_FAILURE(FocusFrame());
        ASSERT_NO_FATAL_FAILURE(DragFromTo(RowCentre(LocalRow(dragged)), RowCentre(LocalRow("inner"))));
        EXPECT_TRUE(platform::pumpUntil([&] { return QFileInfo::exists(m_local.filePath("inner/" + dragged)); },
                                        kPaneWaitMs))
            << testfiles::filesBelow(m_local.path()).join(u',').toStdString();
        EXPECT_EQ(testfiles::readBytes(m_local.filePath("inner/" + dragged)), testfiles::readBytes(m_local.filePath(dragged)));
    }
}

// A drag of the list's file that ends without a drop (let go on its own folder, where it may not
// drop; or given up with Escape) copies nothing; a file dragged in from another program afterwards
// drops into the list's folder.
TEST_P(OrvaneftpWindowDetailsTest, ADragEndedWithoutADropLeavesLaterDropsWorking)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "given up with Escape" : "let go on its own folder");
        const QString name = escape ? "second.txt" : "first.txt";
        ASSERT_TRUE(testfiles::writeBytes(m_elsewhere.filePath(name), name.toUtf8()));
        ASSERT_NO_FATAL_FAILURE(FocusFrame());
        ASSERT_NO_FATAL_FAILURE(DragFromTo(RowCentre(LocalRow("file.txt")), ListBackground(), escape));
        platform::pumpUntil([] { return false; }, 300);
        EXPECT_EQ(testfiles::filesBelow(m_local.path()), QStringList({"file.txt"}));

        // Another program's file, dragged onto the list below its rows.
        m_source = std::make_unique<DragSourceWindow>(m_elsewhere.filePath(name));
        m_source->move(m_frame->geometry().right() - 220, m_frame->geometry().top() + 40);
        m_source->show();
        ASSERT_TRUE(platform::pumpUntil([&] { return m_source->isVisible(); }, kPaneWaitMs));
        ASSERT_NO_FATAL_FAILURE(XdoAct({m_withOpenbox ? "windowactivate" : "windowfocus", "--sync",
                                        QString::number(m_source->winId())}));
        ASSERT_NO_FATAL_FAILURE(DragFromTo(m_source->mapToGlobal(m_source->rect().center()), ListBackground()));
        EXPECT_TRUE(platform::pumpUntil([&] { return QFileInfo::exists(m_local.filePath(name)); }, kPaneWaitMs))
            << testfiles::filesBelow(m_local.path()).join(u',').toStdString();
        EXPECT_EQ(testfiles::readBytes(m_local.filePath(name)), name.toUtf8());
        m_source.reset();
        ASSERT_TRUE(QFile::remove(m_local.filePath(name)));
        m_doc->SetLocalFolder(m_local.path(), nullptr, true);
    }
}

// With the session "home" in the first slot, File > Connect offers the last session ("road") in
// the next one, whose tab is named after it while the dialog stands; the dialog cancelled leaves
// that slot's tab "Session 2" and the first one shown.
TEST_P(OrvaneftpWindowDetailsTest, ACancelledConnectDialogLeavesNoTabNamedAfterASession)
{
    for (const char* name : {"home", "road"}) {
        CFtpPersistentSession session(&app);
        session.ResetToDefaults();
        session.Profile().name = name;
        session.Profile().host = "127.0.0.1";
        ASSERT_TRUE(session.Save());
        if (QString::fromLatin1(name) == "road")
            app.WriteFtpString("Settings", "LastSession", session.FilePath());
        else
            ASSERT_TRUE(m_doc->OnOpenDocument(session.FilePath()));
    }
    COutputTabs& tabs = m_frame->OutputView().Tabs();
    ASSERT_TRUE(platform::pumpUntil([&] { return tabs.tabText(0) == "home"; }, kPaneWaitMs)) << tabs.tabText(0).toStdString();

    // The dialog, run within the menu's click, is cancelled as its Cancel would; what the tabs
    // show meanwhile is kept.
    QString caption;
    QString offered;
    const platform::ModalDialogHandler before = platform::setModalDialogHandler([&](QDialog& dialog) {
        caption = dialog.windowTitle();
        offered = tabs.tabText(1);
        dialog.reject();
        return int(QDialog::Rejected);
    });
    ASSERT_NO_FATAL_FAILURE(FocusFrame());
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(*m_frame, "File", CSessionCommands::kConnect, kPaneWaitMs));
    ASSERT_TRUE(platform::pumpUntil([&] { return !caption.isEmpty() && !m_doc->InUse(1); }, kPaneWaitMs));
    platform::setModalDialogHandler(before);
    EXPECT_EQ(caption, "Connect to Host - Orvane FTP");
    EXPECT_EQ(offered, "road");
    EXPECT_EQ(tabs.tabText(1), "Session 2");
    EXPECT_EQ(tabs.tabText(0), "home");
    EXPECT_EQ(tabs.currentIndex(), 0);
    EXPECT_EQ(m_doc->ActiveSlot(), 0);
    EXPECT_TRUE(m_frame->windowTitle().startsWith("home")) << m_frame->windowTitle().toStdString();
}

// vsftpd's certificate (made for the test, trusted by nobody) is shown for the user to judge, with
// its SHA-256 fingerprint as openssl gives it; Reject ends the login, and the log says that the
// user refused the certificate.
TEST_P(OrvaneftpWindowDetailsTest, TheCertificateQuestionShowsTheFingerprintAndARejectIsLogged)
{
    QString error;
    ASSERT_TRUE(m_vsftpd.start({VsftpdServer::Tls::Explicit, false, true}, error)) << error.toStdString();
    QProcess openssl;
    openssl.start(PeerProcess::find("openssl"),
                  {"x509", "-in", m_vsftpd.certificateFile(), "-noout", "-fingerprint", "-sha256"});
    ASSERT_TRUE(openssl.waitForFinished(10000));
    // "sha256 Fingerprint=AB:CD:..." (the word's case differs between openssl versions).
    const QString printed = QString::fromLatin1(openssl.readAllStandardOutput()).trimmed().section(u'=', 1);
    ASSERT_EQ(printed.size(), 32 * 3 - 1) << printed.toStdString();

    testsupport::ScriptedDialogs dialogs{QDialog::Rejected};
    const int slot = m_doc->AllocateSessionSlot();
    ASSERT_GE(slot, 0);
    CFtpPersistentSession& session = m_doc->Session(slot);
    session.ResetToDefaults();
    session.Profile().name = "secure";
    session.Profile().host = "127.0.0.1";
    session.Profile().port = uint16_t(m_vsftpd.port());
    session.Profile().user = m_vsftpd.userName();
    session.Profile().tlsMode = 6;
    session.SetPassword(m_vsftpd.password());
    session.SetOptionFlags(0, CFtpPersistentSession::kOptionPassive | CFtpPersistentSession::kOptionShowCertificate);
    m_doc->SetActiveSession(slot);
    m_doc->ConnectSession(session, false);
    ASSERT_TRUE(platform::pumpUntil([&] { return m_log.contains("The user refused the server's certificate"); },
                                    kPeerWaitMs))
        << m_log.join(u'\n').toStdString();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const auto& shown = dialogs.shown()[0];
    EXPECT_EQ(shown.caption, "SSL Server Certificate Details - Orvane FTP");
    const QString fingerprint = shown.fields.value(ControlName(CSSLCertificateDialog::Control::Fingerprint));
    EXPECT_EQ(fingerprint.split(u'\n').size(), 2) << fingerprint.toStdString();
    EXPECT_EQ(QString(fingerprint).replace(u'\n', u':'), printed);
    EXPECT_EQ(shown.fields.value(ControlName(CSSLCertificateDialog::Control::IssuedTo)).isEmpty(), false);
    EXPECT_FALSE(m_log.contains("SSL Server Certificate Details - Orvane FTP")) << m_log.join(u'\n').toStdString();
    EXPECT_TRUE(m_log.filter(QRegularExpression("^USER ")).isEmpty()) << m_log.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, OrvaneftpWindowDetailsTest, ::testing::Values(Desktop::BareX, Desktop::Openbox),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param == Desktop::BareX ? "BareX" : "Openbox");
                         });

} // namespace windowdetails
