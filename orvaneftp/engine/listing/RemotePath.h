#pragma once
// Remote path texts in the forms the host types use: VMS folders "DISK:[A.B]", MVS data set
// qualifiers that are joined without a separator, and "/"-separated paths for everything else.

#include <QString>

// Appends a name to a remote folder: DISK:[USER] with SUB gives DISK:[USER.SUB]; with host type 1
// (MVS) the name is appended as it is; else /pub with dir gives /pub/dir/ (a folder text always ends in
// "/", and an empty folder with dir gives dir/).
void MakeRemotePath(QString& folder, const QString& name, int hostType);

// The folder part of a remote path: DISK:[A.B.C] gives DISK:[A.B], /a/b/c gives /a/b/, and a
// path without "/" is its own folder part.
QString GetRemoteFolderPart(const QString& path);

// The folder with a "/" at its end (an empty folder stays empty).
QString WithTrailingSlash(const QString& folder);
