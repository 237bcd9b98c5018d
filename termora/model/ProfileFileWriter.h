#pragma once
// The writes of one settings file in the data folder, made through the application's profile
// functions with the file's full path. The first write that fails stops the writing: the profile
// functions have told the user once, and the owner of the file stays changed so that its next save
// tries again.

#include <QString>

namespace platform {
class AppBase;
}

class ProfileFileWriter
{
public:
    // Without an application nothing can be written: ok() is false from the start.
    explicit ProfileFileWriter(QString path);

    // True while every write succeeded.
    bool ok() const { return m_ok; }

    // Empties the section (the section itself stays); returns ok().
    bool clearSection(const QString& section);
    void write(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);

private:
    platform::AppBase* m_app;
    QString m_path;
    bool m_ok;
};
