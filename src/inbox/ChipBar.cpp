#include "inbox/ChipBar.h"

#include "records/ChatThread.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace Inbox {

namespace {

class Chip : public QAbstractButton {
public:
    Chip(const QString &title, int count, const QColor &color, bool selected, QWidget *parent)
        : QAbstractButton(parent), m_count(count), m_color(color), m_selected(selected)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    // A new count or selection: resized and repainted only when it differs.
    void setState(int count, bool selected)
    {
        if (count == m_count && selected == m_selected)
            return;
        m_count = count;
        m_selected = selected;
        setFixedSize(sizeHint());
        update();
    }
    QSize sizeHint() const override
    {
        const QFontMetrics title(titleFont());
        int w = title.horizontalAdvance(text());
        if (m_count >= 1)
            w += 4 + QFontMetrics(countFont()).horizontalAdvance(QString::number(m_count));
        return {w + 20, title.height() + 8};
    }

protected:
    static QFont titleFont() { return Ui::Theme::font(Ui::TextStyle::caption, QFont::Medium); }
    static QFont countFont() { return Ui::Theme::font(Ui::TextStyle::caption2, QFont::DemiBold); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Ui::Theme::paintCapsule(p, QRectF(rect()), m_selected ? m_color : Ui::Theme::withAlpha(m_color, 0.12));
        const QColor ink = m_selected ? QColor(Qt::white) : m_color;
        p.setFont(titleFont());
        p.setPen(ink);
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (m_count >= 1) {
            p.setFont(countFont());
            p.setPen(Ui::Theme::withAlpha(ink, 0.75));
            p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, QString::number(m_count));
        }
    }

private:
    int m_count;
    QColor m_color;
    bool m_selected;
};

const QString kAll = QStringLiteral("all");

} // namespace

ChipBar::ChipBar(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A row of chips that scrolls sideways by design.
    setProperty("scrollsSideways", true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    m_row = new QWidget;
    QPalette pal = m_row->palette();
    pal.setColor(QPalette::Window, Ui::Theme::surface());
    m_row->setPalette(pal);
    m_row->setAutoFillBackground(true);
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(14, 0, 14, 8);
    m_layout->setSpacing(6);
    setWidget(m_row);
    setFixedHeight(QFontMetrics(Ui::Theme::font(Ui::TextStyle::caption)).height() + 8 + 8 + 2);
}

void ChipBar::setChips(const QStringList &keys, const QHash<QString, int> &counts, const QString &selected)
{
    m_selected = selected;
    // A live event mostly changes counts only: the chips stay and take them.
    if (keys == m_keys && m_chips.size() == keys.size() + 1) {
        for (qsizetype i = 0; i < m_chips.size(); ++i) {
            const QString &key = i == 0 ? kAll : keys[i - 1];
            static_cast<Chip *>(m_chips[i])->setState(counts.value(key), selected == key);
        }
        return;
    }
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    m_chips.clear();
    m_titles.clear();
    m_keys = keys;
    auto add = [&](const QString &key, const QString &title, const QColor &color) {
        auto *chip = new Chip(title, counts.value(key), color, selected == key, m_row);
        connect(chip, &QAbstractButton::clicked, this, [this, key] { emit chipPressed(key); });
        m_layout->addWidget(chip);
        m_chips << chip;
        m_titles << title;
    };
    add(kAll, QStringLiteral("Все"), Ui::Theme::standardGray());
    for (const QString &key : keys)
        add(key, key, Ui::colorFromHex(Models::AdminChatChipPalette::hex(key)));
    m_layout->addStretch();
}

QStringList ChipBar::titles() const
{
    return m_titles;
}

} // namespace Inbox
