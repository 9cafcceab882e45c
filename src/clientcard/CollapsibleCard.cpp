/*
 * Builds a rounded card whose header folds and unfolds the content below it. A click on the header
 * or its chevron only asks the store to toggle the card's title; the store's collapsedChanged
 * signal then leads back to sync(), which sets the chevron, the summary and the content from the
 * stored state. The card keeps no fold flag of its own, so what it shows follows the store.
 * Subclasses put their widgets into contentLayout() and may set a summary after construction.
 */
#include "clientcard/CollapsibleCard.h"

#include "clientcard/CardWidgets.h"
#include "clientcard/ClientCardStore.h"
#include "ui/Buttons.h"
#include "ui/IconRegistry.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ClientCard {

namespace {

// The whole header row takes the click.
class HeaderRow : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the row cancels the click, and a row without a handler ignores it,
        // since calling an empty std::function would throw.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && clicked)
            clicked();
    }
};

} // namespace

CollapsibleCard::CollapsibleCard(ClientCardStore &store, const QString &title, const QString &icon, QWidget *parent)
    : QFrame(parent), m_store(store), m_title(title)
{
    setObjectName(QStringLiteral("collapsibleCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);

    auto *header = new HeaderRow(this);
    header->setCursor(Qt::PointingHandCursor);
    header->setAccessibleName(title);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (!icon.isEmpty()) {
        auto *symbol = new QLabel(header);
        symbol->setPixmap(Ui::Icons::pixmap(icon, Ui::Theme::primaryText(), 15, devicePixelRatioF()));
        row->addWidget(symbol);
    }
    row->addWidget(textLabel(title, Ui::TextStyle::callout, Ui::Theme::primaryText(), header, QFont::DemiBold));
    row->addStretch(1);
    m_chevron = new Ui::IconButton(QStringLiteral("chevron.down"), header);
    m_chevron->setIconSize(12);
    m_chevron->setAccessibleName(title);
    row->addWidget(m_chevron);
    header->clicked = [this] { m_store.toggleCollapsed(m_title); };
    // The button takes its own mouse events, so a click on the chevron does not reach the header
    // row and needs this second connection.
    connect(m_chevron, &QAbstractButton::clicked, this, [this] { m_store.toggleCollapsed(m_title); });
    stack->addWidget(header);

    m_summary = textLabel(QString(), Ui::TextStyle::caption, Ui::Theme::secondaryText(), this);
    stack->addWidget(m_summary);

    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(8);
    stack->addWidget(m_content);

    // The signal carries the title of whichever card changed. Two cards with one title in the same
    // store would fold together.
    connect(&m_store, &ClientCardStore::collapsedChanged, this, [this](const QString &changed) {
        if (changed == m_title)
            sync();
    });
    sync();
}

bool CollapsibleCard::isFolded() const
{
    return m_store.isCollapsed(m_title);
}

void CollapsibleCard::setSummary(std::optional<QString> summary)
{
    m_summary->setText(summary.value_or(QString()));
    // The property keeps "no summary" apart from an empty one, which the label's text alone could
    // not tell.
    m_summary->setProperty("hasSummary", summary.has_value());
    sync();
}

void CollapsibleCard::sync()
{
    const bool folded = isFolded();
    m_chevron->setSymbol(folded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"));
    m_summary->setVisible(folded && m_summary->property("hasSummary").toBool());
    m_content->setVisible(!folded);
}

void CollapsibleCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side, so the thin outline is not cut off at the widget's edge.
    const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(face, 12, 12);
    p.fillPath(path, Ui::Theme::surface());
    p.setPen(QPen(Ui::Theme::quaternaryText(), 0.5));
    p.drawPath(path);
}

} // namespace ClientCard
