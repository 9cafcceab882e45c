// The sign-in screen's and the reset sheet's own rules, without widgets, and
// the reset requests against the stub server.
#include "Await.h"
#include "CutAnswers.h"
#include "ShellFixture.h"
#include "StubServer.h"
#include "shell/LoginModel.h"

#include <QJsonDocument>
#include <QSignalSpy>

using namespace TestSupport;

// Each typed text goes through the filter, and its expected result goes through once more, so the
// rule must also be stable: "12a3b4" gives "1234", and "1234" stays "1234". The limit applies
// after the other characters are dropped, which is why "12 34 56" keeps all six digits.
TEST(ResetCode, KeepsNumbersOnlyAndAtMostSix)
{
    struct Case {
        QString typed;
        QString want;
    };
    // The limit counts whole characters, not UTF-16 units. The seven bold digits of the last case
    // take 14 units, and the six that are kept take 12; cutting at six units would leave only
    // three of them.
    const Case cases[] = {
        {QStringLiteral("12a3b4"), QStringLiteral("1234")},
        {QStringLiteral("1234567"), QStringLiteral("123456")},
        {QStringLiteral("12 34 56"), QStringLiteral("123456")},
        {QStringLiteral("123456"), QStringLiteral("123456")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("abc"), QStringLiteral("")},
        {QStringLiteral("١٢٣"), QStringLiteral("١٢٣")},            // Arabic-Indic digits are numbers too
        {QStringLiteral("1½2"), QStringLiteral("1½2")},              // a numeric sign
        {QStringLiteral("１２３４５６７"), QStringLiteral("１２３４５６")}, // full-width digits
        {QStringLiteral("12\n34\t56 78"), QStringLiteral("123456")},
        {QStringLiteral("𝟏𝟐𝟑"), QStringLiteral("𝟏𝟐𝟑")},            // digits outside the BMP count as one each
        {QStringLiteral("𝟏𝟐𝟑𝟒𝟓𝟔𝟕"), QStringLiteral("𝟏𝟐𝟑𝟒𝟓𝟔")},
    };
    for (const Case &c : cases) {
        // Puts the typed text into a failure's message, as the expectations below are shared by
        // all the cases.
        SCOPED_TRACE(c.typed.toStdString());
        EXPECT_EQ(SignInRules::filterResetCode(c.typed), c.want);
        EXPECT_EQ(SignInRules::filterResetCode(c.want), c.want) << "filtering again changes nothing";
    }
}

TEST(ResetEmail, TrimsSpacesAndTabsButNotLineBreaks)
{
    // The no-break space (U+00A0) and the em space (U+2003) go along with the plain space and the
    // tab.
    EXPECT_EQ(SignInRules::trimResetEmail(QStringLiteral(" \t a@b.ru \u00A0\u2003")), QStringLiteral("a@b.ru"));
    // QString::trimmed() would strip these line breaks too, so it cannot stand in for this rule.
    EXPECT_EQ(SignInRules::trimResetEmail(QStringLiteral("\na@b.ru\n")), QStringLiteral("\na@b.ru\n"));
    EXPECT_EQ(SignInRules::trimResetEmail(QStringLiteral(" a b ")), QStringLiteral("a b"));
    // Qt treats a null and an empty string as equal, so the result may be either.
    EXPECT_EQ(SignInRules::trimResetEmail(QStringLiteral("  ")), QString());
}

