// The document's answers to the sessions' SSH clients: the way to the session's socket and
// parser, the messages and dialogs shown, the host key decision; and the host key texts.
#include "FrameTestBed.h"

#include "termora/dialogs/CSSHLoginDialog.h"
#include "common/ControlId.h"
#include "termora/shell/SshHostKeyText.h"
#include "termora/model/SessionProfileOptions.h"

#include "platform/ModalDialog.h"
#include "testsupport/ScriptedDialogs.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <gtest/gtest.h>

using LoginIds = CSSHLoginDialog::Control;

using frametest::FrameBed;
using frametest::MarkableSession;
using platform::SshHostKey;
using platform::SshHostKeyAnswer;
using platform::SshHostKeyStatus;

namespace {

// A session that can leave received bytes in its socket's buffer, where an SSH client takes
// them, instead of parsing them itself.
class HoldingSession : public MarkableSession
{
public:
    using MarkableSession::MarkableSession;
    // Once set, data events end in Notify and the bytes stay in the socket's buffer, counted by
    // ReceivedCount(), until OnSshReceive takes them. The tests set it after Connect().
    bool holdData = false;

protected:
    void Notify(int code, int value, bool suspend) override
    {
        // Events other than data still reach the base class, so the connection state keeps moving
        // while bytes are held back.
        if (holdData && code == SocketEventData)
            return;
        MarkableSession::Notify(code, value, suspend);
    }
};

// Frame that builds HoldingSession objects; the unchecked cast in DocSsh::Open() relies on this.
class SshFrame : public frametest::TestFrame
{
public:
    using TestFrame::TestFrame;

protected:
    std::unique_ptr<CTermoraSession> CreateSession(
        std::uint16_t number, std::shared_ptr<CTermoraSessionProfile> profile) override
    {
        return std::make_unique<HoldingSession>(number, std::move(profile), Store(), this);
    }
};

// An SSH string: 32-bit big-endian length, then the bytes.
QByteArray SshString(const QByteArray& bytes)
{
    // Example: the 11 bytes of "ssh-ed25519" get the prefix 00 00 00 0B.
    const auto n = static_cast<std::uint32_t>(bytes.size());
    QByteArray out;
    // The cast to char keeps the low eight bits, so the shifted values need no mask.
    out.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    return out + bytes;
}

// Bytes counting up from first: Sequence(0x10, 4) gives 10 11 12 13.
QByteArray Sequence(int first, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

// The digest is taken from the blob as given, so blob and sha256 agree even where a test passes a
// malformed blob.
SshHostKey MakeKey(const QString& algorithm, const QByteArray& blob,
                   SshHostKeyStatus status = SshHostKeyStatus::Unknown)
{
    SshHostKey key;
    key.algorithm = algorithm;
    key.blob = blob;
    key.sha256 = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
    key.status = status;
    return key;
}

// ssh-ed25519 with the key bytes 01 .. 20.
SshHostKey Ed25519Key(SshHostKeyStatus status = SshHostKeyStatus::Unknown)
{
    // The blob is 51 bytes: 4 + 11 for the name and 4 + 32 for the key. The status does not enter
    // the blob, so keys of different status have the same text.
    return MakeKey(QStringLiteral("ssh-ed25519"),
                   SshString("ssh-ed25519") + SshString(Sequence(1, 32)), status);
}
// The form in which a key is kept in the profile's SSHHostKey. Case matters: ServerKeyDecision
// expects the lower-case form to count as another key.
const QString kEd25519Text =
    QStringLiteral("ED25519:0102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F20");

// ssh-rsa with e = 65537 and a modulus whose high bit is set (so its mpint has a sign byte).
QByteArray RsaBlob()
{
    // The modulus field is the nine bytes 00 C3 A5 F0 0D 10 11 12 13, and the key text is expected
    // without the leading 00. The exponent 01 00 01 has its high bit clear and needs no sign byte.
    return SshString("ssh-rsa") + SshString(QByteArray::fromHex("010001"))
        + SshString(QByteArray::fromHex("00C3A5F00D") + Sequence(0x10, 4));
}

// The tests call the document's OnSsh handlers directly, in the place of an SSH client, and then
// look at the far end, the recorded boxes, the dialogs and the session.
class DocSsh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The frame must be in place before Open(), because sessions are built by the frame's
        // CreateSession.
        bed.frame = std::make_unique<SshFrame>(*bed.store, QStringLiteral("4.0.8"));
        bed.frame->SetView(new QWidget, &bed.view);
    }

