#pragma once
// HotspotTarget: what a word clicked on the screen opens.
//
// Web and mail addresses (http://, https://, mailto:, a word beginning "www.", a word with "@"
// after its first character and a "." after the "@") are opened by the desktop at once; a mail
// address keeps only the fields to, cc, bcc, subject and body (an "attach" field could send a
// local file). A file
// address ("file:"), a network path (two backslashes) or a "//" name is opened only after the
// user agrees, and only as a document through the desktop's handler: never run. Any other word
// may name an AID key of the session's family (its leading letters and digits) or a script in the
// data folder: a script's name must be a plain file name (no separators, no "..", no leading
// dot).

#include <QString>
#include <QUrl>

struct HotspotTarget
{
    enum class Kind {
        None,    // no address: the word may still be an AID name or a script
        Open,    // an address the desktop opens at once
        AskOpen, // a file address or path: the user is asked first
    };
    Kind kind = Kind::None;
    QUrl url;

    static HotspotTarget Classify(const QString& word);
    // The word's leading letters and digits (up to its first other character).
    static QString LeadingName(const QString& word);
    // A name that stays inside its folder: not empty, no slash or backslash, not "." or "..",
    // no leading dot, no control characters.
    static bool IsPlainFileName(const QString& name);
};
