// The desktop shortcut: its dialog refuses empty and invalid names, the frame passes the chosen
// session only when it does not connect at start-up anyway, and the Desktop Entry written for
// hostile session names passes desktop-file-validate and gives back exactly the arguments meant.
#include "termora/dialogs/CDesktopShortcutDialog.h"
#include "termora/shell/DesktopShortcut.h"
#include "termora/shell/tests/FrameTestBed.h"

#include "platform/ModalDialog.h"
#include "termora/model/SessionProfileOptions.h"
#include "testsupport/PlantedFiles.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/TestFiles.h"
#include "testsupport/UnprivilegedRun.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using ShortcutIds = CDesktopShortcutDialog::Control;

namespace {

// The Exec value read back by the Desktop Entry rules: the value's escapes, then the quoting.
QStringList parseExec(const QString& value)
{
    // Two passes, because an Exec value carries two layers of escaping. Four backslashes in the
    // file become two here, and inside quotes the second pass turns those two into the one the
    // program receives. Merging the passes would misread such values.
    QString unescaped;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash that ends the value has nothing to escape and is kept as it stands.
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            // An unlisted escape yields its second character, so a backslash before a quote
            // vanishes in this pass. For a quote to stay inside an argument, the file must hold
            // two backslashes before it.
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t')
                         : next == u'r' ? QChar(u'\r') : next == u's' ? QChar(u' ') : next;
        } else {
            unescaped += value[i];
        }
    }
    QStringList words;
    QString word;
    // inWord is kept apart from quoted so that an empty pair of quotes still counts as a word.
    bool quoted = false, inWord = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < unescaped.size())
                word += unescaped[++i];
            else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%')
                word += unescaped[++i];
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            // A quote does not begin a new word: ab"c d" is read as the single word abc d.
            quoted = inWord = true;
        } else if (c == u' ') {
            // Runs of spaces add no empty words.
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else if (c == u'%' && i + 1 < unescaped.size() && unescaped[i + 1] == u'%') {
            word += c;
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it to end it, so it is added here.
    if (inWord)
        words << word;
    // A field code left in the line would be expanded by the desktop.
    return words;
}

TEST(DesktopShortcutTest, HostileSessionNamesStayOneArgumentAndValidate)
{
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validator.isEmpty())
        << "desktop-file-validate (package desktop-file-utils) is not installed";
    QTemporaryDir desktop;
    // The space in the path means that the program, too, must come back as one word.
    const QString program = QStringLiteral("/opt/my apps/termora");
    // Each name aims at a different layer: a quote could end the argument, dollar and backtick are
    // special within quotes, a percent sign starts a field code, and a raw line feed would cut the
    // Exec line short.
    const QStringList hostile = {
        QStringLiteral("plain"),
        QStringLiteral("two words"),
        QStringLiteral("quote\" --extra"),
        QStringLiteral("$(touch /tmp/x) `id` $HOME"),
        QStringLiteral("back\\slash \\\" end"),
        QStringLiteral("%f %U %% 100%"),
        QStringLiteral("line\nbreak\ttab"),
        QStringLiteral("' single ' ; & | < >"),
    };
    int n = 0;
    for (const QString& session : hostile) {
        SCOPED_TRACE(session.toStdString());
        // Files are numbered, "Shortcut 1" onwards, so the hostile text reaches the entry through
        // the arguments and not through the file name, and no shortcut replaces an earlier one in
        // the shared folder.
        const QString name = QStringLiteral("Shortcut %1").arg(++n);
        const QStringList arguments = {QStringLiteral("/Session"), session};
        ASSERT_EQ(DesktopShortcut::Create(name, program, arguments, QStringLiteral("/opt/my apps/"),
                                          desktop.path()),
                  0);
        const QString path = desktop.filePath(name + QStringLiteral(".desktop"));
        EXPECT_TRUE(QFileInfo(path).isExecutable());
        QProcess validate;
        validate.start(validator, {path});
        // This is also false when the validator could not be started; the exit code means
        // something only after a finished run.
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString exec;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            if (line.startsWith(u"Exec="))
                exec = line.mid(5);
        }
        // Without an Exec line, exec stays empty and parses to no words, so the comparison fails
        // instead of passing unnoticed.
        EXPECT_EQ(parseExec(exec), QStringList({program}) + arguments) << exec.toStdString();
    }
    // A name with a line break stays on its line.
    const QByteArray entry = DesktopShortcut::Entry(QStringLiteral("a\nExec=evil"), program, {}, {});
    EXPECT_TRUE(entry.contains("Name=a\\nExec=evil\n")) << entry.constData();
    // The escaped text in the name has a letter n before Exec=, not a line feed, so it is not
    // counted; the one match is the real key.
    EXPECT_EQ(entry.count("\nExec="), 1);
}

