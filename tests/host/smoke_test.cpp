/*
 * Passes once GoogleTest and the host platform link and GetACP returns 1252.
 */
#include <gtest/gtest.h>
#include "../../host/host_platform.h"
TEST(Smoke, Links) { EXPECT_EQ(GetACP(), 1252u); }
