/*
 * Asks for a command in an editable combo box that offers recent commands and completes known
 * command words during typing. DoModal loads the list and the last command, EditChanged extends
 * typed text through Completion, and accept keeps the text and stores a new command in the
 * application's recent list. m_command carries the accepted text into the next DoModal.
 */
#include "orvaneftp/ui/CSendCmd.h"

#include "orvaneftp/engine/app/COrvaneftpApp.h"
#include "platform/ModalDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const char* const kCommandWords[] = {"!",    "abor", "acct", "cwd",  "cdup", "dele", "help",
                                     "mkd",  "noop", "pwd",  "pass", "quit", "rein", "rmd",
                                     "rnfr", "rnto", "site", "smnt", "stat", "syst", "user"};

} // namespace

CSendCmd::CSendCmd(COrvaneftpApp& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    setObjectName(QStringLiteral("CSendCmd"));
    setWindowTitle(QStringLiteral("Send Command"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Command:"), this));
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("1065"));
    m_combo->setEditable(true);
    // The combo must not add the text itself: accept looks it up in the list to tell whether it is
    // new.
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->lineEdit()->setObjectName(QStringLiteral("1065edit"));
    m_combo->setMinimumWidth(300);
    layout->addWidget(m_combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_combo->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& text) { EditChanged(text); });
}

// The first longer word in table order wins: "r" gives "rein" and "rn" gives "rnfr", while "rnto"
// needs "rnt". The first letter sets the case of the whole word, so "Pw" gives "PWD".
QString CSendCmd::Completion(const QString& typed)
{
    if (typed.isEmpty())
        return QString();
    for (const char* word : kCommandWords) {
        const QString candidate = QString::fromLatin1(word);
        if (candidate.size() > typed.size() && candidate.startsWith(typed, Qt::CaseInsensitive)) {
            const QChar first = typed.front();
            return first >= u'A' && first <= u'Z' ? candidate.toUpper() : candidate;
        }
    }
    return QString();
}

// Looks at no more than nine old entries, so the result holds at most ten.
QStringList CSendCmd::RecentAfter(const QString& command, const QStringList& recent)
{
    QStringList list{command};
    for (qsizetype index = 0; index < recent.size() && index < 9; ++index) {
        if (recent[index] != command)
            list << recent[index];
    }
    return list;
}

int CSendCmd::DoModal()
{
    m_combo->clear();
    m_combo->addItems(m_app.RecentCommands());
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(m_command);
    m_previousLength = int(m_command.size());
    m_combo->setFocus();
    return platform::runModalDialog(*this);
}

void CSendCmd::EditChanged(const QString& text)
{
    const int previous = m_previousLength;
    m_previousLength = int(text.size());
    if (m_completing || text.isEmpty() || text.size() < previous)
        return;
    const QString completed = Completion(text);
    if (completed.isEmpty())
        return;
    m_completing = true;
    QLineEdit* edit = m_combo->lineEdit();
    edit->setText(completed);
    // The added part is selected so that the next key replaces it: "c" becomes "cwd" with "wd"
    // selected, and typing "d" then gives "cd", completed to "cdup".
    edit->setSelection(int(text.size()), int(completed.size() - text.size()));
    m_completing = false;
}

void CSendCmd::accept()
{
    m_command = m_combo->currentText();
    // The lookup is case-sensitive, so "PWD" is new beside "pwd". A command already listed keeps
    // its place, and an empty one is accepted but not stored.
    const int chosen = m_combo->findText(m_command, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (chosen < 0 && !m_command.isEmpty())
        m_app.SetOptionList(COrvaneftpApp::kRecentCommands,
                            COrvaneftpApp::JoinList(RecentAfter(m_command, m_app.RecentCommands())));
    QDialog::accept();
}
