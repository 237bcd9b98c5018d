#pragma once
// A named keystroke macro as the settings store keeps it, in its own file "<name>.mac" in the data
// folder, one section "Macro", read and written only through the application's profile functions
// with the file's full path.
//
// The macro text is what a user typed: plain characters ("<<" for one "<"), key tokens "<name>"
// or "<name number>" naming a key function, a general command or a control sequence, and pauses
// "<,>" of one second per comma. Recording appends to it while the recording flag is set; replay
// reads it token by token with NextToken.

#include <QString>
#include <QStringView>
#include <cstdint>

class CTermoraMacro
{
public:
    static constexpr const char* kSection = "Macro";
    static constexpr const char* kExtension = "mac";

    CTermoraMacro();
    // A macro of the terminal family's group ("Untitled" without a name).
    explicit CTermoraMacro(const QString& name, std::uint32_t family = 0);

    const QString& GetName() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    // The terminal group: 16 (3270), 32 (5250), 259 (VT100) or 0.
    std::uint32_t GetGroup() const { return m_group; }
    // The Type value the macro was loaded with (empty for a macro made here).
    const QString& GetTypeName() const { return m_typeName; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    const QString& GetText() const { return m_text; }
    void SetText(const QString& text) { m_text = text; }

    // Set while the macro records: the session appends keystrokes only then.
    bool IsRecording() const { return m_recording; }
    void SetRecording(bool recording) { m_recording = recording; }
    // A typed character: itself ("<<" for "<"), a control character as "<^X>" (the character
    // plus 64).
    void RecordChar(char16_t character);
    // A key function of the family (0: a general command): "<name>", a numbered cursor position
    // (50000 and up) as "<CursorTo n>", an id below 256 of a terminal family as a character; -1
    // nothing; an id without a name "<>".
    void RecordKey(int functionId, std::uint32_t family);

    // The token of the text at the position, which moves past it; an empty token at the end. A
    // token is a run of plain characters ("<<" ends a run with one "<") or, at a single "<", a
    // whole key token with its brackets (">>" inside stands for ">"); an unclosed "<" runs to the
    // end of the text.
    QString NextToken(int& position) const { return NextToken(m_text, position); }
    static QString NextToken(QStringView text, int& position);

    // True when every key token of the text names a function of the macro's group table or of the
    // general table, parses as a control sequence or is a pause of commas; else the user was told
    // ("Invalid pause command in macro: <%s>" or "Invalid key name in macro: <%s>") and false.
    bool Validate(const QString& text) const;

    // The file name (no folder); made once from the name and "mac".
    QString GetFilePath();
    // Forgets the file name, so that the next GetFilePath makes it from the name again.
    void ClearFilePath() { m_fileName.clear(); }

    // False when the file names no macro or no known terminal group. Clears the modified flag on
    // success.
    bool Load(const QString& dataFolder, const QString& fileName);
    // Writes the file in one atomic write (a failure leaves the old file); the modified flag is
    // cleared when it succeeded. False when it failed (the user was told).
    bool Save(const QString& dataFolder, const QString& fileName);

private:
    QString m_name;
    QString m_typeName;
    std::uint32_t m_group = 0;
    bool m_modified = false;
    QString m_fileName;
    QString m_text;
    bool m_recording = false;
};
