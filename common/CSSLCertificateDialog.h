#pragma once
// The dialog that shows the certificate chain a TLS server presented, the negotiated protocol and
// cipher and, when the peer verification failed, why. With a failed verification it asks the
// user to accept or reject the certificate ("&Accept" / "&Reject"); with result 0 it only informs
// (one "OK" button). It changes nothing itself: the caller decides what the answer means.
//
// Controls keep their dialog ids (Control below) as object names, set and found through
// ControlId.h (left out here: the engine's include guard must meet <QDialog> first); the buttons
// Accept (or OK) and Reject are the dialog's "1" and "2" (DialogButtons).

#include <QDialog>
#include <QByteArray>
#include <QString>
#include <cstdint>

#include <openssl/types.h>

class QGridLayout;
class QPlainTextEdit;
class QPushButton;

class CSSLCertificateDialog : public QDialog
{
    Q_OBJECT

public:
    // The dialog's id and its controls' ids, the ids they keep as object names.
    struct Control
    {
        enum : std::uint16_t {
            Dialog = 327,
            IssuedTo = 1741,
            IssuedBy = 1742,
            Validity = 1745,
            ProtocolAndCipher = 1746,
            VerifyMessage = 1747, // red
            Fingerprint = 1748,   // the SHA-256 fingerprint of the certificate shown
            Previous = 1831,      // the previous certificate of the chain
            Next = 1832,          // the next one
        };
    };

    // The connection and its chain stay the caller's; the dialog lives within the caller's
    // handling of that connection. The caption is the calling program's (Termora's by default).
    CSSLCertificateDialog(SSL* connection, long verifyResult, QWidget* parent = nullptr,
                          const QString& caption = TermoraCaption());

    // Text 20374 with Termora's name.
    static QString TermoraCaption();
    ~CSSLCertificateDialog() override;

    // The lines of a name for the fields CN, OU, O, L, ST and C in that order, each ended by a
    // line break; absent or empty fields give no line. Read field by field: a '/' or "O=" inside
    // a value stays part of that value and cannot pose as a field of its own.
    static QString NameLines(const X509_NAME* name);
    // A cipher description reduced to its parts: control characters dropped, each run of blanks
    // one ',', a blank at the start dropped. Empty parts are left out.
    static QStringList CipherDescriptionParts(const QString& description);
    // Every reason the connection's peer chain fails verification, each once, in the order
    // found: the chain checked again against the connection's trust store and its verification
    // parameters (the host name or address included), the connection's own result first.
    static QList<long> VerifyErrors(SSL* connection);
    // The date of an ASN.1 UTCTime text (YYMMDDHHMMSS then 'Z' or +HHMM / -HHMM) in the long date
    // form of the user's locale; empty for any other text, a year outside 1970-2049 or a field
    // out of range.
    static QString ValidityDate(const QByteArray& utcTime);

    // The certificate group shows the SHA-256 fingerprint of the certificate shown, so that a
    // user can tell a certificate from another with the same names (a program that remembers no
    // accepted certificate asks at every connection).
    void ShowFingerprints();

    // The text of a certificate that is not the one the user accepted for the host before: says
    // so, with the SHA-256 fingerprints of both (as "AB:CD:...").
    static QString ChangedCertificateNotice(const QByteArray& accepted, const QByteArray& presented);
    // The server's certificate is not the one whose SHA-256 fingerprint the user accepted for the
    // host before: the verification message says so first, with both fingerprints, and Reject
    // becomes the default button (Enter rejects). Nothing when the fingerprint is empty.
    void SetAcceptedBefore(const QByteArray& fingerprint);

    int CurrentIndex() const { return m_index; }

private:
    void ShowCertificate(X509* certificate);
    void ShowChainEntry(int index);
    void ShowProtocolAndCipher();
    void OnPrevious();
    void OnNext();

    SSL* m_connection;
    long m_verifyResult;
    STACK_OF(X509)* m_chain = nullptr;
    int m_chainLength = 0;
    int m_index = 0;
    QByteArray m_presentedFingerprint; // SHA-256 of the server's certificate

    QPlainTextEdit* m_issuedTo;
    QPlainTextEdit* m_issuedBy;
    QPlainTextEdit* m_validity;
    QPlainTextEdit* m_protocol;
    QPlainTextEdit* m_verifyMessage;
    QPlainTextEdit* m_fingerprint = nullptr; // made by ShowFingerprints
    QGridLayout* m_certificateGrid;
    QPushButton* m_acceptButton;
    QPushButton* m_rejectButton;
    QPushButton* m_previousButton;
    QPushButton* m_nextButton;
};