    CTermoraDoc& Doc() { return bed.frame->Document(); }
    // The cast is unchecked and holds because SetUp installs an SshFrame, which creates nothing
    // but HoldingSession objects.
    HoldingSession* Open() { return static_cast<HoldingSession*>(bed.OpenSessions(1)[0]); }
    // The id by which the document finds the session: session number 1 has kControlIdBase + 1, so
    // the base itself belongs to no session.
    static int Id(const CTermoraSession* session)
    {
        return SshEventSink::kControlIdBase + session->GetSessionNumber();
    }
    // The session's connection to the far end is established.
    bool Connect(CTermoraSession* session)
    {
        // Without an accepted connection the pump is skipped and the result is false at once.
        return bed.farEnd.accept() && bed.PumpUntil([&] {
                   return session->GetConnectionState() == ConnectionState::Connected;
               });
    }
    // Returns a copy, so a list taken earlier does not grow with later boxes. Requests add up over
    // a whole test; loops therefore note the size before each case and compare the difference.
    std::vector<testsupport::ScriptedMessageBoxes::Request> Boxes() const
    {
        return bed.boxes.requests();
    }

    FrameBed bed;
};

TEST_F(DocSsh, EventsOfNoOpenSessionAreDropped)
{
    HoldingSession* session = Open();
    ASSERT_EQ(session->GetSessionNumber(), 1);
    // Nothing is scripted here; the object is present so that a dialog shown by mistake is found
    // in shown() below.
    testsupport::ScriptedDialogs dialogs;
    // The assertion above fixes the open session at number 1, so base stands for number 0 and base
    // + 2 for a number not in use.
    const int base = SshEventSink::kControlIdBase;
    // Below the range, an empty slot, past the table, and far off.
    for (const int id : {base, base + 2, base + 100, -5}) {
        SCOPED_TRACE(id);
        // The handlers without a result must do nothing, and the others must give the refusing
        // answer: false, Reject or no bytes.
        Doc().OnSshError(id, 10);
        Doc().OnSshAuthenticationFailed(id, 4);
        QString answer;
        EXPECT_FALSE(Doc().OnSshPasswordPrompt(id, QStringLiteral("Password:"), answer));
        QStringList answers;
        EXPECT_FALSE(Doc().OnSshKeyboardInteractive(id, {}, {}, {{QStringLiteral("Code:"), true}},
                                                    answers));
        EXPECT_EQ(Doc().OnSshServerKey(id, Ed25519Key()), SshHostKeyAnswer::Reject);
        EXPECT_TRUE(Doc().OnSshReceive(id, 100).isEmpty());
    }
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(dialogs.shown().empty());
    // Error 10 was reported for four foreign ids; a value other than 0 would mean that it had been
    // booked on the open session.
    EXPECT_EQ(session->LastSshError(), 0);
    // The session's own id is answered.
    Doc().OnSshAuthenticationFailed(Id(session), 4);
    // The counter-check: the same call with a valid id does show a box, so the silence above is
    // due to the ids.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(DocSsh, SendAndReceivePassThroughTheSocketBuffers)
{
    HoldingSession* session = Open();
    ASSERT_TRUE(Connect(session));
    // Without this the session would parse the incoming bytes itself and leave none for
    // OnSshReceive.
    session->holdData = true;
    // Drops what has arrived at the far end so far, so the read below starts with the packet.
    bed.farEnd.clearReceived();

    // The length is given because the text holds a zero byte: built from the bare literal, the
    // array would end after "SSH". The 13 bytes also cover 01 and FF, which must pass unchanged.
    const QByteArray packet = QByteArray("SSH\0\x01\xff packet", 13);
    Doc().OnSshSend(Id(session), packet);
    EXPECT_EQ(bed.farEnd.read(packet.size()), packet);

    ASSERT_TRUE(bed.farEnd.write("0123456789"));
    ASSERT_TRUE(bed.PumpUntil([&] { return session->ReceivedCount() == 10; }));
    // The size is an upper limit. Of 10 bytes, 4 are taken and 6 remain; a request for 100 then
    // returns those 6, and the next one returns nothing.
    EXPECT_EQ(Doc().OnSshReceive(Id(session), 4), "0123");
    EXPECT_EQ(session->ReceivedCount(), 6);
    // A request for no bytes consumes none: the next call still starts at "4".
    EXPECT_EQ(Doc().OnSshReceive(Id(session), 0), QByteArray());
    EXPECT_EQ(Doc().OnSshReceive(Id(session), 100), "456789");
    EXPECT_EQ(Doc().OnSshReceive(Id(session), 100), QByteArray());
}

TEST_F(DocSsh, SshPacketsAreTracedOnlyWhenAsked)
{
    // The same traffic runs with the setting off and on, so the two trace lines can be due to the
    // setting alone.
    for (const int traceSsh : {0, 1}) {
        SCOPED_TRACE(traceSsh);
        HoldingSession* session = Open();
        ASSERT_TRUE(Connect(session));
        session->holdData = true;
        // Both settings are written before StartTrace, so the trace runs under them from its first
        // byte.
        bed.app.WriteProfileIntEx(QStringLiteral("Configuration"),
                                  QStringLiteral("TraceSSHPackets"), traceSsh);
        bed.app.WriteProfileIntEx(QStringLiteral("Configuration"),
                                  QStringLiteral("TraceFileBinary"), 0);
        // Each pass has its own path, so text left by one pass cannot satisfy or spoil the check
        // of the other.
        const QString path = bed.sandbox.root() + QStringLiteral("/trace%1.txt").arg(traceSsh);
        ASSERT_TRUE(bed.frame->StartTrace(path, false));

        Doc().OnSshSend(Id(session), "abcde");
        ASSERT_TRUE(bed.farEnd.write("xyz"));
        ASSERT_TRUE(bed.PumpUntil([&] { return session->ReceivedCount() == 3; }));
        EXPECT_EQ(Doc().OnSshReceive(Id(session), 10), "xyz");
        // Stopped before reading, so the file is no longer being written when its content is
        // checked.
        bed.frame->Trace()->Stop();

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray trace = file.readAll();
        // The counts are those of the bytes moved: 5 for "abcde" and 3 for "xyz", not the 10 asked
        // for. With the setting at 0 neither line may appear.
        EXPECT_EQ(trace.contains("5 bytes sent (SSH raw data)"), traceSsh != 0);
        EXPECT_EQ(trace.contains("3 bytes rcvd (SSH packet)"), traceSsh != 0);
        // Session and far end are both cleared so that the next pass can connect afresh.
        bed.frame->CloseSession(session);
        bed.farEnd.reset();
    }
}

TEST_F(DocSsh, SendWithoutSocketClosesAMarkedSession)
{
    HoldingSession* session = Open();
    // The socket goes but the session stays open, which is the state the two sends below start
    // from.
    session->CloseConnection(true);
    ASSERT_EQ(session->handle(), platform::kInvalidSocket);
    Doc().OnSshSend(Id(session), "abc");
    // The condition is never true, so this runs the event loop for the full 200 ms. A close posted
    // by the send would have arrived by then, which gives the next check its meaning.
    platform::pumpUntil([] { return false; }, 200);
    ASSERT_TRUE(bed.frame->IsSessionOpen(session));

    // The mark is the one difference from the first send, which left the session open.
    session->MarkForClosing();
    Doc().OnSshSend(Id(session), "abc");
    EXPECT_TRUE(bed.frame->IsSessionOpen(session)); // posted, not at once
    EXPECT_TRUE(bed.PumpUntil([&] { return !bed.frame->IsSessionOpen(session); }));
}

TEST_F(DocSsh, ClosedConnectionClosesTheSessionLater)
{
    HoldingSession* session = Open();
    ASSERT_TRUE(Connect(session));
    Doc().OnSshClosed(Id(session));
    // When the handler returns the session is marked but still open; it goes later, while the
    // event loop runs. Code that follows the call in the same turn can still use the session.
    EXPECT_TRUE(session->IsMarkedForClosing());
    EXPECT_TRUE(bed.frame->IsSessionOpen(session));
    EXPECT_TRUE(bed.PumpUntil([&] { return !bed.frame->IsSessionOpen(session); }));
}

TEST_F(DocSsh, EachNewErrorCodeIsShownOnceAnd114Never)
{
    struct Case
    {
        // Codes in the order reported, and below them the ones expected to raise a box.
        std::vector<int> codes;
        std::vector<int> shown;
    };
    // A code is compared with the one before it, not with all seen earlier: 10, 110, 10 gives
    // three boxes, while 10, 10 gives one. In 114, 10, 114 the single box is for 10.
    const Case cases[] = {
        {{10, 10}, {10}},
        {{10, 110, 10}, {10, 110, 10}},
        {{114, 114}, {}},
        {{114, 10, 114}, {10}},
    };
    for (const Case& c : cases) {
        // A new session for each case, so the last code of one case does not suppress the first of
        // the next.
        HoldingSession* session = Open();
        const std::size_t before = Boxes().size();
        for (const int code : c.codes)
            Doc().OnSshError(Id(session), code);
        const auto boxes = Boxes();
        // An ASSERT, because the loop below indexes boxes by the expected count.
        ASSERT_EQ(boxes.size() - before, c.shown.size());
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_TRUE(boxes[before + i].text.contains(
                QStringLiteral("(error code is %1)").arg(c.shown[i])));
            EXPECT_EQ(boxes[before + i].style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
        }
        // The last code is remembered even when it raised no box, as with 114.
        EXPECT_EQ(session->LastSshError(), c.codes.back());
    }
}

TEST_F(DocSsh, ErrorTextsKnownAndUnknown)
{
    HoldingSession* session = Open();
    Doc().OnSshError(Id(session), 10);
    // A different code from the first; the same one again would raise no box.
    Doc().OnSshError(Id(session), 4242);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "SSH connection failed due to error (error code is 10): "
                             "authentication failed");
    EXPECT_EQ(boxes[1].text, "SSH connection failed due to error (error code is 4242): unknown");
    // The status message carries the text of the latest box, here the one for 4242.
    EXPECT_EQ(session->StatusMessage(), boxes[1].text);
}

