/*
 * Checks how failureInWords() turns technical failures into sentences for the user, in the
 * language held by LocaleSettings. Given plain text, it finds a known English phrase inside the
 * message and replaces only that part. Given an Error, the kind and status decide first, and the
 * message is read only when the kind has no sentence of its own. The language is state shared by
 * the whole process, so each test sets it before it compares anything.
 */
#include "core/i18n/failure_in_words.h"

#include "core/i18n/app_locale.h"
#include "core/i18n/locale_settings.h"
#include "support/qt_print.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// The phrase is replaced together with the reason words after the number: "Transfer error: the
// server answered with status 403 Forbidden" keeps "Transfer error: " and loses "Forbidden". The
// reason may also be absent, as in the row for 401.
TEST(FailureInWords, StatusesNamedByTheHttpClientReadAsWhatHappened) {
    // Set explicitly because the expected sentences are English and an earlier test in the same
    // process may have chosen another language.
    LocaleSettings::instance().setLocale(AppLocale::en);
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("the server answered with status 412 Precondition Failed"), QStringLiteral("a file or folder of that name exists")},
        {QStringLiteral("Transfer error: the server answered with status 403 Forbidden"),
         QStringLiteral("Transfer error: the server does not allow this")},
        {QStringLiteral("the server answered with status 401"), QStringLiteral("the server did not accept the user name or password")},
        {QStringLiteral("the server answered with status 404 Not Found"), QStringLiteral("the server does not have it")},
        {QStringLiteral("the server answered with status 405 Method Not Allowed"),
         QStringLiteral("the server does not allow this action here")},
        {QStringLiteral("the server answered with status 409 Conflict"),
         QStringLiteral("it conflicts with what is on the server, for example a missing folder")},
        {QStringLiteral("the server answered with status 413 Payload Too Large"), QStringLiteral("it is too large for the server")},
        {QStringLiteral("the server answered with status 423 Locked"), QStringLiteral("it is locked on the server")},
        {QStringLiteral("the server answered with status 500 Internal Server Error"), QStringLiteral("the server ran into an error")},
        {QStringLiteral("the server answered with status 503 Service Unavailable"),
         QStringLiteral("the server cannot be reached right now; try again later")},
        {QStringLiteral("the server answered with status 507 Insufficient Storage"), QStringLiteral("the server has no space left")},
        {QStringLiteral("the server answered with status 418 I'm a teapot"), QStringLiteral("the server refused it (status 418)")},
        // What stands around it stays, marks that keep it apart in a right-to-left line included.
        {QStringLiteral("Exception: \u2068the server answered with status 412 Precondition Failed\u2069"),
         QStringLiteral("Exception: \u2068a file or folder of that name exists\u2069")},
        // A connection that broke off or was never made, as libcurl words it.
        {QStringLiteral("Recv failure: Connection reset by peer"), QStringLiteral("the connection to the server broke off")},
        {QStringLiteral("Transfer error: Send failure: Broken pipe"),
         QStringLiteral("Transfer error: the connection to the server broke off")},
        {QStringLiteral("transfer closed with 5 bytes remaining to read"), QStringLiteral("the connection to the server broke off")},
        {QStringLiteral("Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"),
         QStringLiteral("the server could not be reached")},
        // Failures that are not a status stay as they are.
        {QStringLiteral("could not connect to 127.0.0.1:9"), QStringLiteral("could not connect to 127.0.0.1:9")},
        {QStringLiteral("cannot make the folder /a: a file of that name exists"),
         QStringLiteral("cannot make the folder /a: a file of that name exists")},
        {QString(), QString()},
    };
    // The input is printed with a failure because the table has no other name for its rows.
    for (const auto& c : cases) EXPECT_EQ(failureInWords(c.text), c.shown) << c.text.toStdString();
}

