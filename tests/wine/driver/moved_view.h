// What the main window shows after the view has moved: the rows of any
// line of two files described by their bytes, and the picture that the
// window's history of drawing leaves on the screen.
//
// Moving the view (keys, scroll bar, the jump to an address) draws the 20
// rows over the old ones in the window's kept device context and leaves
// the header line as the last paint drew it; a row text one byte shorter
// than the one before it leaves that byte's cell of the old text standing.
// So the picture is: the background, the full view of the last paint,
// then the rows of every move since, in order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "driver/expected_view.h"
#include "driver/image.h"

namespace driver {

// The byte at a file offset.
using ByteAt = std::function<unsigned char(int64_t offset)>;

// The bytes of a file held in memory; 0 past its end.
ByteAt BytesOf(const std::string& bytes);

// The view with `topLine` in the first row: addresses from topLine * 16
// (as 32-bit values), hex cells of `mainFile`, differing from `compareFile`
// where marked, and the character column of rows that hold no byte that
// can begin a double-byte character (the test chooses such contents; a
// row with one fails the test that asks for it).
ExpectedView ViewAtLine(const std::string& header, long long fileSize, int64_t topLine,
                        const ByteAt& mainFile, const ByteAt& compareFile);

// The client area (width x height) after a paint of `painted` and then
// the moves to `moves`, in order.
Image PictureAfterMoves(int width, int height, const ExpectedView& painted,
                        const std::vector<ExpectedView>& moves);

}  // namespace driver
