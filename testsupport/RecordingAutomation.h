#pragma once
// RecordingAutomation: the session as an automation client (the WinHLLAPI server, the DDE items,
// the key path's pieces) sees it, for testing a collaborator without a session. Its screen is a
// text of rows x columns characters; its settings are plain members a test sets. Every call that
// acts writes one line into `log`:
//   type a         TypeCharacter (refused from `refuseFrom` on: no line then)
//   key 32913      ExecuteKeyFunction
//   deliver 1 97   DeliverKey, kind and value
//   cursor 5       SetCursor (refused when `cursorRefused`)
//   reset          ResetKeyboard (unlocks unless `resetFails`)
//   alert          KeyAlert
//   field 14       FieldFunction, by function number (answers `fieldAnswer`)
// `Update`, `MoveCursor`, `Unlock` and `Close` play the session's notices to the observers.

#include "termora/engine/ports/SessionAutomation.h"
#include "termora/engine/hllapi/HllRequestArea.h"
#include "termora/engine/ports/SessionObserver.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace automationtest {

class RecordingAutomation : public SessionAutomation
{
public:
    RecordingAutomation() { screen = QString(rows * columns, u' '); }

    QString SessionName() const override { return name; }
    QChar HllShortName() const override { return shortName; }
    QString HllLongName() const override { return longName; }
    TerminalFamily RequestedFamily() const override { return family; }
    TerminalFamily CurrentFamily() const override { return runningFamily.value_or(family); }
    int Rows() const override { return rows; }
    int Columns() const override { return columns; }
    int ConfiguredRows() const override { return configuredRows; }
    int ConfiguredColumns() const override { return configuredColumns; }
    int CursorAddress() const override { return cursor; }
    QString ScreenText(screentext::Flags flags) const override
    {
        textFlags = flags;
        if (!readsText)
            return QString();
        QString text = screen;
        // Attribute bytes in place of attribute cells when asked (their byte: `attributeByte`).
        if (flags & screentext::kAttributeBytes)
            for (int address : fields)
                text[address] = QChar(attributeByte.count(address) ? attributeByte.at(address)
                                                                    : char16_t(0x60));
        return text;
    }
    bool ScreenTextAt(int address, int count, QString& text, screentext::Flags flags) override
    {
        textFlags = flags;
        if (!readsText)
            return false;
        text += screen.mid(address, count);
        return true;
    }
    bool HasFields() const override { return hasFields; }
    bool IsFieldAttribute(int address) const override { return fields.count(address) != 0; }
    bool AnswersFieldFunctions() const override { return answersFieldFunctions; }
    int FieldFunction(int function, HllRequestArea& request) override
    {
        log.append(QStringLiteral("field %1").arg(function));
        lastRequest = request;
        return fieldAnswer;
    }
    bool CanSetCursor() const override { return canSetCursor; }
    bool SetCursor(int address) override
    {
        log.append(QStringLiteral("cursor %1").arg(address));
        if (cursorRefused)
            return false;
        cursor = address;
        return true;
    }
    KeyboardStatus Keyboard() const override { return keyboard; }
    bool InsertMode() const override { return insertMode; }
    bool ResetKeyboard() override
    {
        log.append(QStringLiteral("reset"));
        if (!resetFails)
            keyboard = KeyboardStatus {};
        return !keyboard.locked;
    }
    QString StatusLineText() const override { return statusLine; }
    QString StatusMessageText() const override { return statusMessage; }
    void ShowStatusMessage(const QString& text) override { statusMessage = text; }
    bool IsShown() const override { return shown; }
    void KeyAlert() override { log.append(QStringLiteral("alert")); }
    ConnectionState Connection() const override { return connection; }
    int Current3270EState() const override { return state3270E; }
    int HostCodePage() const override { return hostCodePage; }
    int AnsiCodePage() const override { return 1252; }
    TransferState Transfer() const override { return transfer; }
    transfer::StartResult StartTransfer(const TransferRequest& request) override
    {
        transferRequests.push_back(request);
        if (transferAnswer == transfer::StartResult::Started)
            transfer.active = true;
        return transferAnswer;
    }
    void CancelTransfer() override
    {
        log.append(QStringLiteral("cancel transfer"));
        transfer.active = false;
    }
    int TypeCharacter(char16_t character) override
    {
        if (refuseFrom && character == refuseFrom)
            refusing = true;
        if (refusing)
            return 0;
        log.append(QStringLiteral("type ") + QChar(character));
        if (onKey)
            onKey();
        return 1;
    }
    int ExecuteKeyFunction(int functionId) override
    {
        log.append(QStringLiteral("key %1").arg(functionId));
        if (onKey)
            onKey();
        return 1;
    }
    void DeliverKey(const TypeAheadEntry& key) override
    {
        log.append(QStringLiteral("deliver %1 %2").arg(key.kind).arg(key.value));
    }
    std::weak_ptr<const void> LifeToken() const override { return life; }
    void AddObserver(SessionObserver* observer) override { observers.push_back(observer); }
    void RemoveObserver(SessionObserver* observer) override
    {
        observers.erase(std::remove(observers.begin(), observers.end(), observer),
                        observers.end());
    }

    // The notices, as the session gives them.
    void Update(std::uint8_t bits, bool fromHost)
    {
        for (SessionObserver* observer : std::vector<SessionObserver*>(observers))
            observer->ScreenUpdated(bits, fromHost);
    }
    void MoveCursor(int address)
    {
        cursor = address;
        for (SessionObserver* observer : std::vector<SessionObserver*>(observers))
            observer->CursorMoved(address);
    }
    void Unlock()
    {
        keyboard = KeyboardStatus {};
        for (SessionObserver* observer : std::vector<SessionObserver*>(observers))
            observer->KeyboardUnlocked();
    }
    void Close()
    {
        for (SessionObserver* observer : std::vector<SessionObserver*>(observers))
            observer->SessionClosing();
    }
    // Puts text into the screen at an address.
    void Write(int address, const QString& text) { screen.replace(address, text.size(), text); }

    QStringList log;
    QString name = QStringLiteral("Host A");
    QChar shortName = u'A';
    QString longName;
    TerminalFamily family = kFamily3278;
    // The family that runs when it is not the one asked for (a 3278 gone on in NVT).
    std::optional<TerminalFamily> runningFamily;
    int rows = 24;
    int columns = 80;
    int configuredRows = 24;
    int configuredColumns = 80;
    int cursor = 0;
    QString screen;
    bool readsText = true;
    mutable screentext::Flags textFlags = 0;
    bool hasFields = true;
    std::set<int> fields;
    std::map<int, char16_t> attributeByte;
    bool answersFieldFunctions = true;
    int fieldAnswer = 0;
    HllRequestArea lastRequest;
    bool canSetCursor = true;
    bool cursorRefused = false;
    KeyboardStatus keyboard;
    bool insertMode = false;
    bool resetFails = false;
    QString statusLine;
    QString statusMessage;
    bool shown = true;
    ConnectionState connection = ConnectionState::Connected;
    int state3270E = 0;
    int hostCodePage = 37;
    TransferState transfer;
    std::vector<TransferRequest> transferRequests;
    transfer::StartResult transferAnswer = transfer::StartResult::Started;
    char16_t refuseFrom = 0;
    bool refusing = false;
    std::function<void()> onKey;
    std::shared_ptr<const bool> life = std::make_shared<const bool>(true);
    std::vector<SessionObserver*> observers;
};

} // namespace automationtest
