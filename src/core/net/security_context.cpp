/*
 * Makes, fingerprints and serialises the TLS identity. A fresh RSA key signs its own certificate,
 * both are encoded as DER and then wrapped as PEM text, and the fingerprint is computed from that
 * finished certificate text. The two JSON functions carry the same four strings to and from their
 * stored form. No state is shared between calls; OpenSSL objects live in owning pointers, so an
 * early return on failure frees them.
 */
#include "core/net/security_context.h"

#include "core/foundation/digest.h"
#include "core/foundation/openssl_ptr.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <ctime>
#include <optional>

namespace qm {
namespace {

constexpr int kKeyBits = 2048;
// Ten years of 365 days.
constexpr int kValidityDays = 3650;

// PEM with the given label as OpenSSL writes it (Base64 in 64-character lines), stored as the
// identity always was: the Base64 lines joined by `lineJoin`, and no line break after the end line.
std::optional<QString> toPem(const QByteArray& der, const char* label, const QString& lineJoin) {
    // A memory BIO collects the text and keeps owning it: the pointer read below points into the
    // BIO, so the text is copied into a QString before the BIO goes.
    const BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio) return std::nullopt;
    const auto* data = reinterpret_cast<const unsigned char*>(der.constData());
    if (PEM_write_bio(bio.get(), label, "", data, static_cast<long>(der.size())) <= 0) return std::nullopt;
    char* written = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &written);
    QString pem = QString::fromLatin1(written, length);
    // OpenSSL ends the text with a line break after the end line; this takes off that one
    // character.
    pem.chop(1);
    if (lineJoin == QStringLiteral("\n")) return pem;
    // Only breaks between Base64 lines are replaced; those after the begin line and before the end
    // line stay LF. With "\r\n", "BEGIN\nAAAA\nBBBB\nEND" has its outer breaks at 5 and 15, so the
    // 9 characters between them become "AAAA\r\nBBBB" and the result is
    // "BEGIN\nAAAA\r\nBBBB\nEND".
    const qsizetype firstBreak = pem.indexOf(QLatin1Char('\n'));
    const qsizetype lastBreak = pem.lastIndexOf(QLatin1Char('\n'));
    if (firstBreak < 0 || lastBreak <= firstBreak) return pem;
    QString base64Lines = pem.sliced(firstBreak + 1, lastBreak - firstBreak - 1);
    base64Lines.replace(QLatin1Char('\n'), lineJoin);
    return pem.first(firstBreak + 1) + base64Lines + pem.sliced(lastBreak);
}

// Runs an OpenSSL i2d function twice: with a null output it only returns the length, then it
// writes into a buffer of that size. An empty result means the object could not be encoded.
template <typename T, typename Encode>
QByteArray toDer(const T* object, Encode encode) {
    const int length = encode(object, nullptr);
    if (length <= 0) return {};
    QByteArray der(length, Qt::Uninitialized);
    // The encoder moves this pointer past what it wrote, so it has to be a variable apart from the
    // array's own data pointer.
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    encode(object, &out);
    return der;
}

Error opensslError(const char* step) {
    return Error{QStringLiteral("Could not create the TLS identity: %1 failed").arg(QString::fromLatin1(step))};
}

// Returns null when any step fails; the caller turns that into the error text.
EvpPKeyPtr generateRsaKey() {
    EvpPKeyCtxPtr context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) <= 0) return nullptr;
    if (EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), kKeyBits) <= 0) return nullptr;
    // 65537 is OpenSSL's default public exponent.
    EVP_PKEY* key = nullptr;
    if (EVP_PKEY_generate(context.get(), &key) <= 0) return nullptr;
    // The generated key is a raw pointer that the caller must free, so it goes straight into its
    // owner.
    return EvpPKeyPtr(key);
}

// Subject and issuer: CN, O, OU, L, S (state), C, each a PrintableString; only CN has a value.
bool addSubject(X509_NAME* name) {
    const std::pair<const char*, const char*> entries[] = {
        {"CN", "Parcelnet User"}, {"O", ""}, {"OU", ""}, {"L", ""}, {"ST", ""}, {"C", ""}};
    for (const auto& [field, value] : entries) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(value);
        // Position -1 appends the entry and set 0 gives it a component of its own, so the order of
        // the table is the order in the certificate's name.
        if (X509_NAME_add_entry_by_txt(name, field, V_ASN1_PRINTABLESTRING, bytes, static_cast<int>(strlen(value)),
                                       -1, 0) != 1) {
            return false;
        }
    }
    return true;
}

