#pragma once

// The compact sheet about one client: header, channel buttons, the section
// filter, and under it the advice block, the courses and the timeline.

#include "records/Client.h"

#include <QColor>
#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace Ui {
class SegmentedControl;
}

namespace LocalAI {

class AdviceRunner;
class DetailModel;

class ClientDetailView : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> dismiss;
        std::function<void(const QString &threadId)> openThread;
    };

    // The sheet's own colour.
    static QColor accent() { return QColor(130, 90, 170); }

    // Starts loading at once. Advice runs go to `runner`, which outlives the sheet.
    ClientDetailView(const Models::AdminClient &client, const QString &token, Callbacks callbacks, AdviceRunner &runner,
                     QWidget *parent = nullptr);

    DetailModel &model() const { return *m_model; }
    Ui::SegmentedControl *sectionPicker() const { return m_picker; }
    QSize sizeHint() const override { return QSize(620, 720); }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // In a window too short for the sheet, the header, the controls and the
    // content scroll as one page instead of leaving the content a thin band.
    void fitContent();
    void renderHeaderInfo();
    void renderChannels();
    void renderContent();
    QWidget *buildCoursesBlock(QWidget *parent);
    QWidget *buildTimelineBlock(QWidget *parent);

    Models::AdminClient m_client;
    QString m_token;
    Callbacks m_callbacks;
    AdviceRunner &m_runner;
    DetailModel *m_model;
    QLabel *m_coursesInfo;
    QWidget *m_channelRow;
    QHBoxLayout *m_channelLayout;
    Ui::SegmentedControl *m_picker;
    QStackedLayout *m_content;
    QWidget *m_spinnerPage;
    QWidget *m_errorPage;
    QScrollArea *m_scroll;
    QWidget *m_adviceBlock = nullptr;
};

} // namespace LocalAI
