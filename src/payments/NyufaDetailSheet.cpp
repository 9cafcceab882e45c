/*
 * Builds a small fixed-size panel about one client's robot contact, wholly in the constructor: a
 * head with the client's name and a close button, then a grid of labels and values. The pairs are
 * first collected in a list and the grid is made from that list, so what rows() returns and what
 * is on screen have the same text in the same order. Nothing here refreshes the panel later, so
 * changed info needs a new sheet.
 */
#include "payments/NyufaDetailSheet.h"

#include "base/DateText.h"
#include "payments/JourneyNodes.h"
#include "ui/StyledLooks.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using Ui::Theme;

namespace Payments {

NyufaDetailSheet::NyufaDetailSheet(const NyufaInfo &info, std::function<void()> close, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("nyufaDetailSheet"));
    setFixedSize(380, 260); // a fixed panel
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 20, 20, 20);
    col->setSpacing(16);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(new NyufaMiniIcon(30, this));
    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *title = new QLabel(QStringLiteral("Нюфа · доводчик"), this);
    title->setFont(Theme::font(Ui::TextStyle::headline));
    auto *client = new QLabel(info.clientName, this);
    // The name is client data; a QLabel left on automatic format could render markup found in it.
    client->setTextFormat(Qt::PlainText);
    client->setFont(Theme::font(Ui::TextStyle::subheadline));
    Ui::setTextColor(client, Theme::secondaryText());
    names->addWidget(title);
    names->addWidget(client);
    head->addLayout(names);
    head->addStretch(1);
    auto *done = new QPushButton(QStringLiteral("Готово"), this);
    Ui::setButtonRole(done, Ui::ButtonRole::prominent);
    // The lambda owns the moved callback as long as the connection lives. With an empty function
    // the click does nothing.
    connect(done, &QPushButton::clicked, this, [close = std::move(close)] {
        if (close)
            close();
    });
    head->addWidget(done);
    col->addLayout(head);
    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    Ui::setTextColor(line, Theme::separator());
    col->addWidget(line);

    m_rows.append({QStringLiteral("Статус"), nyufaStatusHuman(info.status)});
    // The two branches exclude each other: a status that explains the silence hides place and time
    // even if they are set.
    if (nyufaExplainsWhyNot(info.status)) {
        m_rows.append({QStringLiteral("Почему не написала"), nyufaWhyNot(info.status)});
    } else {
        if (info.instance && !info.instance->isEmpty())
            m_rows.append({QStringLiteral("Куда писала"), *info.instance});
        if (info.sentAt)
            m_rows.append({QStringLiteral("Когда"), Lumera::russianDate(*info.sentAt, QStringLiteral("d MMM yyyy, HH:mm"))});
    }
    // Independent of the branch above, so the list runs from one row (bare status) to four
    // (status, place, time, failure).
    if (info.failureReason && !info.failureReason->isEmpty())
        m_rows.append({QStringLiteral("Причина сбоя"), *info.failureReason});

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(16);
    grid->setColumnMinimumWidth(0, 130);
    for (int i = 0; i < m_rows.size(); ++i) {
        auto *label = new QLabel(m_rows[i].first, this);
        label->setFont(Theme::font(Ui::TextStyle::caption));
        Ui::setTextColor(label, Theme::secondaryText());
        auto *value = new QLabel(m_rows[i].second, this);
        value->setTextFormat(Qt::PlainText);
        value->setFont(Theme::font(Ui::TextStyle::callout));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(label, i, 0, Qt::AlignTop | Qt::AlignLeft);
        grid->addWidget(value, i, 1, Qt::AlignTop);
    }
    grid->setColumnStretch(1, 1);
    col->addLayout(grid);
    col->addStretch(1);
}

} // namespace Payments
