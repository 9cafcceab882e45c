#pragma once

// "Обучение клиента": one client's course enrolments with lesson progress
// and her lesson comments grouped by course.

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace LocalAI {

class EducationModel;

class ClientEducationView : public QWidget {
    Q_OBJECT
public:
    static QColor accent() { return QColor(130, 90, 170); }
    static QColor brand() { return QColor(61, 37, 137); }

    // Starts loading at once. `onOpenClient` may be empty: the name then does nothing.
    ClientEducationView(QString clientId, QString clientName, std::optional<QString> clientEmail, QString token,
                        std::function<void()> onBack, std::function<void()> onOpenClient, QWidget *parent = nullptr);

    EducationModel &model() const { return *m_model; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *nameButton() const { return m_name; }

private:
    void render();
    QWidget *buildCourses(QWidget *parent);
    QWidget *buildComments(QWidget *parent);

    EducationModel *m_model;
    std::function<void()> m_onBack;
    std::function<void()> m_onOpenClient;
    QPushButton *m_name;
    QPushButton *m_refresh;
    QStackedLayout *m_content;
    QWidget *m_spinnerPage;
    QScrollArea *m_scroll;
};

} // namespace LocalAI
