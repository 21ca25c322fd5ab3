// The records the host fills for DrawPrimitives. They cross the module
// boundary, so plain-data records keep their byte layouts exactly; records
// that carry a pointer keep the field order with a native pointer.
//
// One DrawPrimitives call draws `count` records of one type, back to back.
// Its screenSpace argument decides what a point is: non-zero, pixels of the
// back buffer; 0, a scene point (world units) the shell projects. Points
// are stored twice, as integers and as floats; the call's floatCoords
// argument picks the float form for types 3, 5, 6 and 9. Colours are bytes
// B, G, R, A in memory (an ARGB value read as a 32-bit word).
//
// Pictures: what a record's colour and blend mode do depends on the kind of
// picture (imageType) and on the list that draws it. The screen lists are
// types 3 and 6 with screenSpace non-zero, 7 and 24; the scene lists are
// types 3 and 6 with screenSpace 0, and 20, 21 and 22.
//   JPEG picture (imageType 0):
//     screen lists 3, 6  mode 0: the picture times the record's colour,
//                        alpha included (colour bytes 0 with alpha 255 draw
//                        a black rectangle; alpha below 255 blends); any
//                        other mode: the picture as it is, colour unread.
//     type 7             integer points: stretched from A to B, as it is;
//                        float points: not drawn. Types 5, 24: not drawn.
//     types 4, 18        as it is; only DrawPrimitives' opacity and
//                        brightness tint it.
//     scene lists        as it is (types 20, 21 at the scene brightness;
//                        lit by the ground light grid while it is on).
//   Image from CreateImage (imageType 2): as a JPEG picture in types 4, 18
//     and the scene lists; the screen lists 3 and 6 skip it, type 7 with
//     integer points draws nothing from it to the end of the list, and
//     types 5, 24 and 7 with float points skip it.
//   Sprite frame (imageType 1):
//     screen lists       mode 5: the frame times the record's colour; any
//                        other mode: times white with the record's alpha
//                        (below 255 blends); mode 3 also doubles the colour.
//     types 4, 18        mode 5: times the colour; 0, 1, 2, 4: as it is,
//                        colour and alpha unread; 3 and above 5: not drawn.
//     type 5             0, 1, 2, 4: as it is, the colour unread; other
//                        modes: not drawn.
//     scene lists        mode 5: times the colour; 0: times white with the
//                        record's alpha; others: as it is, colour unread;
//                        3 brightens. With the ground light grid on and a
//                        mode other than 4, the frame takes the grid's light
//                        instead: 5 multiplies it by the colour, 3 adds it,
//                        other modes use it alone. A SetGlobalAlpha below 1
//                        replaces the colour by white at that alpha.
//   A screen list of 4 or more sprite records, each at frame 0 and all
//   within a 256 x 256 box, may be drawn as one composed picture: the first
//   record's alpha, and its colour in mode 5, then apply to the whole list,
//   and mode 3 of the last record brightens it.
//
// Loading: a list looks each record's picture up in the shell's image cache
// by name and loads it from its file the first time. Between one EndFrame
// and the next the lists load at most 4 new pictures, whatever
// SetImageLoadThrottle says, and every picture the shell loads in that time
// counts (the scene place's ground pictures, GetImageInfo's loads). A record
// whose picture is held back draws nothing (in type 7 with integer points
// a JPEG picture held back also ends the list); it loads on a later frame.
// Outside this limit are the sprite records of types 4, 5 and 18, and the
// sprites a screen list of 4 or more records loads while it tries to
// compose them into one picture. While SetImageLoadThrottle is on, every
// lookup, those included, also loads at most 4 new pictures between one
// BeginFrame and the next. A picture the host needs from its first frame on
// is loaded ahead with the shell's GetImageInfo(name, values, imageType),
// which the lists' limit does not hold back.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class KModelProxy;
class IK3DEffectNode;
class KLightning;
class KLightningSet;
class KStaticMesh;

