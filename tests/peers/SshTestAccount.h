#pragma once
// A system account for SSH logins by password and keyboard-interactive, made for one test with a
// random password and removed afterwards. Only root can make one; the name carries the process
// id, so tests that run at the same time do not share (or remove) each other's account.

#include <QString>

class SshTestAccount
{
public:
    SshTestAccount() = default;
    ~SshTestAccount();
    SshTestAccount(const SshTestAccount&) = delete;
    SshTestAccount& operator=(const SshTestAccount&) = delete;

    static bool possible();
    // The user a test logs in as: this account (made on first use) when it can be made, else the
    // current user, who can only log in by public key. Empty (with the reason in `error` when
    // something failed) when there is none; no reason when a password login needs the account
    // and it cannot be made.
    QString loginUser(bool needPassword, QString& error);
    // True once the account exists with its password; else the reason in `error`.
    bool make(QString& error);
    QString name() const { return m_name; }
    QString password() const { return m_password; }

private:
    QString m_name;
    QString m_password;
    bool m_made = false;
};
