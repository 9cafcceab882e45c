#pragma once

// Fills the content of the facts column's simpler cards from the store:
// contacts, learning, deals, leads, payments, bonus and tasks.

#include <functional>

class QVBoxLayout;
class QWidget;
class QString;

namespace ClientCard {

class ClientCardStore;

void fillContacts(QVBoxLayout *content, ClientCardStore &store);
// The line of a card whose part of the card failed to load; reloads the card.
QWidget *reloadLine(ClientCardStore &store);
void fillLearning(QVBoxLayout *content, ClientCardStore &store);
void fillDeals(QVBoxLayout *content, ClientCardStore &store, const std::function<void(QString)> &openDeal);
void fillLeads(QVBoxLayout *content, ClientCardStore &store);
void fillPayments(QVBoxLayout *content, ClientCardStore &store);
void fillBonus(QVBoxLayout *content, ClientCardStore &store);
void fillTasks(QVBoxLayout *content, ClientCardStore &store);

} // namespace ClientCard
