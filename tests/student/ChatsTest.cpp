// The student's chats: whose message is whose, the list's states, a send
// that goes once (also with Return pressed twice), a failed send keeping
// the text and saying so, and a failed reload keeping the messages.
#include "Await.h"
#include "TestSession.h"

#include "base/Config.h"
#include "student/ChatModels.h"
#include "student/ClientMessagesView.h"
#include "ui/Style.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "ui/WrappedText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtMath>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Student;

// Drives the student's chats against a stub HTTP server held by TestSession, and checks both what
// the widgets show and what was posted. Tests build either a ClientMessagesView, which loads the
// list and opens a pane, or use the ChatPane fixture, which makes the pane for ch1 directly. A
// reply has to be registered before the widget or action that asks for it. spinUntil then runs the
// event loop until a model stops loading or sending, and the bubbles, composer and scroll bars are
// read after that. Layout checks add further rounds of events, because geometry settles later than
// the data.
TEST(StudentChats, WhoseMessage)
{
    struct Case {
        std::optional<QString> sender;
        QString userId;
        bool own;
    };
    // A message with no sender is nobody's own, even when the user id is empty too, while an empty
    // sender equals an empty user id and counts as own. The ids are compared exactly: "U1" is not
    // "u1".
    const Case cases[] = {{std::nullopt, QString(), false}, {std::nullopt, QStringLiteral("u1"), false},
                          {QString(), QString(), true},     {QStringLiteral("u1"), QStringLiteral("u1"), true},
                          {QStringLiteral("U1"), QStringLiteral("u1"), false}, {QStringLiteral("u2"), QStringLiteral("u1"), false}};
    for (const Case &c : cases) {
        Api::ClientMessage m;
        m.senderId = c.sender;
        EXPECT_EQ(isOwnMessage(m, c.userId), c.own) << c.sender.value_or(QStringLiteral("<none>")).toStdString();
    }
    const Api::ClientMessage pending = optimisticMessage(QStringLiteral("Привет"), QStringLiteral("u1"));
    // 41 is the 5 characters of "temp-" plus 36 after them. The last check compares that tail with
    // its own upper case, so a lower-case letter in it fails.
    EXPECT_EQ(pending.id.size(), 41);
    EXPECT_TRUE(pending.id.startsWith(QStringLiteral("temp-")));
    EXPECT_EQ(pending.id.mid(5), pending.id.mid(5).toUpper());
}

TEST(StudentChats, ListStates)
{
    TestSession ts;
    // The empty list comes as a bare array and the filled one below as an object with "items", so
    // both shapes have to be read.
    ts.stub().on("GET", "/api/messages/chats", StubReply::json("[]"));
    {
        // This view goes at the end of the block, before the stub's answer changes, so the second
        // view alone reads the filled list.
        ClientMessagesView view(ts.session());
        view.show();
        ASSERT_TRUE(spinUntil([&] { return !view.model()->loading(); }));
        EXPECT_TRUE(view.showsEmptyList());
        EXPECT_TRUE(view.showsPlaceholder());
    }
    // ch2 comes without a name or a last message and must still get its row.
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"ch1","name":"Куратор","lastMessage":{"content":"Привет"},"unreadCount":3},
        {"id":"ch2","unreadCount":0}]})"));
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json(R"([{"id":"m1","content":"Здравствуйте"}])"));
    ClientMessagesView view(ts.session());
    view.show();
    // The pane appears once the list is in and a chat is selected. Nothing here selects one: the
    // view takes the first, ch1, by itself.
    ASSERT_TRUE(spinUntil([&] { return view.pane() != nullptr; }));
    EXPECT_EQ(view.model()->selected(), QStringLiteral("ch1"));
    EXPECT_EQ(view.list()->count(), 2);
    EXPECT_EQ(view.list()->itemWidget(view.list()->item(0))->findChild<QLabel *>(QStringLiteral("unread"))->text(),
              QStringLiteral("3"));
    // A count of 0 makes no label at all, so the lookup gives null; a hidden label or one saying
    // "0" would fail here.
    EXPECT_EQ(view.list()->itemWidget(view.list()->item(1))->findChild<QLabel *>(QStringLiteral("unread")), nullptr);
    // m1 names no sender, so its bubble has no "» " in front, the mark that her own messages
    // carry.
    ASSERT_TRUE(spinUntil([&] { return view.pane()->bubbles() == QStringList{QStringLiteral("Здравствуйте")}; }));
}

