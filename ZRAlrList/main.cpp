// The alarm list program: its one application object.
#include "ZRAlrList.h"

CZRAlrListApp theApp;