TEST_F(DocSsh, AuthenticationFailureNamesTheMethod)
{
    HoldingSession* session = Open();
    // The known methods are single bits. A value with two bits set, such as 3 = 1 + 2, or with
    // none is reported as "Invalid".
    const std::pair<int, const char*> cases[] = {
        {1, "RHOSTS"},         {2, "Public key"}, {4, "Password"}, {8, "Host based"},
        {16, "Keyboard-interactive"}, {3, "Invalid"}, {0, "Invalid"},
    };
    for (const auto& [method, name] : cases) {
        Doc().OnSshAuthenticationFailed(Id(session), method);
        // Must be a copy: the vector returned by Boxes() is gone at the end of the statement, and
        // a reference into it would dangle.
        const auto box = Boxes().back();
        EXPECT_EQ(box.text, QStringLiteral("%1 authentication failed!").arg(name));
        EXPECT_EQ(box.style & platform::MB_ICONMASK, platform::MB_ICONWARNING);
    }
    // One box per call: the seven failures on one session give seven boxes.
    EXPECT_EQ(Boxes().size(), std::size(cases));
}

TEST_F(DocSsh, PasswordPromptAnswersWhatWasTyped)
{
    HoldingSession* session = Open();
    testsupport::ScriptedDialogs dialogs;
    // Scripted answers are used in the order pushed: the first prompt is accepted, the second
    // cancelled.
    dialogs.push(QDialog::Accepted, {{ControlName(LoginIds::FirstBox), QStringLiteral("s3cret")}});
    // Text is typed before the cancel on purpose, to show that it does not reach the caller.
    dialogs.push(QDialog::Rejected, {{ControlName(LoginIds::FirstBox), QStringLiteral("other")}});

    QString answer;
    EXPECT_TRUE(Doc().OnSshPasswordPrompt(Id(session), QStringLiteral("alice's password:"),
                                          answer));
    EXPECT_EQ(answer, "s3cret");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].name, ControlName(LoginIds::Dialog));
    // The server's prompt is shown unchanged as the label of the answer box.
    EXPECT_EQ(dialogs.shown()[0].fields.value(ControlName(LoginIds::FirstLabel)),
              "alice's password:");

    QString cancelled;
    EXPECT_FALSE(Doc().OnSshPasswordPrompt(Id(session), QStringLiteral("Password:"), cancelled));
    EXPECT_TRUE(cancelled.isEmpty());
}

