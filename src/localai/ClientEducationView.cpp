/*
 * Shows one client's course progress and lesson comments in a scrolling page under a fixed header.
 * The constructor builds the header and a two-page stack, subscribes render() to the model's
 * changed signal, draws the first state and then starts a load. The view keeps no copy of the
 * loaded data: render() asks the model for it and builds a new page through buildCourses() and
 * buildComments(). The refresh button only starts another load, so new data reaches the screen by
 * the same signal. The small helpers at the top give cards, headings, capsules and buttons one
 * look.
 */
#include "localai/ClientEducationView.h"

#include "base/DateText.h"
#include "base/Launch.h"
#include "localai/EducationModel.h"
#include "ui/StyledLooks.h"
#include "ui/ElidedLabel.h"
#include "ui/CardParts.h"
#include "ui/IconRegistry.h"
#include "ui/Spinner.h"
#include "ui/Theme.h"
#include "ui/Looks.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using Ui::TextStyle;
using Ui::Theme;

namespace LocalAI {

namespace {
// Wraps long text onto more lines. It serves titles and comment bodies, whose length is unknown;
// short fixed captions call Ui::textLabel directly.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *l = Ui::textLabel(text, font, color, parent);
    l->setWordWrap(true);
    return l;
}

// A label with a symbol in front: the section headings.
QWidget *symbolHeading(const QString &symbol, const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QFont font = Theme::font(TextStyle::callout, QFont::DemiBold);
    // The symbol is as tall as the heading font's line, so both grow together if the callout style
    // changes.
    row->addWidget(Ui::symbolLabel(symbol, QFontMetrics(font).height(), Theme::primaryText(), w));
    QLabel *l = Ui::textLabel(text, font, Theme::primaryText(), w);
    // Both section headings get this same object name, so a lookup by name has to start from
    // coursesSection or commentsSection to tell them apart.
    l->setObjectName(QStringLiteral("heading"));
    row->addWidget(l);
    row->addStretch(1);
    return w;
}

// Returns the surface with an empty QVBoxLayout already installed. The build methods fetch that
// layout with a static_cast, so another layout type here would break them without a compile error.
Ui::CardSurface *card(int spacing, QWidget *parent)
{
    auto *c = new Ui::CardSurface(10, Theme::surface(), Theme::quaternaryText(), 0.5, parent);
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(spacing);
    return c;
}

QLabel *capsule(const QString &text, const QColor &color, double fill, int padX, int padY, QWidget *parent)
{
    QLabel *l = Ui::textLabel(text, Theme::font(TextStyle::caption2, QFont::DemiBold), color, parent);
    l->setContentsMargins(padX, padY, padX, padY);
    const QColor bg = Theme::withAlpha(color, fill);
    // The radius is half the padded height, which makes the ends round. With a font height of 14
    // and padY of 2 it is (14 + 4) / 2 = 9.
    Ui::paintFill(l, QColor(bg.red(), bg.green(), bg.blue(), bg.alpha()), (QFontMetrics(l->font()).height() + 2 * padY) / 2);
    return l;
}

QPushButton *capsuleButton(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    // Building a QColor from rgb() drops the alpha, so the button's fill is opaque even when the
    // theme's surface colour is translucent.
    Ui::ButtonLook look = Ui::filledLook(QColor(Theme::surface().rgb()), QColor(), 13, {12, 4, 12, 4});
    look.border = Theme::separator();
    look.borderWidth = 1;
    // Seen on the refresh button, which render() disables during a load.
    look.disabledText = Theme::tertiaryText();
    Ui::setButtonLook(b, look);
    return b;
}
} // namespace

