// Precompiled once per build for the test programs: the common set plus GoogleTest/GMock.
#include "Common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
