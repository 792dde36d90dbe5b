// The upload dialog's network upload from a system manager: the stand-in
// system manager reports its devices through the core library.
#include <gtest/gtest.h>