// The id and the token are moved into the model and not kept here. Only the name and the e-mail
// are used directly, once, for the header, so a later load does not change them.
ClientEducationView::ClientEducationView(QString clientId, QString clientName, std::optional<QString> clientEmail,
                                         QString token, std::function<void()> onBack, std::function<void()> onOpenClient,
                                         QWidget *parent)
    : QWidget(parent), m_model(new EducationModel(std::move(clientId), std::move(token), this)),
      m_onBack(std::move(onBack)), m_onOpenClient(std::move(onOpenClient))
{
    setObjectName(QStringLiteral("clientEducation"));
    // Auto-fill paints with the palette's Window role, so the flag and the colour set below only
    // work together.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Theme::windowBackground());
    setPalette(pal);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 12);
    header->setSpacing(12);
    QPushButton *back = capsuleButton(QStringLiteral("Назад"), this);
    back->setObjectName(QStringLiteral("back"));
    back->setIcon(Ui::Icons::icon(QStringLiteral("arrow.left"), Theme::primaryText(), 14));
    // Calling an empty std::function throws std::bad_function_call, hence the test before the call
    // here and in the name button's handler.
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    header->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(Ui::textLabel(QStringLiteral("Обучение клиента"), Theme::font(TextStyle::caption), Theme::secondaryText(), this));
    m_name = new QPushButton(clientName, this);
    m_name->setObjectName(QStringLiteral("clientName"));
    m_name->setFlat(true);
    m_name->setCursor(Qt::PointingHandCursor);
    m_name->setToolTip(QStringLiteral("Карточка клиента"));
    m_name->setFont(Theme::systemFont(20, QFont::Bold));
    Ui::setButtonLook(m_name, Ui::flatTextLook(QColor(brand().rgb()), Qt::AlignLeft));
    connect(m_name, &QPushButton::clicked, this, [this] {
        if (m_onOpenClient)
            m_onOpenClient();
    });
    titles->addWidget(m_name, 0, Qt::AlignLeft);
    if (clientEmail) {
        QLabel *email = Ui::textLabel(*clientEmail, Theme::font(TextStyle::caption), Theme::secondaryText(), this);
        email->setObjectName(QStringLiteral("clientEmail"));
        titles->addWidget(email);
    }
    header->addLayout(titles);
    header->addStretch(1);
    m_refresh = capsuleButton(QStringLiteral("Обновить"), this);
    m_refresh->setObjectName(QStringLiteral("refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        Lumera::launch(this, m_model->load(), std::function<void()>(), "client education refresh");
    });
    header->addWidget(m_refresh);
    root->addLayout(header);
    auto *line = new QFrame(this);
    line->setFixedHeight(1);
    Ui::paintFill(line, Theme::separator());
    root->addWidget(line);

    auto *contentHost = new QWidget(this);
    m_content = new QStackedLayout(contentHost);
    m_spinnerPage = new QWidget(contentHost);
    auto *sl = new QVBoxLayout(m_spinnerPage);
    auto *spinner = new Ui::Spinner(24, m_spinnerPage);
    spinner->setRunning(true);
    sl->addWidget(spinner, 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(contentHost);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, so wrapped labels break their lines to fit when the
    // window narrows.
    m_scroll->setWidgetResizable(true);
    Ui::slimScrollBars(m_scroll);
    m_content->addWidget(m_spinnerPage);
    m_content->addWidget(m_scroll);
    root->addWidget(contentHost, 1);

    // The order matters: connect first, so that no change made by the load is missed, and call
    // render() only once the button, the stack and the scroll area it touches exist.
    connect(m_model, &EducationModel::changed, this, &ClientEducationView::render);
    render();
    Lumera::launch(this, m_model->load(), std::function<void()>(), "client education load");
}

// Runs on each change of the model. It rebuilds the whole page instead of updating widgets, so no
// pointer into an old page may be kept between calls.
void ClientEducationView::render()
{
    // loading() and showsSpinner() are asked separately. When the model is loading but wants no
    // spinner, the content stays visible and just the button is disabled.
    m_refresh->setEnabled(!m_model->loading());
    if (m_model->showsSpinner()) {
        m_content->setCurrentWidget(m_spinnerPage);
        return;
    }
    // Created without a parent, because setWidget() below takes ownership of it.
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(16);
    col->addWidget(buildCourses(page));
    col->addWidget(buildComments(page));
    // Takes up the spare height when the content is shorter than the viewport; without it the
    // sections would be spread apart.
    col->addStretch(1);
    // Read before the old page is removed, since the bar's range depends on that page. On the
    // first pass there is no page yet and the position is 0.
    const int scrollY = m_scroll->widget() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands ownership back, so the old page must be deleted here or it would leak. On
    // the first pass it returns null, and deleting null does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(page);
    // The bar limits the value to its current range, so an offset beyond the end of a shorter page
    // is cut back.
    m_scroll->verticalScrollBar()->setValue(scrollY);
    m_content->setCurrentWidget(m_scroll);
}

