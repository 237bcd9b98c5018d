#pragma once
// Text from a host or a screen shown in a question: its control characters (C0, DEL, C1) written
// as \xNN and its invisible format characters (direction overrides, zero-width joiners) as
// \u{NNNN}, so the user sees what the text really holds and in its real order.

#include <QString>

QString EscapeControls(const QString& text);
