#pragma once
// Names a new macro and writes its file: the name dialog asks until the user gives a name that
// may be used or cancels. A name the store already holds is replaced only after two questions
// (replace, then delete the old macro); a name whose file already exists in the data folder is
// refused. The macro is reported saved only when its file was written: a failed write has been
// reported to the user, and the caller then keeps the macro out of the store and the menus.

#include <QString>

class CTermoraMacro;
class CTermoraPersistentData;
class QWidget;

class MacroSaveAs
{
public:
    // True when the macro got its name and its file was written.
    static bool Run(CTermoraMacro& macro, CTermoraPersistentData& store, QWidget* parent);
};
