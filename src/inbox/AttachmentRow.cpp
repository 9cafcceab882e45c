/*
 * Shows one message attachment as a picture, voice player, video label or file card, and lets it
 * be clicked open or dragged out. The constructor builds the content for the attachment's kind
 * inside a stack; for a picture the stack starts on a spinner and later moves to the image or a
 * file card. Showing the row asks the cache for the file, and the cache's finished signal, shared
 * by all rows, drives that switch. Mouse handlers tell a click from a drag by one pressed flag,
 * which a drag clears.
 */
#include "inbox/AttachmentRow.h"

#include "inbox/AttachmentCache.h"
#include "inbox/AudioBubble.h"
#include "inbox/InboxLogic.h"
#include "inbox/MediaFiles.h"
#include "platform/ExternalUrl.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QDrag>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace Inbox {

using Ui::plainLabel;
using Ui::runningSpinner;

namespace {

constexpr int kMaxPicture = 260;
constexpr int kLeastPicture = 120;

// The loaded picture, at most 260 x 260 keeping its shape, corners rounded.
// In a narrow dialog it shrinks with the width it gets, down to a thumbnail,
// so the bubbles beside it keep to the pane.
class Picture : public QWidget {
public:
    explicit Picture(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        // Without this flag layouts would not ask heightForWidth, and a narrowed picture would
        // keep its full height.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void setImage(const QImage &image)
    {
        m_image = image;
        QSizeF s = image.size();
        s.scale(kMaxPicture, kMaxPicture, Qt::KeepAspectRatio);
        // Scaling works both ways: 2000×1000 and 100×50 both become 260×130. A very thin picture
        // could round to a side of 0, so each side is kept at 1 or more; heightForWidth divides by
        // this width.
        m_size = s.toSize().expandedTo(QSize(1, 1));
        setMaximumSize(m_size);
        updateGeometry();
        update();
    }
    QSize sizeHint() const override { return m_size; }
    QSize minimumSizeHint() const override
    {
        // A picture narrower than 120 has its own width as the minimum, so the minimum never
        // exceeds the size hint.
        const int least = std::min(m_size.width(), kLeastPicture);
        return {least, heightForWidth(least)};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Widths beyond the picture's own do not make it taller. With a size of 260×130, a width
        // of 120 gives 130 * 120 / 260 = 60, and a width of 400 still gives 130.
        const int shown = std::clamp(width, 1, m_size.width());
        return std::max(1, int(std::lround(double(m_size.height()) * shown / m_size.width())));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The layout may give more height than the shape needs; the extra stays empty below the
        // picture, so it is not stretched.
        const QRectF shown(0, 0, width(), std::min(height(), heightForWidth(width())));
        QPainterPath clip;
        clip.addRoundedRect(shown, 10, 10);
        p.setClipPath(clip);
        p.drawImage(shown, m_image);
    }

private:
    QImage m_image;
    QSize m_size{1, 1};
};

// The frame a picture loads in: 220 x 140, narrower in a narrow dialog.
class LoadingFrame : public QWidget {
public:
    explicit LoadingFrame(QWidget *parent) : QWidget(parent)
    {
        setMinimumSize(kLeastPicture, 140);
        setMaximumSize(220, 140);
    }
    QSize sizeHint() const override { return {220, 140}; }
    QSize minimumSizeHint() const override { return {kLeastPicture, 140}; }
};

QLabel *symbol(const QString &name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    // Rendered for the screen's pixel ratio, while the fixed size below stays in logical units.
    l->setPixmap(Ui::Icons::pixmap(name, color, size, parent->devicePixelRatioF()));
    l->setFixedSize(size, size);
    return l;
}

} // namespace

AttachmentRow::AttachmentRow(const Models::ThreadAttachment &attachment, bool outbound, AttachmentCache &cache,
                             QWidget *parent)
    : QWidget(parent), m_att(attachment), m_outbound(outbound), m_cache(cache)
{
    setToolTip(QStringLiteral("Перетащите на рабочий стол, чтобы сохранить"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    const QColor accent = outbound ? QColor(Qt::white) : Ui::Style::brand();
    switch (attachmentKind(m_att)) {
    case AttachmentKind::image: {
        auto *loading = new LoadingFrame(this);
        auto *center = new QVBoxLayout(loading);
        center->addWidget(runningSpinner(22, loading), 0, Qt::AlignCenter);
        m_stack->addWidget(loading);
        m_picture = new Picture(this);
        m_stack->addWidget(m_picture);
        setCursor(Qt::PointingHandCursor);
        // The signal carries every finished address of the cache, so the row picks out its own.
        // With this row as context, the connection ends when the row is destroyed.
        connect(&m_cache, &AttachmentCache::finished, this, [this](const QString &url, bool ok) {
            if (url != m_att.url)
                return;
            if (ok)
                showPicture();
            else
                pictureFailed();
        });
        // Needed because prefetch stays silent when the copy already exists; without this check
        // such a picture would stay on its spinner.
        if (m_cache.hasLocalCopy(m_att))
            showPicture();
        break;
    }
    case AttachmentKind::audio:
        m_stack->addWidget(new AudioBubble(m_att, outbound, this));
        break;
    case AttachmentKind::video: {
        auto *video = new QWidget(this);
        auto *row = new QHBoxLayout(video);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        row->addWidget(symbol(QStringLiteral("play.rectangle.fill"), accent, 18, video));
        row->addWidget(plainLabel(QStringLiteral("Видео"), Ui::Theme::font(Ui::TextStyle::callout), accent, video));
        row->addStretch();
        video->setCursor(Qt::PointingHandCursor);
        m_stack->addWidget(video);
        break;
    }
    case AttachmentKind::file:
        m_stack->addWidget(fileCard());
        setCursor(Qt::PointingHandCursor);
        break;
    }
}

QWidget *AttachmentRow::fileCard()
{
    auto *card = new QWidget(this);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(symbol(QStringLiteral("doc.fill"), m_outbound ? QColor(Qt::white) : Ui::Style::brand(), 24, card));
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    auto *name = plainLabel(m_att.fileName.value_or(QStringLiteral("Файл")), Ui::Theme::font(Ui::TextStyle::callout),
                       m_outbound ? QColor(Qt::white) : Ui::Theme::primaryText(), card);
    name->setMaximumWidth(300);
    // Cut in the middle, so the start of a long name and its extension both stay readable. The
    // label's own font does the measuring, so this follows its creation.
    name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideMiddle, 300));
    column->addWidget(name);
    if (m_att.sizeBytes)
        column->addWidget(plainLabel(sizeText(*m_att.sizeBytes), Ui::Theme::font(Ui::TextStyle::caption2),
                                m_outbound ? Ui::Theme::withAlpha(Qt::white, 0.7) : Ui::Theme::secondaryText(), card));
    row->addLayout(column);
    row->addStretch();
    return card;
}

void AttachmentRow::showPicture()
{
    QImageReader reader(m_cache.localPath(m_att));
    // Applies the orientation stored in the file. The size limit below is a square, so a picture
    // turned on its side fits it just as well.
    reader.setAutoTransform(true);
    // Decoded at display size: a huge picture never sits in memory whole.
    const QSize full = reader.size();
    // The limit is 520 a side, twice the display maximum, which leaves detail for dense screens. A
    // 4000×3000 picture is decoded at 520×390; one of 500×400 is read as it is. When the reader
    // cannot tell the size in advance, no scaling is requested.
    if (full.isValid() && (full.width() > 2 * kMaxPicture || full.height() > 2 * kMaxPicture)) {
        QSize target = full;
        target.scale(2 * kMaxPicture, 2 * kMaxPicture, Qt::KeepAspectRatio);
        reader.setScaledSize(target);
    }
    const QImage image = reader.read();
    // A file can be in the cache and still not be a readable picture; it then takes the same way
    // out as a failed download.
    if (image.isNull()) {
        pictureFailed();
        return;
    }
    // The cast relies on m_picture being made as a Picture in the image case, the one case that
    // leads here.
    static_cast<Picture *>(m_picture)->setImage(image);
    m_stack->setCurrentWidget(m_picture);
}

void AttachmentRow::pictureFailed()
{
    // A picture that cannot be had falls back to its file card.
    if (!m_failedCard) {
        // Built at the first failure and kept, so repeated failures reuse one card. A later
        // success can still bring the picture back to the front.
        m_failedCard = fileCard();
        m_failedCard->setObjectName(QStringLiteral("fileCard"));
        m_stack->addWidget(m_failedCard);
    }
    m_stack->setCurrentWidget(m_failedCard);
}

AttachmentRow::Shows AttachmentRow::shows() const
{
    QWidget *current = m_stack->currentWidget();
    // The null test on current matters: m_picture is null for other kinds, and an empty stack
    // would otherwise compare equal to it.
    if (current && current == m_picture)
        return Shows::picture;
    if (current && current == m_failedCard)
        return Shows::fileCard;
    // An image row showing neither its picture nor the failure card can only be on its loading
    // frame.
    return attachmentKind(m_att) == AttachmentKind::image ? Shows::spinner : Shows::other;
}

bool AttachmentRow::open(const Models::ThreadAttachment &attachment)
{
    const QUrl url(attachment.url, QUrl::StrictMode);
    // Addresses that isWebUrl does not accept are never handed to the system; the caller gets
    // false.
    if (!isWebUrl(url))
        return false;
    return Platform::openExternal(url);
}

void AttachmentRow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs for every kind, not just pictures, so that a later drag can offer a local file.
    // Repeated shows cost little, as a stored or running download is left alone, while a failed
    // one is tried again.
    m_cache.prefetch(m_att);
}

void AttachmentRow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        m_pressAt = event->position().toPoint();
    }
    QWidget::mousePressEvent(event);
}

void AttachmentRow::mouseMoveEvent(QMouseEvent *event)
{
    // Movement is summed over both axes: from (10, 10) to (16, 15) counts as 11. Below the
    // platform's drag distance the press can still become a click.
    if (m_pressed && (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before exec, which blocks until the drop, so a release that follows the drag
        // does not open the attachment.
        m_pressed = false;
        auto *drag = new QDrag(this);
        // The drag takes ownership of the mime data.
        drag->setMimeData(m_cache.dragData(m_att));
        drag->setPixmap(Ui::Icons::pixmap(QStringLiteral("doc.fill"), Ui::Style::brand(), 32, devicePixelRatioF()));
        drag->exec(Qt::CopyAction);
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AttachmentRow::mouseReleaseEvent(QMouseEvent *event)
{
    // Read before the flag is cleared below. A release outside the row does not count, so moving
    // off it cancels the click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    // Voice rows play instead; everything else opens the remote address.
    if (click && attachmentKind(m_att) != AttachmentKind::audio)
        open(m_att);
    QWidget::mouseReleaseEvent(event);
}

} // namespace Inbox