// For a kind with a sentence of its own the whole message gives way, not just a phrase in it:
// "HTTP/1.1 507 Speicher voll" with status 507 becomes "the server has no space left" and nothing
// of the original remains. This keeps the result independent of the language the server or system
// library speaks.
TEST(FailureInWords, AnErrorReadsAsWhatItsKindSaysHoweverItIsWorded) {
    LocaleSettings::instance().setLocale(AppLocale::en);
    // The third value of an Error is the HTTP status and is given only with ErrorKind::httpStatus.
    // It outranks a number in the text: a message that says 500 with status 409 reads as the
    // conflict. The last row gives neither kind nor status, so the default kind has to fall back
    // to the message, where the phrase for 423 is found and "Transfer error: " is kept.
    const struct {
        Error error;
        QString shown;
    } cases[] = {
        // A server or proxy that words its refusal in its own language.
        {Error{QStringLiteral("Verboten"), ErrorKind::httpStatus, 403}, QStringLiteral("the server does not allow this")},
        {Error{QStringLiteral("HTTP/1.1 507 Speicher voll"), ErrorKind::httpStatus, 507}, QStringLiteral("the server has no space left")},
        // Words that name another status than the one answered do not mislead.
        {Error{QStringLiteral("the server answered with status 500"), ErrorKind::httpStatus, 409},
         QStringLiteral("it conflicts with what is on the server, for example a missing folder")},
        // A connection that failed reads as how it failed: in another language, without words,
        // or in the words of another way of failing.
        {Error{QStringLiteral("Verbindung abgelehnt"), ErrorKind::unreachable}, QStringLiteral("the server could not be reached")},
        {Error{QStringLiteral("Recv failure: Connection reset by peer"), ErrorKind::unreachable},
         QStringLiteral("the server could not be reached")},
        {Error{QStringLiteral("La connexion a été réinitialisée"), ErrorKind::connectionCut},
         QStringLiteral("the connection to the server broke off")},
        {Error{QStringLiteral("Failed to connect to 127.0.0.1 port 9"), ErrorKind::connectionCut},
         QStringLiteral("the connection to the server broke off")},
        {Error{QString(), ErrorKind::certificate}, QStringLiteral("the server's certificate was not accepted, so no secure connection was made")},
        {Error{QStringLiteral("SSL certificate problem: self-signed certificate"), ErrorKind::certificate},
         QStringLiteral("the server's certificate was not accepted, so no secure connection was made")},
        {Error{QStringLiteral("Operation timed out after 5000 milliseconds"), ErrorKind::timeout},
         QStringLiteral("the server did not answer in time")},
        {Error{QStringLiteral("Превышено время ожидания"), ErrorKind::timeout}, QStringLiteral("the server did not answer in time")},
        // A kind without words of its own reads as its message does.
        {Error{QStringLiteral("cannot create /a/b.part: Permission denied"), ErrorKind::localFile},
         QStringLiteral("cannot create /a/b.part: Permission denied")},
        {Error{QStringLiteral("Transfer error: the server answered with status 423 Locked")},
         QStringLiteral("Transfer error: it is locked on the server")},
    };
    for (const auto& c : cases) EXPECT_EQ(failureInWords(c.error), c.shown) << c.error.message.toStdString();
}

// Both overloads follow the chosen language, but recognising a phrase does not depend on it: the
// message is still searched for the English wording while the window is Russian.
TEST(FailureInWords, SpeaksTheWindowsLanguage) {
    LocaleSettings::instance().setLocale(AppLocale::ruRu);
    // Only the recognised phrase is translated. The prefix, already Russian, is carried over as it
    // stands, so the two join into one sentence.
    EXPECT_EQ(failureInWords(QStringLiteral("Ошибка: the server answered with status 412 Precondition Failed")),
              QStringLiteral("Ошибка: файл или папка с таким именем уже существует"));
    EXPECT_EQ(failureInWords(Error{QStringLiteral("Operation timed out"), ErrorKind::timeout}),
              QStringLiteral("сервер не ответил вовремя"));
    // Put back for tests that run later in the same process. The checks above are EXPECT and not
    // ASSERT, so this line is reached even when one of them fails.
    LocaleSettings::instance().setLocale(AppLocale::en);
}

}  // namespace
}  // namespace qm
