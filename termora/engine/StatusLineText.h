#pragma once
// StatusLineText: the 80-character operator information text of a session's status line, built
// from plain facts so that every column can be checked without a session.
//
// Columns (from 0, the rest blank):
//   0      "S" secured (TLS or SSH), else "T"
//   1      "B" with TN3270E on, else "A"
//   2      "!" in the TN3270E SSCP-LU state, else "@"
//   4-6    "MSG" while a 5250 message waits
//   8-18   indicator: the keyboard lock text, else "SCROLLBACK" when scrolled back, else the
//          family's status text at the cursor (at most 11 characters)
//   20-45  "<session number>:<name>", cut to its first 23 characters and "..." past 26
//   47     "^" in insert mode
//   49-54  cursor row and column from 1: "RR,CCC" past 99 columns, else "RR,CC "
//   56-64  last host response time "MM:SS.mmm" (hours not shown)
//   66-71  the main frame's clock "HH:MM "
//   72-79  the TN3270E LU name when known, else today's short date (its four-digit year cut to
//          two digits when the date is longer than 8 characters), at most 8 characters

#include <QString>
#include <cstdint>

class StatusLineText
{
public:
    static constexpr int kWidth = 80;

    struct Inputs
    {
        bool secured = false;
        bool tn3270e = false;
        bool sscpLu = false;
        bool messageWaiting = false;
        bool scrolledBack = false;
        // "X ..." while the keyboard is locked, else empty.
        QString lockText;
        // The family's status text at the cursor (3270 double-byte field kinds).
        QString familyText;
        int sessionNumber = 1;
        QString sessionName;
        bool insertMode = false;
        // From 0.
        int cursorRow = 0;
        int cursorColumn = 0;
        int columns = 80;
        std::uint32_t responseMilliseconds = 0;
        // "HH:MM".
        QString clock;
        QString luName;
        QString shortDate;
        // The four-digit year as the date shows it ("2026").
        QString year;
    };

    // The indicator columns (8-18) alone, as the frame's status-bar pane shows them.
    static QString Indicator(const Inputs& inputs);
    static QString Build(const Inputs& inputs);
};
