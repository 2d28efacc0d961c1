// Sheet geometry tests: built here.
#include <gtest/gtest.h>
