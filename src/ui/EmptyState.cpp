/*
 * Lays out a centred column of disc placeholder, title, message and button, and paints the disc
 * and symbol itself. The layout decides where m_disc goes and paintEvent reads that place back, so
 * the drawing follows the layout. The message and the button start hidden and appear once
 * setMessage or setAction gives them content; a click runs the stored m_action.
 */
#include "ui/EmptyState.h"

#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Ui {

namespace {
constexpr int kDisc = 64;
constexpr int kSymbol = 28;
constexpr int kTextWidth = 360;

QLabel *makeLabel(const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}
} // namespace

EmptyState::EmptyState(const QString &symbol, const QString &title, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_tint(Theme::brand())
{
    setObjectName(QStringLiteral("emptyState"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    // A column at most kTextWidth wide, centred: wrapped lines then use the
    // whole column instead of the label's own narrow guess.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *column = new QWidget(this);
    column->setMaximumWidth(kTextWidth);
    // The stretch of 100 against 1 on each side gives the column nearly all the width until its
    // maximum stops it: of 600 available pixels it takes 360, and the sides share the other 240.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // A transparent placeholder: the disc and symbol are painted in its place.
    m_disc = new QWidget(column);
    m_disc->setFixedSize(kDisc, kDisc);
    v->addWidget(m_disc, 0, Qt::AlignHCenter);
    v->addSpacing(14);

    m_title = makeLabel(Theme::font(TextStyle::title3), Theme::primaryText(), column);
    m_title->setObjectName(QStringLiteral("emptyStateTitle"));
    m_title->setText(title);
    v->addWidget(m_title);

    v->addSpacing(6);
    m_message = makeLabel(Theme::font(TextStyle::callout), Theme::secondaryText(), column);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    m_message->hide();
    v->addWidget(m_message);

    // The gaps are layout items of their own, so they keep their room while the message or the
    // button is hidden.
    v->addSpacing(16);
    auto *button = new CapsuleChip(QString(), column);
    button->setObjectName(QStringLiteral("emptyStateAction"));
    // The button starts an action and has no on or off state to keep, so a click must not toggle
    // it.
    button->setCheckable(false);
    button->hide();
    m_button = button;
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // A copy: the action may replace or clear itself.
        if (const auto action = m_action)
            action();
    });
    v->addWidget(m_button, 0, Qt::AlignHCenter);
}

void EmptyState::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void EmptyState::setTitle(const QString &title)
{
    m_title->setText(title);
}

QString EmptyState::title() const
{
    return m_title->text();
}

void EmptyState::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QString EmptyState::message() const
{
    return m_message->text();
}

void EmptyState::setAction(const QString &text, std::function<void()> action)
{
    m_action = std::move(action);
    m_button->setText(text);
    m_button->updateGeometry();
    // Tests m_action and not the parameter, which has been moved from by now.
    m_button->setVisible(!text.isEmpty() && m_action);
}

QAbstractButton *EmptyState::actionButton() const
{
    return m_button;
}

void EmptyState::setTint(const QColor &color)
{
    m_tint = color;
    update();
}

void EmptyState::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // m_disc is a child of the column, so its own position is relative to that and has to be
    // mapped to this widget. The disc stays visible because the placeholder, painted after its
    // parent, draws nothing over it.
    const QRectF disc = QRectF(QRect(m_disc->mapTo(this, QPoint(0, 0)), m_disc->size()));
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::withAlpha(m_tint, Alpha::subtle));
    p.drawEllipse(disc);
    // Centred on the disc: 28 within 64 leaves 18 pixels on each side.
    const QRectF symbolRect(disc.center().x() - kSymbol / 2.0, disc.center().y() - kSymbol / 2.0, kSymbol, kSymbol);
    Icons::paint(p, symbolRect, m_symbol, Theme::withAlpha(m_tint, 0.7));
}

} // namespace Ui
