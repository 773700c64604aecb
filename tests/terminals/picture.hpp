// What a terminal program shows, as pixels: a picture of its window, the
// grid of character cells on it, the cells in which two pictures differ,
// and the PNG files a failing test leaves for its reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorlan::terminals {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
    bool operator==(const Picture& o) const = default;
};

// Where the character cells lie in a window: the first cell's top left
// pixel, a cell's size, and how many cells there are. Each cell is a
// rectangle of pixels of its own: two pictures are compared cell by cell.
struct Grid {
    int left = 0;
    int top = 0;
    int cell_width = 0;
    int cell_height = 0;
    int columns = 80;
    int rows = 25;
};

struct CellAt {
    int column;  // from 1
    int row;     // from 1
    bool operator==(const CellAt& o) const = default;
};

// Rows of pixels of one cell that a comparison leaves out: where a program
// draws its cursor in its own time.
struct Skip {
    CellAt cell;
    int first = 0;  // rows of pixels within the cell, from 0
    int last = -1;
};

// The cells of rows 1 to `rows` (0: all of the grid's) whose pixels are not
// the same in both pictures, in reading order, but for the skipped pixels;
// pictures of different sizes differ in every cell.
std::vector<CellAt> differing_cells(const Picture& a, const Picture& b, const Grid& grid,
                                    int rows = 0, const std::vector<Skip>& skips = {});

// The cells of rows `from` to `to` that show more than one colour: a row
// that shows nothing is one colour, whatever its background.
std::vector<CellAt> unblank_cells(const Picture& picture, const Grid& grid, int from, int to);

// "column,row column,row ...", the first few, for a failure message.
std::string cells_text(const std::vector<CellAt>& cells);

// Writes the picture as a PNG file, with the given cells framed in red;
// false when the file cannot be written.
bool write_png(const Picture& picture, const std::string& path, const Grid& grid,
               const std::vector<CellAt>& framed = {});

}  // namespace vorlan::terminals