// The signature covers the version, serial number, validity, names and public key, so all of them
// must be set before the signing at the end. A field changed after that would make the signature
// invalid.
X509Ptr selfSignedCertificate(EVP_PKEY* key) {
    X509Ptr certificate(X509_new());
    if (!certificate) return nullptr;
    X509* x = certificate.get();
    if (X509_set_version(x, 2) != 1) return nullptr;  // version 3
    if (ASN1_INTEGER_set(X509_get_serialNumber(x), 1) != 1) return nullptr;
    // Both ends from one reading of the clock, so the validity is exactly 3650 days.
    std::time_t now = std::time(nullptr);
    if (!X509_time_adj_ex(X509_getm_notBefore(x), 0, 0, &now)) return nullptr;
    if (!X509_time_adj_ex(X509_getm_notAfter(x), kValidityDays, 0, &now)) return nullptr;
    if (!addSubject(X509_get_subject_name(x))) return nullptr;
    // Issuer equal to subject is what marks the certificate as self-issued. The subject must be
    // filled first, since the name is copied here as it stands.
    if (X509_set_issuer_name(x, X509_get_subject_name(x)) != 1) return nullptr;
    if (X509_set_pubkey(x, key) != 1) return nullptr;
    if (X509_sign(x, key, EVP_sha256()) <= 0) return nullptr;
    return certificate;
}

}  // namespace

Result<StoredSecurityContext> generateSecurityContext() {
    const EvpPKeyPtr key = generateRsaKey();
    if (!key) return opensslError("RSA key generation");
    const X509Ptr certificate = selfSignedCertificate(key.get());
    if (!certificate) return opensslError("certificate signing");

    const QByteArray privateDer = toDer(key.get(), i2d_PrivateKey);  // PKCS#1 for RSA keys
    const QByteArray publicDer = toDer(key.get(), i2d_PublicKey);    // PKCS#1 RSAPublicKey
    const QByteArray certificateDer = toDer(certificate.get(), i2d_X509);
    if (privateDer.isEmpty() || publicDer.isEmpty() || certificateDer.isEmpty()) return opensslError("DER encoding");

    const auto privatePem = toPem(privateDer, "RSA PRIVATE KEY", QStringLiteral("\n"));
    const auto publicPem = toPem(publicDer, "RSA PUBLIC KEY", QStringLiteral("\n"));
    // The certificate alone is joined by CRLF. Its fingerprint does not depend on that, as it is
    // taken over the decoded DER.
    const auto certificatePem = toPem(certificateDer, "CERTIFICATE", QStringLiteral("\r\n"));
    if (!privatePem || !publicPem || !certificatePem) return opensslError("PEM encoding");

    StoredSecurityContext context;
    context.privateKey = *privatePem;
    context.publicKey = *publicPem;
    context.certificate = *certificatePem;
    // Computed from the stored text rather than from `certificateDer`, so it goes through the same
    // steps as any later call on that text.
    context.certificateHash = calculateHashOfCertificate(context.certificate);
    return context;
}

QString calculateHashOfCertificate(const QString& certificatePem) {
    QString text = certificatePem;
    // A stored certificate mixes both line ends: CRLF between Base64 lines, LF next to the begin
    // and end lines. Making them all LF first leaves no stray CR after the split.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString base64;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Standard Base64 has no '-', so this test drops the begin and end lines and never a line
        // of data.
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("---"))) base64 += line;
    }
    const QByteArray der = QByteArray::fromBase64(base64.toLatin1());
    // The 32 bytes of SHA-256 become 64 digits. Upper case matters wherever fingerprints are
    // compared as text.
    return QString::fromLatin1(sha256(der).toHex().toUpper());
}

// An `ordered_json` keeps its keys in the order of insertion, so the order written here is the
// order in the output.
nlohmann::ordered_json toJson(const StoredSecurityContext& context) {
    return nlohmann::ordered_json{
        {"privateKey", context.privateKey.toStdString()},
        {"publicKey", context.publicKey.toStdString()},
        {"certificate", context.certificate.toStdString()},
        {"certificateHash", context.certificateHash.toStdString()},
    };
}

// Needs all four keys to be present with string values and returns those strings as they stand.
// Other keys are ignored.
Result<StoredSecurityContext> securityContextFromJson(const nlohmann::ordered_json& json) {
    if (!json.is_object()) return Error{QStringLiteral("The stored TLS identity is not a JSON object")};
    const auto text = [&](const char* key) -> std::optional<QString> {
        const auto it = json.find(key);
        if (it == json.end() || !it->is_string()) return std::nullopt;
        return QString::fromStdString(it->get<std::string>());
    };
    StoredSecurityContext context;
    // Pairs each key with the member it fills. The loop stops at the first key that is missing or
    // no string, and the error names that key.
    const std::pair<const char*, QString*> fields[] = {{"privateKey", &context.privateKey},
                                                       {"publicKey", &context.publicKey},
                                                       {"certificate", &context.certificate},
                                                       {"certificateHash", &context.certificateHash}};
    for (const auto& [key, field] : fields) {
        const auto value = text(key);
        if (!value) {
            return Error{QStringLiteral("The stored TLS identity lacks the text \"%1\"").arg(QString::fromLatin1(key))};
        }
        *field = *value;
    }
    return context;
}

}  // namespace qm
