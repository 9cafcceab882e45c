// The inbox screens against the demo school: the list, an open dialog with
// text, picture, file and voice bubbles, the composer, the drop target, the
// compact form, a live event, and screenshots at 1440 x 900.
#include "StaffDemoFixture.h"
#include "../shell/ShellFixture.h"
#include "Await.h"
#include "DemoProcess.h"
#include "FakeVoice.h"
#include "StubServer.h"
#include "api/Auth.h"
#include "api/Inbox.h"
#include "inbox/AttachmentCache.h"
#include "inbox/AvatarCache.h"
#include "inbox/AttachmentRow.h"
#include "inbox/ChatHeader.h"
#include "inbox/ChatPaneModel.h"
#include "inbox/ChipBar.h"
#include "inbox/Composer.h"
#include "inbox/DropOverlay.h"
#include "inbox/InboxView.h"
#include "inbox/MessageBubble.h"
#include "inbox/MessageList.h"
#include "inbox/ThreadDelegate.h"
#include "inbox/ThreadListModel.h"
#include "platform/ExternalUrl.h"
#include "shell/Session.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"

#include <QApplication>
#include <algorithm>
#include <QPaintEvent>
#include <QBuffer>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace TestSupport;
using namespace Inbox;

namespace {

// Checks the inbox screens by operating the widgets and reading back their state, their texts or
// their pixels. The InboxDemo fixture builds an InboxView on the demo session, with an attachment
// cache in a temporary directory, a fake voice recorder, and an opener that records addresses
// instead of opening them. Selecting a list row sets the session's selected thread and brings up a
// ChatPane whose messages load later, so the tests wait for its content state to become
// "messages". The tests outside the fixture need no demo data: they build single widgets, and
// several compare one that was updated in place with one built fresh from the same data.
class InboxDemo : public StaffDemoFixture {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp so that it is already in force while the session is being
        // prepared.
        startupLoads = true;
        StaffDemoFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the code below would go on to use a session that may not exist.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(cacheDir.isValid());
        // The cache starts in an empty directory of its own, so a file counted as present was
        // fetched during this test.
        cache = std::make_unique<AttachmentCache>(cacheDir.path() + QStringLiteral("/lmr-attachments"));
        // The view works on the fixture's session and gets a bare pointer to the cache, so both
        // have to outlive it. Clients opened from the header end up in the opened list.
        view = std::make_unique<InboxView>(
            *session, [this](const Models::AdminClient &c) { opened.append(c); }, nullptr, cache.get());
        // A factory and not one object: each call hands over a new fake recorder, so no recording
        // needs real audio hardware.
        view->setVoiceFactory([] { return std::make_unique<FakeVoice>(10, QByteArray(4096, 'v')); });
        Ui::Theme::applyTo(view.get());
        view->resize(1440, 900);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get(), TestSupport::deadlineMs()));
        // The list fills after the window shows. Waiting for more than 100 rows means the tests
        // can use rows such as 0 and 5 without checking for them.
        ASSERT_TRUE(spinUntil([&] { return view->model().rowCount() > 100; }));
        // Returning true tells the caller that the address was opened, while it is only noted
        // here.
        Platform::setExternalOpener([this](const QUrl &url) {
            openedUrls.append(url);
            return true;
        });
    }
    void TearDown() override
    {
        // The opener is global and captures this fixture, so it must be removed before the fixture
        // goes away.
        Platform::setExternalOpener({});
        // The view is built on the session and therefore goes first; the base class then tears
        // down the rest.
        view.reset();
        session.reset();
        StaffDemoFixture::TearDown();
    }

    // Selects the newest dialog (the one with a picture, a file, a voice
    // message and a missing file) and waits for its messages.
    ChatPane *openNewest()
    {
        // Goes through the list's current index, so the selection takes the route from list to
        // session to pane. The pane must exist at once, while its messages come later. ASSERT
        // cannot be used in a function that returns a value, so failures are recorded with EXPECT
        // and a missing pane returns null, which callers have to check.
        view->list()->setCurrentIndex(view->model().index(0));
        EXPECT_TRUE(view->pane());
        if (!view->pane())
            return nullptr;
        // The pane is asked for anew on each pass instead of being held, so a pane replaced or
        // removed while loading is not touched through an old pointer.
        EXPECT_TRUE(spinUntil([&] { return view->pane() && view->pane()->contentState() == "messages"; }));
        return view->pane();
    }

    QList<Models::ThreadAttachment> attachments(ChatPane *pane)
    {
        // The attachments are copied out in message order, so the result stays valid when the
        // model changes afterwards.
        QList<Models::ThreadAttachment> out;
        for (const auto &m : pane->model().messages())
            out += m.attachments;
        return out;
    }

    // The number is ignored: settle(300) and settle() both wait until idle. It is not a time in
    // milliseconds.
    void settle(int = 0)
    {
        TestSupport::waitUntilIdle();
    }

    QString save(const QString &name)
    {
        // Settling first lets pending loads and layout finish, so the picture shows a state at
        // rest.
        settle();
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
        return path;
    }

    // Members are destroyed in reverse order, so the cache goes before the directory that it
    // writes to.
    QTemporaryDir cacheDir;
    std::unique_ptr<AttachmentCache> cache;
    std::unique_ptr<InboxView> view;
    QList<Models::AdminClient> opened;
    QList<QUrl> openedUrls;
};