namespace {
// The pane of one chat, loaded and shown, without the list around it. The stub answers reads from
// reloadBody, so a test changes that field to decide what the next reload brings.
class ChatPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The body is read anew at each request, not copied when the handler is set. The first
        // load gets the default body, and a change made later in a test reaches the reload that
        // follows a send.
        ts.stub().on("GET", "/api/messages/chats/ch1/messages", [this](const Httpd::Request &) {
            return StubReply::json(reloadBody);
        });
        pane = std::make_unique<ClientChatPane>(QStringLiteral("ch1"), QStringLiteral("tok"), QStringLiteral("u1"));
        pane->show();
        // A fatal failure in SetUp makes gtest skip the test's body, so the tests can count on a
        // pane that has finished its first load.
        ASSERT_TRUE(spinUntil([&] { return !pane->model()->loading(); }));
    }
    // Reading and posting share one path, so the recorded requests are told apart by their method.
    int posts()
    {
        int n = 0;
        for (const Httpd::Request &r : ts.stub().requestsTo("/api/messages/chats/ch1/messages"))
            n += r.method == "POST" ? 1 : 0;
        return n;
    }
    // Members go in reverse order: the pane first, then the body its handler reads, then the
    // session with the stub. Moving ts below the pane would let the pane outlive the server it
    // talks to.
    TestSession ts;
    // The sender "staff" is not the pane's user "u1", so this message shows without the "» " mark.
    QByteArray reloadBody = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"}])";
    std::unique_ptr<ClientChatPane> pane;
};
} // namespace

TEST_F(ChatPane, ReturnTwiceSendsOnce)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json("{}"));
    // What the server holds after the send. It is set before the key is pressed, because the
    // reload follows the post by itself. m2 comes from u1 and so reads "» Вопрос".
    reloadBody = R"([{"id":"m1","senderId":"staff","content":"Здравствуйте"},{"id":"m2","senderId":"u1","content":"Вопрос"}])";
    // The spaces and the line break around the word must not reach the server: the posted content
    // is checked below as plain "Вопрос".
    pane->composer()->setPlainText(QStringLiteral("  Вопрос \n"));
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    // Read straight after the key, with no wait for the server, so the bubble can come from the
    // pane's own pending message and not from the reload.
    EXPECT_EQ(pane->bubbles().last(), QStringLiteral("» Вопрос")) << "her bubble shows at once";
    // Nothing has run the event loop to the end of the first send, so the second Return meets a
    // send still under way. It must neither post nor clear the field.
    pane->composer()->setPlainText(QStringLiteral("Ещё"));
    QTest::keyClick(pane->composer(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    EXPECT_EQ(posts(), 1);
    // Request 0 on this path is the load made in SetUp, so the post is request 1.
    EXPECT_EQ(QJsonDocument::fromJson(ts.stub().requestsTo("/api/messages/chats/ch1/messages").value(1).body).object(),
              (QJsonObject{{"content", "Вопрос"}}));
    EXPECT_EQ(pane->composer()->toPlainText(), QStringLiteral("Ещё")) << "Return during a send keeps the text";
    // The reload's m2 takes the place of the pending bubble. Were both kept, "» Вопрос" would
    // stand here twice.
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Вопрос")}));
}

TEST_F(ChatPane, AFailedSendKeepsTheTextAndSaysSo)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json(R"({"message":"нет"})", 500));
    pane->composer()->setPlainText(QStringLiteral("Не дойдёт"));
    pane->sendButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    // The sending flag drops first; what still follows the failure gets its turn before the field,
    // the error and the bubbles are read.
    waitUntilIdle();
    EXPECT_EQ(pane->composer()->toPlainText(), QStringLiteral("Не дойдёт"));
    // isHidden() asks about the label itself, whether or not the windows around it are on screen,
    // so the check rests on the pane's own choice to show the error.
    EXPECT_FALSE(pane->errorLabel()->isHidden());
    EXPECT_EQ(pane->errorLabel()->text(), kNotSentText);
    // The bubble put up at the start of the send must be gone again. Otherwise the same text would
    // stand both in the chat and in the field as unsent.
    EXPECT_EQ(pane->bubbles(), QStringList{QStringLiteral("Здравствуйте")});
}

TEST_F(ChatPane, AFailedReloadKeepsTheMessages)
{
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", StubReply::json("{}"));
    // The handler sends this with the same call as a good body, so the reload fails on its shape,
    // an object with no messages in it, and not on an error status.
    reloadBody = R"({"message":"упал"})";
    pane->composer()->setPlainText(QStringLiteral("Привет"));
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    // The post itself succeeded, so her pending bubble stays next to the old message although no
    // reload confirmed it.
    EXPECT_EQ(pane->bubbles(), (QStringList{QStringLiteral("Здравствуйте"), QStringLiteral("» Привет")}));
}

