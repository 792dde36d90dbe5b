// The second-generation log collector: its one application object.
#include "ZR2LOGC.h"

CZR2LogCApp theApp;
