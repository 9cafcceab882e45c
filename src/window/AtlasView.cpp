/*
 * Builds a scrolling page of tiles in grids that reflow with the width. The view's constructor
 * makes one grid for the sections and one for each web group, each under its caption; section
 * tiles call the function the owner passed in, link tiles open a page in the browser. The layout
 * takes its column count from the atlas model and uses one routine both to measure and to place,
 * so the height it reports matches what it lays out. The tiles paint themselves and take their
 * height from the fonts.
 */
#include "window/AtlasView.h"

#include "ui/IconRegistry.h"
#include "ui/Style.h"
#include "ui/Theme.h"
#include "window/WebLinks.h"
#include "ui/Looks.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

namespace Window {

// --- AdaptiveGridLayout ---

AdaptiveGridLayout::AdaptiveGridLayout(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(Atlas::kSpacing);
}

// A layout owns its items, so they are deleted here; takeAt ends the loop by returning null once
// the list is empty. The tiles themselves are not deleted with their items, they belong to the
// grid widget.
AdaptiveGridLayout::~AdaptiveGridLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// Reached through QLayout::addWidget, which wraps the widget in an item; from here on the layout
// owns that item.
void AdaptiveGridLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *AdaptiveGridLayout::takeAt(int index)
{
    // Null for an index out of range is part of the QLayout contract, and the destructor's loop
    // depends on it; QList::takeAt itself must not be given such an index.
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int AdaptiveGridLayout::columnsForWidth(int width) const
{
    return Atlas::columnCount(width);
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    // A dry run of the placement: nothing is moved, only the height is returned.
    return doLayout(QRect(0, 0, width, 0), false);
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // The real height follows the width (heightForWidth); the least is one row.
    int h = 0;
    for (QLayoutItem *item : m_items)
        h = std::max(h, item->sizeHint().height());
    return QSize(Atlas::kMinColumnWidth, h);
}

QSize AdaptiveGridLayout::sizeHint() const
{
    return QSize(Atlas::kMinColumnWidth * 3 + 2 * Atlas::kSpacing, heightForWidth(Atlas::kMinColumnWidth * 3));
}

void AdaptiveGridLayout::setGeometry(const QRect &rect)
{
    // The base class remembers the rectangle, which geometry() returns later; the items are placed
    // by doLayout alone.
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// Fills the grid row by row. With `apply` false it only measures, so it can be called at any time
// without touching the widgets. Each row is as high as its highest item, and all items of the row
// get that height.
int AdaptiveGridLayout::doLayout(const QRect &rect, bool apply) const
{
    if (m_items.isEmpty())
        return 0;
    const int columns = columnsForWidth(rect.width());
    const int gap = Atlas::kSpacing;
    // Fractional on purpose: the rounding happens per edge below. For a width of 401 there are 2
    // columns of 195.5; the first spans 0 to 196 and the second 206 to 401, so the row ends
    // exactly at the right edge and rounding errors don't add up.
    const double cellW = (rect.width() - gap * (columns - 1)) / double(columns);
    int y = rect.top();
    for (qsizetype start = 0; start < m_items.size(); start += columns) {
        int rowH = 0;
        for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_items.size()); ++i)
            rowH = std::max(rowH, m_items.at(i)->sizeHint().height());
        if (apply) {
            for (qsizetype i = start; i < std::min<qsizetype>(start + columns, m_items.size()); ++i) {
                const int col = int(i - start);
                const int x0 = rect.left() + qRound(col * (cellW + gap));
                const int x1 = rect.left() + qRound(col * (cellW + gap) + cellW);
                m_items.at(i)->setGeometry(QRect(x0, y, x1 - x0, rowH));
            }
        }
        y += rowH + gap;
    }
    // The loop adds a gap after the last row as well; it is taken off again here. The early return
    // for an empty list keeps this from becoming negative.
    return y - gap - rect.top();
}

// --- AtlasTile ---

AtlasTile::AtlasTile(const QString &title, const QString &subtitle, const QString &icon, const QColor &accent,
                     QWidget *parent)
    : Ui::HoverButton(parent), m_subtitle(subtitle), m_icon(icon), m_accent(accent)
{
    setObjectName(QStringLiteral("atlasTile"));
    // The title lives in the button's own text, where paintEvent reads it back.
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize AtlasTile::sizeHint() const
{
    const QFontMetricsF title(Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium));
    const QFontMetricsF sub(Ui::Theme::font(Ui::TextStyle::caption2));
    const int textH = qCeil(title.height() + 1 + sub.height());
    // Ten points of padding above and below, which paintEvent takes off again. The content is at
    // least 22 high: two lines that need 30 together make a tile of 50.
    return QSize(Atlas::kMinColumnWidth, std::max(22, textH) + 20);
}

QSize AtlasTile::minimumSizeHint() const
{
    // Narrower than the grid's column, so the tile can shrink in a tight window; the texts are
    // then elided. The height never gives way.
    return QSize(60, sizeHint().height());
}

void AtlasTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The outline is half a point thick and centred on its path, so a quarter point of inset keeps
    // it wholly inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QColor fill = Ui::Theme::surface();
    // Pressed is tested first, since a tile under a pressed mouse is normally hovered as well.
    if (isDown())
        fill = QColor(244, 240, 251);
    else if (isHovered())
        fill = QColor(250, 248, 254);
    p.setPen(QPen(Ui::Theme::quaternaryText(), 0.5));
    p.setBrush(fill);
    p.drawRoundedRect(r, 10, 10);

