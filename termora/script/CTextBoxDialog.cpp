/*
 * Builds a modeless text window and passes its outcome to a waiting script at most once. The
 * constructor enters the window under a fresh handle in a process-wide map, measures the text and
 * sets the starting size and position. The buttons, Escape and the title bar's close button end in
 * accept, reject or OnBack, and these go through Take, which cuts the ties to the script and the
 * map before the script is called. The script's automation state may hold a guarded pointer to
 * this window, which Take clears.
 */
#include "termora/script/CTextBoxDialog.h"

#include "common/DialogButtons.h"
#include "termora/script/CTermoraScript.h"
#include "termora/script/ScriptAutomationState.h"
#include "termora/script/ScriptPromptCommands.h"
#include "termora/script/ScriptRtfText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <map>

namespace {

std::map<std::uint32_t, QPointer<CTextBoxDialog>>& Registry()
{
    static std::map<std::uint32_t, QPointer<CTextBoxDialog>> registry;
    return registry;
}

std::uint32_t g_nextHandle = 0x00A10000;

} // namespace

CTextBoxDialog::CTextBoxDialog(QWidget* parent, CTermoraScript* script, const QString& text,
                               const QString& title, bool buttons, bool placed, const QPoint& at,
                               const QSize& size, bool back)
    : QDialog(parent), m_script(script), m_handle(g_nextHandle++), m_back(back)
{
    Registry()[m_handle] = this;
    setModal(false);
    // Take schedules the deletion itself, so Qt must not delete the window on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(title);
    setSizeGripEnabled(true);
    m_text = new QTextBrowser(this);
    SetControlId(m_text, Control::Text);
    m_text->setReadOnly(true);
    m_text->setOpenLinks(false);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    m_text->setPalette(palette);
    m_rich = text.startsWith(u"{\\rtf");
    if (m_rich)
        m_text->setHtml(ScriptRtfText::ToHtml(text.toUtf8()));
    else
        m_text->setPlainText(text);

    // The text's own size, wrapped at half the screen's width. It is measured on a copy of the
    // document: the edit lays out its own at its present (small) width, whatever is asked of it.
    const QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    const int halfScreen = screen ? screen->availableGeometry().width() / 2 : 640;
    QTextDocument* document = m_text->document();
    QTextDocument measure;
    measure.setDefaultFont(document->defaultFont());
    measure.setDocumentMargin(document->documentMargin());
    measure.setDefaultTextOption(document->defaultTextOption());
    if (m_rich)
        measure.setHtml(document->toHtml());
    else
        measure.setPlainText(text);
    measure.setTextWidth(halfScreen);
    const int idealWidth = int(std::ceil(measure.idealWidth()));
    // Laying out again at the width the text needs gives the matching height: with a limit of 960,
    // text needing 299.2 is measured at 300.
    measure.setTextWidth(idealWidth);
    const int textHeight = int(std::ceil(measure.size().height()));
    const int frame = 2 * m_text->frameWidth();
    // Fixed only until adjustSize has fitted the window around it; the limits are lifted below so
    // that the text can follow a resize.
    m_text->setFixedSize(QSize(std::min(idealWidth, halfScreen) + frame
                                   + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                               textHeight + frame));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    DialogButtons::NameOk(*ok);
    auto* cancel = new QPushButton(back ? QStringLiteral("Back") : QStringLiteral("Cancel"), this);
    SetControlId(cancel, Control::CancelOrBack);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    if (!buttons) {
        ok->hide();
        // Disabled as well as hidden, so the Enter key cannot click it; Escape still reaches
        // reject through QDialog.
        ok->setEnabled(false);
        cancel->hide();
        cancel->setEnabled(false);
    }
    connect(ok, &QPushButton::clicked, this, &CTextBoxDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CTextBoxDialog::OnBack);
    adjustSize();
    // The text decided the smallest size; later the window may only grow from it.
    setMinimumSize(size.width() > 0 || size.height() > 0 ? QSize(100, 50) : this->size());
    m_text->setMinimumSize(QSize(0, 0));
    m_text->setMaximumSize(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    if (size.width() > 0 && size.height() > 0)
        resize(size);
    // Position comes after the size because centring uses rect(): a 300 by 200 window over an 800
    // by 600 parent at (100, 100) goes to (499 - 149, 399 - 99), which is (350, 300).
    if (placed)
        move(at);
    else if (parent)
        move(parent->geometry().center() - rect().center());
}

CTextBoxDialog::~CTextBoxDialog()
{
    // Covers deletion without Take, such as by the parent; after Take the entry is already gone
    // and this does nothing.
    Registry().erase(m_handle);
}

CTextBoxDialog* CTextBoxDialog::FindByHandle(std::uint32_t handle)
{
    const auto found = Registry().find(handle);
    return found == Registry().end() ? nullptr : found->second.data();
}

CTermoraScript* CTextBoxDialog::Take()
{
    CTermoraScript* script = m_script;
    // Cleared first, so a second accept or reject finds no script and cannot resume or end it
    // again.
    m_script = nullptr;
    if (script && script->Automation().textBox == this)
        script->Automation().textBox.clear();
    Registry().erase(m_handle);
    hide();
    // Deferred because a button's clicked signal may still be running inside this window.
    deleteLater();
    return script;
}

void CTextBoxDialog::accept()
{
    if (CTermoraScript* script = Take())
        script->Resume();
}

void CTextBoxDialog::reject()
{
    if (CTermoraScript* script = Take())
        script->End(ScriptCancelled);
}

void CTextBoxDialog::OnBack()
{
    if (!m_back) {
        reject();
        return;
    }
    if (CTermoraScript* script = Take())
        ScriptPromptCommands::OnBack(*script);
}
