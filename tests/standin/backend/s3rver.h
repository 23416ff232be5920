#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace qm::test {

// npm's s3rver, an S3-compatible object store, on 127.0.0.1 and a free port with one bucket. It
// checks the signatures of presigned addresses with its fixed key pair.
class S3rver {
public:
    static constexpr const char* kBucket = "quillmoss";
    static constexpr const char* kAccessKey = "S3RVER";
    static constexpr const char* kSecretKey = "S3RVER";

    S3rver();
    ~S3rver();
    S3rver(const S3rver&) = delete;
    S3rver& operator=(const S3rver&) = delete;

    bool running() const { return failure_.isEmpty(); }
    // Why it is not running; "skip: ..." when node or npm is not installed.
    QString failure() const { return failure_; }
    QString url() const;  // http://127.0.0.1:PORT

private:
    QTemporaryDir data_;
    QProcess process_;
    quint16 port_ = 0;
    QString failure_;
};

}  // namespace qm::test
