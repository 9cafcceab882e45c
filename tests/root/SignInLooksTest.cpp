// The sign-in screen and the reset sheet in the kit's one look: no style
// sheet of their own, every control drawn by the kit, the kit's card, and the
// kit's spinner turning while a request runs.
#include "Await.h"
#include "HangingWrite.h"
#include "KitFaults.h"
#include "TestSession.h"

#include "root/LoginView.h"
#include "root/PasswordResetView.h"
#include "shell/Session.h"
#include "ui/CardFrame.h"
#include "ui/Spinner.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The one spinner showing in `w`: the kit's, and turning.
bool showsKitSpinner(QWidget *w)
{
    int turning = 0;
    for (const Ui::Spinner *spinner : w->findChildren<Ui::Spinner *>())
        turning += spinner->isVisible() && spinner->isAnimating() ? 1 : 0;
    return turning == 1;
}

} // namespace

TEST(SignInLooks, TheSignInScreenAndTheResetSheetTakeTheKitsLook)
{
    ShortTimeouts shortTimeouts;
    TestSession ts;
    // Neither the sign-in nor the reset code is answered: the screens stay
    // busy until the short time-out ends the call.
    ts.stub().onRaw("POST", "/api/auth/login", [](const Httpd::Request &, Httpd::Responder *) {});
    ts.stub().onRaw("POST", "/api/auth/request-password-reset-code", [](const Httpd::Request &, Httpd::Responder *) {});

    LoginView view(&ts.session());
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, deadlineMs()));
    EXPECT_EQ(kitFaults(&view).join(QLatin1Char('\n')), QString());
    EXPECT_NE(view.findChild<Ui::CardFrame *>(), nullptr) << "the kit's card";

    auto *button = view.findChild<QPushButton *>(QStringLiteral("signInButton"));
    ASSERT_NE(button, nullptr);
    QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("emailField")), QStringLiteral("a@b.c"));
    QTest::keyClicks(view.findChild<QLineEdit *>(QStringLiteral("passwordField")), QStringLiteral("pw"));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(ts.session().loading());
    EXPECT_TRUE(button->text().isEmpty()) << "busy: the spinner alone";
    EXPECT_TRUE(showsKitSpinner(button)) << "the kit's spinner in the busy button";
    EXPECT_EQ(kitFaults(&view).join(QLatin1Char('\n')), QString());
    ASSERT_TRUE(spinUntil([&] { return !ts.session().loading(); }));
    EXPECT_FALSE(showsKitSpinner(button));

    view.openReset();
    PasswordResetView *sheet = view.resetSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet, deadlineMs()));
    EXPECT_EQ(kitFaults(sheet).join(QLatin1Char('\n')), QString());
    auto *send = sheet->findChild<QPushButton *>(QStringLiteral("sendButton"));
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(send->isEnabled());
    send->click();
    EXPECT_TRUE(showsKitSpinner(sheet)) << "the kit's spinner over the buttons";
    EXPECT_EQ(kitFaults(sheet).join(QLatin1Char('\n')), QString());
    ASSERT_TRUE(spinUntil([&] { return !showsKitSpinner(sheet); }));
    sheet->reject();
}
