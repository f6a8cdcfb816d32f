// Identifiers shared by the program and its resource script.
#pragma once

#define IDR_MAINMENU 106
#define IDD_ABOUT 108
#define IDI_APP 112
#define IDD_JUMP 116
#define IDD_COMPARE 117

#define IDC_INPUT 1012

#define IDM_QUIT 40002
#define IDM_ABOUT 40006
#define IDM_JUMP 40014
#define IDM_COMPARE 40015
