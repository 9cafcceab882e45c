// The message list against local messages and the scripted stub: one bubble
// per message across updates, lazy building of long dialogs, bubble widths,
// the list's end, every outcome of a picture, and the pane's poll rhythm.
#include "StaffStubFixture.h"
#include "Await.h"
#include "StubServer.h"
#include "inbox/AttachmentCache.h"
#include "inbox/AttachmentRow.h"
#include "inbox/AudioBubble.h"
#include "inbox/AudioPlayer.h"
#include "inbox/ChatPaneModel.h"
#include "inbox/MessageBubble.h"
#include "inbox/MessageList.h"
#include "inbox/MessageText.h"
#include "shell/Session.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>
#include <QTimer>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Inbox;
using Models::ThreadAttachment;
using Models::ThreadMessage;

namespace {

ThreadMessage message(const QString &id, const QString &text, const QDateTime &at, bool outbound = false)
{
    ThreadMessage m;
    m.id = id;
    m.text = text;
    m.direction = outbound ? QStringLiteral("outbound") : QStringLiteral("inbound");
    m.createdAt = at;
    return m;
}

QByteArray png(int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    for (int y = 0; y < side; ++y) // noise that does not compress
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x + y * 977) % 241));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs the event loop through `turns` passes, each one a zero-time timer of
// its own: a timer already due when this starts has fired by the end.
void letTheLoopTurn(int turns)
{
    int left = turns;
    std::function<void()> hop = [&] {
        if (--left > 0)
            QTimer::singleShot(0, hop);
    };
    QTimer::singleShot(0, hop);
    ASSERT_TRUE(spinUntil([&] { return left == 0; }));
}

// Ten seconds of silence as a WAV file: a voice message that plays on while
// the test runs.
void writeSilentWav(const QString &path)
{
    const quint32 rate = 8000, seconds = 10, bytes = rate * 2 * seconds;
    QByteArray wav;
    auto put32 = [&wav](quint32 v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xff)); };
    auto put16 = [&wav](quint16 v) { wav.append(char(v & 0xff)).append(char(v >> 8)); };
    wav.append("RIFF");
    put32(36 + bytes);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav.append("data");
    put32(bytes);
    wav.append(QByteArray(int(bytes), '\0'));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace

TEST(MessageListTest, ThreeUpdatesOfATwoMessageDialogLeaveTwoBubblesAndOnePlayer)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/att");
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-600);
    ThreadMessage voice = message(QStringLiteral("m1"), QString(), at);
    ThreadAttachment a;
    a.type = QStringLiteral("voice");
    writeSilentWav(dir.path() + "/v.wav");
    a.url = QUrl::fromLocalFile(dir.path() + "/v.wav").toString();
    voice.attachments = {a};
    ThreadMessage reply = message(QStringLiteral("m2"), QStringLiteral("Ответ"), at.addSecs(60), true);
    reply.status = ThreadMessage::Status::failed;

    MessageList list(cache);
    list.resize(600, 500);
    list.show();
    list.setMessages({voice, reply}, true);
    settle();
    ASSERT_EQ(list.findChildren<MessageBubble *>().size(), 2);
    // The voice message plays.
    AudioBubble *playingBubble = list.findChildren<AudioBubble *>().first();
    playingBubble->player().toggle(a.url);

    // A poll with the same list, the failed reply resent, and then sent.
    reply.status = ThreadMessage::Status::sending;
    list.setMessages({voice, reply}, false);
    settle();
    reply.status = ThreadMessage::Status::sent;
    list.setMessages({voice, reply}, false);
    settle();
    list.setMessages({voice, reply}, false);
    settle();

    const QList<MessageBubble *> bubbles = list.findChildren<MessageBubble *>();
    EXPECT_EQ(bubbles.size(), 2);
    int playing = 0;
    for (AudioPlayer *player : list.findChildren<AudioPlayer *>())
        playing += player->isPlaying() ? 1 : 0;
    EXPECT_LE(playing, 1);
    ASSERT_EQ(list.findChildren<AudioBubble *>().size(), 1);
    EXPECT_EQ(list.findChildren<AudioBubble *>().first(), playingBubble) << "the unchanged bubble is kept";
    EXPECT_TRUE(playingBubble->player().isPlaying()) << "the unchanged bubble plays on";
    EXPECT_TRUE(list.findChildren<QPushButton *>().isEmpty()) << "no failed twin with its retry stays";
    for (MessageBubble *b : bubbles) {
        if (b->message().id == QLatin1String("m2")) {
            EXPECT_EQ(b->message().status, ThreadMessage::Status::sent);
        }
    }

    // A message that goes takes its bubble along.
    list.setMessages({reply}, true);
    settle();
    EXPECT_EQ(list.findChildren<MessageBubble *>().size(), 1);
    EXPECT_TRUE(list.findChildren<AudioPlayer *>().isEmpty());
}

