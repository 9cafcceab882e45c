#pragma once

// The student's root: the student mode's window.

#include "student/ClientView.h"

using ClientView = Student::ClientView;
