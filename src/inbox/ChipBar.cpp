/*
 * Shows a sideways-scrolling row of filter chips and reports which one was pressed. All data comes
 * in through setChips: with unchanged keys it only passes counts and selection on, otherwise it
 * relabels the row and makes or removes the difference in chips. A press changes nothing here: it
 * goes out as chipPressed, and the highlight moves when setChips is next called with another
 * selection. Position 0 is the chip for every dialog, so the chip at position i belongs to keys[i
 * - 1].
 */
#include "inbox/ChipBar.h"

#include "records/ChatThread.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace Inbox {

namespace {

// The size is fixed to the chip's own text, so a change of title or count must set it again; a
// repaint alone would clip the text or leave a gap.
class Chip : public QAbstractButton {
public:
    explicit Chip(QWidget *parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedSize(sizeHint());
    }
    // Another chip's title and colour, when the bar's keys changed.
    void setLook(const QString &title, const QColor &color)
    {
        if (title == text() && color == m_color)
            return;
        setText(title);
        m_color = color;
        setFixedSize(sizeHint());
        update();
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
        // A count below 1 is neither drawn nor given room. A title 40 wide with a count 12 wide
        // gives 40 + 4 + 12 + 20 = 76.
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
        // This inset of 10 a side is the 20 added in sizeHint; what then remains between title and
        // count is the 4 added there.
        const QRect inner = rect().adjusted(10, 0, -10, 0);
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, text());
        if (m_count >= 1) {
            p.setFont(countFont());
            p.setPen(Ui::Theme::withAlpha(ink, 0.75));
            p.drawText(inner, Qt::AlignVCenter | Qt::AlignRight, QString::number(m_count));
        }
    }

private:
    int m_count = 0;
    QColor m_color;
    bool m_selected = false;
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
    // Chips are inserted before this stretch, which keeps them packed to the left in a wide bar.
    m_layout->addStretch();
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
    // Other keys or another order: the chips there are given their new
    // titles in place, and only the difference in number is made or removed.
    m_keys = keys;
    // The first call gets here even with no keys: there are 0 chips and 1 is wanted, so the
    // shortcut above is not taken.
    const qsizetype wanted = keys.size() + 1;
    // Taken from the end, so the chips that stay keep the position their click handler captured.
    while (m_chips.size() > wanted) {
        QWidget *chip = m_chips.takeLast();
        m_layout->removeWidget(chip);
        chip->hide(); // a press may be running in it
        chip->deleteLater();
    }
    while (m_chips.size() < wanted) {
        const qsizetype at = m_chips.size();
        auto *chip = new Chip(m_row);
        // Captures the position, not the key, since the chip may be given another key later. With
        // 3 keys left, a chip at position 4 awaiting deletion emits nothing.
        connect(chip, &QAbstractButton::clicked, this, [this, at] {
            if (at <= m_keys.size())
                emit chipPressed(at == 0 ? kAll : m_keys.at(at - 1));
        });
        m_layout->insertWidget(int(at), chip);
        m_chips << chip;
    }
    m_titles.clear();
    for (qsizetype i = 0; i < wanted; ++i) {
        const QString &key = i == 0 ? kAll : keys[i - 1];
        const QString title = i == 0 ? QStringLiteral("Все") : key;
        const QColor color =
            i == 0 ? Ui::Theme::standardGray() : Ui::colorFromHex(Models::AdminChatChipPalette::hex(key));
        auto *chip = static_cast<Chip *>(m_chips[i]);
        chip->setLook(title, color);
        // A key missing from counts reads as 0, so its chip shows no number.
        chip->setState(counts.value(key), selected == key);
        m_titles << title;
    }
}

QStringList ChipBar::titles() const
{
    return m_titles;
}

} // namespace Inbox
