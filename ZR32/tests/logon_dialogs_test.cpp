#include "FieldbusPeerTest.h"
