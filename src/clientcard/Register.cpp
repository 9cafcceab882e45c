#include "base/Launch.h"
#include "clientcard/ActivityColumn.h"
#include "clientcard/ClientCardStore.h"
#include "clientcard/ClientPageView.h"
#include "insights/ClientAIReviewCard.h"
#include "nav/SectionRegistry.h"
#include "shell/Session.h"

#include <QPointer>

// The client card is the overlay page of a chosen client: every client put
// there gets a card of its own, built with the current token source and the
// navigator's ways out.
void registerClientCardSection(Nav::SectionRegistry &registry)
{
    registry.registerOverlay(Nav::Overlay::client, [](const Nav::SectionContext &c, const Nav::OverlayRequest &r) -> QWidget * {
        if (!r.client)
            return nullptr;
        Session *session = &c.session;
        Nav::Navigator *navigator = &c.navigator;
        ClientCard::ClientPageView::Actions actions{
            [navigator] { navigator->back(); },
            [navigator](QString threadId) { navigator->openThread(threadId); },
            [navigator](QString dealId) { navigator->openDeal(dealId); },
        };
        auto *page = new ClientCard::ClientPageView(
            *r.client, [session] { return session->token().value_or(QString()); }, std::move(actions), c.parent);
        // The AI review card comes first in the activity column; a review
        // posted as a comment reloads the card so the comment shows.
        auto *review = new Insights::ClientAIReviewCard(*r.client, *session);
        QPointer<ClientCard::ClientPageView> guardedPage(page);
        review->setOnSavedComment([guardedPage] {
            if (guardedPage)
                Lumera::launch(guardedPage->store().load(), "client card reload");
        });
        page->activityColumn()->setReviewCard(review);
        return page;
    });
}
