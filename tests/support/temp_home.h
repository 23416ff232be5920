#pragma once

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qm::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of one test, so that
// settings, logs and the database are real files that no other test sees.
class TempHome : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : kVariables) saved_.push_back(qgetenv(name));
        const QByteArray root = dir_.path().toUtf8();
        qputenv("HOME", root);
        qputenv("XDG_DATA_HOME", root + "/.local/share");
        qputenv("XDG_CONFIG_HOME", root + "/.config");
        qputenv("XDG_CACHE_HOME", root + "/.cache");
    }

    void TearDown() override {
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i].isNull()) qunsetenv(kVariables[i]);
            else qputenv(kVariables[i], saved_[i]);
        }
    }

    QString homePath() const { return dir_.path(); }

private:
    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
    QTemporaryDir dir_;
    std::vector<QByteArray> saved_;
};

}  // namespace qm::test
