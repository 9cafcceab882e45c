#pragma once

// The pages that live on the school's site: the placeholder with a button
// that opens a page in the browser, and "Ещё" with the cabinet's links.

#include "student/StudentLogic.h"
#include "student/StudentWidgets.h"

class QAbstractButton;
class QPushButton;

namespace Student {

// Opens the base URL followed by `path` in the browser (without the token);
// does nothing when they form no web address.
bool openSitePage(const QString &path);

class BrowserFallback : public QWidget {
    Q_OBJECT
public:
    BrowserFallback(const QString &title, const QString &path, QWidget *parent = nullptr);
    QPushButton *openButton() const { return m_open; }

private:
    QPushButton *m_open;
};

class ClientMoreView : public GradientPage {
    Q_OBJECT
public:
    explicit ClientMoreView(QWidget *parent = nullptr);
    QList<QAbstractButton *> rows() const { return m_rows; }

private:
    QList<QAbstractButton *> m_rows;
};

} // namespace Student
