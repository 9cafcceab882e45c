/*
 * Registers two factories, which build the client detail sheet and the education page on request
 * and return nullptr when the request names no client or student. The widgets steer the window
 * only through callbacks into the navigator.
 */
#include "localai/AdviceRunner.h"
#include "localai/ClientDetailView.h"
#include "localai/ClientEducationView.h"
#include "nav/SectionRegistry.h"
#include "shell/Session.h"

void registerLocalAISection(Nav::SectionRegistry &registry)
{
    registry.registerSheet(Nav::Sheet::clientDetail, [](const Nav::SectionContext &c, const Nav::SheetRequest &r) -> QWidget * {
        if (!r.client)
            return nullptr;
        // The callbacks capture this pointer rather than c, which is only a reference parameter of
        // the factory; the navigator must outlive them.
        Nav::Navigator *nav = &c.navigator;
        LocalAI::ClientDetailView::Callbacks callbacks;
        callbacks.dismiss = [nav] { nav->closeSheet(); };
        callbacks.openThread = [nav](const QString &threadId) { nav->openThread(threadId); };
        return new LocalAI::ClientDetailView(*r.client, c.session.token().value_or(QString()), std::move(callbacks),
                                             LocalAI::AdviceRunner::shared(), c.parent);
    });
    registry.registerOverlay(Nav::Overlay::education, [](const Nav::SectionContext &c, const Nav::OverlayRequest &r) -> QWidget * {
        if (!r.student)
            return nullptr;
        Nav::Navigator *nav = &c.navigator;
        // Copied because the second callback needs the student after the request is gone.
        const Models::LearningStudent student = *r.student;
        return new LocalAI::ClientEducationView(
            student.id, student.name, student.email, c.session.token().value_or(QString()), [nav] { nav->back(); },
            [nav, student] { nav->openClientFromStudent(student); }, c.parent);
    });
}
