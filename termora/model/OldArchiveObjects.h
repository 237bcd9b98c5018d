#pragma once
// The objects of old settings archives (written before the data folder held one file per
// object): colour schemes, keyboard maps, session profiles and toolbars in their old binary form,
// read from the archive's bytes. Each reader throws ArchiveReader::Failure when the object runs
// past the end of the archive or is malformed; counts are checked against what remains before
// anything is read for them.

#include "termora/model/CTermoraColorScheme.h"
#include "termora/model/CTermoraKeyboardMap.h"
#include "termora/model/CTermoraSessionProfile.h"
#include "termora/model/CTermoraToolbar.h"
#include "termora/model/ProfileFont.h"

#include <memory>

class ArchiveReader;
class SessionProfileEnvironment;

namespace OldArchiveObjects {

// The size of the operating system's font record in old archives.
constexpr int kFontRecordSize = 92;
// The size of one key assignment: 16-bit virtual key, 8-bit modifiers, 32-bit function id.
constexpr int kKeyRecordSize = 7;

// The font record: the LOGFONT fields, then a face name of 32 16-bit characters, read up to its
// first zero (at most 31 characters).
ProfileFont ReadFontRecord(ArchiveReader& in);

// A key assignment of the group, without data.
KEYMAPENTRY ReadKeyRecord(ArchiveReader& in, std::uint8_t group);

// Name, old type code, count and colour words. The scheme starts with the built-in colours of its
// group, takes as many words as it has and drops the rest; a 5250 scheme keeps its built-in
// column separator colour and a VT100 scheme its built-in bold colours. Marked changed.
std::shared_ptr<CTermoraColorScheme> ReadColorScheme(ArchiveReader& in);

// Name, old type code, the general assignments and the terminal assignments (a script assignment
// followed by its script file, which becomes an assignment of the script group). Assigned without
// key capture and without questions.
std::shared_ptr<CTermoraKeyboardMap> ReadKeyboardMap(ArchiveReader& in);

// A profile of an old archive, with the names of its keyboard map, colour scheme and keypad
// toolbar as the archive gave them: whether they name objects of the store is only known once the
// objects read before it have been added (Resolve).
struct OldProfile
{
    std::shared_ptr<CTermoraSessionProfile> profile;
    QString keyboardMapName;
    QString colorSchemeName;
    QString keypadToolbarName;

    // Gives the profile its names: a keyboard map or colour scheme the environment does not hold
    // is replaced by the default of the profile's group. Marks the profile changed.
    void Resolve(SessionProfileEnvironment& environment);
};
OldProfile ReadSessionProfile(ArchiveReader& in, SessionProfileEnvironment& environment);

// The name (archive string), the type (32-bit, an old family number), the control id and the
// image id (16-bit each; an image id of 0 is the control id). The buttons are not in the archive:
// they come from the settings value kOldToolbarStates / "ToolBar State(0xNNNN)" of the image id
// (a state block); without one the bar keeps its resource's buttons.
inline constexpr const char* kOldToolbarStates = "Release 2.05\\ToolBars-States";
std::shared_ptr<CTermoraToolbar> ReadToolbar(ArchiveReader& in);

} // namespace OldArchiveObjects
