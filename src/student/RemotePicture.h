#pragma once

// A picture fetched by the media fetcher (http(s), a service path, "data:")
// and drawn scaled to fill its rounded frame; the placeholder (or `fallback`)
// shows while it loads and when it fails. The fetch starts when the widget is
// first shown.

#include "api/Cancel.h"

#include <QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QPainter;

namespace Student {

class RemotePicture : public QWidget {
    Q_OBJECT
public:
    RemotePicture(std::optional<QUrl> url, qreal radius, QWidget *parent = nullptr);
    ~RemotePicture() override;

    static constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;

    bool hasPicture() const { return !m_picture.isNull(); }
    bool loadStarted() const { return m_started; }
    // Draws what shows while there is no picture (a faint grey by default).
    void setFallback(std::function<void(QPainter &, const QRectF &)> paint) { m_fallback = std::move(paint); }
    void setCircle(bool circle) { m_circle = circle; }

signals:
    void loaded();
    void failed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void load();
    QCoro::Task<QImage> fetch(QUrl url, Api::Cancellation cancel);
    void apply(const QImage &image);

    std::optional<QUrl> m_url;
    qreal m_radius;
    bool m_circle = false;
    bool m_started = false;
    QPixmap m_picture;
    Api::Cancellation m_cancel;
    std::function<void(QPainter &, const QRectF &)> m_fallback;
};

} // namespace Student
