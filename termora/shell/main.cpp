// Termora's program entry. For now it opens the empty main window; the application shell grows
// around it.
#include "common/CommonStrings.h"
#include "platform/StringTable.h"
#include "termora/model/ColorStrings.h"
#include "termora/model/KeyStrings.h"
#include "termora/engine/SessionStrings.h"
#include "termora/model/StoreStrings.h"
#include "termora/shell/CTermoraApp.h"
#include "termora/shell/TermoraStrings.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Termora"));
    platform::StringTable::install(kCommonStrings, kCommonStringCount);
    platform::StringTable::install(kKeyStrings, kKeyStringCount);
    platform::StringTable::install(kColorStrings, kColorStringCount);
    platform::StringTable::install(kStoreStrings, kStoreStringCount);
    platform::StringTable::install(kSessionStrings, kSessionStringCount);
    platform::StringTable::install(kTermoraStrings, kTermoraStringCount);
    CTermoraApp termora;
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Termora"));
    frame.resize(800, 600);
    frame.show();
    return app.exec();
}
