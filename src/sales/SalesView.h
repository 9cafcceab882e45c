#pragma once

// The "Продажи" section: today's payments and the chosen period's payments,
// then the period's revenue by product. It follows the session's period and
// payments; it has no period control of its own.

#include <QWidget>

class QLabel;
class QTableView;
class Session;

namespace Sales {

class ProductRowsModel;
class SectionStatCard;

class SalesView : public QWidget {
    Q_OBJECT
public:
    explicit SalesView(Session &session, QWidget *parent = nullptr);
    void refresh();

    SectionStatCard *todayCard() const { return m_today; }
    SectionStatCard *periodCard() const { return m_period; }
    QString captionText() const;
    bool emptyShown() const;
    QTableView *table() const { return m_table; }
    ProductRowsModel *model() const { return m_model; }

private:
    Session &m_session;
    SectionStatCard *m_today;
    SectionStatCard *m_period;
    QLabel *m_caption;
    QLabel *m_empty;
    QTableView *m_table;
    ProductRowsModel *m_model;
};

} // namespace Sales
