#pragma once

// The round avatar of a person: the initials on a gradient of the channel's
// colour, replaced by the person's picture once it has loaded. The picture
// is fetched through the media fetcher each time the avatar is shown (the
// network's shared cache applies): only an http(s) address or a path on the
// service, at most 10 MiB; a missing, refused or failed picture keeps the
// initials.

#include "api/Cancel.h"
#include "records/ChatThread.h"

#include <QPixmap>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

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
    QCoro::Task<void> fetch(QUrl url, Api::Cancellation cancel);

    QString m_name;
    Models::AdminChatChannel m_channel;
    double m_size;
    std::optional<QString> m_url;
    QPixmap m_picture;
    std::optional<Api::Cancellation> m_load; // the picture in flight
};

} // namespace Ui
