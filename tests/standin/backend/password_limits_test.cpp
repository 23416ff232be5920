// Guessing a password: each number and each address may give a few wrong ones in a window, after
// which even the right password waits.
#include "standin_fixture.h"

#include <functional>

namespace qm::test {
namespace {

using PasswordLimits = StandinTest;

// Each case spends all but one wrong guess, signs in correctly, then makes the last wrong guess.
// That guess still gets 1001 and the next login gets 429, so the success in between neither uses
// up a guess nor gives any back.
TEST_F(PasswordLimits, WrongPasswordsUseUpTheNumbersOrTheAddresssBudgetAndThenEvenTheRightOneWaits) {
    const QString victim = QStringLiteral("13800000070");
    const QString bystander = QStringLiteral("13800000071");
    signUp(victim);
    token_.reset();
    signUp(bystander);
    // In the address case guesses 0 to 3 go to the victim, 4 to 7 to 13801000001, and 28 and 29 to
    // 13801000007. No number gets more than four, one short of the five that close a number, so
    // only the shared address can cause the refusal.
    const struct Case {
        const char* what;
        int wrongPasswords;
        std::function<QString(int)> guessedNumber;
        const char* refusal;
        bool bystanderSignsIn;
    } cases[] = {
        {"one number", 5, [&](int) { return victim; },
         "too many wrong passwords were given for this number; try again in 15 minutes", true},
        {"one address, at most four per number, most of them no account's", 30,
         [&](int n) { return n < 4 ? victim : QStringLiteral("1380100%1").arg(n / 4, 4, 10, QLatin1Char('0')); },
         "too many wrong passwords were given from this address; try again in 15 minutes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new start forgets the budgets; the accounts stay.
        standin::StandinOptions options;
        options.address = QStringLiteral("127.0.0.1");
        options.dataDir = data_.path();
        startStandin(options);
        token_.reset();
        for (int n = 0; n < c.wrongPasswords - 1; ++n) {
            EXPECT_EQ(await(accountApi_->login(c.guessedNumber(n), QStringLiteral("guess-%1").arg(n))).code, 1001) << n;
        }
        EXPECT_TRUE(await(accountApi_->login(victim, QStringLiteral("secret-1"))).isSuccess()) << "one guess is left";
        EXPECT_EQ(await(accountApi_->login(c.guessedNumber(c.wrongPasswords - 1), QStringLiteral("last guess"))).code, 1001);

        // Cleared so that the check below can tell whether the refused login set a token.
        token_.reset();
        const Resp right = await(accountApi_->login(victim, QStringLiteral("secret-1")));
        EXPECT_EQ(right.code, 429);
        EXPECT_EQ(right.msg, QString::fromLatin1(c.refusal));
        EXPECT_FALSE(token_.has_value());
        EXPECT_EQ(await(accountApi_->login(bystander, QStringLiteral("secret-1"))).isSuccess(), c.bystanderSignsIn);
    }
}

}  // namespace
}  // namespace qm::test
