#pragma once

// One photo of a report: a 130-high rounded cell that loads its picture when
// first shown (a quiet fill until then, and when it cannot be loaded), and a
// preview window of 900×760 with the picture fitted and "Закрыть".

#include <QAbstractButton>
#include <QDialog>
#include <QPixmap>
#include <QUrl>
#include <functional>
#include <optional>

namespace Homework {

// Fetches an image; `done` gets a null pixmap when it cannot be loaded, and
// runs only while `context` lives.
void loadPhoto(const QUrl &url, QObject *context, std::function<void(QPixmap)> done);

class PhotoCell : public QAbstractButton {
    Q_OBJECT
public:
    PhotoCell(std::optional<QUrl> url, QWidget *parent = nullptr);
    const std::optional<QUrl> &url() const { return m_url; }
    bool loaded() const { return !m_pixmap.isNull(); }
    QSize sizeHint() const override { return {130, 130}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QUrl> m_url;
    QPixmap m_pixmap;
    bool m_requested = false;
};

class PhotoPreview : public QDialog {
    Q_OBJECT
public:
    PhotoPreview(const QUrl &url, QWidget *parent = nullptr);
    const QUrl &url() const { return m_url; }

private:
    QUrl m_url;
};

} // namespace Homework
