#pragma once

// One file of a message: a picture, a voice message, a video link or a file
// card. Each row prefetches its file into the attachment cache when shown,
// can be dragged out (the local file once it is there, else the link) and
// opens the remote address (http and https only) when clicked.

#include "records/ThreadMessage.h"

#include <QImage>
#include <QPoint>
#include <QWidget>

class QStackedLayout;

namespace Inbox {

class AttachmentCache;

class AttachmentRow : public QWidget {
    Q_OBJECT
public:
    AttachmentRow(const Models::ThreadAttachment &attachment, bool outbound, AttachmentCache &cache,
                  QWidget *parent = nullptr);

    const Models::ThreadAttachment &attachment() const { return m_att; }
    // What an image row shows now (tests).
    enum class Shows { spinner, picture, fileCard, other };
    Shows shows() const;
    // Opens the remote address in the desktop's handler; false when it is not http(s).
    static bool open(const Models::ThreadAttachment &attachment);

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *fileCard();
    void showPicture();
    void pictureFailed();

    Models::ThreadAttachment m_att;
    bool m_outbound;
    AttachmentCache &m_cache;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_picture = nullptr;
    QWidget *m_failedCard = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace Inbox
