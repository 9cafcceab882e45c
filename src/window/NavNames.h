#pragma once

// The navigation contract's names as the window's own code spells them.

#include "nav/Navigator.h"
#include "nav/Section.h"
#include "nav/UserDefaults.h"
#include "nav/ViewState.h"

namespace Window {
using Nav::allSections;
using Nav::defaultSectionOrder;
using Nav::MemoryDefaults;
using Nav::PaymentsTab;
using Nav::paymentsTabTitle;
using Nav::Section;
using Nav::sectionFromTitle;
using Nav::sectionIcon;
using Nav::sectionId;
using Nav::sectionTitle;
using Nav::sectionTitles;
using Nav::SettingsDefaults;
using Nav::UserDefaults;
using Nav::ViewStates;
} // namespace Window
