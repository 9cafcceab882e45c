/*
 * Shows the header's token list as draggable rows in a popup and reports what the user wants
 * changed. The editor does not alter the list: a drop, a remove click or an added section or gap
 * only emits a signal, and the owner answers by calling setLayoutTokens, which rebuilds the rows
 * and the menu. These signals are queued, so the rebuild does not destroy a widget or action that
 * is still handling its own event. Rows are identified by their position in the list, which holds
 * only until the next rebuild.
 */
#include "window/HeaderLayoutEditor.h"

#include "ui/Buttons.h"
#include "ui/IconRegistry.h"
#include "ui/Looks.h"
#include "ui/Theme.h"
#include "window/HeaderLayoutModel.h"
#include "window/LayoutPrefsModel.h"
#include "ui/StyledLooks.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QPainter>
#include <QVBoxLayout>
#include <functional>

namespace Window {

namespace {

// Item data role that holds the token's position in the list given to setLayoutTokens.
constexpr int kRoleIndex = Qt::UserRole + 1;

// A list that reports the rows of a finished internal drag.
class TokenList : public QListWidget {
public:
    // Receives the positions of the dragged rows and the row they go before, counted before
    // anything is taken out.
    std::function<void(QList<qsizetype>, qsizetype)> onMoved;

    explicit TokenList(QWidget *parent) : QListWidget(parent) {}

protected:
    // Does not call the base class, so the view moves nothing itself; the new order appears when
    // the owner sets the tokens again.
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        QList<qsizetype> offsets;
        for (QListWidgetItem *item : selectedItems())
            offsets << item->data(kRoleIndex).toLongLong();
        // The row the drop lands before, in the list as it was.
        const QModelIndex at = indexAt(event->position().toPoint());
        // A drop below the last row goes to the end. On a row, the half decides: the upper half of
        // row 2 gives 2, the lower half gives 3.
        qsizetype to = count();
        if (at.isValid()) {
            to = at.row();
            const QRect r = visualRect(at);
            if (event->position().y() > r.center().y())
                ++to;
        }
        // With a move action the view would delete the dragged row once the drag ends, although
        // the rows have not been changed yet.
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        if (onMoved && !offsets.isEmpty())
            onMoved(offsets, to);
    }
};

// Builds the widget shown in one row. `index` is fixed in the remove button's handler, so the row
// must be rebuilt when positions shift. A token that matches no case gets a blank icon and label
// but can still be removed.
QWidget *rowWidget(const QString &token, qsizetype index, QWidget *parent, HeaderLayoutEditor *editor)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 2, 4, 2);
    h->setSpacing(8);
    auto *icon = new QLabel(row);
    icon->setFixedSize(18, 18);
    auto *label = new QLabel(row);
    label->setFont(Ui::Theme::font(Ui::TextStyle::callout));
    if (token == LayoutPrefs::kSearchToken) {
        icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("magnifyingglass"), Ui::Theme::primaryText(), 16, 2.0));
        label->setText(QStringLiteral("Поиск"));
        label->setFont(Ui::Theme::font(Ui::TextStyle::callout, QFont::DemiBold));
    } else if (token == LayoutPrefs::kGapToken) {
        icon->setPixmap(Ui::Icons::pixmap(QStringLiteral("arrow.left.and.right"), Ui::Theme::secondaryText(), 16, 2.0));
        label->setText(QStringLiteral("Промежуток"));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
        label->setPalette(pal);
    } else if (const auto s = sectionFromTitle(token)) {
        icon->setPixmap(Ui::Icons::pixmap(sectionIcon(*s), Ui::Theme::primaryText(), 16, 2.0));
        label->setText(token);
    }
    h->addWidget(icon);
    h->addWidget(label);
    h->addStretch(1);
    // The search row has no remove button, so this editor offers no way to take the search field
    // out.
    if (token != LayoutPrefs::kSearchToken) {
        auto *remove = new Ui::IconButton(QStringLiteral("minus.circle"), row);
        remove->setObjectName(QStringLiteral("removeToken"));
        remove->setIconSize(15);
        remove->setTint(Ui::Theme::red());
        remove->setFixedSize(26, 24);
        // Queued: the answer rebuilds the rows, this button among them.
        QObject::connect(
            remove, &QAbstractButton::clicked, editor, [editor, index] { emit editor->removeRequested(index); },
            Qt::QueuedConnection);
        h->addWidget(remove);
    }
    return row;
}

} // namespace

