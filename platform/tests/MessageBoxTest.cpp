/*
 * Checks how a style word becomes a default answer, how messageBox passes a request to the
 * installed handler, and how qtMessageBox turns a style into a QMessageBox and the reply back into
 * an ID value. The Qt cases construct a BoxAnswerer before the blocking call, because only a timer
 * can act inside the event loop the box runs. The answerer copies the box's state into a Shown,
 * which the test reads once the call has returned. The handler is shared state, so a case that
 * replaces it puts the previous one back at its end.
 */
#include "platform/MessageBox.h"
#include "platform/MessagePump.h"
#include "platform/QtMessageBox.h"
#include "testsupport/ScriptedMessageBoxes.h"
#include "testsupport/Patience.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;
using testsupport::ScriptedMessageBoxes;

namespace {

// What the Qt box looked like when it was answered.
struct Shown
{
    // Stays false when no box was found, which tells a box that never opened from one with empty
    // fields.
    bool seen = false;
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next QMessageBox that opens: clicks a button, or presses Escape for NoButton.
// A box that never gets answered is closed after a while, so a broken test cannot hang.
class BoxAnswerer
{
public:
    // The timer starts before any box exists, and its ticks are delivered by the loop the box runs
    // while it is open. So the answerer has to be constructed before the call that opens the box,
    // on the same thread.
    explicit BoxAnswerer(QMessageBox::StandardButton click) : m_click(click)
    {
        m_waited.start();
        m_timer.setInterval(10);
        // The connection has no context object, but it ends with m_timer, a member, so the lambda
        // does not outlive this object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }

    Shown shown;

private:
    // Prefers the active modal widget, then falls back to a scan of the top-level widgets for a
    // box that is shown without being the active modal one. The visibility test skips boxes that
    // still exist but are hidden. Null means no box is open yet.
    static QMessageBox* openBox()
    {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            return box;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        return nullptr;
    }

    void poll()
    {
        QMessageBox* box = openBox();
        // Without a box the timer goes on ticking; once kPatience has passed since construction it
        // stops, and seen stays false.
        if (!box) {
            if (m_waited.hasExpired(kPatience))
                m_timer.stop();
            return;
        }
        // One answerer answers one box: after this no further tick comes, and a second box needs a
        // new answerer.
        m_timer.stop();
        shown.seen = true;
        shown.title = box->windowTitle();
        shown.text = box->text();
        shown.format = box->textFormat();
        shown.icon = box->icon();
        shown.buttons = box->standardButtons();
        // standardButton() turns the button pointer back into its enum value, so it can be
        // compared with a table entry.
        shown.defaultButton = box->standardButton(box->defaultButton());
        if (m_click == QMessageBox::NoButton) {
            // sendEvent delivers the key straight to the box before it returns, so the case
            // depends neither on keyboard focus nor on an active window.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &escape);
        } else if (QAbstractButton* button = box->button(m_click)) {
            button->click();
        }
        // Also catches an Escape that the box ignored, as QMessageBox does when it has no escape
        // button.
        if (box->isVisible()) // the wanted button is missing: do not leave the test waiting
            box->done(0);
    }

    QMessageBox::StandardButton m_click;
    QTimer m_timer;
    QElapsedTimer m_waited;
};

} // namespace

// The MB_DEFBUTTON bits pick by position in the set: MB_ABORTRETRYIGNORE with MB_DEFBUTTON3 gives
// its third button, IDIGNORE, while MB_YESNO with MB_DEFBUTTON3 has no third button and falls back
// to IDYES. The icon bits in two of the rows must not change the choice.
TEST(MessageBoxTest, DefaultAnswerIsTheDefaultButtonOfTheSet)
{
    struct Case
    {
        unsigned style;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_DEFBUTTON2, IDOK}, // a button the set lacks means the first
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE, IDABORT},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
        {MB_YESNOCANCEL, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},
        {MB_RETRYCANCEL | MB_ICONWARNING, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON2, IDCANCEL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultAnswer(c.style), c.expected) << std::hex << "style 0x" << c.style;
}

// Two answers are scripted but three boxes are asked for, so the third gets the default of its
// style: IDCANCEL, the third button of MB_YESNOCANCEL. It is recorded like the others, with
// scripted false.
TEST(MessageBoxTest, ScriptedAnswersSeeEachRequestAndFallBackToTheDefault)
{
    ScriptedMessageBoxes boxes{IDNO, IDRETRY};
    EXPECT_EQ(messageBox(QStringLiteral("Save changes?"), QStringLiteral("Termora"),
                         MB_YESNO | MB_ICONQUESTION),
              IDNO);
    EXPECT_EQ(messageBox(QStringLiteral("Connection lost"), QString(), MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(messageBox(QStringLiteral("Quit?"), QString(), MB_YESNOCANCEL | MB_DEFBUTTON3),
              IDCANCEL);

    const auto requests = boxes.requests();
    // Asserted, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].text, QStringLiteral("Save changes?"));
    EXPECT_EQ(requests[0].caption, QStringLiteral("Termora"));
    EXPECT_EQ(requests[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(requests[1].text, QStringLiteral("Connection lost"));
    EXPECT_TRUE(requests[1].caption.isEmpty());
    EXPECT_TRUE(requests[0].scripted && requests[1].scripted);
    EXPECT_FALSE(requests[2].scripted);
    EXPECT_EQ(requests[2].answer, IDCANCEL);
    EXPECT_EQ(boxes.unscriptedCount(), 1u);
    EXPECT_EQ(boxes.pendingAnswers(), 0u);
}

// The scripts nest: while inner lives it takes the request and outer records nothing. When inner's
// scope ends outer must be the handler again, with its own IDYES still unused.
TEST(MessageBoxTest, ScriptedAnswersPutThePreviousHandlerBack)
{
    ScriptedMessageBoxes outer{IDYES};
    {
        ScriptedMessageBoxes inner{IDNO};
        EXPECT_EQ(messageBox(QStringLiteral("inner"), QString(), MB_YESNO), IDNO);
        EXPECT_EQ(outer.requests().size(), 0u);
    }
    EXPECT_EQ(messageBox(QStringLiteral("outer"), QString(), MB_YESNO), IDYES);
    ASSERT_EQ(outer.requests().size(), 1u);
    EXPECT_EQ(outer.requests()[0].text, QStringLiteral("outer"));
}

// The worker's messageBox returns only after the GUI thread has run the handler, so this thread
// has to pump while it waits. Joining straight away would leave the two threads waiting for each
// other.
TEST(MessageBoxTest, BoxAskedForByAWorkerIsHandledOnTheGuiThread)
{
    QThread* handlerThread = nullptr;
    MessageBoxHandler previous = setMessageBoxHandler([&](const MessageBoxRequest& request) {
        handlerThread = QThread::currentThread();
        // IDABORT is not a button of MB_RETRYCANCEL, so a request that lost its text on the way
        // shows up in the result.
        return request.text == QLatin1String("from worker") ? IDRETRY : IDABORT;
    });
    std::atomic<bool> done{false};
    // A plain int is enough: the worker writes it before it sets done, and it is read only after
    // done was seen and the worker joined.
    int result = 0;
    std::thread worker([&] {
        result = messageBox(QStringLiteral("from worker"), QString(), MB_RETRYCANCEL);
        done = true;
    });
    const bool answered = pumpUntil([&] { return done.load(); }, kPatience);
    // Joining a worker that never finished would block for ever, and destroying a std::thread that
    // is still joinable terminates the program, so that worker is detached.
    if (answered)
        worker.join();
    else
        worker.detach();
    // Put back before the assertion, which leaves the test on failure and would otherwise keep a
    // handler installed that refers to locals of this test.
    setMessageBoxHandler(std::move(previous));

    ASSERT_TRUE(answered);
    EXPECT_EQ(result, IDRETRY);
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
}

// Escape takes the way out that the set offers: IDCANCEL for OK and Cancel, IDNO for Yes and No,
// IDOK for a lone OK. It does not take the default button: in the MB_YESNO row Yes is the default
// and the answer is still IDNO.
TEST(MessageBoxTest, QtBoxShowsTheStyleAndMapsTheAnswer)
{
    struct Case
    {
        unsigned style;
        QString caption;
        QMessageBox::StandardButton click; // NoButton: press Escape
        int expected;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        QMessageBox::Icon icon;
    } cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION, QStringLiteral("Caption"), QMessageBox::No, IDNO,
         QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes,
         QMessageBox::Question},
        {MB_ABORTRETRYIGNORE | MB_ICONWARNING | MB_DEFBUTTON2, QString(), QMessageBox::Ignore,
         IDIGNORE, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
         QMessageBox::Retry, QMessageBox::Warning},
        {MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2, QString(), QMessageBox::NoButton, IDCANCEL,
         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, QMessageBox::Critical},
        {MB_YESNO | MB_ICONINFORMATION, QString(), QMessageBox::NoButton, IDNO,
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::Information},
        {MB_OK, QString(), QMessageBox::NoButton, IDOK, QMessageBox::Ok, QMessageBox::Ok,
         QMessageBox::NoIcon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "style 0x" << c.style);
        // Qt::AutoText, the default of QMessageBox, would render these tags as bold type, so the
        // format is checked as well as the text.
        const QString text = QStringLiteral("<b>host</b> said no");
        // Made anew for each row, since an answerer serves one box, and already ticking when the
        // call below blocks.
        BoxAnswerer answerer(c.click);
        EXPECT_EQ(qtMessageBox({text, c.caption, c.style, nullptr}), c.expected);

        const Shown& shown = answerer.shown;
        ASSERT_TRUE(shown.seen);
        EXPECT_EQ(shown.buttons, c.buttons);
        EXPECT_EQ(shown.defaultButton, c.defaultButton);
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.title, c.caption.isEmpty() ? QGuiApplication::applicationDisplayName()
                                                   : c.caption);
        EXPECT_EQ(shown.text, text);
        EXPECT_EQ(shown.format, Qt::PlainText) << "outside text must not be read as markup";
    }
}

// A program that shares the application name with another titles its boxes with its own name;
// a box's own caption still wins.
TEST(MessageBoxTest, QtBoxWithoutCaptionCarriesTheProgramsName)
{
    // The title comes from the box's caption, else from the program name, else from the
    // application display name. The first pass therefore expects the program name and the second
    // the caption.
    setProgramName(QStringLiteral("Orvane LPD"));
    for (const QString& caption : {QString(), QStringLiteral("Queue Setup")}) {
        BoxAnswerer answerer(QMessageBox::Ok);
        qtMessageBox({QStringLiteral("text"), caption, MB_OK, nullptr});
        EXPECT_EQ(answerer.shown.title, caption.isEmpty() ? QStringLiteral("Orvane LPD") : caption);
    }
    // An empty name removes the setting, so the last box shows the display name again and later
    // cases start without a program name.
    setProgramName(QString());
    BoxAnswerer answerer(QMessageBox::Ok);
    qtMessageBox({QStringLiteral("text"), QString(), MB_OK, nullptr});
    EXPECT_EQ(answerer.shown.title, QGuiApplication::applicationDisplayName());
}

// The programs install the Qt handler at their start: messageBox then shows the Qt box. Without
// any handler (a program without windows) nothing is shown and the answer is 0.
TEST(MessageBoxTest, TheInstalledQtHandlerShowsTheBoxAndNoHandlerShowsNone)
{
    MessageBoxHandler previous = setMessageBoxHandler(qtMessageBox);
    {
        BoxAnswerer answerer(QMessageBox::Yes);
        const int result = messageBox(QStringLiteral("Really?"), QStringLiteral("Termora"), MB_YESNO);
        EXPECT_TRUE(answerer.shown.seen);
        EXPECT_EQ(answerer.shown.title, QStringLiteral("Termora"));
        EXPECT_EQ(result, IDYES);
    }
    // An empty handler uninstalls the current one.
    setMessageBoxHandler({});
    {
        // Here the answerer is a safeguard: a box that opened against expectation would be
        // recorded and closed instead of blocking the test.
        BoxAnswerer answerer(QMessageBox::Yes);
        EXPECT_EQ(messageBox(QStringLiteral("Really?"), QStringLiteral("Termora"), MB_YESNO), 0);
        EXPECT_FALSE(answerer.shown.seen);
    }
    setMessageBoxHandler(std::move(previous));
}
