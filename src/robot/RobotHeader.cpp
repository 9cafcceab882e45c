/*
 * Builds the page's header: icon and titles on one side, the switches, save and refresh buttons on
 * the other. ConfigControls wires the switches and the save button to the store and is also used
 * by the settings pane, so both places show the same state. Clicks go to the store; its signals
 * come back to sync(), which sets every control again from the store.
 */
#include "robot/RobotHeader.h"

#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/FlowLayout.h"
#include "ui/NarrowLayout.h"
#include "ui/IconRegistry.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Robot {

namespace {

// The 46-point tile with the robot's gears.
class RobotIcon : public QWidget {
public:
    explicit RobotIcon(QWidget *parent) : QWidget(parent) { setFixedSize(46, 46); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(magenta(), 0.15));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
        // A box of 20 placed at 13 is centred in the tile: 13 + 20 + 13 = 46.
        Ui::Icons::paint(p, QRectF(13, 13, 20, 20), QStringLiteral("gearshape.2.fill"), magenta());
    }
};

// Below this width the controls go under the title.
constexpr int kSideBySideFrom = 640;

} // namespace

QString saveButtonText(bool saving)
{
    return saving ? QStringLiteral("Сохраняю…") : QStringLiteral("Сохранить");
}

// The widgets belong to the parent; this object only holds pointers to them, so copying it copies
// no widgets. It does not place them either: the owner adds them to a layout.
ConfigControls::ConfigControls(const QString &activeLabel, const QString &dryRunLabel, QWidget *parent)
    : active(new LabelledSwitch(activeLabel, parent)), dryRun(new LabelledSwitch(dryRunLabel, parent)),
      save(new QPushButton(saveButtonText(false), parent))
{
}

// The handlers keep a reference to the store, so the store must outlive the context; the
// connections end when the context is destroyed.
void ConfigControls::connectTo(RobotStore &store, QObject *context) const
{
    // clicked comes from the user only, while toggled would also fire on setChecked() in sync()
    // and send the store's own value back to it.
    QObject::connect(active, &QAbstractButton::clicked, context, [&store](bool on) { store.setActive(on); });
    QObject::connect(dryRun, &QAbstractButton::clicked, context, [&store](bool on) { store.setDryRun(on); });
    QObject::connect(save, &QPushButton::clicked, context, [&store] { store.startSave(); });
}

// Puts a switch back to the store's value if the two differ, so a click counts only as far as the
// store took it.
void ConfigControls::sync(const RobotStore &store) const
{
    active->setChecked(store.isActive());
    dryRun->setChecked(store.dryRun());
    save->setText(saveButtonText(store.savingConfig()));
    save->setEnabled(store.canSave());
}

RobotHeader::RobotHeader(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // The title and the controls side by side; on a narrow page the controls
    // go under the title and wrap.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto *lead = new QWidget(this);
    // The lead and the controls are each wrapped in a widget, so the outer row has just two blocks
    // to put side by side or stack.
    auto *leadRow = new QHBoxLayout(lead);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(12);
    leadRow->addWidget(new RobotIcon(lead), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    titles->addWidget(plainLabel(QStringLiteral("Робот Нюфа"), Ui::Theme::systemFont(22, QFont::Bold),
                                 Ui::Theme::primaryText(), lead));
    titles->addWidget(plainLabel(QStringLiteral("Автоматическая обработка зацепок"), Ui::Theme::font(Ui::TextStyle::caption),
                                 Ui::Theme::secondaryText(), lead));
    // A reload that failed keeps the figures shown before; this line says so.
    m_failure = plainLabel(kLoadFailedText, Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::red(), lead);
    // Hidden until sync() finds a failed load, so a first load under way shows no error.
    m_failure->setVisible(false);
    titles->addWidget(m_failure);
    // The titles take the lead's spare width; the icon has a fixed size.
    leadRow->addLayout(titles, 1);
    row->addWidget(lead, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *controls = new QWidget(this);
    auto *flow = new Ui::FlowLayout(controls, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Shorter labels than in the settings pane, as the header has less room; the behaviour is the
    // same.
    m_controls = ConfigControls(QStringLiteral("Активен"), QStringLiteral("Тест-режим"), controls);
    Ui::setButtonRole(m_controls.save, Ui::ButtonRole::prominent);
    m_refresh = new Ui::IconButton(QStringLiteral("arrow.clockwise"), controls);
    m_refresh->setToolTip(QStringLiteral("Обновить"));
    flow->addWidget(m_controls.active);
    flow->addWidget(m_controls.dryRun);
    flow->addWidget(m_controls.save);
    flow->addWidget(m_refresh);
    row->addWidget(controls, 0, Qt::AlignVCenter);
    // Called once both blocks and the stretch are in the row, since it works on the finished
    // layout.
    Ui::stackBelowWidth(row, this, kSideBySideFrom);

    m_controls.connectTo(m_store, this);
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { m_store.startReload(); });
    // Four signals, one handler: sync() rereads all of its state, so the order in which they
    // arrive does not matter.
    connect(&m_store, &RobotStore::switchesChanged, this, &RobotHeader::sync);
    connect(&m_store, &RobotStore::savingChanged, this, &RobotHeader::sync);
    connect(&m_store, &RobotStore::loadingChanged, this, &RobotHeader::sync);
    connect(&m_store, &RobotStore::loadFailedChanged, this, &RobotHeader::sync);
    sync();
}

void RobotHeader::sync()
{
    m_controls.sync(m_store);
    // Blocks a second reload from this button while one is running.
    m_refresh->setEnabled(!m_store.loading());
    // Follows the store both ways: the line goes away once loadFailed() is false again.
    m_failure->setVisible(m_store.loadFailed());
}

} // namespace Robot