// The texts of the header's name line from left to right (the name, "|",
// the messenger name), and the chevron.
QList<QLabel *> nameLineTexts(ChatHeader *header)
{
    // Labels without text, such as the one carrying the chevron's picture, are left out.
    // isVisibleTo asks whether a label would show inside the header, whatever the state of the
    // window around it.
    QList<QLabel *> texts;
    for (QLabel *label : header->nameButton()->findChildren<QLabel *>())
        if (label->isVisibleTo(header) && !label->text().isEmpty())
            texts << label;
    // findChildren does not return labels by position, so they are sorted by their left edge,
    // measured in header coordinates because they need not share a parent. Callers rely on this
    // order: entry 0 is the name and entry 2 the messenger name.
    std::sort(texts.begin(), texts.end(), [header](QLabel *a, QLabel *b) {
        return a->mapTo(header, QPoint()).x() < b->mapTo(header, QPoint()).x();
    });
    return texts;
}

QLabel *nameLineChevron(ChatHeader *header)
{
    // The chevron is recognised as the visible label that holds a picture; the result is null if
    // there is none.
    for (QLabel *label : header->nameButton()->findChildren<QLabel *>())
        if (label->isVisibleTo(header) && !label->pixmap().isNull())
            return label;
    return nullptr;
}

} // namespace

TEST_F(InboxDemo, DialogWithEveryKindOfBubbleScreenshot)
{
    EXPECT_EQ(view->title(), QStringLiteral("Все диалоги"));
    EXPECT_EQ(view->chipBar()->titles().first(), QStringLiteral("Все"));
    ChatPane *pane = openNewest();
    ASSERT_TRUE(pane);
    EXPECT_EQ(session->selectedThreadId(), pane->threadId());

    const auto files = attachments(pane);
    // Gives the first attachment of a type, or files.end(). The iterators point into the local
    // list, which does not change, so they stay usable through the test; the three asserts below
    // come before any of them is dereferenced.
    const auto find = [&](const QString &type) {
        return std::find_if(files.begin(), files.end(), [&](const auto &a) { return a.type == type; });
    };
    ASSERT_NE(find("image"), files.end());
    ASSERT_NE(find("voice"), files.end());
    ASSERT_NE(find("file"), files.end());
    // The picture arrives through the attachment cache; the lost file stays a card.
    ASSERT_TRUE(spinUntil([&] { return cache->hasLocalCopy(*find("image")); }));
    for (const auto &a : files)
        if (a.url.endsWith("/missing.pdf")) {
            // The missing copy means something only once the request is over; before that it would
            // be absent in any case.
            ASSERT_TRUE(spinUntil([&] { return !cache->isInFlight(a.url); }));
            EXPECT_FALSE(cache->hasLocalCopy(a)) << "the 404 page is not kept as the file";
        }
    EXPECT_FALSE(pane->messageList()->bubbles().isEmpty());
    EXPECT_FALSE(pane->messageList()->separators().isEmpty());

    // Opening an attachment hands only its http(s) address to the desktop.
    EXPECT_TRUE(AttachmentRow::open(*find("file")));
    // Exactly one recorded address shows that the call reached the opener once.
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_TRUE(openedUrls.first().toString().startsWith(demo.baseUrl()));
    // A copy of a good attachment with just the address changed, so the refusal can only be due to
    // the file: scheme. The count staying at 1 shows that the opener was not called.
    Models::ThreadAttachment evil = *find("file");
    evil.url = QStringLiteral("file:///etc/passwd");
    EXPECT_FALSE(AttachmentRow::open(evil));
    EXPECT_EQ(openedUrls.size(), 1);

    // The name opens the client's card.
    pane->header()->nameButton()->click();
    // The click is answered within click() itself, so no wait is needed before looking at the
    // recorded client.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_FALSE(opened.first().id.isEmpty());

    pane->composer()->field()->setFocus();
    pane->composer()->field()->insertPlainText(QStringLiteral("Добрый день! Запись урока: https://lumera.example/lesson/12"));
    // The link is left in the draft unsent; the screenshot shows the composer with text in it.
    settle(300);
    save(QStringLiteral("inbox-dialog"));
}

