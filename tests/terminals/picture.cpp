// Cells compared pixel for pixel, and PNG files written with libpng.
#include "picture.hpp"

#include <png.h>

#include <cstdio>
#include <memory>

namespace vorlan::terminals {

namespace {

// Cells count from 1, so with a top of 0 and cells 16 pixels high, row 3 covers y 32 to 47. The
// pixel rows a skip names are counted from the cell's own top, first and last both included. Only
// a's size bounds the reads, so both pictures must have the same size, which differing_cells
// checks before it calls.
bool same_cell(const Picture& a, const Picture& b, const Grid& g, int column, int row,
               const std::vector<Skip>& skips) {
    const int x0 = g.left + (column - 1) * g.cell_width;
    const int y0 = g.top + (row - 1) * g.cell_height;
    for (int y = y0; y < y0 + g.cell_height; ++y) {
        bool skipped = false;
        for (const Skip& s : skips) {
            skipped =
                skipped || (s.cell == CellAt{column, row} && y - y0 >= s.first && y - y0 <= s.last);
        }
        if (skipped) continue;
        for (int x = x0; x < x0 + g.cell_width; ++x) {
            // Pixels go left to right and top to bottom, so for a cell cut by the window's edge
            // the pixels before the first one outside have already been compared.
            if (x >= a.width || y >= a.height) return true;  // outside the window: no cell
            if (a.at(x, y) != b.at(x, y)) return false;
        }
    }
    return true;
}

}  // namespace

std::vector<CellAt> differing_cells(const Picture& a, const Picture& b, const Grid& grid, int rows,
                                    const std::vector<Skip>& skips) {
    // A rows of 0 or less, or beyond the grid, means the whole grid: of 25 rows, 24 gives 24,
    // while 0 and 30 give 25.
    const int last = rows > 0 && rows < grid.rows ? rows : grid.rows;
    const bool sized = a.width == b.width && a.height == b.height;
    std::vector<CellAt> cells;
    for (int r = 1; r <= last; ++r) {
        for (int c = 1; c <= grid.columns; ++c) {
            // Pictures of different sizes differ in every cell; testing that first also keeps
            // same_cell from reading b outside its pixels.
            if (!sized || !same_cell(a, b, grid, c, r, skips)) cells.push_back({c, r});
        }
    }
    return cells;
}

// Blank means one colour throughout, whichever it is: each pixel is compared with the cell's top
// left one, and pixels outside the picture count as blank. Rows from and to are both included; a
// from past to gives an empty list.
std::vector<CellAt> unblank_cells(const Picture& picture, const Grid& grid, int from, int to) {
    std::vector<CellAt> cells;
    for (int r = from; r <= to; ++r) {
        for (int c = 1; c <= grid.columns; ++c) {
            const int x0 = grid.left + (c - 1) * grid.cell_width;
            const int y0 = grid.top + (r - 1) * grid.cell_height;
            bool one = true;
            for (int y = y0; y < y0 + grid.cell_height && one; ++y) {
                for (int x = x0; x < x0 + grid.cell_width && one; ++x) {
                    one = x >= picture.width || y >= picture.height ||
                          picture.at(x, y) == picture.at(x0, y0);
                }
            }
            if (!one) cells.push_back({c, r});
        }
    }
    return cells;
}

// Names at most 12 cells: 15 cells give 12 pairs and then "and 3 more", no cells an empty text.
std::string cells_text(const std::vector<CellAt>& cells) {
    std::string text;
    for (size_t i = 0; i < cells.size() && i < 12; ++i) {
        if (!text.empty()) text += ' ';
        text += std::to_string(cells[i].column) + "," + std::to_string(cells[i].row);
    }
    if (cells.size() > 12) text += " and " + std::to_string(cells.size() - 12) + " more";
    return text;
}

bool write_png(const Picture& picture, const std::string& path, const Grid& grid,
               const std::vector<CellAt>& framed) {
    if (picture.width == 0 || picture.height == 0) return false;
    // The frames are drawn on a copy, so the caller's picture stays as taken.
    std::vector<uint32_t> shown = picture.pixels;
    const auto put = [&](int x, int y) {
        // A framed cell may reach past the picture's edge; its pixels there are dropped.
        if (x >= 0 && y >= 0 && x < picture.width && y < picture.height)
            shown[static_cast<size_t>(y * picture.width + x)] = 0xFF0000;
    };
    for (const CellAt& cell : framed) {
        const int x0 = grid.left + (cell.column - 1) * grid.cell_width;
        const int y0 = grid.top + (cell.row - 1) * grid.cell_height;
        const int x1 = x0 + grid.cell_width - 1, y1 = y0 + grid.cell_height - 1;
        // The frame covers the cell's own outermost pixels, so it stays off the neighbouring
        // cells.
        for (int x = x0; x <= x1; ++x) put(x, y0), put(x, y1);
        for (int y = y0; y <= y1; ++y) put(x0, y), put(x1, y);
    }
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // info is null too when png could not be created.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Made before setjmp, so that a jump back from libpng skips no destructor and the buffer is
    // still freed on return.
    std::vector<png_byte> row(static_cast<size_t>(picture.width) * 3);
    // With no error handler of its own given above, a libpng error in the calls below jumps back
    // here with a value other than 0.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t p = shown[static_cast<size_t>(y * picture.width + x)];
            // A pixel is 0xRRGGBB and each cast keeps the low 8 bits: 0x123456 is written as 12,
            // 34, 56 in hex.
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace vorlan::terminals
