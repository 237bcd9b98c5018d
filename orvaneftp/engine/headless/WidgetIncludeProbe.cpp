// Compiled by the test orvaneftp_engine_refuses_widgets with the engine's guard in front of Qt's
// headers: the build must stop at the widget header.
#include <QDialog>
