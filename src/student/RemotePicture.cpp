/*
 * Loads one picture in the background and paints it cropped to a circle or a rounded frame. The
 * first show event starts a coroutine, whose result comes back through apply as an image, null
 * standing for a failure of either the fetch or the decoding. Painting reads just the stored
 * pixmap, so it works at any moment of the load.
 */
#include "student/RemotePicture.h"

#include "api/MediaFetch.h"
#include "ui/Theme.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace Student {

RemotePicture::RemotePicture(std::optional<QUrl> url, qreal radius, QWidget *parent)
    : QWidget(parent), m_url(std::move(url)), m_radius(radius)
{
}

RemotePicture::~RemotePicture()
{
    m_cancel.cancel();
}

void RemotePicture::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing again does not fetch a second time, even after a failure.
    if (!m_started) {
        m_started = true;
        load();
    }
}

void RemotePicture::load()
{
    // Without a usable address neither loaded() nor failed() is emitted; the placeholder stays.
    if (!m_url || !m_url->isValid())
        return;
    QCoro::connect(fetch(*m_url, m_cancel), this, [this](const QImage &image) { apply(image); });
}

// Both arguments are taken by value, so the suspended coroutine keeps its own copies while it
// waits.
QCoro::Task<QImage> RemotePicture::fetch(QUrl url, Api::Cancellation cancel)
{
    try {
        co_return QImage::fromData(co_await Api::fetchMedia(url, std::nullopt, kMaxPictureBytes, cancel));
    } catch (const std::exception &) {
        co_return QImage();
    }
}

void RemotePicture::apply(const QImage &image)
{
    if (m_cancel.isCancelled())
        return; // going away
    if (image.isNull()) {
        emit failed();
        return;
    }
    m_picture = QPixmap::fromImage(image);
    update();
    emit loaded();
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
    // A 400x200 picture in a 100x100 frame scales to 200x100 and starts at x = -50; the clip cuts
    // 50 off each side.
    const QRectF target(r.center().x() - scaled.width() / 2, r.center().y() - scaled.height() / 2, scaled.width(),
                        scaled.height());
    p.drawPixmap(target, m_picture, QRectF(m_picture.rect()));
}

} // namespace Student