// The send button looks off while the field is empty: grey, not the brand colour.
TEST_F(ChatPane, TheSendButtonLooksOffWithAnEmptyField)
{
    // Reads one pixel of the button as it is drawn. The point is in widget coordinates and the
    // image in device pixels, hence the factor: at a ratio of 2, the point (3, 18) is read at
    // pixel (6, 36).
    auto saturationAt = [&](QPoint at) {
        const QImage image = pane->sendButton()->grab().toImage();
        return image.pixelColor(at * image.devicePixelRatio()).hsvSaturationF();
    };
    pane->composer()->setPlainText(QString());
    ASSERT_FALSE(pane->sendButton()->isEnabled());
    // Three pixels in from the left edge at half height: on the button's fill, away from what is
    // drawn in its middle.
    const QPoint edge(3, pane->sendButton()->height() / 2);
    // Measured while the button is disabled. The text alone switches it, so the field is filled
    // before the second reading is taken.
    const double off = saturationAt(edge);
    pane->composer()->setPlainText(QStringLiteral("Вопрос"));
    ASSERT_TRUE(pane->sendButton()->isEnabled());
    const double on = saturationAt(edge);
    // The pictures are for looking at; whether they were saved decides nothing in the test.
    // LUMERA_SCREENSHOT_DIR has to be a string literal, since it is joined to the file name at
    // compile time.
    pane->sendButton()->grab().save(QStringLiteral(LUMERA_SCREENSHOT_DIR "/student-chat-send-on.png"));
    pane->composer()->setPlainText(QString());
    pane->sendButton()->grab().save(QStringLiteral(LUMERA_SCREENSHOT_DIR "/student-chat-send-off.png"));
    // Saturation runs from 0 for grey to 1 for a full colour. The two separate limits leave a gap,
    // so a faded brand colour of, say, 0.25 fails although it is below the enabled button's value.
    EXPECT_GT(on, 0.4);
    EXPECT_LT(off, 0.12) << "the empty field's button is grey, not a paler brand colour";
}

// While a message is on its way the spinner stands in for the send button,
// in the button's own place: the field keeps its width during the send and
// after it.
TEST_F(ChatPane, TheFieldKeepsItsWidthWhileSending)
{
    pane->resize(1000, 700);
    // The handler keeps the responder instead of answering, so the send stays under way for as
    // long as the test needs. A QPointer turns null by itself if the responder is destroyed.
    QPointer<Httpd::Responder> held;
    ts.stub().onRaw("POST", "/api/messages/chats/ch1/messages",
                    [&held](const Httpd::Request &, Httpd::Responder *r) { held = r; });
    pane->composer()->setPlainText(QStringLiteral("Вопрос"));
    QApplication::processEvents();
    const int width = pane->composer()->width();
    // The button's place in the pane's coordinates, taken before it is hidden, to compare with
    // where it comes back.
    const QRect send(pane->sendButton()->mapTo(pane.get(), QPoint()), pane->sendButton()->size());
    pane->send();
    ASSERT_TRUE(spinUntil([&] { return held != nullptr; }));
    QApplication::processEvents();
    // Without this a send that had already ended would let the width check pass without testing
    // anything.
    ASSERT_TRUE(pane->model()->sending());
    EXPECT_FALSE(pane->sendButton()->isVisible());
    EXPECT_EQ(pane->composer()->width(), width) << "while sending";
    // Answering at last lets the send finish, and the button must come back to the same spot with
    // the field as wide as before.
    held->send(201, "{}");
    ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending(); }));
    QApplication::processEvents();
    EXPECT_EQ(pane->composer()->width(), width) << "after sending";
    EXPECT_EQ(pane->sendButton()->mapTo(pane.get(), QPoint()), send.topLeft());
}

namespace {

// The texts inside `root` that show less than their whole width: a wrapped
// label or a text box with a line wider than itself.
QStringList textsCutSideways(QWidget *root)
{
    QStringList cut;
    for (QTextEdit *box : root->findChildren<QTextEdit *>()) {
        if (!box->isVisibleTo(root))
            continue;
        // One pixel is allowed for rounding: a document 301 wide in a viewport of 300 passes, one
        // of 302 is listed. A box that can be scrolled sideways is listed in either case.
        if (box->document()->size().width() > box->viewport()->width() + 1 || box->horizontalScrollBar()->maximum() > 0)
            cut << box->toPlainText().left(24);
    }
    // A label offers no document to measure, so its text is laid out again here with the same font
    // and width. Labels that do not wrap are left out.
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || !label->wordWrap() || label->text().isEmpty())
            continue;
        const int width = label->contentsRect().width();
        // QTextLayout does not start a new line at '\n' but does at a line separator, so the
        // breaks are exchanged first. Without that, two short lines would be measured as one.
        QTextLayout layout(QString(label->text()).replace(QLatin1Char('\n'), QChar::LineSeparator), label->font());
        QTextOption option;
        // WordWrap breaks between words alone, so a word too long for the label keeps its full
        // width: 200 px of it in a label of 150 gives a line of 200 and is caught. A mode that
        // breaks anywhere would hide the fault being looked for.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Each line needs its width before the next is created, since the width decides where
            // the next one starts. createLine() gives an invalid line when the text is used up,
            // which ends the loop.
            line.setLineWidth(width);
            if (line.naturalTextWidth() > width + 1)
                cut << label->text().left(24);
        }
        layout.endLayout();
    }
    // A label with several lines too wide was added once for each. An empty result means nothing
    // was found cut.
    cut.removeDuplicates();
    return cut;
}

} // namespace

