/*
 * Shows the robot's two switches, a row of number tiles and the save button on one card. User
 * actions go to the store through ConfigControls, and the store's signals come back to sync(),
 * which rereads everything shown. The store is the only source of state, so this pane and the
 * header, which uses the same controls, agree.
 */
#include "robot/RobotHeader.h"
#include "robot/RobotPanes.h"
#include "robot/RobotParts.h"
#include "robot/RobotStore.h"
#include "ui/Theme.h"
#include "ui/StyledLooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Robot {

ConfigPane::ConfigPane(RobotStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    // paneCard sets this pointer to the card's column; it is null until then.
    QVBoxLayout *column = nullptr;
    Surface *card = Surface::paneCard(this, 10, column);
    column->addWidget(plainLabel(QStringLiteral("Основные настройки Нюфы"), Ui::Theme::font(Ui::TextStyle::headline),
                                 Ui::Theme::primaryText(), card));
    m_controls = ConfigControls(QStringLiteral("Робот активен"), QStringLiteral("Тест-режим (не отправлять реально)"), card);
    column->addWidget(m_controls.active);
    column->addWidget(m_controls.dryRun);

    auto *tiles = new QHBoxLayout();
    tiles->setSpacing(12);
    for (const ConfigTile &t : configTiles()) {
        auto *tile = new Surface(8, faded(Ui::Theme::quaternaryText(), 0.4), card);
        auto *tileColumn = new QVBoxLayout(tile);
        tileColumn->setContentsMargins(10, 10, 10, 10);
        tileColumn->setSpacing(2);
        tileColumn->addWidget(plainLabel(t.title, Ui::Theme::systemFont(10), Ui::Theme::secondaryText(), tile));
        // The zero is a placeholder until sync() at the end of the constructor.
        QLabel *value = plainLabel(QStringLiteral("0"), Ui::Theme::monospacedDigits(Ui::Theme::systemFont(16, QFont::DemiBold)),
                                   Ui::Theme::primaryText(), tile);
        tileColumn->addWidget(value);
        // Kept in the order of configTiles(): sync() finds a value's key by the same index.
        m_values << value;
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);
    QLabel *note = plainLabel(QStringLiteral("Шаблоны и тексты сообщений настраиваются на вебе: /admin/robots/nyufa → Настройки."),
                              Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::secondaryText(), card);
    note->setWordWrap(true);
    column->addWidget(note);
    Ui::setButtonRole(m_controls.save, Ui::ButtonRole::bordered);
    column->addWidget(m_controls.save, 0, Qt::AlignLeft);

    // The pane is the context, so these connections end with it.
    m_controls.connectTo(m_store, this);
    connect(&m_store, &RobotStore::switchesChanged, this, &ConfigPane::sync);
    connect(&m_store, &RobotStore::savingChanged, this, &ConfigPane::sync);
    connect(&m_store, &RobotStore::dataChanged, this, &ConfigPane::sync);
    sync();
}

QString ConfigPane::tileValue(int index) const
{
    // value() gives null for an index out of range, so such an index yields an empty string and
    // never reaches the subscript.
    return m_values.value(index) ? m_values[index]->text() : QString();
}

// Safe to repeat: it writes only from the store to the widgets, and setChecked() does not emit the
// clicked signal that writes back.
void ConfigPane::sync()
{
    m_controls.sync(m_store);
    for (int i = 0; i < m_values.size(); ++i)
        m_values[i]->setText(QString::number(intVal(m_store.config(), configTiles()[i].key)));
}

} // namespace Robot