// DrawPrimitives' type argument, with the record each reads.
enum KPrimitiveType : uint32_t {
    // KPrimPoint: a point list.
    PRIM_POINTS = 0,
    // KPrimLine: one line a record; 2: a rectangle outline with cut corners.
    PRIM_LINES = 1,
    PRIM_CORNER_FRAMES = 2,
    // KPrimPicture: a picture list, on screen or in the scene.
    PRIM_PICTURES = 3,
    // KPrimPictureEx: a picture frame in a rectangle (r0..r3).
    PRIM_RECT_PICTURES = 4,
    // KPrimPictureEx: a sprite frame as a scene quad from A to B, clipped.
    PRIM_TWO_POINT_PICTURES = 5,
    // KPrimQuadPicture in the scene (corners A, C, B, D), KPrimPicture on screen.
    PRIM_QUAD_PICTURES = 6,
    // KPrimPicture: sprite frames stretched from A to B, screen only.
    PRIM_SCALED_PICTURES = 7,
    PRIM_RESERVED_8 = 8,
    // KPrimBar: a bar with bevelled ends from A to B; 10: 3 pixels high.
    PRIM_BARS = 9,
    PRIM_THIN_BARS = 10,
    PRIM_RESERVED_11 = 11,
    // KPrimModel: models with depth test and depth write.
    PRIM_MODELS = 12,
    // KPrimNode: effect nodes from CreateEffectNode.
    PRIM_EFFECT_NODES = 13,
    // KPrimEffect: lightning (LoadLightning) and lightning sets (CreateLightningSet).
    PRIM_LIGHTNING = 14,
    PRIM_LIGHTNING_SETS = 15,
    PRIM_RESERVED_16 = 16,
    // KPrimSurface: one grey-scale surface, whatever the count.
    PRIM_SURFACE = 17,
    // As 4.
    PRIM_RECT_PICTURES_2 = 18,
    // KPrimModel: models with depth test, no depth write.
    PRIM_MODELS_NO_DEPTH_WRITE = 19,
    // As 3 and 6 in the scene, at the scene brightness.
    PRIM_BRIGHT_PICTURES = 20,
    PRIM_BRIGHT_QUAD_PICTURES = 21,
    // As 6 in the scene; a sprite's corners span its clip rectangle, not the frame.
    PRIM_QUAD_PICTURES_CLIP_SPAN = 22,
    // KPrimMesh: one static mesh turning in a screen rectangle.
    PRIM_TURNING_MESH = 23,
    // KPrimPictureEx: sprite frames stretched and clipped, screen.
    PRIM_CLIPPED_PICTURES = 24,
};
constexpr uint32_t kLastPrimitiveType = PRIM_CLIPPED_PICTURES;

// Flag bits of KPrimPicture::flags.
// The picture's centre is subtracted from the position.
constexpr uint8_t kPictureAnchorCentre = 1;
// The frame's own x, y offset is not added to the position.
constexpr uint8_t kPictureNoFrameOffset = 2;
// Scene lists: a missing point B is taken from the picture's size.
constexpr uint8_t kPictureSizeFromPicture = 4;
// Scene lists: the given point B is kept when anchoring.
constexpr uint8_t kPictureKeepPointB = 8;
// Screen lists: the sprite frame turns by `angle` about position + pivot.
constexpr uint8_t kPictureRotate = 16;

// A picture: a frame of a sprite or a JPEG picture, by file name.
struct KPrimPicture {
    // Point A, the position (top left unless anchored), integer and float form.
    int32_t ax, ay, az;
    float fax, fay, faz;
    // Point B, the far corner where the type reads one.
    int32_t bx, by, bz;
    float fbx, fby, fbz;
    // The record's colour: what it does depends on blendMode, the picture's
    // kind and the list (see "Pictures" above).
    uint8_t blue, green, red, alpha;
    // For sprites 5 tints by the colour and 3 brightens; a JPEG picture on
    // screen takes the colour in mode 0 only. Per list: "Pictures" above.
    uint8_t blendMode;
    // kPicture... bits above.
    uint8_t flags;
    // 0 JPEG picture, 1 sprite, 2 an image made by the shell's CreateImage.
    int16_t imageType;
    // Data-root path (lumiva/basrel/DataRoot.h), zero-terminated; the name
    // CreateImage gave for imageType 2. The picture loads on first use (see
    // "Loading" above).
    char fileName[128];
    // 0: not yet computed (set 0 with a new name); the image cache writes
    // the name's id here.
    uint32_t fileId;
    // The image cache's slot for the picture; the image cache writes it.
    int16_t indexHint;
    // Frame of a sprite, from 0.
    int16_t frame;
    // Radians (kPictureRotate), about the position plus (pivotX, pivotY) pixels.
    float angle;
    int32_t pivotX, pivotY;
    // Handed to the image cache when the picture loads (packed sprites:
    // non-zero loads them in 32-bit colour).
    uint32_t loadArgument;

    // Sets alpha 0xFF and clears angle, pivots and load argument; the rest
    // stays as the memory held it. liblumiva exports it for hosts.
    __attribute__((visibility("default"))) KPrimPicture();
    DWORD Colour() const { return DWORD(alpha) << 24 | DWORD(red) << 16 | DWORD(green) << 8 | blue; }
};

// Types 4, 5, 18 and 24: a picture with a rectangle.
struct KPrimPictureEx : KPrimPicture {
    // Types 4, 18: a sprite's destination offsets, or a JPEG picture's source
    // rectangle; type 5: clip offsets; scene quads: the clip rectangle.
    int32_t r0, r1, r2, r3;
    // Type 5's float form; type 24's clip.
    float f0, f1, f2, f3;
};

// Types 6, 21 and 22 in the scene: the four corners are A, C, B, D.
struct KPrimQuadPicture : KPrimPictureEx {
    int32_t cx, cy, cz;
    int32_t dx, dy, dz;
};

