#pragma once

// The lab window's steps are the lab core's.
#include "lab/LabStep.h"
