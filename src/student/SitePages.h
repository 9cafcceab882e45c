#pragma once

// The pages that live on the school's site: the placeholder with a button
// that opens a page in the browser, and "Ещё" with the cabinet's links.

#include "student/StudentLogic.h"
#include "student/StudentWidgets.h"

class QAbstractButton;
class QLabel;
class QPushButton;

namespace Student {

// Opens the base URL followed by `path` in the browser (without the token);
// does nothing when they form no web address.
bool openSitePage(const QString &path);

// Opens the site page from a press: a page the desktop did not open shows
// Platform::kOpenFailedText in `note` (hidden again once a page opens);
// no web address does nothing.
void openSitePageFrom(const QString &path, QLabel *note);

class BrowserFallback : public QWidget {
    Q_OBJECT
public:
    BrowserFallback(const QString &title, const QString &path, QWidget *parent = nullptr);
    QPushButton *openButton() const { return m_open; }
    // Under the button: the page did not open.
    QLabel *failureNote() const { return m_failure; }

private:
    QPushButton *m_open;
    QLabel *m_failure;
};

class ClientMoreView : public GradientPage {
    Q_OBJECT
public:
    explicit ClientMoreView(QWidget *parent = nullptr);
    QList<QAbstractButton *> rows() const { return m_rows; }
    // Under each row: its page did not open.
    QList<QLabel *> failureNotes() const { return m_notes; }

private:
    QList<QAbstractButton *> m_rows;
    QList<QLabel *> m_notes;
};

} // namespace Student
