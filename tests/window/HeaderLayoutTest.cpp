// Header buttons: the split around the search field, the drop table of edit
// mode, and the editor's operations.
#include "window/HeaderLayoutModel.h"
#include "window/LayoutPrefsModel.h"

#include <gtest/gtest.h>

using namespace Window;

namespace {
// These titles must equal the section titles used in stored layouts, since the editor test
// compares B with an entry of the default layout. S is the marker for the search field, not a
// section.
const QString A = QStringLiteral("Оплаты");
const QString B = QStringLiteral("Комментарии");
const QString C = QStringLiteral("Клиенты");
const QString D = QStringLiteral("Пульс");
const QString S = QStringLiteral("search");

// The common starting point: indexes 0 to 2 lie before the search field, which is 3, and D follows
// at 4.
QStringList start()
{
    return {A, B, C, S, D};
}
} // namespace

TEST(HeaderLayout, DropTable)
{
    struct Row {
        const char *name;
        qsizetype from;
        std::optional<qsizetype> onto; // nullopt: the search field
        QStringList expected;
    };
    // The dragged token lands directly before its target, whichever way it moves. For "A onto C",
    // taking A out leaves B, C, search, D, and A goes in before C: B, A, C, search, D. Dropping on
    // the search field likewise puts the token before it, at the end of the leading group.
    const std::vector<Row> rows{
        {"A onto C", 0, 2, {B, A, C, S, D}},
        {"C onto A", 2, 0, {C, A, B, S, D}},
        {"D onto A", 4, 0, {D, A, B, C, S}},
        {"A onto D", 0, 4, {B, C, S, A, D}},
        {"A onto the search field", 0, std::nullopt, {B, C, A, S, D}},
        {"D onto the search field", 4, std::nullopt, {A, B, C, D, S}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList layout = start();
        HeaderBarState state;
        state.dragStarted(row.from);
        const bool accepted = row.onto ? state.dropOnToken(layout, *row.onto) : state.dropOnSearch(layout);
        EXPECT_TRUE(accepted);
        EXPECT_EQ(layout, row.expected);
        // An accepted drop ends the drag but leaves edit mode on, so that further buttons can be
        // moved.
        EXPECT_FALSE(state.draggedHeaderIndex.has_value());
        EXPECT_TRUE(state.headerEditMode);
    }
}

TEST(HeaderLayout, RefusedDropsChangeNothing)
{
    QStringList layout = start();
    HeaderBarState state;
    EXPECT_FALSE(state.dropOnToken(layout, 1)); // outside text, no drag started
    EXPECT_FALSE(state.dropOnSearch(layout));
    state.dragStarted(2);
    EXPECT_FALSE(state.dropOnToken(layout, 2)); // onto itself
    // A refused drop keeps the drag going, so the same token can still be dropped elsewhere.
    EXPECT_EQ(state.draggedHeaderIndex, 2);
    // The dragged index is checked against the list on both sides: 9 lies past the five tokens and
    // -1 before them.
    state.draggedHeaderIndex = 9;
    EXPECT_FALSE(state.dropOnToken(layout, 0));
    state.draggedHeaderIndex = -1;
    EXPECT_FALSE(state.dropOnSearch(layout));
    EXPECT_EQ(layout, start());

    // Without a search token in the layout there is no place to drop on, so even a valid index is
    // refused.
    QStringList noSearch{A, B};
    state.draggedHeaderIndex = 0;
    EXPECT_FALSE(state.dropOnSearch(noSearch));
    EXPECT_EQ(noSearch, (QStringList{A, B}));
}

TEST(HeaderLayout, SplitAroundTheFirstSearch)
{
    const HeaderLayout::Split d = HeaderLayout::split(LayoutPrefs::defaultHeaderLayout());
    EXPECT_EQ(d.leading, (QList<qsizetype>{0, 1, 2, 3}));
    EXPECT_TRUE(d.trailing.isEmpty());
    EXPECT_EQ(d.search, 4);

    // The first "search" divides the list. The second one, at index 3, stays among the trailing
    // indexes, which count positions in the whole list and so start at 2.
    const HeaderLayout::Split s = HeaderLayout::split({A, S, B, S, C});
    EXPECT_EQ(s.leading, (QList<qsizetype>{0}));
    EXPECT_EQ(s.trailing, (QList<qsizetype>{2, 3, 4}));

    const HeaderLayout::Split none = HeaderLayout::split({A, B});
    EXPECT_EQ(none.leading, (QList<qsizetype>{0, 1}));
    EXPECT_TRUE(none.trailing.isEmpty());
    EXPECT_FALSE(none.search.has_value());
}

TEST(HeaderLayout, RockingFollowsTheIndexInTheWholeList)
{
    // [A, B, search, C]: A (0) and C (3) rock opposite, B (1) and C (3) alike.
    EXPECT_NE(HeaderLayout::rockDirection(0), HeaderLayout::rockDirection(3));
    EXPECT_EQ(HeaderLayout::rockDirection(1), HeaderLayout::rockDirection(3));
}

TEST(HeaderLayout, EditModeBlocksSectionSwitchingUntilDone)
{
    HeaderBarState state;
    EXPECT_TRUE(state.buttonSwitchesSection());
    state.longPressed();
    EXPECT_FALSE(state.buttonSwitchesSection());
    state.done();
    EXPECT_TRUE(state.buttonSwitchesSection());
}

TEST(HeaderEditor, AddRemoveMove)
{
    QStringList layout = LayoutPrefs::defaultHeaderLayout();
    QList<Section> order = defaultSectionOrder();
    // Sections already in the layout are not offered again, which is why payments is missing.
    EXPECT_EQ(HeaderLayout::addableSections(order, layout).size(), 12);
    EXPECT_FALSE(HeaderLayout::addableSections(order, layout).contains(Section::payments));

    EXPECT_TRUE(HeaderEditor::addSection(layout, Section::deals));
    EXPECT_EQ(layout.last(), QStringLiteral("Сделки")); // joins the trailing group
    // A section may appear once, while gaps may repeat, as the two calls below show.
    EXPECT_FALSE(HeaderEditor::addSection(layout, Section::deals));
    EXPECT_TRUE(HeaderEditor::addGap(layout));
    EXPECT_TRUE(HeaderEditor::addGap(layout));
    EXPECT_EQ(layout.count(QStringLiteral("gap")), 2);

    EXPECT_FALSE(HeaderEditor::removeAt(layout, layout.indexOf(S))); // "search" stays
    EXPECT_FALSE(HeaderEditor::removeAt(layout, 99));
    EXPECT_TRUE(HeaderEditor::removeAt(layout, 0));
    EXPECT_EQ(layout.first(), B);

    QStringList m{A, B, C, S};
    // The target is a position in the list before the move. Moving index 0 to 3 puts A before the
    // old index 3, "search", and gives B, C, A, search.
    EXPECT_TRUE(HeaderEditor::move(m, {0}, 3)); // before "search"
    EXPECT_EQ(m, (QStringList{B, C, A, S}));
    EXPECT_TRUE(HeaderEditor::move(m, {3}, 0));
    EXPECT_EQ(m, (QStringList{S, B, C, A}));
    // A target equal to the length, 4, means the end; B and C move together and keep their order.
    EXPECT_TRUE(HeaderEditor::move(m, {1, 2}, 4));
    EXPECT_EQ(m, (QStringList{S, A, B, C}));
    // Index 2 is the place right after token 1, so the list would not change and the move reports
    // false.
    EXPECT_FALSE(HeaderEditor::move(m, {1}, 2)); // onto its own place

    // With each section's title in the layout, nothing is left to add.
    QStringList all;
    for (Section s : allSections)
        all << sectionTitle(s);
    EXPECT_TRUE(HeaderLayout::addableSections(order, all).isEmpty());
}
