#include "ZrcFile.h"
