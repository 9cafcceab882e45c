/*
 * Turns one lesson block into a widget, or into nullptr when there is nothing to show. blockView
 * picks the builder by the block's kind; the audio, file and gallery views then live on their own
 * signals and events. The gallery has the longest path: painting finds cells without a widget and
 * gathers their area in m_pending, and a zero timer hands that area to buildIn, which makes the
 * pictures. Resizing only moves pictures already made. Both the height and the cell places come
 * from columnsFor, so what the layout grants matches what is drawn.
 */
#include "student/BlockViews.h"

#include "platform/ExternalUrl.h"
#include "platform/MediaPlayer.h"
#include "platform/RecordingLength.h"
#include "student/RemotePicture.h"
#include "student/StudentLogic.h"
#include "student/VideoPane.h"
#include "student/WrappedText.h"
#include "ui/ElidedLabel.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace Student {

namespace {
constexpr int kCellMinWidth = 180;
constexpr int kCellHeight = 140;
constexpr int kGap = 10;

QWidget *textBlock(const Api::LessonBlock &block, QWidget *parent)
{
    // An absent text and an empty one end the same way; the first test must come first, as the
    // second dereferences the optional.
    if (!block.text || block.text->isEmpty())
        return nullptr;
    auto *text = new WrappedText(*block.text, Ui::Theme::systemFont(15), Ui::Theme::primaryText(), 4, true, parent);
    text->setObjectName(QStringLiteral("textBlock"));
    return text;
}

QWidget *dividerBlock(QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(divider(box));
    return box;
}

QWidget *audioBlock(const Api::LessonBlock &block, QWidget *parent)
{
    const std::optional<QUrl> url = audioUrl(block.url);
    if (!url)
        return nullptr;
    // A missing file name becomes an empty string, for which the view hides its name line.
    return new AudioBlockView(*url, block.fileName.value_or(QString()), parent);
}
} // namespace

QWidget *blockView(const Api::LessonBlock &block, QWidget *parent)
{
    switch (blockKind(block.type)) {
    case BlockKind::text: return textBlock(block, parent);
    case BlockKind::divider: return dividerBlock(parent);
    case BlockKind::gallery: return block.images.isEmpty() ? nullptr : new GalleryView(block.images, parent);
    case BlockKind::audio: return audioBlock(block, parent);
    // Unlike an audio block, a file without a usable address still gets its card; only its button
    // does nothing.
    case BlockKind::file: return new FileCard(block, parent);
    case BlockKind::none: return nullptr;
    }
    return nullptr;
}

AudioBlockView::AudioBlockView(const QUrl &url, const QString &name, QWidget *parent) : QWidget(parent)
{
    using Platform::MediaPlayer;
    setObjectName(QStringLiteral("audioBlock"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_name = plainLabel(name, Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium), Ui::Theme::primaryText(), this);
    m_name->setVisible(!name.isEmpty());
    column->addWidget(m_name);
    // The pane is handed this player, so the player has to exist first.
    m_player = new MediaPlayer(MediaPlayer::Kind::audio, this);
    m_pane = new VideoPane(m_player, false, this);
    column->addWidget(m_pane);
    m_error = plainLabel(QStringLiteral("Не удалось воспроизвести запись"), Ui::Theme::font(Ui::TextStyle::caption),
                         Ui::Theme::secondaryText(), this);
    m_error->hide();
    column->addWidget(m_error);
    // idle and loading leave the line as it is, so a failure already shown stays until the player
    // reaches a state that is neither of them nor failed.
    connect(m_player, &MediaPlayer::stateChanged, this, [this](MediaPlayer::State state) {
        if (state == MediaPlayer::State::failed)
            m_error->show();
        else if (state != MediaPlayer::State::idle && state != MediaPlayer::State::loading)
            m_error->hide();
    });
    // Its engine is made when she presses ▶; the length is read before, by
    // an engine of its own that goes as soon as it knows it.
    m_pane->openOnPlay(url);
    m_length = new Platform::RecordingLength(url, this);
    // An unreadable result counts only while the player is idle. Once playing has begun, the
    // player's own states decide about the error line.
    connect(m_length, &Platform::RecordingLength::finished, this, [this](qint64 length) {
        m_pane->setKnownLength(length);
        // A recording that cannot be opened says so before it is played.
        if (m_length->unreadable() && m_player->state() == Platform::MediaPlayer::State::idle)
            m_error->show();
    });
}

AudioBlockView::~AudioBlockView() = default; // the player's engine goes down off this thread

QString AudioBlockView::nameText() const
{
    return m_name->text();
}

bool AudioBlockView::showsError() const
{
    // isHidden asks for the label's own flag; isVisible would also be false while the page around
    // it is not on screen.
    return !m_error->isHidden();
}

FileCard::FileCard(const Api::LessonBlock &block, QWidget *parent)
    : RoundedBox(10, Ui::Theme::surface(), Ui::Theme::quaternaryText(), parent),
      m_symbol(fileCardSymbol(block.type)), m_target(downloadUrl(block.url))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new SymbolLabel(m_symbol, 24, Ui::Style::brand(), this));
    // One line; a longer name ends in "…" and "Скачать" stays in view.
    const QString name = fileCardName(block.fileName);
    auto *label = new Ui::ElidedLabel(name, this);
    label->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::primaryText());
    label->setPalette(pal);
    label->setMinimumTextWidth(40);
    // Ignored keeps the name's full width out of the layout's reckoning, so a long name takes the
    // room left over instead of pushing the button out.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(name);
    // nameText reads the name back under this same key, since m_name is held as a plain QLabel.
    label->setProperty("fullText", name);
    m_name = label;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(m_name);
    m_failure = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::red(), this);
    m_failure->setWordWrap(true);
    m_failure->hide();
    texts->addWidget(m_failure);
    row->addLayout(texts, 1);
    m_download = new QPushButton(QStringLiteral("Скачать"), this);
    Ui::setButtonRole(m_download, Ui::ButtonRole::bordered);
    row->addWidget(m_download);
    connect(m_download, &QPushButton::clicked, this, [this] {
        if (!m_target)
            return; // no address: the button does nothing
        // The desktop could not open it (no browser starts): she reads it here.
        const bool opened = Platform::openExternal(*m_target);
        // Each press overwrites the outcome of the one before, so a success clears an earlier
        // failure.
        m_failure->setText(opened ? QString() : Platform::kOpenFailedText);
        m_failure->setVisible(!opened);
    });
}

