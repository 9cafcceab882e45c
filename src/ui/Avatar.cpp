/*
 * Paints a person's round avatar: a picture cropped to the circle, or initials over the channel's
 * colour while there is none. Becoming visible starts a coroutine that fetches and decodes the
 * address, stores the pixmap and asks for a repaint. The cancellation kept in m_load marks the
 * fetch in flight, so a new address or destruction can stop it. Painting takes all it needs as
 * arguments and shares finished looks through QPixmapCache.
 */
#include "ui/Avatar.h"

#include "api/Api.h"
#include "api/MediaFetch.h"
#include "base/Launch.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace Ui {

Avatar::Avatar(const QString &name, Models::AdminChatChannel channel, double size,
               const std::optional<QString> &url, QWidget *parent)
    : QWidget(parent), m_name(name), m_channel(channel), m_size(size), m_url(url)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_TranslucentBackground);
}

Avatar::~Avatar()
{
    abortLoad();
}

QSize Avatar::sizeHint() const
{
    // Never below one pixel: a size of 0.3 rounds to 0 and becomes 1.
    const int side = std::max(1, qRound(m_size));
    return {side, side};
}

void Avatar::setPerson(const QString &name, Models::AdminChatChannel channel, const std::optional<QString> &url)
{
    const bool urlChanged = url != m_url;
    m_name = name;
    m_channel = channel;
    m_url = url;
    // The same address keeps its picture and any running fetch; a new one drops the old face at
    // once. A hidden widget leaves loading to showEvent.
    if (urlChanged) {
        abortLoad();
        m_picture = QPixmap();
        if (isVisible())
            load();
    }
    update();
}

namespace {

void drawAvatar(QPainter &p, const QRectF &rect, const QString &name, Models::AdminChatChannel channel,
                const QPixmap &picture)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPainterPath circle;
    circle.addEllipse(rect);
    p.setClipPath(circle);

    const QColor base = channelColor(channel);
    QLinearGradient g(rect.topLeft(), rect.bottomLeft());
    g.setColorAt(0, base.lighter(118));
    g.setColorAt(1, base);
    p.fillPath(circle, g);

    if (!picture.isNull()) {
        // Fill the square, keep the aspect, crop the overflow.
        const QSizeF src = picture.deviceIndependentSize();
        // The larger ratio covers the square: a 200x100 picture in a 40x40 rect scales by 0.4 to
        // 80x40, and the clip cuts 20 from each side.
        const qreal scale = std::max(rect.width() / src.width(), rect.height() / src.height());
        QRectF target(0, 0, src.width() * scale, src.height() * scale);
        target.moveCenter(rect.center());
        p.drawPixmap(target, picture, QRectF(QPointF(0, 0), picture.size()));
    } else {
        p.setPen(Qt::white);
        p.setFont(Theme::systemFont(rect.height() * 0.4, QFont::DemiBold));
        p.drawText(rect, Qt::AlignCenter, initials(name));
    }
    p.restore();
}

} // namespace

void Avatar::paint(QPainter &p, const QRectF &rect, const QString &name, Models::AdminChatChannel channel,
                   const QPixmap &picture)
{
    // A list repaints the same few avatars over and over: each look is drawn
    // once (clipped, antialiased) and then only copied.
    const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * ratio).toSize();
    // Very large looks are drawn directly, so they don't crowd the shared cache.
    if (pixels.isEmpty() || pixels.width() > 512 || pixels.height() > 512) {
        drawAvatar(p, rect, name, channel, picture);
        return;
    }
    // With a picture the name isn't drawn, so the key uses the pixmap's cacheKey instead. The name
    // is appended after the arg() calls, so a "%1" inside it stays literal.
    const QString key = QStringLiteral("avatar:%1:%2:%3:%4:")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(ratio)
                            .arg(int(channel))
                        + (picture.isNull() ? QStringLiteral("n:") + name
                                            : QStringLiteral("p:") + QString::number(picture.cacheKey()));
    QPixmap look;
    if (!QPixmapCache::find(key, &look)) {
        look = QPixmap(pixels);
        look.setDevicePixelRatio(ratio);
        look.fill(Qt::transparent);
        {
            QPainter painter(&look);
            drawAvatar(painter, QRectF(QPointF(0, 0), rect.size()), name, channel, picture);
        }
        // The inner scope has ended the painter before the pixmap is shared with the cache.
        QPixmapCache::insert(key, look);
    }
    p.drawPixmap(rect, look, QRectF(QPointF(0, 0), QSizeF(look.size())));
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const qreal side = std::min(width(), height());
    QRectF square(0, 0, side, side);
    square.moveCenter(QRectF(rect()).center());
    paint(p, square, m_name, m_channel, m_picture);
}

void Avatar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing during a fetch starts no second one; after a failure m_load is empty, so
    // the next show tries again.
    if (m_picture.isNull() && !m_load)
        load();
}

void Avatar::load()
{
    const std::optional<QUrl> url = Api::mediaFetchURL(m_url);
    if (!url) {
        if (m_url && !m_url->trimmed().isEmpty())
            emit pictureFailed(); // an address the fetcher refuses
        return;
    }
    const Api::Cancellation cancel;
    // Set before the launch, because a fetch that finishes without suspending resets m_load
    // itself.
    m_load = cancel;
    Lumera::launch(fetch(*url, cancel), "avatar");
}

QCoro::Task<void> Avatar::fetch(QUrl url, Api::Cancellation cancel)
{
    // The widget may be destroyed while the coroutine waits, so members are touched only after
    // this pointer is checked.
    QPointer<Avatar> self(this);
    QImage image;
    try {
        const QByteArray bytes = co_await Api::fetchMedia(url, std::nullopt, Api::kMaxImageBytes, cancel);
        image.loadFromData(bytes);
    } catch (const std::exception &) {
        image = QImage();
    }
    // A cancelled fetch must leave m_load alone: it may already belong to the next address.
    if (!self || cancel.isCancelled())
        co_return;
    m_load.reset();
    if (image.isNull()) {
        emit pictureFailed();
        co_return;
    }
    m_picture = QPixmap::fromImage(image);
    update();
    emit pictureLoaded();
}

void Avatar::abortLoad()
{
    if (m_load) {
        // The copy outlives the reset, and m_load is already empty when cancel() runs.
        const Api::Cancellation cancel = *m_load;
        m_load.reset();
        cancel.cancel();
    }
}

} // namespace Ui
