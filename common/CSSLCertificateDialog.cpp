/*
 * Fills a dialog with the names, validity dates and fingerprint of a TLS peer's certificates, the
 * negotiated cipher and the reasons a verification failed. The constructor does all the reading
 * from the SSL connection; what is needed later is kept as a referenced chain and a stored
 * fingerprint. Afterwards the arrow buttons only move an index through that chain, and each move
 * refills the same fields. ShowFingerprints and SetAcceptedBefore are optional calls that change a
 * dialog already built. The remaining functions are static and turn ASN.1 names, UTCTime texts,
 * cipher descriptions and verification results into text or lists without a dialog.
 */
#include "common/CSSLCertificateDialog.h"

#include "common/CertificateFingerprint.h"
#include "common/ControlId.h"
#include "common/DialogButtons.h"
#include "common/FormatString.h"
#include "common/ResourceText.h"

#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>

namespace {

constexpr std::uint16_t kCertificateCaption = 20374;      // "Server Certificate Details - %s"
constexpr std::uint16_t kCertificateVerifyFailed = 20560; // "Certificate verification failed, reason: '%s'"
constexpr std::uint16_t kCertificateChanged = 20971;      // "The server's certificate changed ..."

const QString kCertificateProgram = QStringLiteral("Termora");

QPlainTextEdit* makeField(QWidget* parent, int id, int lines)
{
    auto* edit = SetControlId(new QPlainTextEdit(parent), id);
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    const int lineHeight = edit->fontMetrics().lineSpacing();
    // With a line spacing of 16 and a frame width of 1, two lines give 16 * 2 + 2 * 1 + 8 = 42
    // pixels. The height is fixed, so longer text scrolls.
    edit->setFixedHeight(lineHeight * lines + 2 * edit->frameWidth() + 8);
    return edit;
}

QPushButton* makeButton(QWidget* parent, const QString& text, int id)
{
    return SetControlId(new QPushButton(text, parent), id);
}

// Two digits at the position as a number; -1 when they are not digits.
int twoDigits(const QByteArray& text, qsizetype at)
{
    // Too short a text gives -1 as well, so callers may ask for a position beyond the end.
    if (at + 2 > text.size())
        return -1;
    const char high = text[at];
    const char low = text[at + 1];
    if (high < '0' || high > '9' || low < '0' || low > '9')
        return -1;
    return (high - '0') * 10 + (low - '0');
}

} // namespace

QString CSSLCertificateDialog::TermoraCaption()
{
    return FormatString(LoadResourceString(kCertificateCaption), kCertificateProgram);
}