QString FileCard::nameText() const
{
    return m_name->property("fullText").toString();
}

// m_cells gets one null per picture and keeps that size, so an index means the same picture in
// both lists.
GalleryView::GalleryView(const QStringList &images, QWidget *parent)
    : QWidget(parent), m_images(images), m_cells(images.size(), nullptr)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The number of rows depends on the width, so the layout has to ask heightForWidth for the
    // height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int GalleryView::builtCount() const
{
    return int(std::count_if(m_cells.begin(), m_cells.end(), [](RemotePicture *c) { return c != nullptr; }));
}

int GalleryView::columnsFor(int width) const
{
    // n columns need n * 180 + (n - 1) * 10, hence the gap added on both sides of the division:
    // 560 gives 570 / 190 = 3, while 559 gives 2. The minimum of 1 also keeps the callers from
    // dividing by zero.
    return std::max(1, (width + kGap) / (kCellMinWidth + kGap));
}

int GalleryView::heightForWidth(int width) const
{
    if (m_images.isEmpty())
        return 0;
    const int columns = columnsFor(width);
    // Rounds up so that a part-filled last row counts: 7 pictures in 3 columns make 9 / 3 = 3
    // rows, 3 * 140 + 2 * 10 = 440 high.
    const int rows = (int(m_images.size()) + columns - 1) / columns;
    return rows * kCellHeight + (rows - 1) * kGap;
}

QSize GalleryView::sizeHint() const
{
    return {kCellMinWidth, heightForWidth(kCellMinWidth)};
}

QRect GalleryView::cellRect(int index) const
{
    const int columns = columnsFor(width());
    // At a width of 600 there are 3 columns of (600 - 20) / 3 = 193, and the odd pixel stays free
    // at the right. Index 4 is then row 1, column 1, at x 203 and y 150.
    const int cellWidth = (width() - (columns - 1) * kGap) / columns;
    const int r = index / columns, c = index % columns;
    return {c * (cellWidth + kGap), r * (kCellHeight + kGap), cellWidth, kCellHeight};
}

void GalleryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only cells already made are moved here; those that a new size brings into view are made
    // through the paint that follows.
    place();
}

void GalleryView::paintEvent(QPaintEvent *event)
{
    // The placeholders of the cells not made yet; the part being painted is in view, so its
    // cells are made (once back in the event loop: no widgets are made while painting).
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    bool missing = false;
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect r = cellRect(i);
        if (m_cells[i] || !r.intersects(event->rect()))
            continue;
        missing = true;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(r), 8, 8);
        p.fillPath(shape, Ui::Theme::quaternaryFill());
    }
    if (!missing)
        return;
    // m_pending is also the flag for a waiting timer: while it is not null, further paints only
    // widen it and no second timer starts.
    const bool queued = !m_pending.isNull();
    m_pending |= event->rect();
    if (!queued)
        QTimer::singleShot(0, this, [this] {
            // Emptied before building, so that a later paint can queue again. What has scrolled
            // out of view meanwhile is dropped; its cells are still null and ask again when next
            // painted.
            const QRect area = std::exchange(m_pending, QRect());
            buildIn(area & visibleRegion().boundingRect());
        });
}

void GalleryView::buildIn(const QRect &area)
{
    if (area.isEmpty())
        return;
    for (int i = 0; i < m_cells.size(); ++i) {
        // The area is a bounding rectangle and may cover cells made earlier, so those are skipped
        // here as well.
        if (m_cells[i] || !cellRect(i).intersects(area))
            continue;
        const QString &address = m_images.at(i);
        const QUrl url(address.trimmed());
        // An unusable address still gets a cell, without a URL, so its place in the grid is filled
        // and it is not asked for again.
        auto *cell = new RemotePicture(url.isValid() && !address.isEmpty() ? std::optional<QUrl>(url) : std::nullopt,
                                       8, this);
        // A child added to a parent already on screen stays hidden until it is shown, so it gets
        // its place first.
        cell->setGeometry(cellRect(i));
        cell->show(); // its load starts now
        m_cells[i] = cell;
    }
}

void GalleryView::place()
{
    for (int i = 0; i < m_cells.size(); ++i)
        if (m_cells[i])
            m_cells[i]->setGeometry(cellRect(i));
}

} // namespace Student
