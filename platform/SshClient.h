#pragma once
// SSH client that runs over its owner's connection.
//
// The client opens no connection of its own. The SSH library reads and writes one end of a socket
// pair (SshSocketPair); the client moves the bytes between the other end and two byte queues:
// what the library wants to send is handed to the owner's onSend (the owner writes it to its own
// socket, which may run through a proxy), and what it needs is asked of the owner's onReceive (or
// pushed with putReceived). Every step happens inside a call of the owner, on the GUI thread; the
// library runs without blocking, and the client has no thread or timer of its own. The owner
// calls receiveData whenever raw bytes have arrived: that runs the key exchange, the login and the
// channel, and returns the host's decrypted bytes.
//
// The programs' session drives its SSH layer by these operations, one to one:
//   active test ........................ active()
//   server software name ............... serverSoftwareName()
//   software name ...................... setSoftwareName()
//   user name, password ................ setUserName(), setPassword()
//   key storage (put none to release) .. setPrivateKey()
//   logon mask (2, 4, 16) .............. setAuthenticationMethods()
//   terminal information object ........ setTerminalInfo() (type, columns, rows, modes)
//   start over the socket .............. open()
//   pull decrypted data ................ receiveData(maximum count)
//   send typed data .................... sendData()
//   keep-alive, re-key ................. sendKeepAlive(), renegotiate()
//   close .............................. close()
// and its events arrive as virtual calls:
//   raw bytes to send .................. onSend(bytes)
//   raw bytes wanted ................... onReceive(maximum count) -> bytes
//   connection ended ................... onClosed()
//   connection failed .................. onError(code), code as in SshError.h
//   server host key .................... onServerKey(key) -> answer
//   a login method failed .............. onAuthenticationFailed(method bit)
//   keyboard-interactive prompts ....... onKeyboardInteractive(...)
//   decrypted data from the host ....... onData(bytes)
//   password prompt .................... onPasswordPrompt(prompt, answer)
// Beyond those, the host name and port and the known-hosts file (OpenSSH's format) are set for
// the host key check, and setWindowSize tells the server a new terminal size.
//
// What the connection uses comes from these settings only: the library reads no OpenSSH client
// configuration and no known-hosts file but the one given. Host keys and user keys are signed
// with SHA-2 where the server can (RSA as "rsa-sha2-512" or "rsa-sha2-256"); a server that knows
// only SHA-1 "ssh-rsa" is still served, that scheme offered last.
//
// What the library (libssh 0.10) cannot do: name this side's software in the version line (it
// sends its own name, "SSH-2.0-libssh_<version>"), and send the terminal modes with the
// pseudo-terminal request, which it does only from 0.11 on (looked up when the shell opens).
//
// Time-outs: each step of the connection (the key exchange, the login, the shell's set-up) may be
// given a time; the owner's timer calls checkTimeout, which ends a connection whose step has run
// past it with that step's error. The time the owner spends in onServerKey,
// onAuthenticationFailed, onKeyboardInteractive and onPasswordPrompt (where it asks its user) is
// not counted.
//
// Host keys: the server's key is looked up in the known-hosts file and always shown to onServerKey
// with its SHA-256 fingerprint and whether it is unknown, known or changed; the default answer
// accepts only a known key. Accept-and-save records the key (a changed key's old entry goes).
//
// Secrets: the password, the key's pass phrase and keyboard-interactive answers are kept in
// buffers of the client's own, never traced, and wiped once the login no longer needs them.
//
// The owner must not destroy the client from inside one of its events; close() may be called
// there.

#include "platform/SshError.h"
#include "platform/SshHostKey.h"
#include "platform/SshSocketPair.h"
#include "platform/SshTerminalInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_key_struct;

namespace platform {

class SshPrivateKey;

class SshClient
{
public:
    // Login methods, as bits of the mask.
    enum AuthMethod : int {
        AUTH_PUBLIC_KEY = 2,
        AUTH_PASSWORD = 4,
        AUTH_KEYBOARD_INTERACTIVE = 16,
    };

    enum class State {
        Idle,           // not opened yet
        Connecting,     // version exchange and key exchange
        Authenticating, // login
        OpeningShell,   // channel, pseudo-terminal and shell
        Running,        // the shell runs
        Closed,         // ended (closed by either side or failed)
    };

    struct Prompt
    {
        QString text;
        bool echo = false;
    };

    SshClient();
    virtual ~SshClient();
    SshClient(const SshClient&) = delete;
    SshClient& operator=(const SshClient&) = delete;

    // Settings, made before open().
    void setUserName(const QString& user) { m_user = user; }
    void setPassword(const QString& password);
    void setPrivateKey(std::shared_ptr<const SshPrivateKey> key) { m_key = std::move(key); }
    // A mask of AuthMethod bits, tried in the order public key, password, keyboard-interactive.
    void setAuthenticationMethods(int mask) { m_methods = mask; }
    // The name of this side's software. The library sends its own in the version line.
    void setSoftwareName(const QString& name) { m_softwareName = name; }
    void setTerminalInfo(const SshTerminalInfo& terminal) { m_terminal = terminal; }
    // The host as the user named it and the port, for the known-hosts entries.
    void setHost(const QString& host, unsigned port);
    void setKnownHostsFile(const QString& file) { m_knownHostsFile = file; }
    // The most time each step of the connection may take (zero or less: no limit).
    void setStepTimeout(std::chrono::milliseconds timeout) { m_stepTimeout = timeout; }

    // From open() until the connection ends.
    bool active() const;
    State state() const { return m_state; }
    // The server's version line (without CR LF); empty before the version exchange.
    QString serverSoftwareName() const { return m_serverName; }
    // The last error code reported to onError; 0 when none.
    int lastError() const { return m_lastError; }