TEST_F(InboxDemo, ComposerKeysAndSending)
{
    ChatPane *pane = openNewest();
    ASSERT_TRUE(pane);
    Composer *composer = pane->composer();
    DraftEdit *field = composer->field();
    field->setFocus();

    // Blank draft: Return does nothing and breaks no line; the round button records.
    QTest::keyClicks(field, QStringLiteral("   "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), QStringLiteral("   "));
    EXPECT_EQ(composer->roundButton()->symbol(), QStringLiteral("mic.fill"));
    EXPECT_EQ(composer->roundButton()->toolTip(), QStringLiteral("Записать голосовое"));

    // Shift-Return breaks the line; Return sends the trimmed text.
    field->clear();
    // insertPlainText writes at the cursor, so the two inserts and the Shift-Return between them
    // build "  Первая\nвторая  ". Trimming takes the outer blanks and keeps the inner line break.
    field->insertPlainText(QStringLiteral("  Первая"));
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    field->insertPlainText(QStringLiteral("вторая  "));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("  Первая\nвторая  "));
    EXPECT_EQ(composer->roundButton()->symbol(), QStringLiteral("paperplane.fill"));
    QTest::keyClick(field, Qt::Key_Return);
    // The field empties at once, before the server has answered.
    EXPECT_TRUE(field->toPlainText().isEmpty());
    // A message counts as sent only when its id no longer starts with "temp-". The bubble shown
    // while the request runs has the same text, so matching the text alone would pass too early.
    const auto sent = [&](const QString &text) {
        for (const auto &m : pane->model().messages())
            if (m.text == text && !m.id.startsWith("temp-"))
                return true;
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return sent(QStringLiteral("Первая\nвторая")); }));

    // A refused reply keeps its text on a failed bubble with a retry.
    ASSERT_TRUE(await(Api::postJSON(QStringLiteral("/api/demo/inbox/fail-next"), QJsonObject{{"status", 409}}, token)).ok());
    field->insertPlainText(QStringLiteral("Ответ, который не прошёл"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return composer->errorLabel()->isVisible(); }));
    EXPECT_EQ(composer->errorLabel()->text(), QStringLiteral("Не определён инстанс Telegram — ответь в родном TG."));
    settle(100);
    // Looks through the bubbles for a failed status; should there be several, the last one found
    // is taken.
    MessageBubble *failed = nullptr;
    for (MessageBubble *b : pane->messageList()->bubbles())
        if (b->message().status == Models::ThreadMessage::Status::failed)
            failed = b;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->message().text, QStringLiteral("Ответ, который не прошёл"));
    QPushButton *retry = failed->findChild<QPushButton *>();
    ASSERT_TRUE(retry);
    // The refusal was armed for one reply, so the retry goes through and the same text turns up as
    // a sent message.
    retry->click();
    ASSERT_TRUE(spinUntil([&] { return sent(QStringLiteral("Ответ, который не прошёл")); }));

    // Voice: the round button on a blank draft records; the send button sends once.
    composer->roundButton()->click();
    // Recording begins inside the click, which is why it is asserted without waiting.
    ASSERT_TRUE(pane->model().recorder().isRecording());
    EXPECT_TRUE(composer->recordingRow()->isVisible());
    composer->recordingSend()->click();
    // The second click comes before the event loop has run, as a double click might. The composer
    // still has to get back to rest: nothing sending, no recording, and the text field visible
    // again.
    composer->recordingSend()->click();
    ASSERT_TRUE(spinUntil([&] { return !pane->model().sending() && !pane->model().recorder().isRecording()
                                       && composer->field()->isVisible(); }));
}