// A message with a word wider than its bubble (a run of letters, a long
// link) wraps inside that word: at the window's least width and at 900 the
// bubbles show the whole of every message, and the chat never scrolls
// sideways.
TEST(StudentChats, ALongWordWrapsInsideItsBubble)
{
    TestSession ts;
    // 17 letters six times over: 102 in a row with no place to break between words.
    const QString word = QStringLiteral("Оченьдлинноеслово").repeated(6);
    // The session's own id goes into m2, so the long word is tried in a bubble of hers as well as
    // in one of the staff's.
    const QString own = ts.session().userId();
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[{"id":"ch1","name":"Куратор","unreadCount":0}]})"));
    // The word stands alone in m1 and amid other text in m2. arg(word, own) fills both uses of %1
    // and the one %2 in a single pass.
    ts.stub().on("GET", "/api/messages/chats/ch1/messages",
                 StubReply::json(QStringLiteral(R"([{"id":"m1","senderId":"staff","content":"%1"},
                                                    {"id":"m2","senderId":"%2","content":"Смотрите: %1 — вот"},
                                                    {"id":"m3","senderId":"staff","content":"Спасибо, всё видно"}])")
                                     .arg(word, own)
                                     .toUtf8()));
    for (const QSize size : {QSize(480, 360), QSize(900, 700)}) {
        ClientMessagesView view(ts.session());
        view.resize(size);
        view.show();
        // The pane is null until the list has loaded and a chat is open, so it is tested before
        // its bubbles are asked for.
        ASSERT_TRUE(spinUntil([&] { return view.pane() && view.pane()->bubbles().size() == 3; }));
        // Two rounds, since handling one layout pass can post another.
        QApplication::processEvents();
        QApplication::processEvents();
        ClientChatPane *pane = view.pane();
        // The wrapping is a matter of display: the message's text must come back without added
        // breaks or spaces.
        EXPECT_EQ(pane->bubbles().at(1), QStringLiteral("» Смотрите: ") + word + QStringLiteral(" — вот"));
        auto *scroll = pane->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "the chat scrolls sideways at " << size.width();
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << size.width();
        // Joined into one string and compared with an empty one, so a failure prints the
        // beginnings of the texts that are cut.
        EXPECT_EQ(textsCutSideways(scroll->widget()).join(QLatin1Char('\n')), QString()) << size.width();
        for (QTextEdit *box : scroll->widget()->findChildren<QTextEdit *>()) {
            // All of it inside the chat's visible width, and as tall as its lines.
            const QRect shown(box->mapTo(scroll->viewport(), QPoint(0, 0)), box->size());
            EXPECT_LE(shown.right(), scroll->viewport()->width()) << size.width();
            // A document's height can be fractional, so it is rounded up and one pixel is allowed:
            // a text 80.4 high counts as 81 and passes in a viewport of 80.
            EXPECT_GE(box->viewport()->height() + 1, qCeil(box->document()->size().height())) << size.width();
        }
    }
}

// A name longer than the list is wide ends in "…" instead of being cut.
TEST(StudentChats, LongNamesEndInAnEllipsis)
{
    TestSession ts;
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"ch1","name":"Куратор курса «Основы композиции и цвета для начинающих художников»","unreadCount":0}]})"));
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json("[]"));
    ClientMessagesView view(ts.session());
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(spinUntil([&] { return view.list()->count() == 1; }));
    QApplication::processEvents();
    auto *name = view.list()->itemWidget(view.list()->item(0))->findChild<QLabel *>(QStringLiteral("chatName"));
    ASSERT_NE(name, nullptr);
    // The "…" is in the label's text itself, not added while painting, so the shortened text can
    // be read and measured here.
    EXPECT_TRUE(name->text().endsWith(QChar(0x2026))) << name->text().toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()), name->width());
    // The tooltip must still end with the words the row has dropped, so the whole name can be
    // found somewhere.
    EXPECT_TRUE(name->toolTip().endsWith(QStringLiteral("художников»")));
}

