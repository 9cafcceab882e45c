/*
 * Lays out the student's home page once, then redraws its three parts separately as the session
 * changes. The constructor creates fixed hosts in one scrolled column, connects the session's
 * signals to the render methods and calls each method once. A render method deletes the widget it
 * made last time and builds a new one inside the same host, so the order of the page never
 * changes. Clicks travel the other way: the course card runs a callback, which emits the page's
 * signal with the course.
 */
#include "student/ClientHomeView.h"

#include "api/Api.h"
#include "shell/Session.h"
#include "student/RemotePicture.h"
#include "student/StudentLogic.h"
#include "ui/IconRegistry.h"
#include "ui/SmallParts.h"
#include "ui/Spinner.h"
#include "ui/Style.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Student {

namespace {
QColor bonusGreen()
{
    return QColor(5, 150, 105);
}

// The continue-learning card: clicking it opens the course.
class ContinueCard : public RoundedBox {
public:
    // The course is read only while the card is built. A changed course therefore needs a new
    // card, which renderCard() makes.
    ContinueCard(const Models::ClientCourse &course, std::function<void()> open, QWidget *parent)
        : RoundedBox(16, Ui::Theme::surface(), Ui::Theme::quaternaryText(), parent), m_open(std::move(open))
    {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("continueCard"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(16, 16, 16, 16);
        col->setSpacing(8);
        col->addWidget(plainLabel(QStringLiteral("Продолжить обучение"),
                                  Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold), Ui::Theme::secondaryText(),
                                  this));
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        row->addWidget(new SymbolLabel(QStringLiteral("play.circle.fill"), 30, Ui::Style::brand(), this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        QLabel *title = plainLabel(course.title, Ui::Theme::font(Ui::TextStyle::callout, QFont::Medium),
                                   Ui::Theme::primaryText(), this);
        title->setWordWrap(true); // a long title wraps in a narrow window
        texts->addWidget(title);
        // Progress is in percent and the bar takes a fraction: 45 becomes 0.45. Dividing by 100.0
        // keeps the fraction whatever numeric type progress has.
        texts->addWidget(new ProgressBar(course.progress / 100.0, 6, this));
        m_line = plainLabel(cardProgressLine(course), Ui::Theme::font(Ui::TextStyle::caption2),
                            Ui::Theme::secondaryText(), this);
        texts->addWidget(m_line);
        // The texts take all the spare width, which pushes the chevron to the card's right edge.
        row->addLayout(texts, 1);
        row->addWidget(new SymbolLabel(QStringLiteral("chevron.right"), 14, Ui::Theme::tertiaryText(), this));
        col->addLayout(row);
    }
    QString line() const { return m_line->text(); }

protected:
    // A click counts on release, and only with the pointer still over the card, so pressing and
    // then dragging off it cancels. An empty callback is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_open)
            m_open();
    }

private:
    std::function<void()> m_open;
    QLabel *m_line;
};

QWidget *balanceTile(const QString &caption, const QString &symbol, const QColor &color, double amount,
                     QWidget *parent)
{
    auto *tile = new RoundedBox(16, Ui::Theme::surface(), Ui::Theme::quaternaryText(), parent);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(new SymbolLabel(symbol, 14, color, tile));
    head->addWidget(plainLabel(caption.toUpper(), Ui::Theme::font(Ui::TextStyle::caption, QFont::DemiBold), color, tile));
    head->addStretch(1);
    col->addLayout(head);
    QLabel *amountLabel = plainLabel(Ui::Style::rub(amount), Ui::Theme::systemFont(24, QFont::Bold),
                                     Ui::Theme::primaryText(), tile);
    // balanceTexts() finds the amounts by this object name; change both together.
    amountLabel->setObjectName(QStringLiteral("amount"));
    col->addWidget(amountLabel);
    return tile;
}
} // namespace

ClientHomeView::ClientHomeView(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    auto *scroll = Ui::pageScrollArea(this);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(16);
    scroll->setWidget(content);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    // This host has no layout: renderHeader() places the avatar by hand, so the fixed size is what
    // reserves its room in the row.
    m_headerAvatarHost = new QWidget(content);
    m_headerAvatarHost->setFixedSize(56, 56);
    header->addWidget(m_headerAvatarHost);
    auto *hello = new QVBoxLayout;
    hello->setSpacing(2);
    hello->addWidget(plainLabel(QStringLiteral("Здравствуйте!"), Ui::Theme::font(Ui::TextStyle::callout),
                                Ui::Theme::secondaryText(), content));
    m_name = plainLabel(QString(), Ui::Theme::systemFont(22, QFont::Bold), Ui::Style::brand(), content);
    hello->addWidget(m_name);
    header->addLayout(hello);
    header->addStretch(1);
    m_column->addLayout(header);

    // The host holds the card's place between header and balances. A card that appears later lands
    // here and not at the end of the column.
    m_cardHost = new QWidget(content);
    auto *cardLayout = new QVBoxLayout(m_cardHost);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_cardHost);