TEST_F(DocSsh, KeyboardInteractiveAsksEachPromptAndCancelClearsAll)
{
    HoldingSession* session = Open();
    // The flag is the echo wish: true shows what is typed, false hides it.
    const QList<platform::SshClient::Prompt> prompts {{QStringLiteral("User:"), true},
                                                      {QStringLiteral("Code:"), false},
                                                      {QStringLiteral("PIN:"), false}};
    {
        // The braces end this script before the next one is set up, so the counts in shown() start
        // anew.
        testsupport::ScriptedDialogs dialogs;
        dialogs.push(QDialog::Accepted,
                     {{ControlName(LoginIds::FirstBox), QStringLiteral("alice")}});
        // The cancel comes at the second of three prompts. The third must not be asked, hence two
        // dialogs, and the "alice" already given must not be returned.
        dialogs.push(QDialog::Rejected);
        QStringList answers;
        EXPECT_FALSE(Doc().OnSshKeyboardInteractive(Id(session), {}, {}, prompts, answers));
        EXPECT_TRUE(answers.isEmpty());
        EXPECT_EQ(dialogs.shown().size(), 2u);
    }
    {
        testsupport::ScriptedDialogs dialogs;
        for (const char* typed : {"alice", "123456", "42"})
            dialogs.push(QDialog::Accepted,
                         {{ControlName(LoginIds::FirstBox), QString::fromLatin1(typed)}});
        QStringList answers;
        EXPECT_TRUE(Doc().OnSshKeyboardInteractive(Id(session), {}, {}, prompts, answers));
        // Answers come back in the order of the prompts, one for each.
        EXPECT_EQ(answers, QStringList({"alice", "123456", "42"}));
        ASSERT_EQ(dialogs.shown().size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(dialogs.shown()[i].fields.value(ControlName(LoginIds::FirstLabel)),
                      prompts[i].text);
    }
}

TEST_F(DocSsh, AnswersAreHiddenUnlessThePromptAsksForEcho)
{
    HoldingSession* session = Open();
    // Records how the answer box shows what is typed, then types and presses OK.
    std::vector<QLineEdit::EchoMode> modes;
    // The handler is global and refers to locals of this test, so it has to be put back before
    // they go out of scope.
    const platform::ModalDialogHandler previous =
        platform::setModalDialogHandler([&](QDialog& dialog) {
            auto* box = dialog.findChild<QLineEdit*>(ControlName(LoginIds::FirstBox));
            // Without the expected box the dialog is rejected, so the test fails on its
            // expectations instead of waiting for input.
            if (!box)
                return int(QDialog::Rejected);
            // Read while the dialog is up.
            modes.push_back(box->echoMode());
            box->setText(QStringLiteral("typed"));
            dialog.accept();
            return dialog.result();
        });
    QString answer;
    EXPECT_TRUE(Doc().OnSshPasswordPrompt(Id(session), QStringLiteral("Password:"), answer));
    QStringList answers;
    EXPECT_TRUE(Doc().OnSshKeyboardInteractive(
        Id(session), {}, {},
        {{QStringLiteral("User:"), true}, {QStringLiteral("Code:"), false}}, answers));
    // Reached in every case because the checks above are EXPECTs; an ASSERT there could leave the
    // test with the handler still set.
    platform::setModalDialogHandler(previous);
    // In the order shown: the password prompt carries no echo flag and is hidden, "User:" asks for
    // echo and is shown, "Code:" does not and is hidden.
    EXPECT_EQ(modes, (std::vector<QLineEdit::EchoMode> {QLineEdit::Password, QLineEdit::Normal,
                                                         QLineEdit::Password}));
    EXPECT_EQ(answers, QStringList({"typed", "typed"}));
}

TEST_F(DocSsh, ServerKeyDecision)
{
    // Has the form of a key text but another value, and stands for a different key saved earlier.
    const QString otherText = QStringLiteral("ED25519:00");
    struct Case
    {
        const char* what;
        SshHostKeyStatus status;
        // The profile's SSHHostKey before the call.
        QString saved;
        int button; // 0: no box expected
        int message; // 20435 new key, 20436 changed key
        SshHostKeyAnswer answer;
        // Whether the call writes the key text to the profile and sets Modified; of the answers,
        // Yes alone does.
        bool saves;
    };
    // A Known key, or an Unknown one equal to the saved text, is accepted without a box. Nothing
    // saved asks as a new key, a different text as a changed one. Changed asks even if the saved
    // text is equal. Yes accepts and saves, No accepts without saving, Cancel rejects.
    const Case cases[] = {
        {"known", SshHostKeyStatus::Known, QString(), 0, 0, SshHostKeyAnswer::Accept, false},
        {"saved before", SshHostKeyStatus::Unknown, kEd25519Text, 0, 0, SshHostKeyAnswer::Accept,
         false},
        {"new, Yes", SshHostKeyStatus::Unknown, QString(), platform::IDYES, 20435,
         SshHostKeyAnswer::AcceptAndSave, true},
        {"new, No", SshHostKeyStatus::Unknown, QString(), platform::IDNO, 20435,
         SshHostKeyAnswer::Accept, false},
        {"new, Cancel", SshHostKeyStatus::Unknown, QString(), platform::IDCANCEL, 20435,
         SshHostKeyAnswer::Reject, false},
        {"changed in file", SshHostKeyStatus::Changed, QString(), platform::IDCANCEL, 20436,
         SshHostKeyAnswer::Reject, false},
        {"changed in file, saved equal", SshHostKeyStatus::Changed, kEd25519Text, platform::IDNO,
         20436, SshHostKeyAnswer::Accept, false},
        {"saved differs", SshHostKeyStatus::Unknown, otherText, platform::IDYES, 20436,
         SshHostKeyAnswer::AcceptAndSave, true},
        {"saved differs in case", SshHostKeyStatus::Unknown, kEd25519Text.toLower(),
         platform::IDNO, 20436, SshHostKeyAnswer::Accept, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HoldingSession* session = Open();
        CTermoraSessionProfile& profile = session->Profile();
        profile.SSHHostKey = c.saved;
        // Cleared after SSHHostKey is set, so the flag checked at the end can come from the call
        // alone.
        profile.Modified = false;
        const std::size_t before = Boxes().size();
        // The answer must be queued before the call, which returns after the box has been
        // answered.
        if (c.button)
            bed.boxes.push(c.button);

        const SshHostKey key = Ed25519Key(c.status);
        EXPECT_EQ(Doc().OnSshServerKey(Id(session), key), c.answer);

        const auto boxes = Boxes();
        // Guards boxes.back() below and also catches a box shown where none is expected.
        ASSERT_EQ(boxes.size() - before, c.button ? 1u : 0u);
        if (c.button) {
            const auto& box = boxes.back();
            EXPECT_EQ(box.style & platform::MB_TYPEMASK, platform::MB_YESNOCANCEL);
            EXPECT_EQ(box.style & platform::MB_ICONMASK,
                      c.message == 20436 ? platform::MB_ICONWARNING : platform::MB_ICONQUESTION);
            const QString shown = QStringLiteral("ED25519 key fingerprint is: %1.\n")
                                      .arg(key.fingerprint());
            EXPECT_TRUE(box.text.contains(shown)) << box.text.toStdString();
            EXPECT_EQ(box.text.startsWith(u"WARNING: The servers key does not match"),
                      c.message == 20436);
            // Enter: trusts a key met for the first time, never one that changed.
            EXPECT_EQ(platform::defaultAnswer(box.style),
                      c.message == 20436 ? platform::IDCANCEL : platform::IDYES);
        }
        // Without Yes the old text stays as it was: after No in the last case the lower-case text
        // is still there. With Yes, "ED25519:00" is replaced by the new key.
        EXPECT_EQ(profile.SSHHostKey, c.saves ? kEd25519Text : c.saved);
        EXPECT_EQ(profile.Modified, c.saves);
    }
}

// A client that failed at its start and ended while its error box was up (the host went and the
// session connected anew meanwhile) must not close the new connection when its call returns.
TEST_F(DocSsh, AnEndedClientLeavesTheNextConnectionAlone)
{
    auto profile = bed.AddProfile(QStringLiteral("S1"), hostopt::AutoReconnect);
    // The SSH options make the session wait for the server's version line after connecting, which
    // is the state checked before and after the failure.
    profile->SSHOptions = sshopt::MethodV2 | sshopt::AuthKeyboardInteractive;
    profile->SSHUserName = QStringLiteral("tester");
    // With no delay the reconnect falls due at once, and the tick sent by hand below starts it.
    profile->ReconnectDelay = 0;
    CTermoraSession* session = bed.frame->OpenSession(-1, profile);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(bed.farEnd.accept());
    ASSERT_TRUE(bed.PumpUntil([&] { return session->WaitingForSshBanner(); }));

    // Lets the handler play the reconnect once; a further box is simply answered.
    bool reconnected = false;
    // The handler runs inside the failing client's call. What it does there happens before that
    // call returns, which is the order this test needs.
    const platform::MessageBoxHandler previous =
        platform::setMessageBoxHandler([&](const platform::MessageBoxRequest&) {
            if (!reconnected) {
                // The box's loop runs: the host closes, the session connects again.
                bed.farEnd.close();
                const bool due = bed.PumpUntil([&] {
                    return session->GetConnectionState() == ConnectionState::ReconnectDue;
                });
                session->OnTimerTick(CTermoraSession::kTickTimerId); // the second that passes
                // If the session did not get as far as ReconnectDue, neither accept nor the wait
                // is tried and the flag stays false.
                reconnected = due && bed.farEnd.accept()
                    && bed.PumpUntil([&] { return session->WaitingForSshBanner(); });
            }
            return platform::IDOK;
        });
    // A version line and no SSH packet after it: the client fails as it starts.
    ASSERT_TRUE(bed.farEnd.write("SSH-2.0-test\r\n" + QByteArray(64, '\xFF')));
    const bool answered = bed.PumpUntil([&] { return reconnected; });
    // Gives a close posted by the ended client time to arrive; without this wait the checks below
    // could pass too early.
    platform::pumpUntil([] { return false; }, 200);
    // Put back before the ASSERT, which may leave the test, because the handler refers to locals.
    platform::setMessageBoxHandler(previous);
    ASSERT_TRUE(answered);

    EXPECT_TRUE(bed.frame->IsSessionOpen(session));
    // Still waiting for the banner means that the second connection was neither closed nor handed
    // to the old client.
    EXPECT_EQ(session->GetConnectionState(), ConnectionState::SshBannerWait);
}

TEST(SshHostKeyTextTest, KeyTextsOfWellFormedBlobs)
{
    // An uncompressed curve point: the marker 04, then 64 bytes from 20 to 5F.
    const QByteArray point = QByteArray(1, '\x04') + Sequence(0x20, 64);
    // Whole zero bytes in front of a number are dropped, however many: 00 00 8F becomes 8F and 00
    // 22 becomes 22. Digits stay in pairs, as in 010001 for the RSA exponent.
    const QByteArray dssNumbers = SshString(QByteArray::fromHex("00008F")) +
                                  SshString(QByteArray::fromHex("11")) +
                                  SshString(QByteArray::fromHex("0022")) +
                                  SshString(QByteArray::fromHex("A0B0"));
    // The text is the name and the fields in upper-case hex, joined by colons. A curve name is a
    // field like the others: 6E69737470323536 is "nistp256". An algorithm without a short name
    // keeps its full name in upper case.
    const struct
    {
        SshHostKey key;
        QString name;
        QString text;
    } cases[] = {
        {Ed25519Key(), "ED25519", kEd25519Text},
        {MakeKey("ssh-rsa", RsaBlob()), "RSA", "RSA:010001:C3A5F00D10111213"},
        {MakeKey("ssh-dss", SshString("ssh-dss") + dssNumbers), "DSS", "DSS:8F:11:22:A0B0"},
        {MakeKey("ecdsa-sha2-nistp256",
                 SshString("ecdsa-sha2-nistp256") + SshString("nistp256") + SshString(point)),
         "ECDSA", "ECDSA:6E69737470323536:" + QString::fromLatin1(point.toHex().toUpper())},
        // The client may not name the algorithm: the blob does.
        {MakeKey(QString(), RsaBlob()), "RSA", "RSA:010001:C3A5F00D10111213"},
        {MakeKey("sk-ssh-ed25519@openssh.com",
                 SshString("sk-ssh-ed25519@openssh.com") + SshString("\x01\x02") +
                     SshString("ssh:")),
         "SK-SSH-ED25519@OPENSSH.COM", "SK-SSH-ED25519@OPENSSH.COM:0102:7373683A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SshHostKeyText::AlgorithmName(c.key), c.name);
        EXPECT_EQ(SshHostKeyText::KeyText(c.key), c.text);
    }
}

TEST(SshHostKeyTextTest, MalformedBlobsGiveNoText)
{
    const QByteArray rsa = RsaBlob();
    // Every truncation, of lengths and of contents alike.
    for (qsizetype size = 0; size < rsa.size(); ++size)
        EXPECT_EQ(SshHostKeyText::KeyText(MakeKey("ssh-rsa", rsa.left(size))), QString())
            << size;
    const QByteArray ed = Ed25519Key().blob;
    // Sizes 0 to 50 of 51; at 15 the name is complete and no key follows.
    for (qsizetype size = 0; size < ed.size(); ++size)
        EXPECT_EQ(SshHostKeyText::KeyText(MakeKey("ssh-ed25519", ed.left(size))), QString())
            << size;

    // The huge lengths guard the bounds check: a 32-bit sum of position and length, 19 + FFFFFFFF,
    // would wrap to 18 and seem to lie within the 22 bytes. A colon in the name would blur the
    // border between the parts of the text.
    const QByteArray cases[] = {
        rsa + '\0',                                                // bytes behind the numbers
        SshString("ssh-rsa") + SshString("\x01"),                 // a number missing
        SshString("ssh-ed25519"),                                  // no key at all
        SshString("ssh-ed25519") + QByteArray("\xff\xff\xff\xff", 4) + "abc", // huge length
        QByteArray("\xff\xff\xff\xf0", 4) + "ssh-ed25519",         // huge name length
        SshString("bad:name") + SshString("x"),                    // separator in the name
        SshString("ssh ed25519") + SshString("x"),                 // blank in the name
    };
    // No algorithm is named, so the refusal must come from the blob and not from a mismatch of
    // names.
    for (const QByteArray& blob : cases)
        EXPECT_EQ(SshHostKeyText::KeyText(MakeKey(QString(), blob)), QString())
            << blob.toHex().toStdString();
    // A blob of another algorithm than the client names.
    EXPECT_EQ(SshHostKeyText::KeyText(MakeKey("ssh-rsa", ed)), QString());
}

} // namespace