// The composer is one line high when empty, grows with its text up to six
// lines and then scrolls, with the slim bar.
TEST_F(ChatPane, TheComposerGrowsWithItsTextUpToSixLines)
{
    QPlainTextEdit *draft = pane->composer();
    // The checks below compare differences in height, so the field's frame and margins cancel out
    // and whole lines remain.
    const int line = QFontMetrics(draft->font()).lineSpacing();
    QApplication::processEvents();
    const int empty = draft->height();
    EXPECT_LT(empty, 2 * line) << "one line when empty";
    QStringList lines;
    for (int n = 1; n <= 3; ++n)
        lines << QStringLiteral("строка %1").arg(n);
    draft->setPlainText(lines.join(QLatin1Char('\n')));
    QApplication::processEvents();
    const int three = draft->height();
    // From one line to three is two more lines, exactly.
    EXPECT_EQ(three - empty, 2 * line);
    // Adds to the three lines already in the list, which makes ten, well past the limit.
    for (int n = 4; n <= 10; ++n)
        lines << QStringLiteral("строка %1").arg(n);
    draft->setPlainText(lines.join(QLatin1Char('\n')));
    QApplication::processEvents();
    // Six lines are five more than the one line of an empty field. The other four of the ten are
    // reached by scrolling, as the bar's range shows next.
    EXPECT_EQ(draft->height() - empty, 5 * line) << "no taller than six lines";
    EXPECT_GT(draft->verticalScrollBar()->maximum(), 0);
    // The slim look has to come without a style sheet of the bar's own; hasSlimLook() then checks
    // that it is there.
    EXPECT_TRUE(draft->verticalScrollBar()->styleSheet().isEmpty());
    EXPECT_TRUE(Ui::hasSlimLook(draft->verticalScrollBar()));
    draft->clear();
    QApplication::processEvents();
    // The field must shrink back as well, to the very height it started with.
    EXPECT_EQ(draft->height(), empty);
}

namespace {

// `count` messages, every third of them hers, some long enough to wrap over
// several lines: a chat taller than its pane.
QByteArray chatOf(int count, const QString &own, const QString &tag = QString())
{
    QJsonArray messages;
    // Every fourth text is repeated 14 times so that it wraps, and every third is hers; number 12
    // is both. The ids depend on the number alone, so a chat made with another tag has the same
    // ids and count but other texts.
    for (int n = 1; n <= count; ++n) {
        const QString text = QStringLiteral("Сообщение %1%2. ").arg(n).arg(tag)
                                 .repeated(n % 4 == 0 ? 14 : 1);
        messages.append(QJsonObject{{"id", QStringLiteral("m%1").arg(n)},
                                    {"senderId", n % 3 == 0 ? own : QStringLiteral("staff")},
                                    {"content", text}});
    }
    return QJsonDocument(messages).toJson(QJsonDocument::Compact);
}

// Every bubble at the height its text takes at its width, and the list as
// tall as its content: the chat as it finally shows.
bool laidOut(ClientChatPane *pane)
{
    QScrollArea *area = pane->messagesArea();
    // Content lower than the view means the bubbles have no real sizes yet. This makes the check
    // fit for chats taller than their pane and no others: a chat of three short messages might
    // never pass.
    if (!area->isVisible() || area->widget()->height() < area->viewport()->height())
        return false;
    // A bubble first gets a guessed height and then the one its wrapped text needs; a difference
    // between the two means a layout pass is still to come.
    for (Ui::WrappedText *text : area->widget()->findChildren<Ui::WrappedText *>())
        if (text->isVisible() && text->height() != text->heightForWidth(text->width()))
            return false;
    // The bar's range has to have caught up too: content of 1500 in a view of 500 gives a maximum
    // of 1000. Before that, scrolling to the maximum would stop short of the end.
    return area->verticalScrollBar()->maximum() == area->widget()->height() - area->viewport()->height();
}

// Where the bottom marker's lower edge is, from the top of the visible part.
int markerBottom(ClientChatPane *pane)
{
    QWidget *marker = pane->bottomMarker();
    // The point (0, height) is the marker's lower edge. At the end of the chat it lands exactly at
    // the viewport's height; scrolled up, it is larger.
    return marker->mapTo(pane->messagesArea()->viewport(), QPoint(0, marker->height())).y();
}

} // namespace