// As a user who is not root, with the desktop folder one everyone may write: another user's link
// named like the shortcut, leading to a file of the user's, is refused and the file keeps its
// bytes and mode; a new shortcut beside it is the user's and can be started.
TEST(DesktopShortcutTest, AnotherUsersLinkOnTheDesktopIsNotWrittenThrough)
{
    // True means there is nothing left to do in this process. Otherwise the body below runs on the
    // folder the lambda prepared, or skips if there is none. An ASSERT that fails in the lambda
    // leaves just the lambda.
    if (testsupport::UnprivilegedRun::RanAsNobody([](const QString& root) {
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/home"), 0700, planted::kNobody));
            ASSERT_TRUE(planted::file(root + QStringLiteral("/home/.profile"), "umask 077\n", 0600,
                                      planted::kNobody));
            // Mode 0777 has no sticky bit, so the kernel's protection against following links in
            // sticky folders does not apply here and the refusal has to come from Create.
            ASSERT_TRUE(planted::folder(root + QStringLiteral("/Desktop"), 0777, 0));
            ASSERT_TRUE(planted::link(root + QStringLiteral("/home/.profile"),
                                      root + QStringLiteral("/Desktop/Host.desktop"), planted::kOther));
        }))
        return;
    const QString root = testsupport::UnprivilegedRun::PreparedFolder();
    if (root.isEmpty())
        GTEST_SKIP() << "another user's names can be made only by root";
    const QString desktop = root + QStringLiteral("/Desktop");
    const QString program = QStringLiteral("/usr/bin/termora");
    EXPECT_EQ(DesktopShortcut::Create(QStringLiteral("Host"), program, {}, QString(), desktop), EACCES);
    EXPECT_EQ(testfiles::readBytes(root + QStringLiteral("/home/.profile")), QByteArray("umask 077\n"));
    // A successful Create leaves mode 0755, so a mode change made through the link would show here
    // even if the bytes were untouched.
    EXPECT_EQ(testfiles::modeOf(root + QStringLiteral("/home/.profile")), 0600u);
    ASSERT_EQ(DesktopShortcut::Create(QStringLiteral("Other"), program, {}, QString(), desktop), 0);
    EXPECT_EQ(testfiles::modeOf(DesktopShortcut::FilePath(QStringLiteral("Other"), desktop)), 0755u);
}

TEST(DesktopShortcutTest, DialogRefusesBadNamesAndFrameChoosesArguments)
{
    frametest::FrameBed bed;
    bed.AddProfile(QStringLiteral("Plain host"));
    bed.AddProfile(QStringLiteral("Starts itself"), hostopt::ConnectAtStart);
    frametest::TestFrame& frame = bed.MakeFrame();
    EXPECT_EQ(frame.ShortcutArguments(QStringLiteral("Plain host")),
              QStringList({QStringLiteral("/Session"), QStringLiteral("Plain host")}));
    EXPECT_TRUE(frame.ShortcutArguments(QStringLiteral("Starts itself")).isEmpty());
    // Neither an empty name nor one missing from the store may produce a /Session argument.
    EXPECT_TRUE(frame.ShortcutArguments(QString()).isEmpty());
    EXPECT_TRUE(frame.ShortcutArguments(QStringLiteral("unknown")).isEmpty());

    struct Case
    {
        const char* name;
        const char* refusal; // empty: accepted
    };
    const Case cases[] = {
        {"", "Please enter a name for this shortcut"},
        {"a/b", "The name you have chosen contains an invalid character."},
        {"a:b", "The name you have chosen contains an invalid character."},
        {"My host", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDesktopShortcutDialog dialog(*bed.store);
        // The handler overwrites this preset, so reading back "My host" later proves that the name
        // came from the edit field.
        dialog.SetShortcutName(QStringLiteral("preset"));
        dialog.SetSessionName(QStringLiteral("Plain host"));
        // Made anew for each case, so the request count below starts at zero; IDOK answers the
        // refusal message.
        testsupport::ScriptedMessageBoxes boxes{platform::IDOK};
        bool accepted = false;
        // Stands in for the user while DoModal runs: it checks what the dialog shows, types the
        // name and presses OK.
        const auto previous = platform::setModalDialogHandler([&](QDialog& shown) {
            auto* sessions = shown.findChild<QComboBox*>(ControlName(ShortcutIds::Sessions));
            EXPECT_EQ(sessions->currentText(), u"Plain host");
            // The first entry is blank, the choice of no session.
            EXPECT_EQ(sessions->itemText(0), QString());
            shown.findChild<QLineEdit*>(ControlName(ShortcutIds::Name))
                ->setText(QLatin1String(c.name));
            shown.accept();
            // A refused accept leaves the result at its initial Rejected value, which is how the
            // refusal is seen here.
            accepted = shown.result() == QDialog::Accepted;
            return shown.result();
        });
        dialog.DoModal();
        // Restored before the ASSERT below can leave the test, since the handler refers to locals
        // of this iteration.
        platform::setModalDialogHandler(previous);
        // An empty refusal text starts with the terminating zero, which marks the accepted case.
        EXPECT_EQ(accepted, *c.refusal == 0);
        if (*c.refusal) {
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].text, QLatin1String(c.refusal));
        } else {
            EXPECT_TRUE(boxes.requests().empty());
            EXPECT_EQ(dialog.ShortcutName(), u"My host");
            EXPECT_EQ(dialog.SessionName(), u"Plain host");
        }
    }
}

} // namespace
