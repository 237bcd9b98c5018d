#pragma once
// What the user is told when a name could not be written: the refusal of platform::WritePlace's
// rule (another user's link, pipe, device or file where other users may write, a folder that is
// not the user's own) naming what was refused, else the system's text for the error. Each says the
// cause once; the caller's message says what was being done.

#include "platform/WritePlace.h"

#include <QString>

// The refusal in words; empty when the place refused nothing.
QString WriteRefusalText(const platform::WritePlace& place);
// The same for a name read to be sent out (WritePlace::OpenToRead, AllowRead): what was refused
// is not read.
QString ReadRefusalText(const platform::WritePlace& place);

// The cause of a failure to write `path` with the errno `error`: a refusal of the rule is looked
// for again at the name (without opening anything), else the system's text. Without a trailing
// line break.
QString WriteFailureText(const QString& path, int error);
// The same for a name already reached: the refusal the place met, else the text above.
QString WriteFailureText(const platform::WritePlace& place, const QString& path, int error);
