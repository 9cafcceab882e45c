// The client card header shows the flag of the client's phone country in the
// name line, 14 high, and nothing there without a phone of a known country.
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientHeader.h"
#include "ui/FlagView.h"

#include <QLabel>
#include <gtest/gtest.h>

using ClientCard::ClientCardStore;
using ClientCard::ClientHeader;

TEST(ClientHeaderFlag, ThePhoneCountryFlagSitsInTheNameLine)
{
    const struct {
        std::optional<QString> phone;
        std::optional<QString> code;
    } cases[] = {
        {QStringLiteral("+7 916 123-45-67"), QStringLiteral("ru")},
        {QStringLiteral("+380 44 123 4567"), QStringLiteral("ua")},
        {std::nullopt, std::nullopt},
        {QStringLiteral("нет"), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.phone.value_or(QStringLiteral("(none)")).toStdString());
        Models::AdminClient client;
        client.id = QStringLiteral("c1");
        client.firstName = QStringLiteral("Анна");
        client.phone = c.phone;
        ClientCardStore store(client, [] { return QStringLiteral("tk"); });
        ClientHeader header(store, [] {});
        header.resize(900, header.sizeHint().height());
        header.show();
        Ui::FlagView *flag = header.phoneFlag();
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->isVisible(), c.code.has_value());
        if (!c.code)
            continue;
        EXPECT_EQ(flag->code(), *c.code);
        EXPECT_EQ(flag->flagHeight(), 14);
        auto *name = header.findChild<QLabel *>(QStringLiteral("overlayTitle"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().startsWith(QStringLiteral("Анна"))) << name->text().toStdString();
        const QPoint nameAt = name->mapTo(&header, QPoint());
        const QPoint flagAt = flag->mapTo(&header, QPoint());
        EXPECT_GT(flagAt.x(), nameAt.x() + name->width() - 1) << "after the name";
        const int flagMiddle = flagAt.y() + flag->height() / 2;
        EXPECT_GE(flagMiddle, nameAt.y());
        EXPECT_LE(flagMiddle, nameAt.y() + name->height()) << "on the name's line";
    }
}
