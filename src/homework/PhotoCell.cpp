/*
 * Fetches report pictures over the network and shows them, cropped in a cell or fitted in a
 * dialog. Both widgets go through loadPhoto, pass themselves as the context and take the result in
 * a callback that may carry a null pixmap. The cell asks on its first show event and repaints when
 * the answer comes; the dialog asks from its constructor and replaces its spinner. The answer
 * arrives later, so each widget has something to draw before it.
 */
#include "homework/PhotoCell.h"

#include "api/Api.h"
#include "ui/Spinner.h"
#include "ui/StyledLooks.h"

#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace Homework {

void loadPhoto(const QUrl &url, QObject *context, std::function<void(QPixmap)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(Api::kDefaultTimeoutMs);
    QNetworkReply *reply = Api::network().get(request);
    QPointer<QObject> guard(context);
    // The reply is its own connection context, so this runs and frees the reply even when the
    // widget is gone. The guard is null by then and done is skipped, which keeps the callbacks
    // from touching a deleted widget.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, guard, done = std::move(done)] {
        reply->deleteLater();
        QPixmap pixmap;
        if (reply->error() == QNetworkReply::NoError)
            pixmap.loadFromData(reply->readAll());
        if (guard)
            done(pixmap);
    });
}

PhotoCell::PhotoCell(std::optional<QUrl> url, QWidget *parent) : QAbstractButton(parent), m_url(std::move(url))
{
    setFixedHeight(130);
    setMinimumWidth(130);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Фото"));
}

void PhotoCell::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    if (m_requested || !m_url)
        return;
    // Set before the answer arrives, so hiding and showing the cell again starts no second
    // request, not even after a failure.
    m_requested = true;
    loadPhoto(*m_url, this, [this](QPixmap pixmap) {
        m_pixmap = std::move(pixmap);
        update();
    });
}

void PhotoCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    if (m_pixmap.isNull()) {
        QColor fill = palette().color(QPalette::PlaceholderText);
        fill.setAlphaF(0.12f);
        p.fillRect(rect(), fill);
        return;
    }
    // Fill the cell, aspect kept, centred.
    const QSize scaled = m_pixmap.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The scaled size covers the cell, so one offset is zero or negative and the clip cuts the
    // overhang. A 400×200 picture in a 130×130 cell becomes 260×130 at x = -65, losing 65 on each
    // side.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, m_pixmap);
}

PhotoPreview::PhotoPreview(const QUrl &url, QWidget *parent) : QDialog(parent), m_url(url)
{
    setFixedSize(900, 760);
    setWindowTitle(url.toString());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *image = new QLabel(this);
    image->setAlignment(Qt::AlignCenter);
    auto *spinner = new Ui::Spinner(24, image);
    spinner->setRunning(true);
    auto *centre = new QVBoxLayout(image);
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    layout->addWidget(image, 1);
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    Ui::setButtonRole(close, Ui::ButtonRole::bordered);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignCenter);
    layout->addSpacing(10);
    loadPhoto(url, this, [image, spinner](QPixmap pixmap) {
        if (pixmap.isNull())
            return; // the spinner stays
        spinner->hide();
        // Fitted, not cropped: 1800×700 becomes 900×350, and a small picture is enlarged.
        image->setPixmap(pixmap.scaled(QSize(900, 700), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    });
}

} // namespace Homework
