/*
 * Shows either a picture from the shared cache, clipped to a circle, or the fallback widget.
 * Loading starts when the widget is shown or its address changes, and setImage is the one place
 * that switches between the two. Since each show event tries again while there is no picture, a
 * failed load is repeated the next time the widget appears.
 */
#include "inbox/CachedAvatar.h"

#include "inbox/AvatarCache.h"

#include <QPainter>
#include <QPainterPath>

namespace Inbox {

CachedAvatar::CachedAvatar(const std::optional<QString> &urlString, double size, QWidget *fallback, QWidget *parent)
    : QWidget(parent), m_urlString(urlString), m_size(size), m_fallback(fallback)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_fallback) {
        m_fallback->setParent(this);
        m_fallback->move(0, 0);
    }
    setFixedSize(sizeHint());
}

QSize CachedAvatar::sizeHint() const
{
    const int side = std::max(1, qRound(m_size));
    QSize s(side, side);
    // A fallback larger than the circle widens the widget, so it is not cut off.
    if (m_fallback)
        s = s.expandedTo(m_fallback->sizeHint());
    return s;
}

void CachedAvatar::setUrlString(const std::optional<QString> &urlString)
{
    if (urlString == m_urlString)
        return;
    m_urlString = urlString;
    ++m_generation; // a late answer for the old address is dropped
    // The old picture must go first: loadIfNeeded returns at once while one is held.
    setImage(QImage());
    loadIfNeeded();
}

void CachedAvatar::setImage(const QImage &image)
{
    m_image = image;
    if (m_fallback)
        m_fallback->setVisible(m_image.isNull());
    update();
}

void CachedAvatar::loadIfNeeded()
{
    if (!m_image.isNull())
        return;
    const auto url = AvatarCache::url(m_urlString);
    if (!url)
        return;
    AvatarCache &cache = AvatarCache::shared();
    // Asking memory first sets the picture without a callback or a counted request.
    const QImage hit = cache.cached(*url);
    if (!hit.isNull()) {
        setImage(hit);
        return;
    }
    // The number is captured now and compared on arrival: if the address changes from A to B
    // meanwhile, A's picture carries the old number and is ignored.
    const quint64 generation = m_generation;
    cache.load(*url, this, [this, generation](const QImage &image) {
        if (generation == m_generation && !image.isNull())
            setImage(image);
    });
}

void CachedAvatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadIfNeeded();
}

void CachedAvatar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_fallback)
        m_fallback->move((width() - m_fallback->width()) / 2, (height() - m_fallback->height()) / 2);
}

void CachedAvatar::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF square(0, 0, m_size, m_size);
    square.moveCenter(QRectF(rect()).center());
    QPainterPath circle;
    circle.addEllipse(square);
    p.setClipPath(circle);
    const QSizeF src = m_image.size();
    // The larger ratio makes the picture cover the circle without distortion: 80x40 in a square of
    // 40 gives max(0.5, 1) = 1, so it is drawn 80 wide and 20 is cut from each side.
    const qreal scale = std::max(square.width() / src.width(), square.height() / src.height());
    QRectF target(0, 0, src.width() * scale, src.height() * scale);
    target.moveCenter(square.center());
    p.drawImage(target, m_image);
}

} // namespace Inbox
