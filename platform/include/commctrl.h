// The common controls under the name the suite's code includes.
#pragma once

#include "zrplatform/commctrl.h"
