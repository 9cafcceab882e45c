#include "student/RemotePicture.h"

#include "api/Api.h"
#include "ui/Theme.h"

#include <QImage>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace Student {

namespace {
constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;
}

RemotePicture::RemotePicture(std::optional<QUrl> url, qreal radius, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_radius(radius)
{
}

RemotePicture::~RemotePicture()
{
    if (QNetworkReply *reply = m_reply.data()) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void RemotePicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        load();
    }
}

void RemotePicture::load()
{
    if (!m_url || !m_url->isValid())
        return;
    const QString scheme = m_url->scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    QNetworkRequest request(*m_url);
    request.setTransferTimeout(Api::kDefaultTimeoutMs);
    QNetworkReply *reply = Api::network().get(request);
    m_reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > kMaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        if (m_reply != reply)
            return;
        m_reply = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QImage image;
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            image.loadFromData(reply->readAll());
        if (image.isNull()) {
            emit failed();
            return;
        }
        m_picture = QPixmap::fromImage(image);
        update();
        emit loaded();
    });
}

void RemotePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r(rect());
    QPainterPath clip;
    if (m_circle)
        clip.addEllipse(r);
    else
        clip.addRoundedRect(r, m_radius, m_radius);
    p.setClipPath(clip);
    if (m_picture.isNull()) {
        if (m_fallback)
            m_fallback(p, r);
        else
            p.fillRect(r, Ui::Theme::quaternaryFill());
        return;
    }
    // Scaled to fill, keeping the aspect ratio, centred.
    const QSizeF scaled = QSizeF(m_picture.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

} // namespace Student
