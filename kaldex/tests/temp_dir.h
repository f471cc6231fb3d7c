#pragma once
// Kept while tests move to test_support.h.
#include "test_support.h"