// The chat shows its end, the bottom marker at the view's lower edge, once
// the bubbles have their real (wrapped) heights: when opened (again), when a
// reload brings more or fewer messages, and after she sends a short or a very
// long message. A reload with as many messages as shown leaves the view
// where she scrolled it.
TEST(StudentChats, TheChatShowsItsEnd)
{
    TestSession ts;
    const QString own = ts.session().userId();
    // The server's side of ch1, shared by the handlers and the steps: reads return it as it is at
    // that moment, posts add to it, and each case starts by resetting it.
    QByteArray chat = chatOf(24, own);
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"ch1","name":"Куратор","unreadCount":0},{"id":"ch2","name":"Поддержка","unreadCount":0}]})"));
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", [&](const Httpd::Request &) { return StubReply::json(chat); });
    ts.stub().on("GET", "/api/messages/chats/ch2/messages", StubReply::json(chatOf(3, own)));
    ts.stub().on("POST", "/api/messages/chats/ch1/messages", [&](const Httpd::Request &request) {
        // Stored: the chat read again holds it.
        QJsonArray messages = QJsonDocument::fromJson(chat).array();
        // The new id follows the count: with 24 messages stored, the sent one becomes m25.
        messages.append(QJsonObject{{"id", QStringLiteral("m%1").arg(messages.size() + 1)},
                                    {"senderId", own},
                                    {"content", QJsonDocument::fromJson(request.body).object().value("content")}});
        chat = QJsonDocument(messages).toJson(QJsonDocument::Compact);
        return StubReply::json("{}");
    });

    using Step = std::function<void(ClientMessagesView &)>;
    // The step runs long after this call has returned, so it keeps body and count as copies, while
    // chat stays a reference, because the handlers must see the change.
    auto reload = [&](QByteArray body, int count) {
        return Step([&chat, body, count](ClientMessagesView &view) {
            chat = body;
            view.pane()->model()->load();
            // Both conditions are needed: when the reload brings as many messages as before, the
            // count is right from the start and the loading flag alone tells. A failed ASSERT
            // leaves just this step, not the test.
            ASSERT_TRUE(spinUntil([&] { return !view.pane()->model()->loading() && view.pane()->bubbles().size() == count; }));
        });
    };
    auto sendText = [](QString text) {
        return Step([text](ClientMessagesView &view) {
            ClientChatPane *pane = view.pane();
            // Counted before the send, so the step works whatever length the chat has.
            const qsizetype before = pane->bubbles().size();
            pane->composer()->setPlainText(text);
            QTest::keyClick(pane->composer(), Qt::Key_Return);
            ASSERT_TRUE(spinUntil([&] { return !pane->model()->sending() && pane->bubbles().size() == before + 1; }));
            // The long text ends in a space after its last repeat, and the bubble shows it
            // trimmed.
            EXPECT_EQ(pane->bubbles().last(), QStringLiteral("» ") + text.trimmed());
        });
    };
    struct Case {
        const char *what;
        bool scrolledUp;   // she scrolled half way up before
        Step step;
        bool atEnd;        // false: the view stays where she scrolled it
    };
    const Case cases[] = {
        {"opened", false, [](ClientMessagesView &) {}, true},
        {"opened again", true, [](ClientMessagesView &view) {
             // Waiting for ch2's three messages makes sure the switch has happened. Without it the
             // 24 bubbles of the old pane could satisfy the wait for ch1 at once.
             view.model()->select(QStringLiteral("ch2"));
             ASSERT_TRUE(spinUntil([&] { return view.pane()->bubbles().size() == 3; }));
             view.model()->select(QStringLiteral("ch1"));
             ASSERT_TRUE(spinUntil([&] { return view.pane()->bubbles().size() == 24; }));
         }, true},
        {"more messages", true, reload(chatOf(30, own), 30), true},
        {"fewer messages", true, reload(chatOf(20, own), 20), true},
        {"as many messages", true, reload(chatOf(24, own, QStringLiteral("б")), 24), false},
        {"a short message sent", true, sendText(QStringLiteral("Спасибо!")), true},
        {"a long message sent", true, sendText(QStringLiteral("Очень длинное сообщение. ").repeated(80)), true},
    };
    // The texts wrap differently at the two widths, so the heights that the scrolling depends on
    // differ too.
    for (const int width : {1280, 900}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
            // An earlier case may have stored a message or replaced the chat, so each one begins
            // again with the same 24.
            chat = chatOf(24, own);
            ClientMessagesView view(ts.session());
            view.resize(width, 640);
            view.show();
            ASSERT_TRUE(spinUntil([&] { return view.pane() && view.pane()->bubbles().size() == 24; }));
            // Half of the range is taken below, and that means something only once the heights are
            // final.
            ASSERT_TRUE(spinUntil([&] { return laidOut(view.pane()); }));
            QScrollBar *bar = view.pane()->messagesArea()->verticalScrollBar();
            const int scrolled = bar->maximum() / 2;
            if (c.scrolledUp)
                bar->setValue(scrolled);
            c.step(view);
            // The new layout comes first and scrolling to the end may follow it, so the test waits
            // for the one and then lets the rest run out.
            ASSERT_TRUE(spinUntil([&] { return laidOut(view.pane()); }));
            waitUntilIdle();
            QApplication::processEvents();
            ClientChatPane *pane = view.pane();
            // Taken afresh, since a step that selects another chat can replace the pane, and the
            // bar found earlier would go with it.
            bar = pane->messagesArea()->verticalScrollBar();
            // In a chat that fits its pane there is nothing to scroll, and the end would show
            // whatever the code did.
            ASSERT_GT(bar->maximum(), 0) << "the chat is taller than its pane";
            if (c.atEnd)
                EXPECT_EQ(markerBottom(pane), pane->messagesArea()->viewport()->height());
            else
                EXPECT_EQ(bar->value(), scrolled);
        }
    }
}