    // Starts the connection: the version line goes out at once. False (with onError) when the
    // library cannot start a session or the client was opened before.
    bool open();
    // Runs the connection on with the raw bytes at hand and returns at most maxCount decrypted
    // bytes from the host (empty when none are waiting).
    QByteArray receiveData(int maxCount);
    // Queues typed bytes for the shell; they go out as the channel's window allows. False when
    // the shell is not running.
    bool sendData(const QByteArray& bytes);
    // Tells the server a new terminal size (sent once the shell runs).
    bool setWindowSize(int columns, int rows);
    // A keep-alive message to the server (one it needs not answer); false when not running.
    bool sendKeepAlive();
    // Starts a key re-exchange with the server (typing and output wait while it runs, then go
    // on); false when the shell is not running.
    bool renegotiate();
    // Ends the connection (a disconnect message goes out). onClosed does not follow.
    void close();
    // Runs the connection on with the raw bytes at hand; when its step is still not done past the
    // step time-out, the connection ends with that step's error (onError, then onClosed) and the
    // result is true. Inside one of the client's calls (an event of the owner) it does nothing.
    bool checkTimeout();

    // Raw bytes from the server, for owners that push rather than answer onReceive. They are
    // used at the next call that runs the connection (receiveData).
    void putReceived(const QByteArray& raw);

protected:
    virtual void onSend(const QByteArray& raw);
    // Default: nothing (the owner pushes with putReceived).
    virtual QByteArray onReceive(int maxCount);
    virtual void onClosed();
    virtual void onError(int code);
    // Default: accept a known key, reject any other.
    virtual SshHostKeyAnswer onServerKey(const SshHostKey& key);
    virtual void onAuthenticationFailed(int method);
    // Fills one answer per prompt and returns true; false cancels the login. Default: false.
    virtual bool onKeyboardInteractive(const QString& name, const QString& instruction,
                                       const QList<Prompt>& prompts, QStringList& answers);
    // True when the bytes are taken here; false (the default) keeps them for receiveData.
    virtual bool onData(const QByteArray& bytes);
    // The password for the password login when none was set; false cancels. Default: false.
    virtual bool onPasswordPrompt(const QString& prompt, QString& answer);

private:
    void setState(State state);
    void run();
    // Moves the owner's bytes toward the library and the library's toward the owner; true when
    // any moved.
    bool pump();
    void pullIncoming();
    void flushOutgoing();
    // One step of the connection: true when it made progress, false when it waits for bytes.
    bool step();
    bool stepHandshake();
    bool configure();
    bool checkHostKey();
    bool stepAuthenticate();
    void listMethods();
    void nextMethod();
    int runPublicKey();
    int runPassword();
    int runKeyboardInteractive();
    bool stepOpenShell();
    int requestPty();
    bool stepRunning();
    void sendKeepAliveMessage();
    void startKeyReexchange();
    bool connectionLost() const;
    void failAt(SshStep step);
    void fail(int code);
    void finish(bool byHost);
    void sendDisconnect();
    void releaseSession();
    void wipeLoginSecrets();
    // The step of the connection under way, when it is one that has a time (none while the shell
    // runs, before the start and after the end).
    std::optional<SshStep> runningStep() const;
    // The password login was answered with a request for a new password.
    bool passwordChangeRequested() const;

    // While one lives, the owner asks its user: the step's time stands still.
    class UserAnswer
    {
    public:
        explicit UserAnswer(SshClient& client);
        ~UserAnswer();
        UserAnswer(const UserAnswer&) = delete;
        UserAnswer& operator=(const UserAnswer&) = delete;

    private:
        SshClient& m_client;
        std::chrono::steady_clock::time_point m_start;
    };

    QString m_user;
    QString m_password;
    std::shared_ptr<const SshPrivateKey> m_key;
    int m_methods = AUTH_PASSWORD;
    QString m_softwareName;
    SshTerminalInfo m_terminal;
    QString m_host;
    unsigned m_port = 22;
    QString m_knownHostsFile;

    State m_state = State::Idle;
    QString m_serverName;
    int m_lastError = 0;
    std::chrono::milliseconds m_stepTimeout {0};
    std::chrono::steady_clock::time_point m_stepDeadline; // of the step under way

    ssh_session_struct* m_session = nullptr;
    ssh_channel_struct* m_channel = nullptr;
    ssh_key_struct* m_loginKey = nullptr; // the user's key while the public-key login runs
    SshSocketPair m_pair;

    QByteArray m_incoming; // from the owner, not yet taken by the library
    QByteArray m_outgoing; // from the library, not yet handed to the owner
    QByteArray m_received; // decrypted, not yet taken
    QByteArray m_toSend;   // typed, not yet taken by the channel

    // Login.
    QList<int> m_pendingMethods;
    int m_method = 0;             // 0: none yet, the server's list of methods is asked for
    bool m_methodStarted = false; // the running method's first call was made
    bool m_cancelled = false;
    QByteArray m_secret; // the password of the running password login, UTF-8

    // Shell set-up: 0 channel, 1 pseudo-terminal, 2 shell.
    int m_shellStep = 0;
    bool m_sizePending = false;
    bool m_keepAliveWanted = false;
    bool m_rekeyWanted = false;

    bool m_handshaken = false; // keys exchanged: a disconnect message can go out
    bool m_running = false;  // inside run()
    bool m_closing = false;  // close() was called inside run()
    bool m_notifyError = false;
    bool m_notifyClosed = false;
};

} // namespace platform
