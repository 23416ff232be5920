/*
 * Supplies the private key and certificate for the server's TLS. Files given by the caller are
 * read as they are. Without a given certificate, the one kept in the data folder is used; if there
 * is none yet, a P-256 key and a self-signed certificate are made in memory, written as PEM files
 * and returned. Later starts read them back, so clients can go on trusting the same certificate.
 */
#include "standin/server_identity.h"

#include "core/foundation/openssl_ptr.h"

#include <QFile>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace qm::standin {
namespace {

constexpr long kValidityDays = 825;

using ExtensionPtr = std::unique_ptr<X509_EXTENSION, OpensslDeleter<X509_EXTENSION, X509_EXTENSION_free>>;

Result<QByteArray> readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return Error{QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString())};
    return file.readAll();
}

Status writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions permissions) {
    QSaveFile file(path);
    // The permissions are set before the bytes go in, so that a private key does not lie under the
    // default ones even for a moment. The file takes its final name only on commit, so a failure
    // leaves an earlier file as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(permissions) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        return Error{QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString())};
    }
    return {};
}

QByteArray bioText(BIO* bio) {
    char* data = nullptr;
    // data points into the BIO's own buffer, so the bytes are copied before the caller frees the
    // BIO.
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, static_cast<qsizetype>(size));
}

bool addExtension(X509* certificate, int nid, const QByteArray& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is its own issuer, so it is passed as both issuer and subject.
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    const ExtensionPtr extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData()));
    // X509_add_ext adds a copy, so extension still frees its own object. The -1 appends it at the
    // end.
    return extension && X509_add_ext(certificate, extension.get(), -1) == 1;
}

Result<TlsIdentityPem> makeSelfSigned(const QString& address) {
    const EvpPKeyPtr key(EVP_EC_gen("P-256"));
    const X509Ptr certificate(X509_new());
    if (!key || !certificate) return Error{QStringLiteral("OpenSSL cannot make a key")};
    X509* x = certificate.get();
    std::time_t now = std::time(nullptr);
    const QByteArray commonName = QByteArrayLiteral("Quillmoss development backend");
    // This name belongs to the certificate and must not be freed here.
    X509_NAME* name = X509_get_subject_name(x);
    // The chain stops at the first step that fails, and its order matters. The subject must be
    // filled in before it is copied as the issuer, and signing comes last because it covers all
    // the other fields. Version 2 stands for X.509 v3, which extensions need, and the current time
    // serves as the serial number.
    const bool made =
        X509_set_version(x, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(x), static_cast<long>(now)) == 1 &&
        X509_time_adj_ex(X509_getm_notBefore(x), 0, 0, &now) && X509_time_adj_ex(X509_getm_notAfter(x), kValidityDays, 0, &now) &&
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.constData()),
                                   static_cast<int>(commonName.size()), -1, 0) == 1 &&
        X509_set_issuer_name(x, name) == 1 && X509_set_pubkey(x, key.get()) == 1 &&
        addExtension(x, NID_basic_constraints, "critical,CA:TRUE") &&
        addExtension(x, NID_subject_alt_name, "DNS:localhost,IP:" + address.toLatin1()) &&
        X509_sign(x, key.get(), EVP_sha256()) > 0;
    if (!made) return Error{QStringLiteral("OpenSSL cannot make a certificate for ") + address};

    const BioPtr keyBio(BIO_new(BIO_s_mem()));
    const BioPtr certificateBio(BIO_new(BIO_s_mem()));
    // No cipher is given, so the key is written unencrypted; on disk it relies on the file
    // permissions set in loadServerIdentity.
    if (!keyBio || !certificateBio || PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_X509(certificateBio.get(), x) != 1) {
        return Error{QStringLiteral("OpenSSL cannot write the certificate")};
    }
    // The key comes first, then the certificate. Both are plain byte arrays, so a swap would go
    // unnoticed by the compiler.
    return TlsIdentityPem{bioText(keyBio.get()), bioText(certificateBio.get())};
}

QString selfSignedKeyPath(const QDir& dataDir) { return dataDir.filePath(QStringLiteral("backend-key.pem")); }

}  // namespace

QString selfSignedCertificatePath(const QDir& dataDir) { return dataDir.filePath(QStringLiteral("backend-cert.pem")); }

Result<TlsIdentityPem> loadServerIdentity(const std::optional<QString>& certificateFile,
                                          const std::optional<QString>& keyFile, const QDir& dataDir,
                                          const QString& address) {
    const QString certificatePath = certificateFile.value_or(selfSignedCertificatePath(dataDir));
    const QString keyPath = keyFile.value_or(selfSignedKeyPath(dataDir));
    // address counts only when a certificate is made; one that is already kept is read back
    // without comparing it.
    if (!certificateFile && !QFile::exists(certificatePath)) {
        if (!dataDir.mkpath(QStringLiteral("."))) return Error{QStringLiteral("the data folder %1 cannot be made").arg(dataDir.path())};
        const Result<TlsIdentityPem> made = makeSelfSigned(address);
        if (!made.ok()) return made.error();
        // The key is written first because an existing certificate is the sign that the pair is
        // complete. If writing stops between the two, the next start finds no certificate and
        // makes a new pair.
        if (const Status written = writeFile(keyPath, made->privateKeyPem, QFileDevice::ReadOwner | QFileDevice::WriteOwner); !written) {
            return written.error();
        }
        // The certificate holds nothing secret and clients need it, so others may read it, unlike
        // the key.
        if (const Status written = writeFile(certificatePath, made->certificatePem,
                                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                                 QFileDevice::ReadOther);
            !written) {
            return written.error();
        }
        return made;
    }
    const Result<QByteArray> certificate = readFile(certificatePath);
    if (!certificate.ok()) return certificate.error();
    const Result<QByteArray> key = readFile(keyPath);
    if (!key.ok()) return key.error();
    return TlsIdentityPem{*key, *certificate};
}

}  // namespace qm::standin
