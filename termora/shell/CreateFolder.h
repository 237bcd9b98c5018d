#pragma once
// Creates one folder level of a folder Termora takes as its own that the user chose (a configured
// data folder): checked, never changed.

#include <QString>

// 0 when the folder exists or was made (only its last level is created, for this user alone),
// and it is this user's own and other users may not write it; 161 when something that is not a
// folder has that name; EACCES when the folder is another user's, other users may write it, or
// a link of another user's leads to it or to a folder above it where other users may write
// (`refusal`, when given, then says what was refused, else it is emptied); else the errno of the
// failed creation. A trailing '/' is allowed.
int CreateFolder(const QString& folder, QString* refusal = nullptr);
