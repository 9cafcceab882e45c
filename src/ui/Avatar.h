#pragma once

// The round avatar of a person: the initials on a gradient of the channel's
// colour, replaced by the person's picture once it has loaded. The picture
// is fetched each time the avatar is shown (the network's shared cache
// applies); a missing or failed picture keeps the initials.

#include "records/ChatThread.h"

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QNetworkReply;
class QPainter;

namespace Ui {

class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString &name, Models::AdminChatChannel channel, double size,
           const std::optional<QString> &url = std::nullopt, QWidget *parent = nullptr);
    ~Avatar() override;

    void setPerson(const QString &name, Models::AdminChatChannel channel, const std::optional<QString> &url);
    QString name() const { return m_name; }
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override;

    // Draws an avatar into `rect` (a square); `picture` may be null.
    static void paint(QPainter &p, const QRectF &rect, const QString &name, Models::AdminChatChannel channel,
                      const QPixmap &picture = QPixmap());

signals:
    void pictureLoaded();
    void pictureFailed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    void abortLoad();

    QString m_name;
    Models::AdminChatChannel m_channel;
    double m_size;
    std::optional<QString> m_url;
    QPixmap m_picture;
    QPointer<QNetworkReply> m_reply;
};

} // namespace Ui
