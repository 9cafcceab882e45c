#pragma once

// The section bar, divider, count pill and capsule switch now live in the
// shared kit; the window's files keep using them under their old names.
// The pill and the switch are declared ahead elsewhere in the window
// ("class CountPill;"), which a using-declaration would clash with, so they
// are thin subclasses here.

#include "ui/SectionBar.h"

namespace Window {

using Ui::makeDivider;
using Ui::SectionBar;

class CountPill : public Ui::CountPill {
public:
    using Ui::CountPill::CountPill;
};

class CapsuleSwitch : public Ui::CapsuleSwitch {
public:
    using Ui::CapsuleSwitch::CapsuleSwitch;
};

} // namespace Window