// Both rules sit in one call that returns at most one message. The pair "12345" and "other!"
// breaks both, and the length is the one reported, so the user is not told about the repetition
// before the password is long enough.
TEST(NewPassword, LengthFirstThenRepetition)
{
    struct Case {
        QString password;
        QString confirmation;
        // std::nullopt means the pair is accepted; otherwise this is the text shown to the user.
        std::optional<QString> want;
    };
    const QString tooShort = QStringLiteral("Пароль должен быть минимум 6 символов");
    const QString differ = QStringLiteral("Пароли не совпадают");
    // Length is counted in visible characters. Each thumb with its skin tone takes four UTF-16
    // units, so "👍🏽👍🏽abc" has 11 units but five characters; the five accented letters take ten
    // units. Both are too short. The last pair shows that passwords are compared untrimmed: one
    // trailing space makes them differ.
    const Case cases[] = {
        {QStringLiteral("12345"), QStringLiteral("12345"), tooShort},
        {QStringLiteral("12345"), QStringLiteral("other!"), tooShort},
        {QStringLiteral("123456"), QStringLiteral("123456"), std::nullopt},
        {QStringLiteral("123456"), QStringLiteral("123457"), differ},
        {QStringLiteral("пароль"), QStringLiteral("пароль"), std::nullopt},
        // Five characters as the user sees them, more code units.
        {QStringLiteral("👍🏽👍🏽abc"), QStringLiteral("👍🏽👍🏽abc"), tooShort},
        {QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301"), QStringLiteral("e\u0301e\u0301e\u0301e\u0301e\u0301"), tooShort},
        {QStringLiteral("abcdef"), QStringLiteral("abcdef "), differ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        EXPECT_EQ(SignInRules::checkNewPassword(c.password, c.confirmation), c.want);
    }
}

// In each of the three rules the first argument switches the button off, whatever the fields hold.
// The rules differ in what counts as filled: signing in takes the fields as they are, sending a
// code looks at the trimmed e-mail.
TEST(Buttons, Enablement)
{
    using namespace SignInRules;
    EXPECT_TRUE(canSubmit(false, QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_TRUE(canSubmit(false, QStringLiteral(" "), QStringLiteral(" "))) << "spaces count as filled";
    EXPECT_FALSE(canSubmit(true, QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(canSubmit(false, QString(), QStringLiteral("b")));
    EXPECT_FALSE(canSubmit(false, QStringLiteral("a"), QString()));

    EXPECT_TRUE(canSendCode(false, QStringLiteral(" a@b ")));
    // Only blanks are left here, and trimming makes them empty, unlike the single spaces that
    // canSubmit accepts above.
    EXPECT_FALSE(canSendCode(false, QStringLiteral(" \t ")));
    EXPECT_FALSE(canSendCode(true, QStringLiteral("a@b")));

    // The button asks for a code of six characters and a password that is not empty. One letter is
    // enough to enable it, because the password's length is left to checkNewPassword, which can
    // explain the refusal.
    EXPECT_TRUE(canSavePassword(false, QStringLiteral("123456"), QStringLiteral("x")));
    EXPECT_FALSE(canSavePassword(false, QStringLiteral("12345"), QStringLiteral("secret")));
    EXPECT_FALSE(canSavePassword(false, QStringLiteral("123456"), QString()));
    EXPECT_FALSE(canSavePassword(true, QStringLiteral("123456"), QStringLiteral("secret")));
}

namespace {
// Gives each test its own stub server, session and sign-in model on top of the private home. The
// sheet's model is made in the tests themselves, since some need a new one for each case.
class Reset : public ShellFixture {
protected:
    // The order matters: the base replaces the settings path and the keychain first, and the stub
    // becomes current before the session is built. The name "school" comes back as the slug in the
    // request's body.
    void SetUp() override
    {
        ShellFixture::SetUp();
        stub.makeCurrent(QStringLiteral("school"));
        session = std::make_unique<Session>();
        login = std::make_unique<LoginModel>(session.get());
    }
    // A body that is not a JSON object gives an empty object, so a missing field reads as an empty
    // string and fails the comparison instead of crashing the test.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(stub.last().body).object(); }

    // Members are destroyed from the bottom up: the sign-in model goes before the session it was
    // given, and the stub outlives both.
    StubServer stub;
    std::unique_ptr<Session> session;
    std::unique_ptr<LoginModel> login;
};
} // namespace

TEST_F(Reset, SendsTheTrimmedEmailAndMovesToStepTwo)
{
    stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json("{}"));
    login->setEmail(QStringLiteral("  anna@x.ru\t"));
    PasswordResetModel reset(login.get());
    // The spy has to be connected before the send, or the first request for focus would be missed.
    QSignalSpy focus(&reset, &PasswordResetModel::focusCodeRequested);
    ASSERT_TRUE(reset.canSend());
    ASSERT_TRUE(await(reset.send()).ok());
    EXPECT_EQ(lastBody().value("email").toString(), QStringLiteral("anna@x.ru"));
    EXPECT_EQ(lastBody().value("slug").toString(), QStringLiteral("school"));
    // Someone resetting a password is not signed in, so the request must go out without a bearer
    // token.
    EXPECT_FALSE(stub.last().hasHeader("authorization"));
    EXPECT_TRUE(reset.sent());
    EXPECT_FALSE(reset.busy());
    EXPECT_FALSE(reset.error());
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(login->email(), QStringLiteral("  anna@x.ru\t")) << "the screen's e-mail is not rewritten";

    // Sending again keeps what was typed.
    reset.setCode(QStringLiteral("123456"));
    reset.setNewPassword(QStringLiteral("secret1"));
    ASSERT_TRUE(await(reset.send()).ok());
    EXPECT_EQ(reset.code(), QStringLiteral("123456"));
    EXPECT_EQ(reset.newPassword(), QStringLiteral("secret1"));
    // A repeated send asks for the focus again, even though the sheet was already in step two.
    EXPECT_EQ(focus.count(), 2);
}

TEST_F(Reset, AFailedSendKeepsTheStepAndShowsTheMessage)
{
    struct Case {
        QByteArray body;
        int status;
        QString want;
    };
    // The service's message may be one string or a list; a list is shown as one line joined with a
    // comma and a space.
    const Case cases[] = {
        {R"({"message":"Пользователь не найден"})", 404, QStringLiteral("Пользователь не найден")},
        {R"({"message":["email must be an email","email should not be empty"]})", 400,
         QStringLiteral("email must be an email, email should not be empty")},
    };
    login->setEmail(QStringLiteral("a@b.c"));
    for (const Case &c : cases) {
        stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json(c.body, c.status));
        // A new model for each case starts without an error and in step one, so nothing carries
        // over from the case before. The e-mail lives in the sign-in model and is set once.
        PasswordResetModel reset(login.get());
        // ok() holds although the service refused: it says that the operation ran to its end, and
        // the refusal is read from error().
        ASSERT_TRUE(await(reset.send()).ok());
        EXPECT_FALSE(reset.sent());
        EXPECT_EQ(reset.error(), c.want);
        EXPECT_FALSE(reset.busy());
        EXPECT_TRUE(reset.canSend());
    }
}

// A gateway's status is no answer of the service, whatever its body: the code
// may be in the mail, so the sheet says so and keeps its step.
TEST_F(Reset, AGatewaysStatusLeavesTheSendsOutcomeUnknown)
{
    struct Case {
        QByteArray body;
        int status;
    };
    // Two of these bodies carry a readable message, as the 404 and 400 answers of the test above
    // do. There the message is shown as it came; here the sheet's own wording must appear instead,
    // since the text comes from something in between.
    const Case cases[] = {
        {"<html>", 502},
        {R"({"message":"Gateway Timeout"})", 504},
        {"", 503},
        {R"({"message":"A timeout occurred"})", 524},
    };
    login->setEmail(QStringLiteral("a@b.c"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json(c.body, c.status));
        PasswordResetModel reset(login.get());
        ASSERT_TRUE(await(reset.send()).ok());
        EXPECT_FALSE(reset.sent()) << "the step is kept";
        // This is an ASSERT because the next line dereferences the optional error.
        ASSERT_TRUE(reset.error());
        EXPECT_TRUE(reset.error()->contains(QStringLiteral("код мог уже прийти"))) << reset.error()->toStdString();
        EXPECT_FALSE(reset.busy());
        EXPECT_TRUE(reset.canSend());
    }
}

// The code is complete, so only the password rules can stop the save. The first try, "12345"
// against "zzz", is too short; the second, "123456" against the same "zzz", is long enough but
// differs.
TEST_F(Reset, LocalChecksSendNothing)
{
    PasswordResetModel reset(login.get());
    reset.setCode(QStringLiteral("123456"));
    reset.setNewPassword(QStringLiteral("12345"));
    reset.setConfirmPassword(QStringLiteral("zzz"));
    ASSERT_TRUE(await(reset.save()).ok());
    EXPECT_EQ(reset.error(), QStringLiteral("Пароль должен быть минимум 6 символов"));
    reset.setNewPassword(QStringLiteral("123456"));
    ASSERT_TRUE(await(reset.save()).ok());
    EXPECT_EQ(reset.error(), QStringLiteral("Пароли не совпадают"));
    // Counts both saves: neither reached the server.
    EXPECT_TRUE(stub.requests().isEmpty());
}

TEST_F(Reset, ReturnSavesEvenWithAShortCodeAndShowsTheAnswer)
{
    stub.on("POST", "/api/auth/reset-password-code",
            StubReply::json(R"({"message":"Неверный или устаревший код"})", 400));
    login->setEmail(QStringLiteral(" a@b.c "));
    PasswordResetModel reset(login.get());
    reset.setCode(QStringLiteral("12345"));
    reset.setNewPassword(QStringLiteral("secret!"));
    reset.setConfirmPassword(QStringLiteral("secret!"));
    // The button is off with five digits, but save() does not repeat that check. It sends the code
    // as typed and lets the service judge it, so the service's own message reaches the user.
    EXPECT_FALSE(reset.canSave());
    ASSERT_TRUE(await(reset.save()).ok());
    const QJsonObject body = lastBody();
    EXPECT_EQ(body.value("code").toString(), QStringLiteral("12345"));
    // The save trims the e-mail just as the send does, although the field held spaces on both
    // sides.
    EXPECT_EQ(body.value("email").toString(), QStringLiteral("a@b.c"));
    EXPECT_EQ(body.value("password").toString(), QStringLiteral("secret!"));
    EXPECT_EQ(reset.error(), QStringLiteral("Неверный или устаревший код"));
    EXPECT_EQ(reset.newPassword(), QStringLiteral("secret!")) << "fields keep their values";
    EXPECT_FALSE(login->resetDone());
}

TEST_F(Reset, SuccessTellsTheScreenThenCloses)
{
    stub.on("POST", "/api/auth/reset-password-code", StubReply::json("{}"));
    login->setEmail(QStringLiteral("a@b.c"));
    login->setPassword(QStringLiteral("old"));
    PasswordResetModel reset(login.get());
    QStringList order;
    // Both slots write to one list, so the order of the two signals can be compared and not just
    // their number.
    QObject::connect(&reset, &PasswordResetModel::finished, [&] { order << QStringLiteral("done"); });
    QObject::connect(&reset, &PasswordResetModel::dismissRequested, [&] {
        order << QStringLiteral("dismiss");
        // Checked inside the slot: the sign-in screen must already know of the success when the
        // sheet asks to be closed.
        EXPECT_TRUE(login->resetDone());
    });
    reset.setCode(QStringLiteral("654321"));
    reset.setNewPassword(QStringLiteral("secret!"));
    reset.setConfirmPassword(QStringLiteral("secret!"));
    ASSERT_TRUE(reset.canSave());
    ASSERT_TRUE(await(reset.save()).ok());
    EXPECT_EQ(order, (QStringList{QStringLiteral("done"), QStringLiteral("dismiss")}));
    EXPECT_TRUE(login->resetDone());
    // The old password no longer works after the change, so it is cleared, while the e-mail stays
    // for the next sign-in.
    EXPECT_TRUE(login->password().isEmpty());
    EXPECT_FALSE(login->canSubmit()) << "no password until one is typed";
    EXPECT_EQ(login->email(), QStringLiteral("a@b.c"));
}

// The sheet has no e-mail of its own; it reads and writes the sign-in model's.
TEST_F(Reset, TheSheetEditsTheScreensEmail)
{
    PasswordResetModel reset(login.get());
    QSignalSpy changed(&reset, &PasswordResetModel::emailChanged);
    login->setEmail(QStringLiteral("a@b.c"));
    EXPECT_EQ(reset.email(), QStringLiteral("a@b.c"));
    reset.setEmail(QStringLiteral(" new@b.c "));
    EXPECT_EQ(login->email(), QStringLiteral(" new@b.c "));
    // One signal for each edit, whichever side made it: 1 + 1 = 2. A sheet that announced its own
    // edit and also passed on the sign-in model's signal would give 3.
    EXPECT_EQ(changed.count(), 2);
}

// The service did it, and its answer was lost (closed before a byte, reset,
// cut halfway): the sheet says what may have happened, never that it failed,
// and stays in its step: step 1 says the code may already have come, a lost
// "Прислать ещё раз" stays in step 2. An answer without a length cut early is
// a whole status of success: done.
TEST_F(Reset, AnAnswerLostAfterTheServiceDidItIsNeverAFailure)
{
    login->setEmail(QStringLiteral("a@b.c"));
    for (const CutCase &c : answerCuts()) {
        SCOPED_TRACE(c.name);
        int codes = 0;
        int changes = 0;
        // The cut is copied into the handler, while the counters are captured by reference. Each
        // case therefore registers its handlers again, so that they count into its own variables.
        stub.onRaw("POST", "/api/auth/request-password-reset-code", [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
            // Counted before the answer is cut: from here on the service has done its work,
            // whatever the client gets to see.
            ++codes;
            cutAnswer(r, cut, R"({"ok":true})");
        });
        stub.onRaw("POST", "/api/auth/reset-password-code", [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
            ++changes;
            cutAnswer(r, cut, R"({"ok":true})");
        });
        PasswordResetModel reset(login.get());
        int finished = 0;
        QObject::connect(&reset, &PasswordResetModel::finished, &reset, [&] { ++finished; });
        ASSERT_TRUE(await(reset.send()).ok());
        // Exactly one request arrived: a lost answer must not make the model repeat the send on
        // its own, which could mail a second code.
        EXPECT_EQ(codes, 1);
        // A status of success whose body is not read: the code was sent.
        if (c.readsAsWhole) {
            // The streamed text is evaluated only when the expectation fails, that is, when there
            // is an error to dereference.
            EXPECT_FALSE(reset.error()) << reset.error()->toStdString();
            EXPECT_TRUE(reset.sent()) << "the code's field is shown";
        } else {
            ASSERT_TRUE(reset.error());
            EXPECT_TRUE(reset.error()->startsWith(QStringLiteral("Не удалось подтвердить отправку письма")))
                << reset.error()->toStdString();
            EXPECT_TRUE(reset.error()->contains(QStringLiteral("код мог уже прийти"))) << reset.error()->toStdString();
            EXPECT_FALSE(reset.sent()) << "the step is kept";
        }
        EXPECT_FALSE(reset.busy());
        EXPECT_TRUE(reset.canSend()) << "«Прислать код» again";

        // In step 2 a lost resend keeps step 2 and its fields.
        stub.on("POST", "/api/auth/request-password-reset-code", StubReply::json("{}"));
        // A whole answer brings the model to step two in each case, including those whose first
        // send left it in step one.
        ASSERT_TRUE(await(reset.send()).ok());
        ASSERT_TRUE(reset.sent());
        stub.onRaw("POST", "/api/auth/request-password-reset-code", [&, cut = c.cut](const Httpd::Request &, Httpd::Responder *r) {
            ++codes;
            cutAnswer(r, cut, R"({"ok":true})");
        });
        ASSERT_TRUE(await(reset.send()).ok());
        // The send in between was answered by the plain stub, which does not count: 1 + 0 + 1 = 2.
        EXPECT_EQ(codes, 2);
        EXPECT_TRUE(reset.sent());
        if (c.readsAsWhole) {
            EXPECT_FALSE(reset.error()) << reset.error()->toStdString();
        } else {
            ASSERT_TRUE(reset.error());
            EXPECT_TRUE(reset.error()->contains(QStringLiteral("код мог уже прийти"))) << reset.error()->toStdString();
        }

        reset.setCode(QStringLiteral("123456"));
        reset.setNewPassword(QStringLiteral("secret!"));
        reset.setConfirmPassword(QStringLiteral("secret!"));
        ASSERT_TRUE(await(reset.save()).ok());
        // The change is not repeated either; only the user may decide to try again after an
        // unclear outcome.
        EXPECT_EQ(changes, 1);
        if (c.readsAsWhole) {
            EXPECT_FALSE(reset.error()) << reset.error()->toStdString();
            EXPECT_EQ(finished, 1) << "the password was changed";
        } else {
            ASSERT_TRUE(reset.error());
            EXPECT_TRUE(reset.error()->startsWith(QStringLiteral("Не удалось подтвердить смену пароля")))
                << reset.error()->toStdString();
            // Without a confirmed success the signal stays silent, so the sign-in screen is not
            // told of a change that may not have happened.
            EXPECT_EQ(finished, 0);
        }
        EXPECT_FALSE(reset.busy());
    }
}
