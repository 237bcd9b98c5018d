#pragma once
// Creates one folder level.

#include <QString>

// 0 when the folder exists or was made (only its last level is created), 161 when something that is
// not a folder has that name, else the errno of the failed creation. A trailing '/' is allowed.
int CreateFolder(const QString& folder);
