#pragma once

// The lesson pages' wrapping text block is the kit's.

#include "ui/WrappedText.h"

namespace Student {
using WrappedText = Ui::WrappedText;
} // namespace Student
