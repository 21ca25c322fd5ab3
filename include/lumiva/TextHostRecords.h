// Records the host fills for text boxes, and its inline-picture handler.
// Text is drawn with a font made by the shell's CreateFont; its id is also
// the glyph size in pixels (a line is id pixels high, a half-width
// character id / 2 wide).
#pragma once

#include <cstddef>
#include <cstdint>

// z value of a screen position (integers and floats alike): the text's x, y
// are pixels of the back buffer. Any other z makes (x, y, z) a scene point
// the shell projects, so z = 0 does not mean the screen.
constexpr int32_t kScreenZ = -32767;

// The box of OutputTextInRect (integer point) and OutputTextInRectEx (float
// point). Text runs from (x, y), the top left of the first line, and wraps
// at the width the call gives.
struct KTextRect {
    int32_t x;  // pixels on the screen, or a scene point with z
    int32_t y;
    int32_t z;  // kScreenZ: screen coordinates, else a scene point
    float fx;   // the Ex form reads the scene point here; the shell writes the point used
    float fy;
    float fz;
    int16_t firstLine;  // lines to skip
    int16_t maxLines;   // below 1 nothing is drawn
    uint32_t colour;    // ARGB of the text
    uint32_t gradient;  // colour of the glyphs' bottom edge (0: none); its alpha is replaced by colour's
    // Where text sits in a line made taller by a picture: 1 centred on the
    // line's height, 2 on its last row, any other value half-way down.
    int16_t placement;
    int16_t unused;
    uint32_t ignorePictures;  // non-zero: line heights ignore pictures
};
static_assert(sizeof(KTextRect) == 44, "KTextRect layout");
static_assert(offsetof(KTextRect, firstLine) == 24 && offsetof(KTextRect, colour) == 28 &&
                  offsetof(KTextRect, placement) == 36 && offsetof(KTextRect, ignorePictures) == 40,
              "KTextRect layout");

// The host's pictures inside text (an inline picture code names an id),
// registered with the shell's SetTextImageHandler. Called on the host's
// thread from inside the text operations; it may release or replace the
// font of the text's id, or release the shell: the text being laid out
// holds its own references until the operation returns.
class ITextImageHandler {
public:
    // The picture's size in pixels into *width and *height; negative when
    // the handler has no picture of that id.
    virtual int32_t GetPictureSize(uint16_t id, int32_t* width, int32_t* height) = 0;
    // Draws the picture with its top left at screen pixel (x, y) in
    // `colour` (ARGB); a result of 0 or more moves the pen by its width.
    virtual int32_t DrawPicture(uint16_t id, int32_t x, int32_t y, uint32_t colour) = 0;
    // The same at a float point (the Ex text operations).
    virtual int32_t DrawPictureF(uint16_t id, float x, float y, uint32_t colour) = 0;

protected:
    ~ITextImageHandler() = default;
};