TEST_F(InboxDemo, DroppedFilesAndTheOverlayScreenshot)
{
    ChatPane *pane = openNewest();
    ASSERT_TRUE(pane);
    // This local dir hides the one that save() writes to, within this test only; the screenshot
    // still goes to the usual place.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/план.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("план занятий");
    // Closing writes out the buffered text, so the drop finds a complete file.
    f.close();
    // The drag events hold just a pointer to this object, so it must outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so acceptance and the overlay can be checked
    // right away.
    QApplication::sendEvent(pane, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(pane->dropOverlay()->isVisible());
    save(QStringLiteral("inbox-drop-overlay"));

    const int before = int(pane->model().messages().size());
    QDropEvent drop(QPointF(600, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane, &drop);
    EXPECT_FALSE(pane->dropOverlay()->isVisible());
    // The drop starts the upload immediately, without a press on the send button. The wait below
    // then ends when the upload does.
    EXPECT_TRUE(pane->model().sending());
    ASSERT_TRUE(spinUntil([&] { return !pane->model().sending(); }));
    // One file makes one message, even after the temporary bubble has given way to the final one.
    EXPECT_EQ(pane->model().messages().size(), before + 1);
    // value(0) gives an empty attachment if the list has none, so a missing one shows as a wrong
    // name instead of a crash.
    EXPECT_EQ(pane->model().messages().last().attachments.value(0).fileName, QStringLiteral("план.txt"));
}

TEST_F(InboxDemo, CompactBelow640Screenshot)
{
    // 640 is the narrowest width with the full layout, and 639 the widest compact one. Testing
    // both sides catches a comparison that is off by one.
    view->resize(640, 900);
    settle();
    EXPECT_FALSE(view->isCompact());
    EXPECT_EQ(view->listPanelWidth(), 330);
    view->resize(639, 900);
    settle();
    EXPECT_TRUE(view->isCompact());
    EXPECT_EQ(view->listPanelWidth(), 76);
    // The compact list panel is 76 wide, with no chip bar above it.
    EXPECT_FALSE(view->chipBar()->isVisible());
    openNewest();
    view->resize(620, 900);
    save(QStringLiteral("inbox-compact"));
}

// The section at several widths with a dialog of each kind open, in a frame
// that scrolls as the window's does: below 640 the list is compact, from 640
// the full layout fits, and nothing scrolls sideways.
TEST_F(InboxDemo, CompactBelow640WhateverDialogIsOpen)
{
    using Models::AdminChatChannel;
    QScrollArea frame;
    frame.setFrameShape(QFrame::NoFrame);
    // The view takes the width of the viewport unless its minimum is larger; in that case it stays
    // wider and a horizontal scroll range appears. That is how a layout which does not fit shows
    // itself below.
    frame.setWidgetResizable(true);
    frame.setWidget(view.get());
    frame.resize(1440, 700);
    frame.show();
    settle();
    // The scroll area takes ownership of its widget, but the fixture owns the view too. The guard
    // is declared after the frame and so runs before the frame is destroyed, also when an ASSERT
    // leaves early; without it the view would be deleted twice.
    const auto give = qScopeGuard([&] { frame.takeWidget(); });

    // A dialog of each channel, and the newest one, whose pictures, file and
    // voice message are the widest bubbles.
    QList<std::pair<QString, QString>> dialogs{{QStringLiteral("newest"), view->model().threadAt(0).id}};
    const AdminChatChannel kinds[] = {AdminChatChannel::wa,  AdminChatChannel::tg,        AdminChatChannel::app,
                                      AdminChatChannel::max, AdminChatChannel::email, AdminChatChannel::instagram};
    for (const AdminChatChannel kind : kinds) {
        std::optional<Models::AdminChatThread> thread;
        // The loop ends at the first dialog of the channel, because a filled thread makes the
        // condition false.
        for (int row = 0; row < view->model().rowCount() && !thread; ++row)
            if (view->model().threadAt(row).channel == kind)
                thread = view->model().threadAt(row);
        if (thread)
            dialogs.append({rawValue(kind), thread->id});
        else
            ADD_FAILURE() << "the sample has a dialog of " << rawValue(kind).toStdString();
    }
    for (const auto &[kind, id] : dialogs) {
        // Selects through the session and not the list; the view has to follow from that side as
        // well.
        session->setSelectedThreadId(id);
        ASSERT_TRUE(spinUntil([&] { return view->pane() && view->pane()->contentState() == "messages"; }));
        settle(); // the pictures have come
        // 639 and 640 stand on either side of the compact limit; the others cover narrow and roomy
        // windows.
        for (const int width : {400, 520, 639, 640, 700, 1000}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(kind).arg(width).toStdString());
            frame.resize(width, 700);
            settle();
            const int room = frame.viewport()->width();
            // The frame has no border, so the viewport is narrower than asked for only if a
            // vertical scroll bar takes room.
            EXPECT_EQ(room, width);
            EXPECT_EQ(view->isCompact(), width < 640);
            EXPECT_EQ(view->listPanelWidth(), width < 640 ? 76 : 330);
            EXPECT_EQ(view->width(), room) << "the section fits its frame";
            EXPECT_EQ(frame.horizontalScrollBar()->maximum(), 0);
            // The pane's rectangle in the view's coordinates, so it can be compared with the width
            // of the frame.
            const QRect pane(view->pane()->mapTo(view.get(), QPoint(0, 0)), view->pane()->size());
            // QRect::right() is the last column inside the rectangle: in a room of 640 a pane that
            // reaches the edge ends at 639.
            EXPECT_LE(pane.right(), room - 1);
            EXPECT_GE(view->pane()->width(), view->pane()->minimumSizeHint().width()) << "the chat is never squeezed";
            Composer *composer = view->pane()->composer();
            EXPECT_GE(composer->width(), composer->minimumSizeHint().width());
            auto *messages = view->pane()->findChild<MessageList *>();
            ASSERT_TRUE(messages);
            EXPECT_LE(messages->widget()->width(), messages->viewport()->width()) << "the bubbles keep to the pane";
            // A label whose text measures wider than its contents would be painted with letters
            // missing, so the measured text is compared with the room it has.
            for (QLabel *label : nameLineTexts(view->pane()->header()))
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                    << "the header cuts " << label->text().toStdString();
        }
    }
}

TEST_F(InboxDemo, LiveEventAddsADialogAndKeepsTheSelection)
{
    // A hidden dialog returns elsewhere: the event stream makes the list reload.
    const auto hidden = await(Api::inbox(token, true));
    ASSERT_TRUE(hidden.ok());
    std::optional<Models::AdminChatThread> back;
    // Looks for a dialog that is in the fetched list but has no row in the view, and whose id
    // parses as a thread, since that id goes into the unhide request. It is copied, so it stays
    // usable after the loop.
    for (const auto &t : *hidden.value)
        if (view->model().rowOf(t.id) < 0 && Api::parseThread(t.id)) {
            back = t;
            break;
        }
    ASSERT_TRUE(back) << "the sample has hidden dialogs";

    session->startAutoRefresh();
    // The stream has to be connected before the dialog is unhidden, or the event could pass before
    // anyone listens.
    ASSERT_TRUE(spinUntil([&] { return session->sseConnected(); }));
    view->list()->setCurrentIndex(view->model().index(5));
    // The selection is remembered by id, because the returning dialog may be inserted above and
    // shift row 5.
    const QString selected = view->model().threadAt(5).id;
    ASSERT_TRUE(spinUntil([&] { return view->pane() && view->pane()->contentState() == "messages"; }));
    ChatPane *pane = view->pane();
    view->list()->scrollTo(view->model().index(5));
    // Taken after scrolling to the selected row, as the position to compare with once the list has
    // reloaded.
    const int scrolled = view->list()->verticalScrollBar()->value();

    // The request goes straight to the server and bypasses the session, so the new row has to come
    // from a refresh.
    ASSERT_TRUE(await(Api::unhideThread(back->id, token)).ok());
    ASSERT_TRUE(spinUntil([&] { return view->model().rowOf(back->id) >= 0; }));
    EXPECT_EQ(session->selectedThreadId(), selected);
    EXPECT_EQ(view->list()->currentIndex().data(ThreadListModel::IdRole).toString(), selected);
    // The same pointer means the same pane, so its scroll position and any draft in it were not
    // thrown away.
    EXPECT_EQ(view->pane(), pane) << "the open dialog is not rebuilt";
    // Allows 80 pixels of movement and not none, since a row added above can push the content
    // down.
    EXPECT_NEAR(view->list()->verticalScrollBar()->value(), scrolled, 80);
    session->logout();
}

// A live event changes rows' names, snippets, unread counts, days and chips,
// the selection moves and the list may narrow; the rows then paint exactly
// what a list made for them from scratch paints (each row's laid-out texts and
// its picture are kept between paints).
TEST(ThreadRows, ChangedRowsShowAsOnAFreshList)
{
    // Makes a dialog with fixed channel and chip. The date is noon UTC on the given day of March
    // 2026, so the rows do not depend on when the test runs.
    const auto dialog = [](const char *id, const QString &name, const QString &snippet, int unread, int day) {
        Models::AdminChatThread t;
        t.id = QString::fromLatin1(id);
        t.clientName = name;
        t.lastSnippet = snippet;
        t.channel = Models::AdminChatChannel::tg;
        t.chip = QStringLiteral("t1");
        t.unread = unread;
        t.lastAt = QDateTime(QDate(2026, 3, day), QTime(12, 0), QTimeZone::utc());
        return t;
    };
    const QList<Models::AdminChatThread> before{
        dialog("a", QStringLiteral("Анна"), QStringLiteral("Здравствуйте"), 0, 1),
        dialog("b", QStringLiteral("Мария"), QStringLiteral("Спасибо"), 2, 2),
        dialog("c", QStringLiteral("Ольга"), QStringLiteral("Когда урок?"), 0, 3),
    };
    // Compared with the first list, "c" moves to the top with a longer snippet, a later day and 3
    // unread, "a" gets a name too long for its row, and "b" loses its snippet and its 2 unread.
    QList<Models::AdminChatThread> after{
        dialog("c", QStringLiteral("Ольга"), QStringLiteral("Когда следующий урок? Пришлите, пожалуйста, ссылку на запись"), 3, 9),
        dialog("a", QStringLiteral("Анна Константиновна Преображенская-Милославская"), QStringLiteral("Здравствуйте"), 0, 1),
        dialog("b", QStringLiteral("Мария"), QString(), 0, 2),
        dialog("d", QStringLiteral("Вера"), QStringLiteral("Добрый день"), 0, 4),
    };
    // Entry 2 is "b", which gets another chip as well.
    after[2].chip = QStringLiteral("Курс 2");
    // The model is declared before the view and so outlives it; the delegate belongs to the view.
    struct List {
        Inbox::ThreadListModel model;
        QListView view;
        List()
        {
            view.setModel(&model);
            view.setItemDelegate(new Inbox::ThreadDelegate(&view));
            view.setUniformItemSizes(true);
        }
        QImage picture(int width)
        {
            view.resize(width, 260);
            view.show();
            // As the inbox does when its panel changes width: the rows take it.
            view.setUniformItemSizes(false);
            view.setUniformItemSizes(true);
            view.doItemsLayout();
            QApplication::processEvents();
            // Grabs the viewport only, which leaves the frame around the list out of the
            // comparison.
            return view.viewport()->grab().toImage();
        }
    };
    List updated;
    // The old list with "d" added, so both states hold the same four dialogs and the update
    // changes and moves known rows instead of only adding one.
    QList<Models::AdminChatThread> first = before;
    first << dialog("d", QStringLiteral("Вера"), QStringLiteral("Добрый день"), 0, 4);
    updated.model.setThreads(first);
    updated.view.setCurrentIndex(updated.model.index(3, 0));
    // The picture is not used, but the paint matters: it makes the rows store their texts and
    // images. Without it there would be nothing outdated for the update to get wrong.
    updated.picture(340);
    updated.model.setThreads(after);
    // The selection moves to another row, as a click does.
    updated.view.setCurrentIndex(updated.model.index(1, 0));
    // 340 is the width already painted, so stale content would show there; at 240 the texts have
    // to be laid out and shortened anew.
    for (const int width : {340, 240}) {
        SCOPED_TRACE(width);
        List fresh;
        fresh.model.setThreads(after);
        fresh.view.setCurrentIndex(fresh.model.index(1, 0));
        EXPECT_EQ(updated.picture(width), fresh.picture(width));
    }
}

// A picture that arrives is drawn again in the rows on screen that carry it,
// and only there: the other rows keep what they show.
TEST(ThreadRows, AnArrivingPictureRepaintsTheRowsThatShowIt)
{
    StubServer stub;
    QImage face(64, 64, QImage::Format_RGB32);
    face.fill(Qt::darkGreen);
    StubReply picture;
    {
        // Saves the picture as PNG straight into the body of the stub's reply, so no file is
        // needed.
        QBuffer buffer(&picture.body);
        buffer.open(QIODevice::WriteOnly);
        face.save(&buffer, "PNG");
    }
    picture.contentType = "image/png";
    // The delay lets the list paint first without the picture, so that its arrival can be seen as
    // a separate repaint.
    picture.delayMs = 50;
    stub.on("GET", "/uploads/face.png", picture);
    stub.makeCurrent();

    QList<Models::AdminChatThread> dialogs;
    for (int i = 0; i < 8; ++i) {
        Models::AdminChatThread t;
        t.id = QStringLiteral("d%1").arg(i);
        t.clientName = QStringLiteral("Клиентка %1").arg(i);
        t.lastSnippet = QStringLiteral("Здравствуйте");
        t.channel = Models::AdminChatChannel::tg;
        t.lastAt = QDateTime(QDate(2026, 3, 1 + i), QTime(12, 0), QTimeZone::utc());
        // Three rows share one address, so a single arrival has to reach more than one row.
        if (i == 1 || i == 3 || i == 7) // the last one is below the visible rows
            t.avatarUrl = QStringLiteral("/uploads/face.png");
        dialogs << t;
    }
    struct List {
        Inbox::ThreadListModel model;
        QListView view;
        explicit List(const QList<Models::AdminChatThread> &dialogs)
        {
            view.setModel(&model);
            view.setItemDelegate(new Inbox::ThreadDelegate(&view));
            view.setUniformItemSizes(true);
            model.setThreads(dialogs);
            view.resize(340, 260);
            view.show();
        }
    };
    List list(dialogs);
    QListView &view = list.view;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Adds up the regions of the paint events it sees. It returns false so that each event still
    // goes on to the view and is painted as usual.
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(e)->region();
            return false;
        }
    } painted;
    // Paints still pending from showing the window are finished before the filter goes in;
    // otherwise they would count as repaints of all the rows.
    QApplication::processEvents();
    // An item view paints on its viewport, so the filter has to sit there and not on the view.
    view.viewport()->installEventFilter(&painted);
    const QUrl url = *Inbox::AvatarCache::url(QStringLiteral("/uploads/face.png"));
    // First the picture has to be in the shared cache, then a repaint has to be seen. The
    // processEvents after that collects any paints still queued for other rows.
    ASSERT_TRUE(spinUntil([&] { return !Inbox::AvatarCache::shared().cached(url).isNull(); }));
    ASSERT_TRUE(spinUntil([&] { return !painted.region.isEmpty(); }));
    QApplication::processEvents();
    // Checks the first four rows; row 7 also has the picture but lies below the visible part.
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        // The row is clipped to the viewport, since the part of row 3 that may lie below the edge
        // cannot be painted.
        const QRect place = view.visualRect(list.model.index(row, 0)) & view.viewport()->rect();
        // Guards against a row that is mostly out of sight, whose small rest would make the checks
        // below mean little.
        ASSERT_GT(place.height(), 40);
        if (row == 1 || row == 3)
            EXPECT_TRUE(painted.region.contains(place)) << "the row with the picture is not drawn again";
        else
            EXPECT_FALSE(painted.region.intersects(place)) << "a row without it is drawn again";
    }
    // What is shown is what a fresh paint of the list shows.
    const QImage shown = view.viewport()->grab().toImage();
    // The picture is in the shared cache by now, so this list can draw it on its first paint.
    List fresh(dialogs);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh.view));
    EXPECT_EQ(fresh.view.viewport()->grab().toImage(), shown);
}

