// The trace viewer: its one application object.
#include "ZRTrace.h"

CZRTraceApp theApp;