QWidget *ClientEducationView::buildCourses(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("coursesSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const auto &courses = m_model->courses();
    col->addWidget(symbolHeading(QStringLiteral("graduationcap"), QStringLiteral("Курсы · ") + QString::number(courses.size()), section));
    if (courses.isEmpty()) {
        QLabel *none = Ui::textLabel(QStringLiteral("Курсов нет"), Theme::font(TextStyle::caption), Theme::tertiaryText(), section);
        none->setObjectName(QStringLiteral("noCourses"));
        col->addWidget(none);
    }
    for (const Models::ClientCourseSummary &course : courses) {
        Ui::CardSurface *c = card(4, section);
        auto *l = static_cast<QVBoxLayout *>(c->layout());
        l->addWidget(label(course.courseTitle.value_or(QStringLiteral("Курс")), Theme::font(TextStyle::callout, QFont::Medium),
                           accent(), c));
        // An empty name is skipped as well, because the capsule's padding alone would still paint
        // a small coloured pill.
        if (course.streamName && !course.streamName->isEmpty())
            l->addWidget(capsule(*course.streamName, accent(), 0.12, 7, 2, c), 0, Qt::AlignLeft);
        // A course without lessons gets no progress row or bar, which avoids a line reading "0 из
        // 0 уроков".
        if (course.lessonsTotal >= 1) {
            auto *row = new QHBoxLayout;
            row->addWidget(Ui::textLabel(QStringLiteral("Прогресс"), Theme::font(TextStyle::caption2), Theme::secondaryText(), c));
            row->addStretch(1);
            row->addWidget(Ui::textLabel(QStringLiteral("%1 из %2 уроков").arg(course.lessonsViewed).arg(course.lessonsTotal),
                                         Theme::font(TextStyle::caption2), Theme::secondaryText(), c));
            l->addLayout(row);
            auto *bar = new QProgressBar(c);
            bar->setTextVisible(false);
            bar->setFixedHeight(5);
            // Thousandths make the bar finer than the default 0 to 100. The range has to be set
            // before the value, because QProgressBar ignores a value outside its range.
            bar->setRange(0, 1000);
            // Clamping keeps the value inside the range: a fraction of 0.375 gives 375, and 1.2
            // gives 1000.
            bar->setValue(int(std::lround(std::clamp(course.progressFraction(), 0.0, 1.0) * 1000)));
            Ui::roundedProgress(bar, Theme::quaternaryFill(), QColor(accent().rgb()), 2);
            l->addWidget(bar);
        }
        col->addWidget(c);
    }
    return section;
}

// Builds one card per course group and, inside it, one tinted row per comment, in the order the
// model holds them. A group with no comments still gets a card with its title.
QWidget *ClientEducationView::buildComments(QWidget *parent)
{
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("commentsSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const auto &groups = m_model->commentGroups();
    // The number is the model's comment count, while the cards below are course groups, so the two
    // can differ.
    col->addWidget(symbolHeading(QStringLiteral("text.bubble"),
                                 QStringLiteral("Комментарии в уроках · ") + QString::number(m_model->commentCount()), section));
    if (groups.isEmpty()) {
        QLabel *none = Ui::textLabel(QStringLiteral("Комментариев нет"), Theme::font(TextStyle::caption), Theme::tertiaryText(), section);
        none->setObjectName(QStringLiteral("noComments"));
        col->addWidget(none);
    }
    for (const Api::CourseCommentsGroup &group : groups) {
        Ui::CardSurface *c = card(6, section);
        auto *l = static_cast<QVBoxLayout *>(c->layout());
        l->addWidget(label(group.courseTitle, Theme::font(TextStyle::caption, QFont::DemiBold), accent(), c));
        for (const Api::CourseCommentsGroup::Comment &comment : group.comments) {
            QColor fill = Theme::quaternaryText();
            // setAlphaF() replaces the alpha, so the theme's own value is read and scaled: 0.5
            // would become 0.15.
            fill.setAlphaF(fill.alphaF() * 0.3);
            auto *row = new Ui::CardSurface(8, fill, {}, 0, c);
            auto *rc = new QVBoxLayout(row);
            rc->setContentsMargins(8, 8, 8, 8);
            rc->setSpacing(2);
            auto *head = new QHBoxLayout;
            head->setSpacing(6);
            head->addWidget(Ui::textLabel(comment.authorName, Theme::font(TextStyle::caption, QFont::Medium),
                                          comment.isStaff ? brand() : Theme::primaryText(), row));
            if (comment.isStaff)
                head->addWidget(capsule(QStringLiteral("команда"), brand(), 0.1, 5, 1, row));
            if (comment.resourceTitle && !comment.resourceTitle->isEmpty()) {
                auto *lesson = new Ui::ElidedLabel(QStringLiteral("· ") + *comment.resourceTitle, row); // "…" when narrow
                lesson->setFont(Theme::font(TextStyle::caption2));
                Ui::setLabelColor(lesson, Theme::tertiaryText());
                // With the Ignored policy a long lesson title cannot widen the row. It gets the
                // space left over through its stretch of 1, which also pushes the date to the
                // right edge; the plain stretch in the other branch does the same.
                lesson->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                head->addWidget(lesson, 1);
            } else {
                head->addStretch(1);
            }
            // A comment without a time shows no date. Times are given in the computer's zone, so
            // 21:30 UTC reads as 00:30 of the next day at UTC+3.
            if (comment.createdAt)
                head->addWidget(Ui::textLabel(
                    Lumera::formatDate(*comment.createdAt,
                                       {Lumera::DateField::day, Lumera::DateField::monthShort, Lumera::DateField::hour,
                                        Lumera::DateField::minute},
                                       QTimeZone::systemTimeZone()),
                    Theme::font(TextStyle::caption2), Theme::tertiaryText(), row));
            rc->addLayout(head);
            rc->addWidget(label(comment.text, Theme::font(TextStyle::callout), Theme::primaryText(), row));
            l->addWidget(row);
        }
        col->addWidget(c);
    }
    return section;
}

} // namespace LocalAI
