#pragma once

// A round picture from the shared avatar cache over a fallback the caller
// gives: the fallback shows until the picture is there, and again at once
// when the address changes. The cache holds pictures for sides up to
// AvatarCache::kLargestShownSide.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

namespace Inbox {

class CachedAvatar : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `fallback` (shown as it is, neither sized nor clipped).
    CachedAvatar(const std::optional<QString> &urlString, double size, QWidget *fallback, QWidget *parent = nullptr);

    void setUrlString(const std::optional<QString> &urlString);
    bool hasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadIfNeeded();
    void setImage(const QImage &image);

    std::optional<QString> m_urlString;
    double m_size;
    QPointer<QWidget> m_fallback;
    QImage m_image;
    quint64 m_generation = 0;
};

} // namespace Inbox
