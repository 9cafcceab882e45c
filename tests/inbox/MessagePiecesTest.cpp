// Message pieces: links found in a message's text (and nothing else taken as
// markup), the voice row's player states.
#include "Await.h"
#include "inbox/AudioBubble.h"
#include "inbox/AudioPlayer.h"
#include "inbox/MessageText.h"

#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Inbox;

TEST(MessageTextTest, LinksAreFoundAndTheRestStaysPlain)
{
    const struct {
        const char *text;
        QStringList links;
    } cases[] = {
        {"Запись тут: https://lumera.example/rec?id=5, смотрите!", {"https://lumera.example/rec?id=5"}},
        {"www.lumera.example/курс.", {"http://www.lumera.example/%D0%BA%D1%83%D1%80%D1%81"}},
        {"Пишите на help@lumera.example", {"mailto:help@lumera.example"}},
        {"(см. https://a.example/x)", {"https://a.example/x"}},
        {"javascript:alert(1) и file:///etc/passwd", {}},
        {"без ссылок", {}},
    };
    for (const auto &c : cases) {
        QStringList found;
        for (const DetectedLink &l : detectLinks(QString::fromUtf8(c.text)))
            found << l.url.toString(QUrl::FullyEncoded);
        EXPECT_EQ(found, c.links) << c.text;
    }
    // Server text is never markup: tags and entities show as typed.
    const QString html = linkedHtml(QStringLiteral("<b>жирный</b> &amp; https://a.example/?q=<x>"), Qt::white);
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;b&gt;жирный&lt;/b&gt; &amp;amp;")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b>")));
    EXPECT_EQ(html.count(QStringLiteral("<a ")), 1);

    MessageText inbound(QStringLiteral("https://a.example"), false, false);
    EXPECT_EQ(MessageText::linkColor(false), QColor::fromRgbF(0, 0.5333333333333333f, 0.8f));
    EXPECT_EQ(MessageText::linkColor(true), QColor(Qt::white));
    MessageText placeholder(QStringLiteral("(без текста)"), true, true);
    EXPECT_TRUE(placeholder.font().italic());
    EXPECT_FALSE(inbound.font().italic());
}

TEST(AudioPlayerTest, PlayPauseResumeAndAddresses)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/v.wav");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("RIFF") + QByteArray(40, '\0'));
    f.close();

    AudioPlayer player;
    player.toggle(QStringLiteral("not a url %%"));
    EXPECT_FALSE(player.isPlaying()) << "an address that does not parse plays nothing";
    EXPECT_FALSE(player.player());

    const QString url = QUrl::fromLocalFile(path).toString();
    player.toggle(url);
    EXPECT_TRUE(player.isPlaying());
    QMediaPlayer *first = player.player();
    player.toggle(QStringLiteral("https://other.example/a.wav")); // a toggle while playing pauses
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.player(), first);
    player.toggle(url); // resumes the same player
    EXPECT_TRUE(player.isPlaying());
    EXPECT_EQ(player.player(), first);
    player.toggle(url);
    player.toggle(QStringLiteral("https://other.example/a.wav")); // another address: a new player
    EXPECT_NE(player.player(), first);
    EXPECT_EQ(player.currentUrl(), QStringLiteral("https://other.example/a.wav"));
}

TEST(AudioBubbleTest, WaveformBars)
{
    QList<int> heights;
    for (int i = 0; i < 18; ++i)
        heights << AudioBubble::barHeight(i);
    EXPECT_EQ(heights, (QList<int>{4, 11, 6, 13, 8, 15, 10, 5, 12, 7, 14, 9, 4, 11, 6, 13, 8, 15}));
}
