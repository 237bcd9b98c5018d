#pragma once
// The writes of one settings file in the data folder, made through the application's profile
// functions with the file's full path and held in an IniBatch until commit() writes them all in
// one atomic write: a failure or a crash part-way leaves the file as it was, never an object
// without half its keys. The first write that fails stops the writing and commit() then writes
// nothing; a failure is reported to the user once, by the profile functions' own report, and the
// owner of the file stays changed so that its next save tries again. A writer destroyed without
// commit() writes nothing.
//
// Pending writes of the same thread to the same file made before the writer (an outer batch) go
// into the same write.

#include "platform/IniFile.h"

#include <QString>

namespace platform {
class AppBase;
}

class ProfileFileWriter
{
public:
    // Without an application nothing can be written: ok() is false from the start.
    explicit ProfileFileWriter(QString path);
    // The file of that name in the data folder. Without a data folder (an empty one) nothing is
    // written and nothing is reported: ok() is false from the start (the user was told at start
    // that this run saves nothing), and the owner stays changed.
    ProfileFileWriter(const QString& dataFolder, const QString& fileName);
    ~ProfileFileWriter();
    ProfileFileWriter(const ProfileFileWriter&) = delete;
    ProfileFileWriter& operator=(const ProfileFileWriter&) = delete;

    // True while every write succeeded.
    bool ok() const { return m_ok; }

    // Removes the section; the writes after it make it anew at the end of the file. Returns ok().
    bool clearSection(const QString& section);
    void write(const QString& section, const QString& key, const QString& value);
    void writeInt(const QString& section, const QString& key, int value);

    // Writes the file once with every write made; returns ok(). Nothing is written after it.
    bool commit();

private:
    platform::IniBatch m_batch;
    platform::AppBase* m_app;
    QString m_path;
    bool m_ok;
    bool m_open = true;
};
