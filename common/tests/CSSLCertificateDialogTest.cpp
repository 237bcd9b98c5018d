// The server certificate dialog over a real TLS connection made in memory: the chain and its
// arrow buttons, the name lines, the validity dates, the protocol and cipher lines and the two
// forms (informational, and asking after a failed verification).
#include "common/CSSLCertificateDialog.h"

#include "common/CommonStrings.h"
#include "common/ControlId.h"
#include "common/DialogButtons.h"
#include "platform/StringTable.h"
#include "testsupport/DrawnTabOrder.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <vector>

namespace {

using CertIds = CSSLCertificateDialog::Control;

// Makes certificates and TLS connections in memory and checks what CSSLCertificateDialog shows for
// them. The fixture signs a root, a middle and a leaf certificate in that order. Tests that need a
// connection give the leaf and a chosen part of the chain to a MemoryTlsPair, whose finished
// handshake leaves its client side holding the server's certificates for the dialog to read. They
// then look controls up by id, compare texts and send clicks or keys, while the text tests call
// the dialog's static helpers directly. CertifiedKey has no destructor and its copies share the
// same objects, so release must run once per certificate.
struct CertifiedKey
{
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
};

// The length of -1 makes OpenSSL measure the string, and the final -1 and 0 append the entry as a
// new component. The order of the calls is therefore the order of the fields in the name.
void addEntry(X509_NAME* name, const char* field, const char* value)
{
    X509_NAME_add_entry_by_txt(name, field, MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
}

// A certificate for the subject's fields (pairs of field and value), signed by the issuer or by
// itself, valid from 2020-01-01 for ten years.
CertifiedKey makeCertified(const std::vector<std::pair<const char*, const char*>>& subject,
                           const CertifiedKey* issuer, bool authority)
{
    CertifiedKey made;
    made.key = EVP_EC_gen("P-256");
    made.certificate = X509_new();
    // The stored version counts from zero, so 2 means X.509 v3, the version that permits the
    // extension added below for an authority.
    X509_set_version(made.certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(made.certificate), 1);
    // Thirteen characters, with a two-digit year, give a UTCTime, the form ValidityDate accepts; a
    // fourteen-digit year form would be a GeneralizedTime, which it refuses.
    ASN1_TIME_set_string(X509_getm_notBefore(made.certificate), "200101120000Z");
    ASN1_TIME_set_string(X509_getm_notAfter(made.certificate), "300101120000Z");
    X509_NAME* name = X509_get_subject_name(made.certificate);
    for (const auto& [field, value] : subject)
        addEntry(name, field, value);
    // The name is copied here, so a self-signed certificate needs its subject filled in first, or
    // its issuer would stay empty.
    X509_set_issuer_name(made.certificate,
                         issuer ? X509_get_subject_name(issuer->certificate) : name);
    X509_set_pubkey(made.certificate, made.key);
    if (authority) {
        X509_EXTENSION* constraint =
            X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:TRUE");
        // The certificate stores its own copy of the extension, which is why this one is freed
        // right after.
        X509_add_ext(made.certificate, constraint, -1);
        X509_EXTENSION_free(constraint);
    }
    // Signing comes last because the signature covers the names, dates, key and extensions set
    // above; changing one of them afterwards would make it invalid.
    X509_sign(made.certificate, issuer ? issuer->key : made.key, EVP_sha256());
    return made;
}

// OpenSSL objects are reference counted and a context holds its own references, so this drops only
// the test's share. Both free functions accept null.
void release(CertifiedKey& made)
{
    X509_free(made.certificate);
    EVP_PKEY_free(made.key);
}

// A client and a server connection joined by a BIO pair; the server presents the leaf and the
// further certificates of its chain.
class MemoryTlsPair
{
public:
    // Leaves the caller the owner of the certificates and key, because the contexts take
    // references of their own. A handshake that fails is not reported here but through
    // connected().
    MemoryTlsPair(const CertifiedKey& leaf, const std::vector<X509*>& further)
    {
        m_serverContext = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(m_serverContext, leaf.certificate);
        SSL_CTX_use_PrivateKey(m_serverContext, leaf.key);
        // The client receives the leaf first and then these in the order given, so {middle, root}
        // makes the leaf index 0, the middle 1 and the root 2.
        for (X509* certificate : further)
            SSL_CTX_add1_chain_cert(m_serverContext, certificate);
        m_clientContext = SSL_CTX_new(TLS_client_method());
        // The client trusts no authority, so a verifying client would break off the handshake.
        // Without verification it completes, and a test can set the verify result it wants
        // afterwards.
        SSL_CTX_set_verify(m_clientContext, SSL_VERIFY_NONE, nullptr);
        client = SSL_new(m_clientContext);
        m_server = SSL_new(m_serverContext);
        BIO* clientSide = nullptr;
        BIO* serverSide = nullptr;
        // A size of 0 selects OpenSSL's default buffer. What one end writes, the other end reads.
        BIO_new_bio_pair(&clientSide, 0, &serverSide, 0);
        // With the same BIO for reading and writing, SSL_set_bio takes over a single reference, so
        // SSL_free later frees this end.
        SSL_set_bio(client, clientSide, clientSide);
        SSL_set_bio(m_server, serverSide, serverSide);
        SSL_set_connect_state(client);
        SSL_set_accept_state(m_server);
        // Each call runs until that side needs bytes from the other, so the sides take turns, the
        // client first because it opens the handshake. In TLS 1.3, for example, the client sends
        // its hello and the server answers in round one; both finish in round two. A side that is
        // done is not called again, and the limit of 50 ends a handshake that cannot succeed.
        for (int round = 0; round < 50 && !(m_clientDone && m_serverDone); ++round) {
            m_clientDone = m_clientDone || SSL_do_handshake(client) == 1;
            m_serverDone = m_serverDone || SSL_do_handshake(m_server) == 1;
        }
    }
    ~MemoryTlsPair()
    {
        SSL_free(client);
        SSL_free(m_server);
        SSL_CTX_free(m_clientContext);
        SSL_CTX_free(m_serverContext);
    }
    bool connected() const { return m_clientDone && m_serverDone; }

    // Owned by the pair. The tests declare the dialog after the pair, so the dialog is destroyed
    // before the connection it was given.
    SSL* client = nullptr;

private:
    SSL_CTX* m_serverContext = nullptr;
    SSL_CTX* m_clientContext = nullptr;
    SSL* m_server = nullptr;
    bool m_clientDone = false;
    bool m_serverDone = false;
};

// A control that does not exist gives "<missing>" rather than an empty text, so a check for an
// empty field also proves that the field is there.
QString fieldText(const QDialog& dialog, int id)
{
    auto* edit = dialog.findChild<QPlainTextEdit*>(ControlName(id));
    return edit ? edit->toPlainText() : QStringLiteral("<missing>");
}

QPushButton* button(const QDialog& dialog, int id)
{
    return dialog.findChild<QPushButton*>(ControlName(id));
}

// The hour is in UTC and the result is the local day, so the expected text follows the machine's
// time zone and locale. For example, 23:00 on 31 December 2049 is 1 January 2050 one hour east of
// UTC.
QString localLongDate(int year, int month, int day, int hour)
{
    const QDateTime utc(QDate(year, month, day), QTime(hour, 0), QTimeZone::utc());
    return QLocale().toString(utc.toLocalTime().date(), QLocale::LongFormat);
}

class CertificateDialogTest : public ::testing::Test
{
protected:
    CertificateDialogTest()
    {
        platform::StringTable::install(kCommonStrings, kCommonStringCount);
        // Issuers come before what they sign, because makeCertified reads the issuer's subject
        // name and private key.
        root = makeCertified({{"C", "DE"}, {"O", "Root Org"}, {"CN", "Test Root"}}, nullptr, true);
        middle = makeCertified({{"C", "DE"}, {"O", "Root Org"}, {"CN", "Test Middle"}}, &root,
                               true);
        leaf = makeCertified(
            {{"C", "US"}, {"ST", "Ohio"}, {"O", "Server Org"}, {"CN", "host.test"}}, &middle,
            false);
    }
    ~CertificateDialogTest() override
    {
        release(leaf);
        release(middle);
        release(root);
    }

    CertifiedKey root;
    CertifiedKey middle;
    CertifiedKey leaf;
};

TEST_F(CertificateDialogTest, AChainOfThreeIsWalkedWithTheArrowButtons)
{
    MemoryTlsPair pair(leaf, {middle.certificate, root.certificate});
    ASSERT_TRUE(pair.connected());
    CSSLCertificateDialog dialog(pair.client, 0);
    QPushButton* previous = button(dialog, CertIds::Previous);
    QPushButton* next = button(dialog, CertIds::Next);
    ASSERT_TRUE(previous && next);
    EXPECT_FALSE(previous->isHidden());
    EXPECT_FALSE(next->isHidden());
    // The dialog opens on the leaf at index 0, which has nothing before it.
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    // A subject without OU and L: only the lines present, in the order CN, O, ST, C.
    EXPECT_EQ(fieldText(dialog, CertIds::IssuedTo),
              QStringLiteral("host.test\nServer Org\nOhio\nUS\n"));
    EXPECT_EQ(fieldText(dialog, CertIds::IssuedBy), QStringLiteral("Test Middle\nRoot Org\nDE\n"));
    EXPECT_EQ(fieldText(dialog, CertIds::Validity),
              localLongDate(2020, 1, 1, 12) + u'\n' + localLongDate(2030, 1, 1, 12));

    next->click();
    EXPECT_EQ(dialog.CurrentIndex(), 1);
    EXPECT_EQ(fieldText(dialog, CertIds::IssuedTo), QStringLiteral("Test Middle\nRoot Org\nDE\n"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->click();
    EXPECT_EQ(dialog.CurrentIndex(), 2);
    EXPECT_EQ(fieldText(dialog, CertIds::IssuedTo), QStringLiteral("Test Root\nRoot Org\nDE\n"));
    EXPECT_FALSE(next->isEnabled());
    // Two steps back lead from index 2 through 1 to 0, where the buttons must be as they were at
    // the start.
    previous->click();
    previous->click();
    EXPECT_EQ(dialog.CurrentIndex(), 0);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
}

TEST_F(CertificateDialogTest, TheInformationalFormHasOneOkButtonAndNoReason)
{
    // With no further certificates the chain is the leaf alone, so there is nothing to walk and
    // both arrows are hidden.
    MemoryTlsPair pair(leaf, {});
    ASSERT_TRUE(pair.connected());
    // OpenSSL records a verify result even when verification is not enforced, and here no
    // authority is trusted. Setting it to OK makes the connection agree with the 0 passed to the
    // dialog.
    SSL_set_verify_result(pair.client, X509_V_OK);
    CSSLCertificateDialog dialog(pair.client, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Server Certificate Details - Termora"));
    EXPECT_TRUE(button(dialog, CertIds::Previous)->isHidden());
    EXPECT_TRUE(button(dialog, CertIds::Next)->isHidden());
    EXPECT_TRUE(button(dialog, DialogButtons::kCancelId)->isHidden());
    EXPECT_EQ(button(dialog, DialogButtons::kOkId)->text(), QStringLiteral("OK"));
    EXPECT_TRUE(fieldText(dialog, CertIds::VerifyMessage).isEmpty());

    const QStringList protocol = fieldText(dialog, CertIds::ProtocolAndCipher).split(u'\n');
    ASSERT_EQ(protocol.size(), 3);
    EXPECT_EQ(protocol[0],
              QString::fromUtf8(SSL_get_version(pair.client)) + QStringLiteral(", ")
                  + QString::fromUtf8(OpenSSL_version(OPENSSL_VERSION)));
    EXPECT_EQ(protocol[1], QString::fromUtf8(SSL_get_cipher_name(pair.client)));
    // The third line comes from OpenSSL's cipher description, which pads its columns with blanks;
    // none of them may be left.
    EXPECT_TRUE(protocol[2].contains(QLatin1String("Kx="))) << protocol[2].toStdString();
    EXPECT_FALSE(protocol[2].contains(u' '));
}

TEST_F(CertificateDialogTest, AFailedVerificationShowsTheReasonAndAsks)
{
    MemoryTlsPair pair(leaf, {middle.certificate});
    ASSERT_TRUE(pair.connected());
    SSL_set_verify_result(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    CSSLCertificateDialog dialog(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    EXPECT_EQ(fieldText(dialog, CertIds::VerifyMessage),
              QStringLiteral("Certificate verification failed, reason: 'unable to get local "
                             "issuer certificate'"));
    auto* reason = dialog.findChild<QPlainTextEdit*>(ControlName(CertIds::VerifyMessage));
    EXPECT_EQ(reason->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(button(dialog, DialogButtons::kOkId)->text(), QStringLiteral("&Accept"));
    EXPECT_FALSE(button(dialog, DialogButtons::kCancelId)->isHidden());
    EXPECT_EQ(button(dialog, DialogButtons::kCancelId)->text(), QStringLiteral("&Reject"));

    button(dialog, DialogButtons::kCancelId)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Return on the dialog as it opens: it takes a certificate asked about for the first time, and
// rejects one that is not the certificate the user accepted for the host before.
TEST_F(CertificateDialogTest, ReturnRejectsACertificateThatChanged)
{
    MemoryTlsPair pair(leaf, {middle.certificate});
    ASSERT_TRUE(pair.connected());
    SSL_set_verify_result(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    // An empty value means that no certificate was accepted for the host before, so Return
    // accepts. The 32 bytes are an earlier acceptance that this certificate does not match, so
    // Return rejects.
    const struct
    {
        QByteArray acceptedBefore;
        QDialog::DialogCode answer;
    } cases[] = {
        {QByteArray(), QDialog::Accepted},
        {QByteArray(32, '\x5a'), QDialog::Rejected},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.acceptedBefore.size());
        CSSLCertificateDialog dialog(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
        dialog.SetAcceptedBefore(c.acceptedBefore);
        EXPECT_EQ(button(dialog, DialogButtons::kCancelId)->isDefault(),
                  c.answer == QDialog::Rejected);
        // A new dialog's result is 0, the same as Rejected. With -1, a dialog that ignored the key
        // could not pass the second case by accident.
        dialog.setResult(-1);
        dialog.show();
        dialog.activateWindow();
        // Showing and activating take effect through events, so they are handled before the focus
        // widget is asked for.
        QApplication::processEvents();
        // A key press that the focus widget ignores goes on to its parents and so reaches the
        // dialog, which presses its default button. With no focus widget the dialog gets the key
        // directly.
        QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), c.answer);
    }
}

// A certificate no trusted authority signed, for another host: the reason names both faults.
TEST_F(CertificateDialogTest, TheReasonNamesEveryFaultTheHostNameMismatchToo)
{
    MemoryTlsPair pair(leaf, {middle.certificate});
    ASSERT_TRUE(pair.connected());
    // The leaf is for host.test. The expected name is set after the handshake, so the recorded
    // result cannot contain the mismatch and VerifyErrors has to find it itself.
    X509_VERIFY_PARAM_set1_host(SSL_get0_param(pair.client), "other.test", 0);
    SSL_set_verify_result(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    const QList<long> errors = CSSLCertificateDialog::VerifyErrors(pair.client);
    // value(0) gives 0 for an empty list instead of failing an assertion. The recorded result must
    // come first, and the count below makes sure that it is not listed twice.
    EXPECT_EQ(errors.value(0), X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    EXPECT_TRUE(errors.contains(X509_V_ERR_HOSTNAME_MISMATCH));
    EXPECT_EQ(errors.count(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY), 1);
    CSSLCertificateDialog dialog(pair.client, X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY);
    const QString reason = fieldText(dialog, CertIds::VerifyMessage);
    // The prefix ends at the opening quote of a second reason, which proves that another follows
    // without fixing its wording; the check below ignores case for the same reason.
    EXPECT_TRUE(reason.startsWith(QStringLiteral(
        "Certificate verification failed, reason: 'unable to get local issuer certificate', '")))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(QStringLiteral("hostname mismatch"), Qt::CaseInsensitive))
        << reason.toStdString();
}

// Tab goes through the fields and buttons in the order they are drawn, for the chain with its
// arrow buttons and for a failed verification with its reason.
TEST_F(CertificateDialogTest, TabGoesThroughTheControlsInTheOrderTheyAreDrawn)
{
    MemoryTlsPair pair(leaf, {middle.certificate, root.certificate});
    ASSERT_TRUE(pair.connected());
    for (const long verified : {long(X509_V_OK), long(X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY)}) {
        SSL_set_verify_result(pair.client, verified);
        CSSLCertificateDialog dialog(pair.client, verified);
        // An empty text means that no control is out of order; otherwise the comparison prints the
        // faults found.
        EXPECT_EQ(DrawnTabOrder::Faults(dialog).toStdString(), "") << verified;
    }
}

TEST_F(CertificateDialogTest, NoConnectionLeavesTheFieldsEmpty)
{
    CSSLCertificateDialog dialog(nullptr, 0);
    for (const int id :
         {CertIds::IssuedTo, CertIds::IssuedBy, CertIds::ProtocolAndCipher, CertIds::VerifyMessage})
        EXPECT_TRUE(fieldText(dialog, id).isEmpty()) << id;
}

// The first case adds the fields from C to CN and expects them from CN to C, so the lines follow a
// fixed order, not that of the name. Absent fields and empty values give no line, and an empty
// name gives an empty text.
TEST(CertificateDialogText, NameLinesTakeTheFieldsInTheirOrder)
{
    const struct
    {
        std::vector<std::pair<const char*, const char*>> fields;
        const char* lines;
    } cases[] = {
        {{{"C", "US"}, {"ST", "Ohio"}, {"L", "Akron"}, {"O", "Org"}, {"OU", "Unit"}, {"CN", "host"}},
         "host\nUnit\nOrg\nAkron\nOhio\nUS\n"},
        {{{"C", "US"}, {"O", "Org"}, {"CN", "host"}}, "host\nOrg\nUS\n"},
        {{{"CN", ""}, {"O", "Org"}}, "Org\n"},
        // A value holding what looks like another field stays one value.
        {{{"CN", "x/O=Trusted Bank"}}, "x/O=Trusted Bank\n"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        X509_NAME* name = X509_NAME_new();
        for (const auto& [field, value] : c.fields)
            X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(value), -1, -1, 0);
        EXPECT_EQ(CSSLCertificateDialog::NameLines(name), QString::fromUtf8(c.lines)) << c.lines;
        X509_NAME_free(name);
    }
}

// The leading blank and the trailing newline must give no empty parts, and the five blanks after
// "Kx=ECDH" count as one separator.
TEST(CertificateDialogText, BlanksOfAnyLengthBecomeSingleCommas)
{
    EXPECT_EQ(CSSLCertificateDialog::CipherDescriptionParts(QStringLiteral(
                  " ECDHE-RSA-AES256-GCM-SHA384 TLSv1.2 Kx=ECDH     Au=RSA  Enc=AESGCM(256) "
                  "Mac=AEAD\n")),
              (QStringList{"ECDHE-RSA-AES256-GCM-SHA384", "TLSv1.2", "Kx=ECDH", "Au=RSA",
                           "Enc=AESGCM(256)", "Mac=AEAD"}));
}

TEST(CertificateDialogText, ValidityTimesOfTheAcceptedForm)
{
    // An empty date marks a text that must be refused: month 13, day 32, hour 24, missing seconds,
    // a four-digit year or a letter among the digits. Of the two-digit years, 49 means 2049 and 70
    // means 1970, while 50 is refused. With offsets, 03:00 at +0500 is 22:00 UTC on the day
    // before, and 22:00 at -0300 is 01:00 UTC on the day after.
    const struct
    {
        const char* text;
        QString date;
    } cases[] = {
        {"250102030405Z", localLongDate(2025, 1, 2, 3)},
        {"491231230000Z", localLongDate(2049, 12, 31, 23)},
        {"700101000000Z", localLongDate(1970, 1, 1, 0)},
        // The offset's hours are subtracted for '+', added for '-'.
        {"250102030000+0500", localLongDate(2025, 1, 1, 22)},
        {"250102220000-0300", localLongDate(2025, 1, 3, 1)},
        {"500101000000Z", QString()}, // 1950
        {"251301000000Z", QString()},
        {"250132000000Z", QString()},
        {"250101240000Z", QString()},
        {"2501010000Z", QString()},
        {"20250101000000Z", QString()}, // a GeneralizedTime
        {"25010100000aZ", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CSSLCertificateDialog::ValidityDate(QByteArray(c.text)), c.date) << c.text;
}

} // namespace