// The fields are made before any certificate is read, because ShowCertificate and
// ShowProtocolAndCipher write straight into them. The connection may be null: the certificate and
// protocol fields then stay empty. verifyResult only picks the buttons; the failure text depends
// on the result stored in the connection itself.
CSSLCertificateDialog::CSSLCertificateDialog(SSL* connection, long verifyResult, QWidget* parent,
                                             const QString& caption)
    : QDialog(parent), m_connection(connection), m_verifyResult(verifyResult)
{
    SetControlId(this, Control::Dialog);
    setWindowTitle(caption);

    auto* certificateGroup = new QGroupBox(QStringLiteral("Server Certificate:"), this);
    auto* certificateGrid = new QGridLayout(certificateGroup);
    m_issuedTo = makeField(certificateGroup, Control::IssuedTo, 6);
    m_issuedBy = makeField(certificateGroup, Control::IssuedBy, 6);
    m_validity = makeField(certificateGroup, Control::Validity, 2);
    certificateGrid->addWidget(new QLabel(QStringLiteral("Issued to:"), certificateGroup), 0, 0,
                               Qt::AlignTop);
    certificateGrid->addWidget(m_issuedTo, 0, 1);
    certificateGrid->addWidget(new QLabel(QStringLiteral("Issued by:"), certificateGroup), 1, 0,
                               Qt::AlignTop);
    certificateGrid->addWidget(m_issuedBy, 1, 1);
    certificateGrid->addWidget(
        new QLabel(QStringLiteral("Not valid before:\nNot valid after:"), certificateGroup), 2, 0,
        Qt::AlignTop);
    certificateGrid->addWidget(m_validity, 2, 1);
    m_certificateGrid = certificateGrid;

    auto* protocolGroup = new QGroupBox(this);
    auto* protocolGrid = new QGridLayout(protocolGroup);
    m_protocol = makeField(protocolGroup, Control::ProtocolAndCipher, 3);
    protocolGrid->addWidget(
        new QLabel(QStringLiteral("SSL/TLS version:\nCipher name:\nCipher details:"),
                   protocolGroup),
        0, 0, Qt::AlignTop);
    protocolGrid->addWidget(m_protocol, 0, 1);

    m_verifyMessage = makeField(this, Control::VerifyMessage, 2);
    m_verifyMessage->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QPalette red = m_verifyMessage->palette();
    red.setColor(QPalette::Text, QColor(255, 0, 0));
    m_verifyMessage->setPalette(red);

    // Made in the order they are drawn, which is the order Tab takes.
    m_previousButton = makeButton(this, QStringLiteral("<--"), Control::Previous);
    m_nextButton = makeButton(this, QStringLiteral("-->"), Control::Next);
    m_acceptButton = makeButton(this, QStringLiteral("&Accept"), DialogButtons::kOkId);
    m_rejectButton = makeButton(this, QStringLiteral("&Reject"), DialogButtons::kCancelId);
    m_acceptButton->setDefault(true);
    // An auto-default button takes over Enter when it gets the focus. Without this, tabbing to an
    // arrow would change what Enter does.
    for (QPushButton* button : {m_rejectButton, m_previousButton, m_nextButton})
        button->setAutoDefault(false);
    connect(m_acceptButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_rejectButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_previousButton, &QPushButton::clicked, this, &CSSLCertificateDialog::OnPrevious);
    connect(m_nextButton, &QPushButton::clicked, this, &CSSLCertificateDialog::OnNext);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_previousButton);
    buttons->addWidget(m_nextButton);
    buttons->addStretch(1);
    buttons->addWidget(m_acceptButton);
    buttons->addWidget(m_rejectButton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(certificateGroup);
    layout->addWidget(protocolGroup);
    layout->addWidget(m_verifyMessage);
    layout->addLayout(buttons);

    m_previousButton->hide();
    m_nextButton->hide();

    // The server's certificate first; the rest of the chain behind the arrow buttons.
    // The dialog keeps its own references: the connection may be closed while the dialog is
    // up (its loop runs timers), and the arrow buttons still show the chain.
    m_chain = connection ? X509_chain_up_ref(SSL_get_peer_cert_chain(connection)) : nullptr;
    if (m_chain) {
        m_chainLength = sk_X509_num(m_chain);
        // Sets m_index and fills the fields through the same path the arrow buttons use.
        ShowChainEntry(0);
        if (m_chainLength > 1) {
            m_previousButton->show();
            m_nextButton->show();
            m_previousButton->setEnabled(false);
        }
    } else if (X509* peer = connection ? SSL_get1_peer_certificate(connection) : nullptr) {
        ShowCertificate(peer);
        // SSL_get1_peer_certificate handed over a reference, which is released here. The fields
        // hold text made from the certificate, not the certificate itself.
        X509_free(peer);
    }

    // Must run before m_connection is cleared below, since it returns at once without a
    // connection.
    ShowProtocolAndCipher();
    // Kept as a member because SetAcceptedBefore needs it after the constructor, when the
    // connection is no longer available. It stays the server's fingerprint whichever chain entry
    // is shown.
    m_presentedFingerprint = CertificateFingerprint::Sha256(connection ? SSL_get0_peer_certificate(connection) : nullptr);
    // Nothing reads the connection once the dialog stands.
    m_connection = nullptr;

    if (m_verifyResult == 0) {
        // Only informs: one OK button in the middle.
        m_rejectButton->hide();
        m_acceptButton->setText(QStringLiteral("OK"));
        // The row holds the two arrows, a stretch and Accept at index 3, so the second stretch
        // goes in at index 4. Equal stretches on both sides centre the button as long as the
        // arrows are hidden.
        buttons->insertStretch(buttons->indexOf(m_acceptButton) + 1, 1);
    }

    const long result = connection ? SSL_get_verify_result(connection) : 0;
    if (result > 0) {
        // Every reason, not only the first: a certificate for another host that no authority
        // signed is both.
        QStringList reasons;
        for (const long error : VerifyErrors(connection))
            reasons.append(QString::fromUtf8(X509_verify_cert_error_string(error)));
        // The resource text supplies the outermost quotes and the separator the inner ones, so
        // reasons A and B read 'A', 'B'.
        m_verifyMessage->setPlainText(FormatString(LoadResourceString(kCertificateVerifyFailed),
                                                   reasons.join(QStringLiteral("', '"))));
    }
}

