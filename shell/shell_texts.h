// Texts that the shell draws or shows, as code page 932 (Shift-JIS) bytes.
#pragma once

#define kMainWindowClass "m3"

// ﾀﾞﾝﾌﾟ
#define kMainWindowTitle "\xc0\xde\xdd\xcc\xdf"

// 比較対象ファイル, the comparison prompt's label, drawn as its first 16 bytes.
#define kCompareLabel "\x94\xe4\x8a\x72\x91\xce\x8f\xdb\x83\x74\x83\x40\x83\x43\x83\x8b "
enum { kCompareLabelBytes = 16 };

// 終了アドレス : %08x\n, drawn without its line feed.
#define kEndAddressFormat "\x8f\x49\x97\xb9\x83\x41\x83\x68\x83\x8c\x83\x58 : %08x\n"

// 終了(&Q), the one item of the right-button menu.
#define kPopupQuitText "\x8f\x49\x97\xb9(&Q)"
