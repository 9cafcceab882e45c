/*
 * Opens pages of the school's site in the browser and builds two widgets that offer them. Both
 * send their button presses through openSitePageFrom, each with a label of its own that stays
 * hidden until the desktop refuses a page. Addresses come from sitePageUrl, and the rows of the
 * link list from moreLinks, so a new link is added there and not here.
 */
#include "student/SitePages.h"

#include "platform/ExternalUrl.h"
#include "ui/StyledLooks.h"
#include "ui/Buttons.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Student {

bool openSitePage(const QString &path)
{
    const std::optional<QUrl> url = sitePageUrl(path);
    return url && Platform::openExternal(*url);
}

// An address that cannot be formed returns before the note is touched, so an earlier message stays
// as it was. A null note still opens the page, just without any report.
void openSitePageFrom(const QString &path, QLabel *note)
{
    const std::optional<QUrl> url = sitePageUrl(path);
    if (!url)
        return;
    const bool opened = Platform::openExternal(*url);
    if (!note)
        return;
    // Success also empties the text, so an old failure cannot linger in the label.
    note->setText(opened ? QString() : Platform::kOpenFailedText);
    note->setVisible(!opened);
}

namespace {
QLabel *failureLabel(QWidget *parent)
{
    QLabel *note = plainLabel(QString(), Ui::Theme::font(Ui::TextStyle::caption), Ui::Theme::red(), parent);
    note->setWordWrap(true);
    // Hidden widgets take no room in a layout, so the note uses space only once there is something
    // to say.
    note->hide();
    return note;
}
} // namespace

BrowserFallback::BrowserFallback(const QString &title, const QString &path, QWidget *parent) : QWidget(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setSpacing(14);
    // This stretch and the equal one at the end share the spare height and keep the content
    // vertically centred.
    col->addStretch(1);
    col->addWidget(new SymbolLabel(QStringLiteral("safari"), 40, Ui::Style::brand(), this), 0, Qt::AlignHCenter);
    col->addWidget(plainLabel(title, Ui::Theme::font(Ui::TextStyle::title2, QFont::Bold), Ui::Theme::primaryText(), this),
                   0, Qt::AlignHCenter);
    // Across the page, its lines centred, so that it wraps where the page is narrow.
    QLabel *where = plainLabel(QStringLiteral("Раздел откроется в браузере"), Ui::Theme::font(Ui::TextStyle::body),
                               Ui::Theme::secondaryText(), this);
    where->setWordWrap(true);
    where->setAlignment(Qt::AlignHCenter);
    col->addWidget(where);
    m_open = new QPushButton(QStringLiteral("Открыть ") + title, this);
    m_open->setDefault(true);
    Ui::ButtonLook look = Ui::filledLook(Ui::Style::brand(), Qt::white, 6, {14, 6, 14, 6});
    // Going through rgb() drops any alpha, so the hover colour is opaque.
    look.hoverFill = QColor(Ui::Style::brand().lighter(130).rgb());
    Ui::setButtonLook(m_open, look);
    col->addWidget(m_open, 0, Qt::AlignHCenter);
    // Across the page as well: a label placed at its own width would get one
    // line of the width it guesses and cut the rest.
    m_failure = failureLabel(this);
    m_failure->setAlignment(Qt::AlignHCenter);
    col->addWidget(m_failure);
    col->addStretch(1);
    // The path is captured by value: the constructor's reference may be gone by the time of a
    // press.
    connect(m_open, &QPushButton::clicked, this, [this, path] { openSitePageFrom(path, m_failure); });
}

ClientMoreView::ClientMoreView(QWidget *parent) : GradientPage(parent)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QLabel *title = pageTitle(QStringLiteral("Ещё"), 28, this);
    title->setContentsMargins(20, 16, 20, 0);
    col->addWidget(title);
    col->addSpacing(10);
    col->addWidget(divider(this));
    auto *list = new QVBoxLayout;
    list->setContentsMargins(12, 8, 12, 8);
    list->setSpacing(2);
    for (const SiteLink &link : moreLinks()) {
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto *button = new Ui::IconButton(link.symbol, row);
        button->setText(link.title);
        button->setAccessibleName(link.title);
        button->setTextColor(Ui::Theme::primaryText());
        button->setTint(Ui::Style::brand());
        // The button takes all the width left by the small symbol, so nearly the whole row can be
        // pressed.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        rowLayout->addWidget(button, 1);
        rowLayout->addWidget(new SymbolLabel(QStringLiteral("safari"), 14, Ui::Theme::tertiaryText(), row));
        // The loop variable refers into a list that is gone after the loop, so the handler needs a
        // copy of its own.
        const QString path = link.path;
        QLabel *note = failureLabel(this);
        note->setContentsMargins(8, 0, 8, 4);
        connect(button, &QAbstractButton::clicked, this, [path, note] { openSitePageFrom(path, note); });
        // Both lists grow together, so the note at index i belongs to the row at index i.
        m_rows.append(button);
        m_notes.append(note);
        list->addWidget(row);
        list->addWidget(note);
    }
    col->addLayout(list);
    col->addStretch(1);
}

} // namespace Student