// At the window's least width the list keeps the initials alone; a chat's
// unread count sits below its letters, never over them, and shows whole.
TEST(StudentChats, NarrowUnreadCountsLeaveTheInitialsClear)
{
    TestSession ts;
    ts.stub().on("GET", "/api/messages/chats", StubReply::json(R"({"items":[
        {"id":"ch1","name":"Мария Белова","unreadCount":3},
        {"id":"ch2","name":"Школа","unreadCount":12},
        {"id":"ch3","name":"Дмитрий Шестаков","unreadCount":128},
        {"id":"ch4","name":"Поддержка","unreadCount":0}]})"));
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json("[]"));
    ClientMessagesView view(ts.session());
    view.resize(480, 360);
    view.show();
    // The list fills before the pane opens, so both are waited for.
    ASSERT_TRUE(spinUntil([&] { return view.list()->count() == 4 && view.pane(); }));
    QApplication::processEvents();
    ASSERT_TRUE(view.isNarrow());
    const QFontMetrics letters(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    // Counts the rows that have a badge. If badges were missing, the loop would skip all its
    // checks and pass, so the total is compared with 3 at the end: ch4 has nothing unread.
    int badges = 0;
    for (int i = 0; i < view.list()->count(); ++i) {
        QWidget *row = view.list()->itemWidget(view.list()->item(i));
        auto *initials = row->findChild<QWidget *>(QStringLiteral("initials"));
        ASSERT_NE(initials, nullptr);
        auto *badge = row->findChild<QLabel *>(QStringLiteral("unread"));
        if (!badge)
            continue;
        ++badges;
        SCOPED_TRACE(badge->text().toStdString());
        // Where the letters fall: their box centred in the initials widget, then moved by that
        // widget's position to the row's coordinates. The badge's geometry is in the same
        // coordinates as long as both are direct children of the row. The row's tooltip supplies
        // the name.
        const QRect text = letters.boundingRect(initials->rect(), Qt::AlignCenter, Ui::initials(row->toolTip()))
                               .translated(initials->pos());
        EXPECT_FALSE(badge->geometry().intersects(text)) << "the count covers the initials";
        EXPECT_TRUE(row->rect().contains(badge->geometry())) << "the count is cut by its row";
        // A row can be wider than the list's viewport, so being inside the row is not enough: the
        // badge's right edge must also lie in the visible part.
        EXPECT_LE(row->mapTo(view.list()->viewport(), badge->geometry().topRight()).x(), view.list()->viewport()->width());
    }
    EXPECT_EQ(badges, 3);
    view.grab().save(QStringLiteral(LUMERA_SCREENSHOT_DIR "/student-chats-480.png"));
}

namespace {

// Whether all of `label`'s text shows: on its one line, or wrapped into as
// many lines as its height holds, and nothing of it hidden by what holds it.
bool labelShowsWhole(QLabel *label)
{
    const int room = label->contentsRect().width();
    // Without wrapping the whole text has to fit on the one line.
    if (!label->wordWrap() && label->fontMetrics().horizontalAdvance(label->text()) > room)
        return false;
    // Wrapping moves whole words to the next line but cannot make a single word narrower, so the
    // longest word must fit the width by itself.
    for (const QString &word : label->text().split(u' '))
        if (label->fontMetrics().horizontalAdvance(word) > room)
            return false;
    // The height covers the number of wrapped lines. The visible region equals the label's
    // rectangle only when no parent clips it and nothing lies over it.
    return label->heightForWidth(label->width()) <= label->height() && label->visibleRegion() == QRegion(label->rect());
}

} // namespace

