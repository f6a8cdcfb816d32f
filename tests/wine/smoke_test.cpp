/*
 * Checks the locale the Shift-JIS tests depend on.
 */
#include <gtest/gtest.h>
#include <windows.h>
// 932 is Windows Shift-JIS.
TEST(Smoke, AnsiCodePageIs932) { EXPECT_EQ(GetACP(), 932u); }