    // The symbol, 15 points, centred in a frame 22 wide; then the two lines.
    const QRectF inner = r.adjusted(10, 10, -10, -10);
    Ui::Icons::paint(p, QRectF(inner.left() + 3.5, inner.center().y() - 7.5, 15, 15), m_icon, m_accent);
    const QFont titleFont = Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium);
    const QFont subFont = Ui::Theme::font(Ui::TextStyle::caption2);
    const QFontMetricsF tf(titleFont);
    const QFontMetricsF sf(subFont);
    const qreal x = inner.left() + 22 + 10;
    // In a very narrow tile the space beside the symbol can run out; the width then stops at zero
    // instead of going negative.
    const qreal w = std::max<qreal>(0, inner.right() - x);
    const qreal top = inner.center().y() - (tf.height() + 1 + sf.height()) / 2;
    p.setFont(titleFont);
    p.setPen(Ui::Theme::primaryText());
    p.drawText(QRectF(x, top, w, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(text(), Qt::ElideRight, w));
    p.setFont(subFont);
    p.setPen(Ui::Theme::tertiaryText());
    p.drawText(QRectF(x, top + tf.height() + 1, w, sf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sf.elidedText(m_subtitle, Qt::ElideRight, w));
}

// --- AtlasView ---

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // captions() finds the labels by this name, so the two have to change together.
    l->setObjectName(QStringLiteral("atlasCaption"));
    l->setTextFormat(Qt::PlainText);
    l->setFont(Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    l->setPalette(pal);
    return l;
}

} // namespace

AtlasView::AtlasView(std::function<void(Section)> onSection, QWidget *parent)
    : QWidget(parent), m_onSection(std::move(onSection)), m_webGroups(Atlas::webGroups())
{
    setObjectName(QStringLiteral("atlasView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("atlasScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With the bar always present its appearance can't change the viewport's width, and with it
    // the number of columns, when the content grows.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setObjectName(QStringLiteral("atlasViewport"));
    m_scroll->viewport()->setAutoFillBackground(false);
    Ui::slimScrollBars(m_scroll);
    outer->addWidget(m_scroll);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("atlasPage"));
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(20, 0, 20, 24);
    v->setSpacing(18);

    auto *title = new QLabel(QStringLiteral("Атлас"), page);
    title->setObjectName(QStringLiteral("atlasTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(Ui::Theme::font(Ui::TextStyle::title2, QFont::Bold));
    title->setContentsMargins(0, 14, 0, 0);
    v->addWidget(title);

    // Wraps the tiles in a grid widget, which becomes their parent, and adds it to the page. Tiles
    // are made without a parent, so each list has to pass through here to be owned and shown.
    auto addGrid = [&](QList<AtlasTile *> tiles) {
        auto *grid = new QWidget(page);
        grid->setObjectName(QStringLiteral("atlasGrid"));
        auto *layout = new AdaptiveGridLayout(grid);
        for (AtlasTile *t : tiles) {
            t->setParent(grid);
            layout->addWidget(t);
        }
        QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // The number of rows, and so the height, depends on the width the grid is given.
        sp.setHeightForWidth(true);
        grid->setSizePolicy(sp);
        m_grids << grid;
        v->addWidget(grid);
    };

    v->addWidget(caption(QStringLiteral("РАЗДЕЛЫ ПРИЛОЖЕНИЯ"), page));
    QList<AtlasTile *> sections;
    for (Section s : Atlas::sectionTiles()) {
        auto *tile = new AtlasTile(sectionTitle(s), QStringLiteral("в приложении"), sectionIcon(s),
                                   Ui::Style::brand());
        tile->setProperty("lumeraSection", sectionId(s));
        // The section is captured by value, as the loop variable is gone by the time of a click.
        // An empty callback is allowed: the click then does nothing.
        connect(tile, &QAbstractButton::clicked, this, [this, s] {
            if (m_onSection)
                m_onSection(s);
        });
        sections << tile;
        m_sectionTiles << tile;
    }
    addGrid(sections);

    for (const AtlasGroup &g : std::as_const(m_webGroups)) {
        v->addWidget(caption(g.title.toUpper(), page));
        QList<AtlasTile *> links;
        for (const AtlasLink &link : g.links) {
            auto *tile = new AtlasTile(link.title, link.path, QStringLiteral("safari"), Ui::Theme::secondaryText());
            tile->setToolTip(Atlas::linkTooltip(link.path));
            // A copy for the click handler, which outlives the loop's reference.
            const QString path = link.path;
            connect(tile, &QAbstractButton::clicked, this, [path] { openAdminPage(path); });
            links << tile;
            m_linkTiles << tile;
        }
        addGrid(links);
    }
    // Takes up the spare height of a tall window, so the grids stay together at the top.
    v->addStretch(1);
    m_scroll->setWidget(page);
    // QScrollArea::setWidget switches the background fill on, so this has to come after it.
    page->setAutoFillBackground(false);
}

QStringList AtlasView::captions() const
{
    QStringList out;
    // The captions are direct children of the page and come back in the order they were created,
    // which is the order on screen. The page's title has another object name and is left out.
    for (QLabel *l : m_scroll->widget()->findChildren<QLabel *>(QStringLiteral("atlasCaption"), Qt::FindDirectChildrenOnly))
        out << l->text();
    return out;
}

} // namespace Window
