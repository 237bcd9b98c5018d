/*
 * Polls every 20 ms, from a timer on Qt's event loop, for an active modal message box, keeps its
 * text once and types Return at it. A box without the focus is only asked to take it on that tick;
 * since it is not marked as pressed, a later tick tries again.
 */
#include "tests/gui/MessageBoxReader.h"

#include "tests/gui/RoadPerson.h"
#include "tests/gui/XdoTool.h"

#include <QApplication>
#include <QMessageBox>

MessageBoxReader::MessageBoxReader()
{
    m_person.setInterval(20);
    QObject::connect(&m_person, &QTimer::timeout, [this] {
        QMessageBox* box = Shown();
        if (!box || !box->isVisible())
            return;
        // Both pointers are QPointers, which turn null when their box is destroyed, so a later box
        // at the same address still counts as new.
        if (box != m_read) {
            m_read = box;
            m_texts.append(box->text());
        }
        // One Return a box: a second one would reach the window under it once the box closed.
        if (box != m_pressed && PressReturnOn(*box, m_failure))
            m_pressed = box;
    });
    m_person.start();
}

MessageBoxReader::~MessageBoxReader()
{
    m_person.stop();
}

QMessageBox* MessageBoxReader::Shown()
{
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
}

bool MessageBoxReader::PressReturnOn(QMessageBox& box, QString& failure)
{
    if (!box.isActiveWindow()) {
        XdoTool::run({RoadPerson::WindowManager() ? QStringLiteral("windowactivate")
                                                  : QStringLiteral("windowfocus"),
                      QString::number(box.winId())},
                     &failure);
        return false;
    }
    XdoTool::run({QStringLiteral("key"), QStringLiteral("Return")}, &failure);
    return true;
}