// A list that failed shows its failure whole, at the window's least size
// (the narrow column) and wide: its sentence can be read, a "Повторить"
// shows whole, and each "Повторить" shown loads the list.
TEST(StudentChats, AFailedListShowsWholeAndRetriesAtEveryWidth)
{
    TestSession ts;
    // Read at each request, so setting it to false just before the click makes the retry succeed
    // where the first load failed.
    bool fails = true;
    ts.stub().on("GET", "/api/messages/chats", [&fails](const Httpd::Request &) {
        return fails ? StubReply::json(R"({"message":"упал"})", 500)
                     : StubReply::json(R"({"items":[{"id":"ch1","name":"Куратор","unreadCount":0}]})");
    });
    ts.stub().on("GET", "/api/messages/chats/ch1/messages", StubReply::json("[]"));
    for (const QSize size : {QSize(480, 360), QSize(900, 600)}) {
        // Each "Повторить" shown, each in a view of its own.
        for (qsizetype at = 0, count = 1; at < count; ++at) {
            SCOPED_TRACE(QStringLiteral("%1 wide, «Повторить» %2").arg(size.width()).arg(at).toStdString());
            fails = true;
            ClientMessagesView view(ts.session());
            view.resize(size);
            view.show();
            ASSERT_TRUE(spinUntil([&] { return view.showsFailure(); }));
            QApplication::processEvents();
            // 480 must give the narrow column and 900 the wide one; a failure here means the
            // checks below looked at the wrong layout.
            EXPECT_EQ(view.isNarrow(), size.width() < 600);
            bool said = false;
            for (QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisible() && label->text() == QStringLiteral("Чаты не загрузились")) {
                    said = true;
                    EXPECT_TRUE(labelShowsWhole(label)) << "the failure's sentence is cut";
                }
            EXPECT_TRUE(said) << "the failure is said";
            QList<QAbstractButton *> shown;
            // A button counts by its text or by its accessible name, so one that shows an icon
            // without words is found too.
            for (QAbstractButton *b : view.findChildren<QAbstractButton *>())
                if (b->isVisible()
                    && (b->text() == QStringLiteral("Повторить") || b->accessibleName() == QStringLiteral("Повторить")))
                    shown << b;
            ASSERT_FALSE(shown.isEmpty());
            // The loop starts with a count of 1 just to get in and learns the real number here.
            // With two buttons shown it runs twice, pressing the first in one view and the second
            // in a new one.
            count = shown.size();
            QAbstractButton *retry = shown[at];
            EXPECT_EQ(retry->visibleRegion(), QRegion(retry->rect())) << "«Повторить» is cut";
            // A button can be fully visible and still be laid out too narrow for its own label,
            // which the region check above would not notice.
            EXPECT_GE(retry->width(), retry->minimumSizeHint().width()) << "«Повторить» is squeezed";
            fails = false;
            QTest::mouseClick(retry, Qt::LeftButton);
            // A successful retry goes the whole way: the list has its row, and the chat in it
            // opens.
            ASSERT_TRUE(spinUntil([&] { return view.list()->count() == 1 && view.pane(); }));
            EXPECT_FALSE(view.showsFailure());
        }
    }
}

// A list that failed says why in the failure's own words, as the lesson list
// does: the service's status, an answer that cannot be read, a refused
// connection; narrow (beside the retry) and wide.
TEST(StudentChats, AFailedListSaysWhyInTheFailuresOwnWords)
{
    TestSession ts;
    // A port nobody listens on: the connection is refused.
    QTcpServer closed;
    // No port is named, so the system picks a free one.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port is read while the server still listens, as a closed one no longer reports it.
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    struct Row {
        const char *name;
        StubReply answer;
        bool refused;
        QString said;
    };
    const Row rows[] = {
        {"a status of 500", StubReply::json(R"({"message":"упал"})", 500), false, QStringLiteral("Ошибка сервера (500)")},
        {"a status of 503", StubReply::json("<html>503</html>", 503), false, QStringLiteral("Ошибка сервера (503)")},
        {"an unreadable answer", StubReply::json("<html>нет</html>"), false,
         QStringLiteral("Не удалось прочитать ответ сервера")},
        {"a refused connection", StubReply::json("{}"), true, QStringLiteral("Сервер недоступен: соединение отклонено")},
    };
    for (const Row &r : rows) {
        for (const QSize size : {QSize(480, 360), QSize(900, 600)}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 wide").arg(QString::fromUtf8(r.name)).arg(size.width()).toStdString());
            // The Config is shared by the whole process, and a refused row points its baseURL at
            // the closed port. The stub is therefore made current again at the start of each
            // round.
            ts.stub().makeCurrent();
            ts.stub().on("GET", "/api/messages/chats", r.answer);
            if (r.refused) {
                // A copy with one field changed, so the other settings stay as they were. It has
                // to be in place before the view is built, since the view loads its list from the
                // start.
                Lumera::Config c = Lumera::Config::instance();
                c.baseURL = refusedUrl;
                Lumera::Config::set(c);
            }
            ClientMessagesView view(ts.session());
            view.resize(size);
            view.show();
            ASSERT_TRUE(spinUntil([&] { return view.showsFailure(); }));
            QApplication::processEvents();
            QStringList shown;
            for (QLabel *label : view.findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    shown << label->text();
            EXPECT_TRUE(shown.contains(r.said)) << shown.join(u'|').toStdString();
            // The general advice to check the internet connection must not appear, not even for
            // the refused connection: the specific reason stands in its place.
            EXPECT_FALSE(shown.contains(QStringLiteral("Проверьте подключение к интернету.")));
        }
    }
    // The last row is the refused one, so the shared Config is put right once more for whatever
    // runs next in this process.
    ts.stub().makeCurrent();
}
