#pragma once
// ScriptGlobalStore: the global variables of script families, kept in the process.
//
// Each family (a top-level script and the scripts it includes) has one store, named
// "OrvaneScript%.3d" by its number; its text is lines of "$name=value\n". The stores live in this
// process only: the GUI thread's environment is never changed (another thread may read it at any
// time), and programs a script starts get the stores through ChildEnvironment. GUI thread only.

#include <QProcessEnvironment>
#include <QString>

class ScriptGlobalStore
{
public:
    // The store's text; empty when it has none.
    static QString Read(const QString& name);
    // Sets the store's text; an empty text removes the store.
    static void Write(const QString& name, const QString& text);
    // The environment of this process with every store added, for programs a script starts.
    static QProcessEnvironment ChildEnvironment();
};