namespace {

// The slot of a verification's context that holds the list the errors go to.
int errorListIndex()
{
    static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// Called by OpenSSL during X509_verify_cert, for certificates that pass as well as for failures.
// The first argument, which tells the two apart, is ignored: the stored error code decides, and
// the contains test keeps a code met at several depths from being listed twice.
int collectVerifyError(int, X509_STORE_CTX* store)
{
    auto* errors = static_cast<QList<long>*>(X509_STORE_CTX_get_ex_data(store, errorListIndex()));
    const long error = X509_STORE_CTX_get_error(store);
    if (errors && error != X509_V_OK && !errors->contains(error))
        errors->append(error);
    // Go on, so that the later checks (the host name among them) report too.
    return 1;
}

} // namespace

// Runs a second verification in a context of its own, so the connection's stored result is not
// altered. Whenever that run cannot be set up, the list still carries the connection's own result
// if it is a failure.
QList<long> CSSLCertificateDialog::VerifyErrors(SSL* connection)
{
    QList<long> errors;
    if (!connection)
        return errors;
    // The chain is checked again with the connection's own settings, every failure noted in the
    // order the check meets them; the one the handshake kept comes last when the check missed it.
    const long result = SSL_get_verify_result(connection);
    const auto withResult = [&] {
        if (result != X509_V_OK && !errors.contains(result))
            errors.append(result);
        return errors;
    };
    X509* peer = SSL_get0_peer_certificate(connection);
    SSL_CTX* context = SSL_get_SSL_CTX(connection);
    X509_STORE_CTX* store = X509_STORE_CTX_new();
    // X509_STORE_CTX_free accepts null, so one exit serves all three cases. The peer and the
    // context are borrowed from the connection and are not freed.
    if (!peer || !context || !store) {
        X509_STORE_CTX_free(store);
        return withResult();
    }
    if (X509_STORE_CTX_init(store, SSL_CTX_get_cert_store(context), peer,
                            SSL_get_peer_cert_chain(connection))
        == 1) {
        // The defaults for checking a server come first and the connection's parameters are
        // applied over them, so that settings such as the expected host name take part in the
        // check.
        X509_STORE_CTX_set_default(store, "ssl_server");
        X509_VERIFY_PARAM_set1(X509_STORE_CTX_get0_param(store), SSL_get0_param(connection));
        // The context holds a bare pointer to the local list. That is sound because the context is
        // freed before this function returns.
        X509_STORE_CTX_set_ex_data(store, errorListIndex(), &errors);
        X509_STORE_CTX_set_verify_cb(store, collectVerifyError);
        // The return value is not used: the callback lets every error pass, so the collected list
        // is the outcome.
        X509_verify_cert(store);
    }
    X509_STORE_CTX_free(store);
    return withResult();
}

QString CSSLCertificateDialog::ChangedCertificateNotice(const QByteArray& accepted,
                                                       const QByteArray& presented)
{
    return FormatString(LoadResourceString(kCertificateChanged), CertificateFingerprint::Text(accepted),
                        CertificateFingerprint::Text(presented));
}

// Adds the field as row 3 of the certificate grid, below the validity dates. From then on
// m_fingerprint is set and ShowCertificate refreshes it with each chain entry; a second call does
// nothing.
void CSSLCertificateDialog::ShowFingerprints()
{
    if (m_fingerprint)
        return;
    QWidget* group = m_certificateGrid->parentWidget();
    m_fingerprint = makeField(group, Control::Fingerprint, 2);
    m_certificateGrid->addWidget(new QLabel(QStringLiteral("SHA-256 fingerprint:"), group), 3, 0,
                                 Qt::AlignTop);
    m_certificateGrid->addWidget(m_fingerprint, 3, 1);
    // Uses the entry now shown, so the call may also come after the user has moved along the
    // chain. Without a chain the stored server fingerprint is the one that belongs to the fields.
    m_fingerprint->setPlainText(CertificateFingerprint::Text(
        m_chain ? CertificateFingerprint::Sha256(sk_X509_value(m_chain, m_index)) : m_presentedFingerprint,
        16));
}

void CSSLCertificateDialog::SetAcceptedBefore(const QByteArray& fingerprint)
{
    if (fingerprint.isEmpty())
        return;
    // Enter must not take a certificate that changed: Reject is the default button.
    m_acceptButton->setDefault(false);
    // Clearing the default alone is not enough: an auto-default Accept would become the default
    // again on getting the focus.
    m_acceptButton->setAutoDefault(false);
    m_rejectButton->setDefault(true);
    const QString notice = ChangedCertificateNotice(fingerprint, m_presentedFingerprint);
    const QString reason = m_verifyMessage->toPlainText();
    m_verifyMessage->setPlainText(reason.isEmpty() ? notice : notice + u'\n' + reason);
    // One line more than the notice has line breaks, plus two for a reason, which may wrap. A
    // notice with 2 breaks and a reason gives 2 + 1 + 2 = 5 lines.
    const int lines = int(notice.count(u'\n')) + 1 + (reason.isEmpty() ? 0 : 2);
    m_verifyMessage->setFixedHeight(m_verifyMessage->fontMetrics().lineSpacing() * lines
                                    + 2 * m_verifyMessage->frameWidth() + 8);
}

// Gives back the references taken by X509_chain_up_ref together with the stack that holds them.
CSSLCertificateDialog::~CSSLCertificateDialog()
{
    if (m_chain)
        sk_X509_pop_free(m_chain, X509_free);
}

QString CSSLCertificateDialog::NameLines(const X509_NAME* name)
{
    static const int kFields[] = {NID_commonName,       NID_organizationalUnitName,
                                  NID_organizationName, NID_localityName,
                                  NID_stateOrProvinceName, NID_countryName};
    QString lines;
    if (!name)
        return lines;
    for (const int field : kFields) {
        // Searching from -1 finds the first entry of this kind, so of two organizational units
        // only the first is shown.
        const int index = X509_NAME_get_index_by_NID(name, field, -1);
        if (index < 0)
            continue;
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
        unsigned char* utf8 = nullptr;
        const int length = data ? ASN1_STRING_to_UTF8(&utf8, data) : -1;
        // The length is passed on, so a zero byte inside a value does not cut the text short. Zero
        // and the negative length of a failed conversion both add no line.
        if (length > 0)
            lines += QString::fromUtf8(reinterpret_cast<const char*>(utf8), length) + u'\n';
        // The conversion allocates the buffer anew for each field. After a failure the pointer is
        // still null, which OPENSSL_free accepts.
        OPENSSL_free(utf8);
    }
    return lines;
}

QStringList CSSLCertificateDialog::CipherDescriptionParts(const QString& description)
{
    QString reduced;
    bool inBlanks = false;
    for (const QChar c : description) {
        if (c.unicode() < 0x20 && c != u' ')
            continue;
        if (c == u' ') {
            inBlanks = true;
            continue;
        }
        // The comma is written only when a further character follows, so blanks at the end leave
        // none. " AB  Kx=any " becomes "AB,Kx=any".
        if (inBlanks && !reduced.isEmpty())
            reduced += u',';
        inBlanks = false;
        reduced += c;
    }
    return reduced.split(u',', Qt::SkipEmptyParts);
}

QString CSSLCertificateDialog::ValidityDate(const QByteArray& utcTime)
{
    // Twelve digits and the zone character are the least a valid text has; this also makes index
    // 12 readable below.
    if (utcTime.size() < 13)
        return QString();
    int fields[6];
    for (int i = 0; i < 6; ++i) {
        fields[i] = twoDigits(utcTime, i * 2);
        if (fields[i] < 0)
            return QString();
    }
    // 49 becomes 2049 and 50 becomes 1950, which the range test then refuses. Two-digit years 50
    // to 69 therefore give no date.
    const int year = fields[0] < 50 ? 2000 + fields[0] : 1900 + fields[0];
    if (year < 1970 || year > 2049 || fields[1] < 1 || fields[1] > 12 || fields[2] < 1
        || fields[2] > 31 || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
        return QString();
    // The test above lets 31 pass for every month; QDate refuses days such as 30 February.
    const QDate date(year, fields[1], fields[2]);
    if (!date.isValid())
        return QString();
    QDateTime moment(date, QTime(fields[3], fields[4], fields[5]), QTimeZone::utc());
    const char zone = utcTime[12];
    if (zone == '+' || zone == '-') {
        const int hours = twoDigits(utcTime, 13);
        const int minutes = twoDigits(utcTime, 15);
        // The sign is at index 12 and four digits follow, hence 17 characters in all.
        if (hours < 0 || minutes < 0 || utcTime.size() != 17)
            return QString();
        const int offset = (hours * 60 + minutes) * 60;
        // A zone ahead of UTC is subtracted to get UTC: 00:30 on 1 January at +0100 is 23:30 on 31
        // December.
        moment = moment.addSecs(zone == '+' ? -offset : offset);
    } else if (zone != 'Z' || utcTime.size() != 13) {
        return QString();
    }
    // Converted to local time before the date is taken, so the day shown can differ from the one
    // in the certificate.
    return QLocale().toString(moment.toLocalTime().date(), QLocale::LongFormat);
}

// Only reads the certificate and copies text out of it, so the caller keeps ownership and may free
// it afterwards.
void CSSLCertificateDialog::ShowCertificate(X509* certificate)
{
    m_issuedTo->setPlainText(NameLines(X509_get_subject_name(certificate)));
    m_issuedBy->setPlainText(NameLines(X509_get_issuer_name(certificate)));
    // A time of another ASN.1 type gives an empty text. The line break between the two dates is
    // still written, so each stays beside its label.
    auto timeText = [](const ASN1_TIME* time) {
        if (!time || ASN1_STRING_type(time) != V_ASN1_UTCTIME)
            return QString();
        return ValidityDate(QByteArray(reinterpret_cast<const char*>(ASN1_STRING_get0_data(time)),
                                       ASN1_STRING_length(time)));
    };
    m_validity->setPlainText(timeText(X509_get0_notBefore(certificate)) + u'\n'
                             + timeText(X509_get0_notAfter(certificate)));
    if (m_fingerprint)
        m_fingerprint->setPlainText(CertificateFingerprint::Text(CertificateFingerprint::Sha256(certificate), 16));
}

// The only place that changes m_index, which keeps the index and the displayed certificate in
// step. An index outside the chain changes nothing.
void CSSLCertificateDialog::ShowChainEntry(int index)
{
    if (!m_chain || index < 0 || index >= m_chainLength)
        return;
    m_index = index;
    ShowCertificate(sk_X509_value(m_chain, index));
}

// Writes up to three lines that match the labels beside the field: the protocol version with the
// OpenSSL library version, the cipher name and the cipher details. Without a current cipher only
// the first line appears.
void CSSLCertificateDialog::ShowProtocolAndCipher()
{
    if (!m_connection)
        return;
    const QString first = QString::fromUtf8(SSL_get_version(m_connection)) + QStringLiteral(", ")
        + QString::fromUtf8(OpenSSL_version(OPENSSL_VERSION));
    const SSL_CIPHER* cipher = SSL_get_current_cipher(m_connection);
    if (!cipher) {
        m_protocol->setPlainText(first);
        return;
    }
    char buffer[255] = {};
    if (SSL_CIPHER_description(cipher, buffer, sizeof buffer)) {
        QStringList parts = CipherDescriptionParts(QString::fromLatin1(buffer));
        const QString name = parts.value(0);
        // Part 0 is the name, already on its own line, and part 1 the protocol version, so the
        // details start at part 2.
        if (parts.size() > 2)
            parts = parts.mid(2);
        else
            parts.clear();
        m_protocol->setPlainText(first + u'\n' + name + u'\n' + parts.join(u','));
        return;
    }
    // Reached when OpenSSL gives no description; the key bits then stand in for the details.
    m_protocol->setPlainText(QStringLiteral("%1\n%2\n%3-bit")
                                 .arg(first, QString::fromUtf8(SSL_CIPHER_get_name(cipher)))
                                 .arg(SSL_CIPHER_get_bits(cipher, nullptr)));
}

// Going back from the last of three entries shows index 1 and enables both arrows; the next step
// reaches index 0 and disables this one.
void CSSLCertificateDialog::OnPrevious()
{
    if (m_index <= 0)
        return;
    ShowChainEntry(m_index - 1);
    if (m_index == 0)
        m_previousButton->setEnabled(false);
    if (m_chainLength > 1)
        m_nextButton->setEnabled(true);
}

// Mirrors OnPrevious: with three entries, the step to index 2 makes 2 + 1 >= 3 true and disables
// this arrow.
void CSSLCertificateDialog::OnNext()
{
    if (m_index + 1 >= m_chainLength)
        return;
    ShowChainEntry(m_index + 1);
    if (m_index + 1 >= m_chainLength)
        m_nextButton->setEnabled(false);
    if (m_index > 0)
        m_previousButton->setEnabled(true);
}