// As a Qt::Popup the frame closes on a click outside it, and hideEvent then reports closed().
HeaderLayoutEditor::HeaderLayoutEditor(QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("headerLayoutEditor"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *v = new QVBoxLayout(this);
    // 14 px of padding plus the insets of the card drawn in paintEvent (6, 4, 6 and 8); change
    // both together, or the content shifts against the card.
    v->setContentsMargins(14 + 6, 14 + 4, 14 + 6, 14 + 8);
    v->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Кнопки шапки"), this);
    title->setFont(Ui::Theme::font(Ui::TextStyle::headline));
    v->addWidget(title);
    auto *hint = new QLabel(
        QStringLiteral("Перетащи строки: что выше «Поиска» — слева от него, что ниже — справа."), this);
    hint->setWordWrap(true);
    hint->setFont(Ui::Theme::font(Ui::TextStyle::caption));
    QPalette hintPal = hint->palette();
    hintPal.setColor(QPalette::WindowText, Ui::Theme::secondaryText());
    hint->setPalette(hintPal);
    hint->setFixedWidth(280);
    v->addWidget(hint);

    auto *list = new TokenList(this);
    list->onMoved = [this](QList<qsizetype> offsets, qsizetype to) {
        // Queued so that dropEvent has returned before the owner clears the list. With the editor
        // as context, the call is dropped if the editor is gone by then.
        QMetaObject::invokeMethod(this, [this, offsets, to] { emit rowsMoved(offsets, to); }, Qt::QueuedConnection);
    };
    m_list = list;
    m_list->setObjectName(QStringLiteral("headerTokenList"));
    m_list->setFixedSize(280, 260);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    {
        // The rows on a quiet rounded panel.
        Ui::roundedArea(m_list, QPalette::Window, 10, {4, 4, 4, 4});
        QPalette palette = m_list->palette();
        palette.setColor(QPalette::Window, QColor(60, 40, 110, 10));
        m_list->setPalette(palette);
        Ui::ListLook rows = Ui::listLook();
        rows.selection = Ui::Theme::withAlpha(Ui::Theme::brand(), 0.1);
        rows.rowRadius = 7;
        Ui::setListLook(m_list, rows);
    }
    v->addWidget(m_list);

    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_addSection = new QPushButton(QStringLiteral("Добавить раздел"), this);
    m_addSection->setObjectName(QStringLiteral("addSectionButton"));
    m_addMenu = new QMenu(m_addSection);
    // The button opens its menu by itself, so it needs no clicked handler.
    m_addSection->setMenu(m_addMenu);
    m_addGap = new QPushButton(QStringLiteral("Добавить промежуток"), this);
    m_addGap->setObjectName(QStringLiteral("addGapButton"));
    // Brand-tinted capsules.
    Ui::ButtonLook look = Ui::filledLook(QColor(61, 0, 139, 18), QColor(0x3D, 0x00, 0x8B), 11, {8, 4, 8, 4});
    look.hoverFill = QColor(61, 0, 139, 34);
    for (QPushButton *b : {m_addSection, m_addGap}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setFont(Ui::Theme::font(Ui::TextStyle::caption2));
        b->setAutoDefault(false);
        Ui::setButtonLook(b, look);
    }
    connect(m_addGap, &QPushButton::clicked, this, &HeaderLayoutEditor::gapAdded, Qt::QueuedConnection);
    row->addWidget(m_addSection);
    row->addWidget(m_addGap);
    row->addStretch(1);
    v->addLayout(row);
}

// Rebuilds everything instead of patching single rows: after token 1 is removed, token 2 becomes
// 1, and the positions stored in the items and the remove buttons must follow.
void HeaderLayoutEditor::setLayoutTokens(const QStringList &layout, const QList<Section> &sectionOrder)
{
    m_layout = layout;
    m_sectionOrder = sectionOrder;
    m_list->clear();
    for (qsizetype i = 0; i < layout.size(); ++i) {
        auto *item = new QListWidgetItem(m_list);
        item->setData(kRoleIndex, qlonglong(i));
        // The item needs its own height, because a widget set on it does not size the row.
        item->setSizeHint(QSize(260, 32));
        // Without the drop flag a row is no target in itself; a drop is meant to land between
        // rows.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        m_list->setItemWidget(item, rowWidget(layout.at(i), i, m_list, this));
    }
    m_addMenu->clear();
    const QList<Section> addable = HeaderLayout::addableSections(sectionOrder, layout);
    for (Section s : addable) {
        QAction *a = m_addMenu->addAction(sectionTitle(s));
        // Queued because the answer clears this menu, which deletes the action that is just being
        // triggered.
        connect(a, &QAction::triggered, this, [this, s] { emit sectionAdded(s); }, Qt::QueuedConnection);
    }
}

void HeaderLayoutEditor::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    // Sent on each hide, whether by a click outside or by a call to hide(), so receivers should
    // not take it for a confirmation.
    emit closed();
}

void HeaderLayoutEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The card stays inside the frame; the strip around it is left see-through, which is why the
    // constructor sets the translucent background.
    Ui::Theme::paintCard(p, QRectF(rect()).adjusted(6, 4, -6, -8), 14, true);
}

} // namespace Window