TEST(MessageListTest, ALongDialogIsBuiltNearTheViewAndOpensAtItsTrueEnd)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/att");
    QList<ThreadMessage> messages;
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-3);
    for (int i = 0; i < 600; ++i)
        messages.append(message(QStringLiteral("m%1").arg(i),
                                QStringLiteral("Сообщение %1 — довольно длинное, чтобы занять пару строк в пузыре, "
                                               "когда окно узкое").arg(i),
                                start.addSecs(i * 300), i % 3 == 0));
    MessageList list(cache);
    list.resize(700, 600);
    list.show();
    list.setMessages(messages, true);
    settle();
    const int built = int(list.findChildren<MessageBubble *>().size());
    EXPECT_LT(built, 100) << "only the end of the dialog is built";
    EXPECT_GT(built, 0);
    QScrollBar *bar = list.verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "the newest message is shown whole";
    MessageBubble *newest = list.bubbles().last();
    EXPECT_EQ(newest->message().id, QStringLiteral("m599"));
    const int newestBottom = newest->mapTo(list.viewport(), QPoint(0, newest->height())).y();
    EXPECT_LE(newestBottom, list.viewport()->height());
    EXPECT_GE(newestBottom, list.viewport()->height() - 40) << "no empty space under the newest message";

    // Scrolling up builds older messages and keeps what was in view in its place.
    const QString before = list.bubbles().first()->message().id;
    bar->setValue(0);
    settle();
    EXPECT_GT(list.findChildren<MessageBubble *>().size(), built);
    EXPECT_GT(bar->value(), 0) << "the older rows went in above the view";
    MessageBubble *kept = nullptr;
    for (MessageBubble *b : list.bubbles())
        if (b->message().id == before)
            kept = b;
    ASSERT_TRUE(kept);
    const int y = kept->mapTo(list.viewport(), QPoint()).y();
    EXPECT_GE(y, -kept->height());
    EXPECT_LE(y, list.viewport()->height());

    // An update with the same messages keeps the reader's place.
    const int place = bar->value();
    list.setMessages(messages, false);
    settle();
    EXPECT_EQ(bar->value(), place);
}

TEST(MessageListTest, ShortSentencesTakeTheirWidthUpToTheBubbleCap)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/att");
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString sentence = QStringLiteral("Подскажите, когда начнётся курс?");
    const QString longText = sentence.repeated(6);
    MessageList list(cache);
    list.resize(1500, 700);
    list.show();
    list.setMessages({message(QStringLiteral("a"), sentence, at), message(QStringLiteral("b"), longText, at, true)},
                     true);
    settle();
    const QList<MessageBubble *> bubbles = list.bubbles();
    ASSERT_EQ(bubbles.size(), 2);
    const int textWidth = QFontMetrics(bubbles[0]->findChild<MessageText *>()->font()).horizontalAdvance(sentence);
    ASSERT_LT(textWidth + 20, MessageBubble::kMaxWidth) << "the sentence fits one line";
    EXPECT_GE(bubbles[0]->width(), textWidth + 20) << "one line, not wrapped at ~200 px";
    EXPECT_EQ(bubbles[1]->width(), MessageBubble::kMaxWidth);
    EXPECT_GT(bubbles[1]->x(), bubbles[0]->x()) << "outbound sits at the trailing edge";
}

namespace {

// What of a message's text a bubble leaves out at its side: the widest line
// (a word wider than the bubble included) past the room the text has.
int cutSideways(QWidget *text)
{
    if (auto *box = qobject_cast<QTextEdit *>(text))
        return std::max(0, qCeil(box->document()->size().width()) - box->viewport()->width());
    auto *label = qobject_cast<QLabel *>(text);
    if (!label)
        return 0;
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    doc.setDefaultTextOption(option);
    if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    doc.setTextWidth(label->contentsRect().width());
    return std::max(0, qCeil(doc.size().width()) - label->contentsRect().width());
}

} // namespace

// A word wider than a bubble (a run of letters, a long address) wraps inside
// itself, in the client's bubbles and the school's, in a narrow and a wide
// pane: every bubble shows all of its text and the list never scrolls sideways.
TEST(MessageListTest, ALongWordWrapsInsideItsBubble)
{
    QTemporaryDir dir;
    AttachmentCache cache(dir.path() + "/att");
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-60);
    const QString word = QStringLiteral("Оченьдлинноеслово").repeated(6);
    for (const int width : {300, 700}) {
        MessageList list(cache);
        list.resize(width, 600);
        list.show();
        list.setMessages({message(QStringLiteral("a"), word, at), message(QStringLiteral("b"), QStringLiteral("Вот: ") + word, at, true),
                          message(QStringLiteral("c"), QStringLiteral("Спасибо, всё видно"), at)},
                         true);
        settle();
        const QList<MessageBubble *> bubbles = list.bubbles();
        ASSERT_EQ(bubbles.size(), 3);
        EXPECT_EQ(list.horizontalScrollBar()->maximum(), 0) << width;
        EXPECT_LE(list.widget()->width(), list.viewport()->width()) << width;
        for (MessageBubble *bubble : bubbles) {
            auto *text = bubble->findChild<MessageText *>();
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(cutSideways(text), 0) << width << " " << text->raw().left(20).toStdString();
            EXPECT_LE(bubble->mapTo(list.viewport(), QPoint(bubble->width(), 0)).x(), list.viewport()->width()) << width;
        }
    }
}