// Type 0. Always opaque.
struct KPrimPoint {
    int32_t x, y, z;
    uint8_t unread[12];
    uint8_t blue, green, red, unusedAlpha;
};

// Types 1 and 2: from point 1 to point 2 (type 2: the rectangle's corners).
struct KPrimLine {
    int32_t x1, y1, z1;
    uint8_t unread[12];
    int32_t x2, y2, z2;
    uint8_t blue, green, red, alpha;
};

// Types 9 and 10: a bar from A to B.
struct KPrimBar {
    int32_t ax, ay, az;
    float fax, fay, faz;
    int32_t bx, by, bz;
    float fbx, fby, fbz;
    // level: transparency, see BarAlpha (0 opaque).
    uint8_t blue, green, red, level;
};

// Types 12 and 19: a model handle from the shell's CreateModel.
struct KPrimModel {
    uint8_t unread[24];
    KModelProxy* model;
    // Type 12: non-zero lets the model compute its own transform.
    int32_t computeTransform;
};

// Type 13: an effect node from the shell's CreateEffectNode.
struct KPrimNode {
    uint8_t unread[24];
    IK3DEffectNode* node;
    uint8_t tail[4];
};

// Types 14 and 15.
struct KPrimEffect {
    uint8_t unread[24];
    void* effect;  // KLightning (type 14) or KLightningSet (type 15)
};

// Type 17: width x height grey pixels drawn at (x, y) through a texture.
struct KPrimSurface {
    int32_t x, y;
    uint8_t unread[16];
    int32_t width, height;
    const uint8_t* pixels;  // 8-bit grey, row after row
    // Non-zero: the pixels changed and the texture is rebuilt; the shell
    // never clears it, so every call with it set rebuilds.
    uint8_t dirty;
};

// Type 23: a static mesh from CreateStaticMesh, turning in the screen
// rectangle at (x, y) of width x height pixels.
struct KPrimMesh {
    int32_t x, y;
    uint8_t unread[4];
    float width, height;
    uint8_t unread2[4];
    KStaticMesh* mesh;
};

static_assert(sizeof(KPrimPicture) == 208);
static_assert(offsetof(KPrimPicture, fax) == 12 && offsetof(KPrimPicture, bx) == 24);
static_assert(offsetof(KPrimPicture, fbx) == 36 && offsetof(KPrimPicture, blue) == 48);
static_assert(offsetof(KPrimPicture, blendMode) == 52 && offsetof(KPrimPicture, flags) == 53);
static_assert(offsetof(KPrimPicture, imageType) == 54 && offsetof(KPrimPicture, fileName) == 56);
static_assert(offsetof(KPrimPicture, fileId) == 184 && offsetof(KPrimPicture, indexHint) == 188);
static_assert(offsetof(KPrimPicture, frame) == 190 && offsetof(KPrimPicture, angle) == 192);
static_assert(offsetof(KPrimPicture, pivotX) == 196 && offsetof(KPrimPicture, loadArgument) == 204);
// The extensions add their fields straight after the 208-byte header.
static_assert(sizeof(KPrimPictureEx) == 240);
static_assert(sizeof(KPrimQuadPicture) == 264);
static_assert(sizeof(KPrimPoint) == 28 && offsetof(KPrimPoint, blue) == 24);
static_assert(sizeof(KPrimLine) == 40 && offsetof(KPrimLine, x2) == 24 && offsetof(KPrimLine, blue) == 36);
static_assert(sizeof(KPrimBar) == 52 && offsetof(KPrimBar, blue) == 48 && offsetof(KPrimBar, level) == 51);
static_assert(offsetof(KPrimModel, model) == 24);
static_assert(offsetof(KPrimNode, node) == 24);
static_assert(offsetof(KPrimEffect, effect) == 24);
static_assert(offsetof(KPrimSurface, width) == 24 && offsetof(KPrimSurface, pixels) == 32);
static_assert(offsetof(KPrimMesh, width) == 12 && offsetof(KPrimMesh, mesh) == 24);

// Bytes from one record to the next in the scene lists: the quad records
// of types 6, 21 and 22 are 264 bytes, not the 208 of a plain picture.
inline size_t ScenePictureStride(uint32_t type) {
    return type == PRIM_QUAD_PICTURES || type == PRIM_BRIGHT_QUAD_PICTURES || type == PRIM_QUAD_PICTURES_CLIP_SPAN
               ? sizeof(KPrimQuadPicture)
               : sizeof(KPrimPicture);
}

// Alpha of a bar: 255 - 8 x level, modulo 256.
inline uint8_t BarAlpha(uint8_t level) { return uint8_t(255 - 8 * level); }

// A picture frame drawn with a colour at each corner (the shell's DrawColorRect).
struct KColorRect {
    int32_t x, y;
    int32_t sourceX, sourceY;
    int32_t width, height;
    uint8_t unread[8];
    DWORD topLeft, topRight, bottomLeft, bottomRight;
};
static_assert(sizeof(KColorRect) == 48);
