// Qt's own dialogs and menus in Russian, and file pickers that open in the
// user's pictures or home folder.
#include "Await.h"
#include "base/Desktop.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

namespace {

// Gathers label texts, then push button texts, at any depth under the root. A widget counts as
// visible only once its window is shown, so call this after show().
QStringList visibleTexts(const QWidget *root)
{
    QStringList out;
    for (const QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisible())
            out << label->text();
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisible())
            out << button->text();
    return out;
}

} // namespace

TEST(RussianDesktop, QtDialogsAndMenusSpeakRussianAndPickersOpenInPictures)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    // Points the home folder at an empty temporary one, so the result does not depend on the
    // folders of whoever runs the test.
    qputenv("HOME", home.path().toLocal8Bit());

    QTranslator *translator = Lumera::installQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations are installed (qt6-translations-l10n)";
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Перейти к:"));
    // The ampersand marks the shortcut letter and is part of the translated text, so it has to
    // match too.
    EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "&Copy"), QStringLiteral("&Копировать"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste"), QStringLiteral("В&ставить"));

    // No pictures folder yet: home; then the pictures folder.
    EXPECT_EQ(QDir(Lumera::pickerStartFolder()), QDir(home.path()));
    // Made between two calls of the same function, which shows that the folder is looked up afresh
    // each time.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Pictures")));
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    EXPECT_EQ(QDir(Lumera::pickerStartFolder()), QDir(pictures));

    QFileDialog dialog(nullptr, QStringLiteral("Выбрать фото"), Lumera::pickerStartFolder(),
                       QStringLiteral("Изображения (*.jpg *.jpeg *.png)"));
    // A native dialog has no Qt labels or buttons inside it for visibleTexts to find.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(760, 460);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, TestSupport::deadlineMs()));
    EXPECT_EQ(QDir(dialog.directory()), QDir(pictures));
    const QStringList texts = visibleTexts(&dialog);
    EXPECT_TRUE(texts.contains(QStringLiteral("Перейти к:"))) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("&Имя файла:"))) << texts.join(" | ").toStdString();
    // The English texts must be missing as well, which catches a dialog that is only partly
    // translated.
    EXPECT_FALSE(texts.contains(QStringLiteral("Look in:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Отмена")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
    // Saving an image does not create its folder; mkpath also succeeds when the folder is already
    // there.
    QDir().mkpath(QStringLiteral(LUMERA_SCREENSHOT_DIR));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(LUMERA_SCREENSHOT_DIR "/file-dialog-ru.png")));
    dialog.close();

    // The translator and HOME belong to the whole process, so both are put back for the tests that
    // run after this one.
    QCoreApplication::removeTranslator(translator);
    delete translator;
    qputenv("HOME", savedHome);
}