TEST(AttachmentRowTest, EveryPictureOutcomeEndsInThePictureOrTheFileCard)
{
    StubServer stub;
    stub.makeCurrent();
    const QByteArray picture = png();
    StubReply ok;
    ok.body = picture;
    ok.contentType = "image/png";
    stub.on("GET", "/img/ok.png", ok);
    stub.on("GET", "/img/missing.png", StubReply::json("<html>404</html>", 404));
    stub.onRaw("GET", "/img/cut.png", [](const Httpd::Request &, Httpd::Responder *r) {
        r->sendRaw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 900\r\nConnection: close\r\n\r\n\x89PNG");
    });
    StubReply big;
    big.body = png(400);
    big.contentType = "image/png";
    stub.on("GET", "/img/big.png", big);
    const qint64 cap = 4096;
    ASSERT_LT(picture.size(), cap);
    ASSERT_GT(big.body.size(), cap);

    using Shows = AttachmentRow::Shows;
    const struct {
        QString url;
        Shows shows;
    } cases[] = {
        {stub.baseUrl() + "/img/ok.png", Shows::picture},
        {QStringLiteral("/img/ok.png"), Shows::picture}, // a server path
        {stub.baseUrl() + "/img/missing.png", Shows::fileCard},
        {stub.baseUrl() + "/img/cut.png", Shows::fileCard},
        {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture.toBase64()), Shows::picture},
        {QStringLiteral("data:image/png;base64,%%%not-base64"), Shows::fileCard},
        {QStringLiteral("data:image/png;base64,") + QString::fromLatin1(big.body.toBase64()), Shows::fileCard},
        {stub.baseUrl() + "/img/big.png", Shows::fileCard},
        {QStringLiteral("file:///etc/hostname"), Shows::fileCard},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        AttachmentCache cache(dir.path() + "/att", cap);
        ThreadAttachment a;
        a.type = QStringLiteral("image");
        a.url = c.url;
        a.fileName = QStringLiteral("фото.png");
        AttachmentRow row(a, false, cache);
        EXPECT_EQ(row.shows(), Shows::spinner);
        row.show();
        EXPECT_TRUE(spinUntil([&] { return row.shows() != Shows::spinner; })) << c.url.left(60).toStdString();
        EXPECT_EQ(row.shows(), c.shows) << c.url.left(60).toStdString();
    }
}

namespace {

class ChatPoll : public StaffStubFixture {
protected:
    void SetUp() override
    {
        StaffStubFixture::SetUp();
        thread.id = QStringLiteral("ext:wa:79990001122");
        thread.channel = Models::AdminChatChannel::wa;
    }
    Models::AdminChatThread thread;
};

} // namespace

TEST_F(ChatPoll, TheNextPollWaitsForThePreviousLoadToEnd)
{
    // Every answer waits until the test sends it: a poll started while an
    // earlier one is still loading shows in the count of polls running.
    QList<QPointer<Httpd::Responder>> held;
    stub.onRaw("GET", "/api/admin/inbox/ext:wa:79990001122/messages",
               [&](const Httpd::Request &, Httpd::Responder *r) { held.append(r); });
    auto answerAllHeld = [&] {
        for (const QPointer<Httpd::Responder> &r : std::exchange(held, {}))
            if (r)
                r->sendJson(200, R"({"messages":[]})");
    };
    ChatPaneModel pane(*session, thread, QStringLiteral("tk"));
    QSignalSpy firstLoad(&pane, &ChatPaneModel::firstLoadEnded);
    // No pause between polls: the next one is due as soon as the previous load ends.
    pane.setPollIntervalMs(0);
    pane.start();
    // The first poll may run beside the first load.
    ASSERT_TRUE(spinUntil([&] { return held.size() >= 2; }));
    answerAllHeld();
    ASSERT_TRUE(spinUntil([&] { return firstLoad.count() == 1 && !held.isEmpty(); }));
    for (int poll = 2; poll <= 6; ++poll) {
        // A due poll timer fires within these turns of the loop.
        letTheLoopTurn(5);
        EXPECT_EQ(pane.pollsRunning(), 1) << "poll " << poll;
        EXPECT_EQ(held.size(), 1) << "poll " << poll;
        answerAllHeld();
        ASSERT_TRUE(spinUntil([&] { return !held.isEmpty(); })) << "poll " << poll + 1 << " after poll " << poll << " ended";
    }
}