// A live event gives the chip bar new counts and maybe a new selection; the
// bar then shows exactly what a bar built for them from scratch shows.
TEST(ChipBar, NewCountsAndSelectionShowAsOnAFreshBar)
{
    // The keys do not name "all": the bar puts that chip in front by itself.
    const QStringList keys{QStringLiteral("w1"), QStringLiteral("t1"), QStringLiteral("e1")};
    // The two maps differ on purpose: "w1" falls from 3 to 0, "t1" drops out of the second map,
    // "e1" appears only there, and "all" grows from one digit to three, which changes the width of
    // its text.
    const QHash<QString, int> before{{QStringLiteral("all"), 9}, {QStringLiteral("w1"), 3}, {QStringLiteral("t1"), 1}};
    const QHash<QString, int> after{{QStringLiteral("all"), 120}, {QStringLiteral("w1"), 0}, {QStringLiteral("e1"), 57}};
    const auto picture = [](ChipBar &bar) {
        // Both bars get the same width and keep their own height, so a difference in height also
        // makes the images differ.
        bar.resize(520, bar.height());
        bar.show();
        QApplication::processEvents();
        return bar.grab().toImage();
    };

    ChipBar updated;
    updated.setChips(keys, before, QStringLiteral("all"));
    // Shows the first state once, so that the second call really updates chips that have been laid
    // out and painted.
    picture(updated);
    updated.setChips(keys, after, QStringLiteral("t1"));
    ChipBar fresh;
    fresh.setChips(keys, after, QStringLiteral("t1"));
    EXPECT_EQ(picture(updated), picture(fresh));
    EXPECT_EQ(updated.selected(), QStringLiteral("t1"));

    // Other keys, another order, more and fewer: the chips follow them, look
    // as on a fresh bar, and each press names the key shown on it.
    QStringList pressed;
    QObject::connect(&updated, &ChipBar::chipPressed, [&](const QString &key) { pressed << key; });
    const QHash<QString, int> counts{{QStringLiteral("all"), 12}, {QStringLiteral("m1"), 4}, {QStringLiteral("e1"), 8}};
    // Each step starts from the chips left by the previous one: one key, one added in front, the
    // two swapped, four, and none. "e1" stays the selected key even where the bar does not offer
    // it, as in the first and last steps.
    const QList<QStringList> next{{QStringLiteral("m1")},
                                  {QStringLiteral("e1"), QStringLiteral("m1")},
                                  {QStringLiteral("m1"), QStringLiteral("e1")},
                                  {QStringLiteral("w1"), QStringLiteral("t1"), QStringLiteral("e1"), QStringLiteral("m1")},
                                  {}};
    for (const QStringList &k : next) {
        SCOPED_TRACE(k.join(u',').toStdString());
        updated.setChips(k, counts, QStringLiteral("e1"));
        ChipBar again;
        again.setChips(k, counts, QStringLiteral("e1"));
        EXPECT_EQ(picture(updated), picture(again));
        EXPECT_EQ(updated.titles(), QStringList{QStringLiteral("Все")} + k);
        // Chips removed with deleteLater stay children until their deferred delete is handled, and
        // processEvents does not do that here. Without this call findChildren could still count
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QAbstractButton *> chips = updated.findChildren<QAbstractButton *>();
        ASSERT_EQ(chips.size(), k.size() + 1);
        // findChildren follows the order of the children and not the screen, so the chips are
        // sorted from left to right to match the keys.
        std::sort(chips.begin(), chips.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        pressed.clear();
        for (QAbstractButton *chip : chips)
            chip->click();
        // With the keys "e1", "m1" the presses have to read "all", "e1", "m1". A chip reused for
        // another key but still sending its old one would break this list.
        EXPECT_EQ(pressed, QStringList{QStringLiteral("all")} + k);
    }
}

// The composer's round button shows the kit's spinner while it sends, in
// place of its symbol, and nothing of it otherwise.
TEST(ComposerRoundButton, BusyShowsTheKitsSpinner)
{
    QWidget window;
    auto *button = new Inbox::RoundButton(&window);
    button->setSymbol(QStringLiteral("paperplane.fill"));
    window.show();
    // The spinner is part of the button from the start and just hidden; the same object is then
    // checked through both changes.
    auto *spinner = button->findChild<Ui::Spinner *>();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->isVisible());
    button->setBusy(true);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->isAnimating());
    // The spinner's geometry is in the coordinates of its parent, so if it sits directly in the
    // button, the two rectangles compare without mapping.
    EXPECT_TRUE(button->rect().contains(spinner->geometry()));
    button->setBusy(false);
    EXPECT_FALSE(spinner->isVisible());
    EXPECT_FALSE(spinner->isAnimating());
}

