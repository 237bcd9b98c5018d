/*
 * The failure codes of one connection sit in a vector attached to the SSL object as ex data. Note
 * creates it on the first failure and adds to it, Texts turns the codes into words, and OpenSSL
 * frees it with the connection.
 */
#include "common/TlsVerifyReasons.h"

#include <algorithm>
#include <vector>

namespace {

using Codes = std::vector<int>;

void freeCodes(void* /*parent*/, void* codes, CRYPTO_EX_DATA* /*data*/, int /*index*/, long /*argl*/,
               void* /*argp*/)
{
    delete static_cast<Codes*>(codes);
}

} // namespace

int TlsVerifyReasons::Index()
{
    // Registered once, on first use, even with several threads; a negative index means failure,
    // which both callers test.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, freeCodes);
    return index;
}

void TlsVerifyReasons::Note(X509_STORE_CTX* store)
{
    auto* connection = static_cast<SSL*>(
        X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    if (connection == nullptr || Index() < 0)
        return;
    auto* codes = static_cast<Codes*>(SSL_get_ex_data(connection, Index()));
    if (codes == nullptr) {
        codes = new Codes;
        if (SSL_set_ex_data(connection, Index(), codes) != 1) {
            // Not attached, so freeCodes will not get this vector.
            delete codes;
            return;
        }
    }
    const int error = X509_STORE_CTX_get_error(store);
    if (std::find(codes->begin(), codes->end(), error) == codes->end())
        codes->push_back(error);
}

QStringList TlsVerifyReasons::Texts(const SSL* connection)
{
    QStringList texts;
    if (connection == nullptr || Index() < 0)
        return texts;
    const auto* codes = static_cast<const Codes*>(SSL_get_ex_data(connection, Index()));
    if (codes == nullptr)
        return texts;
    for (int code : *codes)
        texts << QString::fromUtf8(X509_verify_cert_error_string(code));
    return texts;
}
