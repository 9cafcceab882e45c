#pragma once

#include "ui/SectionBar.h"

namespace Window {
using Ui::CapsuleSwitch;
using Ui::CountPill;
using Ui::makeDivider;
using Ui::SectionBar;
} // namespace Window