// The name line at widths from all of it down to less than the name: the
// messenger name gives way first, then the client's name ends in "…". What
// shows always fits its label, the chevron stays in the line, and whenever
// anything is cut the name button's tooltip holds the whole name.
TEST(ChatHeaderName, TheMessengerNameGivesWayFirstThenTheNameEndsInAnEllipsis)
{
    Models::AdminChatThread thread;
    thread.id = QStringLiteral("t1");
    thread.channel = Models::AdminChatChannel::wa;
    thread.clientName = QStringLiteral("Кристина Степанова-Белозёрская");
    thread.messengerName = QStringLiteral("Крис Белозёрская");
    thread.clientId = QStringLiteral("c1");
    QWidget holder;
    holder.resize(1600, 200);
    auto *header = new ChatHeader(thread, &holder);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder, TestSupport::deadlineMs()));
    // Setting the geometry may only post a layout request. Sending those requests at once makes
    // the widths final before anything is measured.
    const auto layOut = [&](int width) {
        header->setGeometry(0, 0, width, header->sizeHint().height());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    layOut(1600);
    QPushButton *button = header->nameButton();
    // The width the header needs beside the name button. Adding it to a wanted button width later
    // gives the header width to set, which works as long as this part stays the same.
    const int around = header->width() - button->width();
    QList<QLabel *> texts = nameLineTexts(header);
    // At full width the line has three texts: the name, the divider and the messenger name.
    ASSERT_EQ(texts.size(), 3);
    ASSERT_EQ(texts[0]->text(), thread.clientName);
    ASSERT_EQ(texts[2]->text(), *thread.messengerName);
    // Both widths are measured now, while nothing is cut, because the cases below are derived from
    // the full texts.
    const int nameWidth = texts[0]->fontMetrics().horizontalAdvance(thread.clientName);
    const int messengerWidth = texts[2]->fontMetrics().horizontalAdvance(*thread.messengerName);
    QLabel *chevron = nameLineChevron(header);
    ASSERT_TRUE(chevron);
    // The right edge of the chevron inside the button, which is the room the complete line takes.
    const int whole = chevron->mapTo(button, QPoint(chevron->width(), 0)).x();

    enum class Name { whole, cut };
    enum class Messenger { whole, cut, gone };
    // The widths come from measured text and not from fixed pixels, so they hold for whatever font
    // is in use. With a name of 200, a messenger name of 120 and a whole line of 380, the four
    // rooms would be 400, 320, 240 and 100.
    const struct {
        const char *what;
        int room;   // the name button's width
        Name name;
        Messenger messenger;
    } cases[] = {
        {"room for all", whole + 20, Name::whole, Messenger::whole},
        {"half the messenger name", whole - messengerWidth / 2, Name::whole, Messenger::cut},
        {"the name and the chevron", nameWidth + 40, Name::whole, Messenger::gone},
        {"half the name", nameWidth / 2, Name::cut, Messenger::gone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        layOut(c.room + around);
        // Confirms that the button got exactly the room meant for this case; otherwise the
        // expectations would belong to another width.
        ASSERT_EQ(button->width(), c.room);
        // Read again for each width, since a label that gives way is hidden and drops out of the
        // list.
        texts = nameLineTexts(header);
        ASSERT_FALSE(texts.isEmpty());
        QLabel *name = texts[0];
        // The divider goes together with the messenger name, so the line has either three texts or
        // one.
        QLabel *messenger = texts.size() == 3 ? texts[2] : nullptr;
        for (QLabel *label : texts) {
            // What shows fits: no letter is cut off at the label's edge, nor
            // the label at the button's.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
                << label->text().toStdString();
            // Fitting its own label is not enough: a label that reaches past the button would be
            // clipped there, so its right edge is checked too.
            EXPECT_LE(label->mapTo(button, QPoint(label->width(), 0)).x(), button->width()) << label->text().toStdString();
        }
        if (c.name == Name::whole) {
            EXPECT_EQ(name->text(), thread.clientName);
        } else {
            EXPECT_TRUE(name->text().endsWith(QStringLiteral("…"))) << name->text().toStdString();
            // With the one-character ellipsis taken off, the rest has to be an unchanged beginning
            // of the name, so the cut is at the end and not in the middle.
            EXPECT_TRUE(thread.clientName.startsWith(name->text().chopped(1))) << name->text().toStdString();
        }
        switch (c.messenger) {
        case Messenger::whole:
            ASSERT_TRUE(messenger);
            EXPECT_EQ(messenger->text(), *thread.messengerName);
            break;
        case Messenger::cut:
            ASSERT_TRUE(messenger);
            EXPECT_TRUE(messenger->text().endsWith(QStringLiteral("…"))) << messenger->text().toStdString();
            break;
        case Messenger::gone:
            // Only the client's name is left; a divider standing alone would make this two.
            EXPECT_EQ(texts.size(), 1);
            break;
        }
        EXPECT_TRUE(chevron->isVisibleTo(header));
        EXPECT_LE(chevron->mapTo(button, QPoint(chevron->width(), 0)).x(), button->width());
        // The tooltip stays empty when nothing is cut. In the other three cases it has to hold the
        // full name, also where only the messenger name was shortened.
        if (c.name == Name::whole && c.messenger == Messenger::whole)
            EXPECT_EQ(button->toolTip(), QString());
        else
            EXPECT_TRUE(button->toolTip().contains(thread.clientName)) << button->toolTip().toStdString();
    }
}
