#pragma once
// What the programs tell the user of their own places (the settings store, the folders they keep,
// platform::KeptFile): a name there that is not read, the store not used this run, a store that
// cannot be saved. Each program says each of them once a run.

#include "platform/ProfileStore.h"

#include <QString>
#include <QStringList>

// A name of a folder a program keeps that is not the user's own file that only the user may write,
// naming it.
QString KeptNameNotUsedText(const QString& path);
// A read of `path` that failed with `error` (errno): the name in words when the rule of the kept
// folders refused it, else empty (the reader says what it says of a failed read).
QString KeptReadFailureText(const QString& path, int error);
// The names of a kept folder a reader passed over, one line each, leaving out those said before in
// this run; empty when all were.
QString KeptNamesNotUsedText(const QStringList& paths);
// Why the user's settings store is not used this run, with what stands in the way; empty when it
// is used.
QString SettingsStoreRefusalText(const platform::ProfileStore::Refusal& refusal);
// A write of the settings store that failed with `error` (errno).
QString SettingsStoreWriteFailureText(const QString& storePath, int error);
