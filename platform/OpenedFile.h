#pragma once
// A QFile on a descriptor that was opened by its name elsewhere (by platform::WritePlace's rule),
// which goes on answering fileName() with that name: QFile keeps no name for a descriptor it is
// given.

#include <QFile>
#include <QString>

namespace platform {

class OpenedFile : public QFile
{
public:
    explicit OpenedFile(const QString& name) : m_name(name) {}

    // Takes the descriptor, which is closed with the file; false (the descriptor still the
    // caller's) when it cannot.
    bool OpenDescriptor(int fd, OpenMode mode) { return open(fd, mode, AutoCloseHandle); }

    QString fileName() const override { return m_name; }

private:
    QString m_name;
};

} // namespace platform