    m_balancesHost = new QWidget(content);
    auto *balancesLayout = new QVBoxLayout(m_balancesHost);
    balancesLayout->setContentsMargins(0, 0, 0, 0);
    m_spinnerBox = new QWidget(m_balancesHost);
    auto *spinnerLayout = new QHBoxLayout(m_spinnerBox);
    spinnerLayout->setContentsMargins(30, 30, 30, 30);
    m_spinner = new Ui::Spinner(24, m_spinnerBox);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    balancesLayout->addWidget(m_spinnerBox);
    m_column->addWidget(m_balancesHost);
    m_column->addStretch(1);

    connect(&m_session, &Session::userNameChanged, this, &ClientHomeView::renderHeader);
    connect(&m_session, &Session::avatarUrlChanged, this, &ClientHomeView::renderHeader);
    connect(&m_session, &Session::clientCoursesChanged, this, &ClientHomeView::renderCard);
    connect(&m_session, &Session::clientDashboardChanged, this, &ClientHomeView::renderBalances);
    // The spinner depends on the loading state as well as on the dashboard, so both signals lead
    // to the same method.
    connect(&m_session, &Session::loadingChanged, this, &ClientHomeView::renderBalances);
    // The signals report later changes only; these calls show what the session already holds. They
    // come last because they use the hosts and labels made above.
    renderHeader();
    renderCard();
    renderBalances();
}

QString ClientHomeView::greetingName() const
{
    return m_name->text();
}

QString ClientHomeView::initialsText() const
{
    return m_initials;
}

// Asks isHidden() and not isVisible(), which would be false for as long as the page itself is not
// shown.
bool ClientHomeView::showsBalanceSpinner() const
{
    return !m_spinnerBox->isHidden();
}

// Empty while there is no dashboard, otherwise the deposit and then the bonus, as formatted on the
// tiles.
QStringList ClientHomeView::balanceTexts() const
{
    QStringList out;
    if (m_balances)
        for (QLabel *label : m_balances->findChildren<QLabel *>(QStringLiteral("amount")))
            out.append(label->text());
    return out;
}

// A new name also rebuilds the avatar, because its fallback draws the initials taken from that
// name.
void ClientHomeView::renderHeader()
{
    const QString userName = m_session.userName();
    m_name->setText(userName.isEmpty() ? QStringLiteral("Ученик") : userName);
    // Without a name the initials come from "?", not from the word that stands in for the name in
    // the greeting.
    m_initials = Ui::initials(userName.isEmpty() ? QStringLiteral("?") : userName);
    delete m_avatar;
    const std::optional<QUrl> url = Api::mediaURL(m_session.avatarUrl());
    m_avatarHasAddress = url.has_value();
    m_avatar = new RemotePicture(url, 28, m_headerAvatarHost);
    m_avatar->setCircle(true);
    m_avatar->setGeometry(0, 0, 56, 56);
    // The fallback captures its own copy of the initials, so painting never reaches back into this
    // view.
    const QString initials = m_initials;
    m_avatar->setFallback([initials](QPainter &p, const QRectF &r) {
        p.setPen(Qt::NoPen);
        p.setBrush(Ui::Theme::withAlpha(Ui::Style::brand(), 0.16));
        p.drawEllipse(r);
        p.setPen(Ui::Style::brand());
        p.setFont(Ui::Theme::font(Ui::TextStyle::title3, QFont::DemiBold));
        p.drawText(r, Qt::AlignCenter, initials);
    });
    // A child added to a parent already on screen stays hidden until shown, and no layout does
    // that here.
    m_avatar->show();
}

void ClientHomeView::renderCard()
{
    m_active = activeCourse(m_session.clientCourses());
    delete m_card;
    // Without a course no new card follows, and continueCard() and the visibility check below
    // would read a deleted pointer.
    m_card = nullptr;
    if (m_active) {
        // The callback keeps this copy, so a click sends the course that the card displays.
        const Models::ClientCourse course = *m_active;
        m_card = new ContinueCard(course, [this, course] { emit courseChosen(course); }, m_cardHost);
        m_cardHost->layout()->addWidget(m_card);
    }
    // An empty but visible host would still cost the column an extra 16 px of spacing.
    m_cardHost->setVisible(m_card != nullptr);
}

// Three outcomes: tiles when there is a dashboard, the spinner when there is none but a load is
// running, and otherwise neither.
void ClientHomeView::renderBalances()
{
    delete m_balances;
    m_balances = nullptr;
    const std::optional<Models::ClientDashboard> &dashboard = m_session.clientDashboard();
    if (dashboard) {
        m_balances = new QWidget(m_balancesHost);
        auto *row = new QHBoxLayout(m_balances);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(14);
        // Equal stretch factors share the spare width evenly between the two tiles.
        row->addWidget(balanceTile(QStringLiteral("Депозит"), QStringLiteral("creditcard"), Ui::Style::brand(),
                                   dashboard->depositBalance, m_balances), 1);
        row->addWidget(balanceTile(QStringLiteral("Бонусы"), QStringLiteral("gift"), bonusGreen(),
                                   dashboard->bonusBalance, m_balances), 1);
        m_balancesHost->layout()->addWidget(m_balances);
    }
    // A reload with a dashboard already held keeps the tiles and shows no spinner.
    const bool spin = !dashboard && m_session.loading();
    m_spinnerBox->setVisible(spin);
    m_spinner->setRunning(spin);
}

} // namespace Student
