#pragma once

// The unconfirmed write's line has one look wherever it shows: the kit's
// line (its symbol and the text in the caption font, secondary colour, one
// line), and no other label of the place says the same text in a look of its
// own (red, callout, two lines).

#include "api/WriteCheck.h"
#include "ui/Theme.h"
#include "ui/UnconfirmedLine.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

namespace TestSupport {

inline void expectTheOneUnconfirmedLook(QWidget *root, const std::string &where)
{
    int lines = 0;
    for (Ui::UnconfirmedLine *line : root->findChildren<Ui::UnconfirmedLine *>()) {
        if (!line->isVisibleTo(root))
            continue;
        ++lines;
        EXPECT_EQ(line->text(), Api::kUnconfirmedText) << where;
        auto *text = line->findChild<QLabel *>(QStringLiteral("unconfirmedText"));
        ASSERT_TRUE(text) << where;
        EXPECT_EQ(text->font().pointSizeF(), Ui::Theme::font(Ui::TextStyle::caption).pointSizeF()) << where;
        EXPECT_EQ(text->palette().color(QPalette::WindowText), Ui::Theme::secondaryText()) << where;
        EXPECT_FALSE(text->wordWrap()) << where;
        const QMargins around = line->contentsMargins();
        EXPECT_LE(line->sizeHint().height() - around.top() - around.bottom(), text->fontMetrics().lineSpacing() + 4)
            << "one line at " << where;
    }
    EXPECT_EQ(lines, 1) << "the kit's unconfirmed line shown at " << where;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || label->objectName() == QLatin1String("unconfirmedText"))
            continue;
        EXPECT_FALSE(label->text().contains(Api::kUnconfirmedText))
            << "a label of its own look says it at " << where << ": " << label->metaObject()->className();
    }
}

} // namespace TestSupport
