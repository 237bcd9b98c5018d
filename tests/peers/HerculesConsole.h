#pragma once
// The Hercules emulator's 3270 console as a TN3270 host for the tests: the configuration
// `make demo` runs (tools/demo/hercules.cnf: two 3270 displays and a 3215 for line-mode
// clients), on a free port of 127.0.0.1, with a logo screen of the test. Stopped with the object.

#include "tests/peers/PeerFolder.h"
#include "tests/peers/PeerProcess.h"

#include <QByteArray>
#include <QString>

class HerculesConsole
{
public:
    // The program's path; empty when hercules is not installed.
    static QString program();

    HerculesConsole() = default;
    ~HerculesConsole();

    // Writes the logo file (Hercules' logo commands: "@SBA 0,0\nTEXT\n@NL\n...") and starts the
    // console with it; true once the console listens.
    bool start(const QByteArray& logo);
    unsigned port() const { return m_port; }
    // A failed start's last port and the program's error; else the program's state.
    QString describe() { return m_failure.isEmpty() ? m_process.describe() : m_failure; }

private:
    PeerFolder m_folder;
    PeerProcess m_process;
    unsigned m_port = 0;
    QString m_failure;
};
