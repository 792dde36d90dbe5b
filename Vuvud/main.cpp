// The plant-picture program: its one application object.
#include "Vuvud.h"

CVuvudApp theApp;
