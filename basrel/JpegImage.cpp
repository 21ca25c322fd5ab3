/*
 * Decodes a JPEG held in memory with libjpeg into a single-allocation QivImageContent of 16-bit
 * pixels, packed as X1R5G5B5 or R5G6B5 according to the mask. get_jpg_image reads a whole file
 * through KPakFile and passes the bytes to DecodeJpegImage. DecodeJpegImage installs handlers so
 * that libjpeg errors, and every warning except stray bytes, longjmp back into RunDecode, which
 * then returns false. The caller then destroys the decompressor and frees any partial image.
 * Reasons for failure go into the optional JpegDecodeError text, and images are freed with
 * release_image.
 */
#include "JpegImage.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "DebugLog.h"
#include "KPakFile.h"

namespace {

// libjpeg reports errors through a callback that must not return; it jumps
// back to the decode call instead of ending the process. Warnings (corrupt
// data, a stream cut short) end the decode the same way: libjpeg would
// otherwise make up the missing pixels. The one warning let through is
// stray bytes ahead of a marker, which cameras and editors leave and which
// costs no pixel: libjpeg skips them.
struct JpegErrorJump {
    // This must be the first member: the jpeg_error_mgr pointer that libjpeg passes back through
    // info->err is cast to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
    // May be null, in which case libjpeg's message is not kept.
    JpegDecodeError* error;
};

void KeepMessage(j_common_ptr info) {
    auto* self = reinterpret_cast<JpegErrorJump*>(info->err);
    // libjpeg's formatted message replaces whatever reason text was there.
    if (self->error) (*info->err->format_message)(info, self->error->text);
}

void ErrorExit(j_common_ptr info) {
    KeepMessage(info);
    longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

void EmitMessage(j_common_ptr info, int level) {
    if (level >= 0) return;  // trace output
    if (info->err->msg_code != JWRN_EXTRANEOUS_DATA) ErrorExit(info);
    // A tolerated warning is counted in the same way as libjpeg's standard handler counts it.
    ++info->err->num_warnings;
}

void SetReason(JpegDecodeError* error, const char* text) {
    if (error) std::snprintf(error->text, sizeof error->text, "%s", text);
}

bool FitsCap(JDIMENSION width, JDIMENSION height) {
    // Both sides must be nonzero. The area is multiplied in 64 bits, so two sides that each pass
    // the side cap cannot wrap the product.
    return width > 0 && height > 0 && width <= JDIMENSION(JPEG_MAX_SIDE) && height <= JDIMENSION(JPEG_MAX_SIDE) &&
           uint64_t(width) * height <= JPEG_MAX_PIXELS;
}

QivImageContent* NewImage(uint32_t width, uint32_t height) {
    // One block holds the header plus two bytes per pixel; a 100 x 50 picture adds 10,000 bytes.
    size_t bytes = sizeof(QivImageContent) + size_t(width) * height * 2;
    // With nothrow, a large request yields null, which RunDecode reports as out of memory, instead
    // of throwing through the setjmp frame.
    auto* raw = new (std::nothrow) uint8_t[bytes];
    if (!raw) return nullptr;
    auto* image = reinterpret_cast<QivImageContent*>(raw);
    image->nWidth = int32_t(width);
    image->nHeight = int32_t(height);
    return image;
}

void PackRow(const uint8_t* rgb, uint16_t* out, uint32_t width, int mask) {
    // Any mask other than JPEG_MASK_555 packs R5G6B5.
    bool x555 = mask == JPEG_MASK_555;
    for (uint32_t x = 0; x < width; ++x, rgb += 3)
        out[x] = x555 ? PackX1R5G5B5(rgb[0], rgb[1], rgb[2]) : PackR5G6B5(rgb[0], rgb[1], rgb[2]);
}

// Everything that must survive a longjmp lives here, outside the frame that
// calls setjmp.
struct JpegDecodeState {
    jpeg_decompress_struct info;
    JpegErrorJump errors;
    QivImageContent* image = nullptr;
    uint8_t* row = nullptr;
};

bool RunDecode(JpegDecodeState& s, const uint8_t* bytes, size_t size, int mask, JpegDecodeError* error) {
    // setjmp returns 0 on the direct call. A jump from ErrorExit lands here with 1, and anything
    // already allocated stays in s for the caller to free.
    if (setjmp(s.errors.jump)) return false;
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, bytes, static_cast<unsigned long>(size));
    // With TRUE, a stream that holds only tables and no image is an error, so it jumps.
    jpeg_read_header(&s.info, TRUE);
    // Only single-channel or three-channel inputs that are not CMYK pass; grayscale becomes RGB
    // through out_color_space.
    if (s.info.jpeg_color_space == JCS_CMYK || s.info.jpeg_color_space == JCS_YCCK ||
        (s.info.num_components != 1 && s.info.num_components != 3)) {
        SetReason(error, "CMYK or YCCK picture");
        return false;
    }
    // Checked on the header's size before anything is allocated.
    if (!FitsCap(s.info.image_width, s.info.image_height)) {
        SetReason(error, "picture larger than the decode cap");
        return false;
    }
    s.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&s.info);
    // Checked again because the output size, not the header size, decides the allocation.
    if (s.info.output_components != 3 || !FitsCap(s.info.output_width, s.info.output_height)) {
        SetReason(error, "unexpected decoder output");
        return false;
    }
    uint32_t width = s.info.output_width;
    s.image = NewImage(width, s.info.output_height);
    s.row = new (std::nothrow) uint8_t[size_t(width) * 3];
    if (!s.image || !s.row) {
        SetReason(error, "out of memory");
        return false;
    }
    uint16_t* pixels = s.image->Pixels();
    while (s.info.output_scanline < s.info.output_height) {
        // y is read before the call because jpeg_read_scanlines advances output_scanline.
        uint32_t y = s.info.output_scanline;
        JSAMPROW rows[1] = {s.row};
        if (jpeg_read_scanlines(&s.info, rows, 1) != 1) {
            SetReason(error, "scanline not decoded");
            return false;
        }
        // With a width of 640, scanline 2 starts at pixel 1280.
        PackRow(s.row, pixels + size_t(y) * width, width, mask);
    }
    // A warning raised here still jumps, and the whole image is then discarded.
    jpeg_finish_decompress(&s.info);
    return true;
}

}  // namespace

QivImageContent* DecodeJpegImage(const uint8_t* bytes, size_t size, int mask, JpegDecodeError* error) {
    if (!bytes || size == 0) {
        SetReason(error, "empty file");
        return nullptr;
    }
    auto* state = new JpegDecodeState;
    // Zeroing the struct means destroying it after an early jump finds no memory manager to
    // release.
    std::memset(&state->info, 0, sizeof state->info);
    state->info.err = jpeg_std_error(&state->errors.manager);
    state->errors.manager.error_exit = ErrorExit;
    state->errors.manager.emit_message = EmitMessage;
    state->errors.error = error;
    bool ok = RunDecode(*state, bytes, size, mask, error);
    // Runs on both paths, after RunDecode has returned, so no jump can reach past this point.
    jpeg_destroy_decompress(&state->info);
    QivImageContent* image = state->image;
    delete[] state->row;
    delete state;
    if (!ok) {
        // image is null when the failure came before NewImage, and deleting a null array does
        // nothing.
        release_image(image);
        return nullptr;
    }
    return image;
}

QivImageContent* get_jpg_image(const char* name, int mask) {
    if (!name || !*name) {
        g_DebugLog("[Basrel]get_jpg_image: no name");
        return nullptr;
    }
    KPakFile file;
    if (!file.Open(name)) return nullptr;  // KPakFile logs why
    std::vector<uint8_t> bytes(file.Size());
    if (bytes.empty()) {
        g_DebugLog("[Basrel]get_jpg_image %s: empty file", name);
        return nullptr;
    }
    // A read shorter than Size() is treated as failure rather than decoding a cut-off stream.
    if (file.Read(bytes.data(), uint32_t(bytes.size())) != bytes.size()) {
        g_DebugLog("[Basrel]get_jpg_image %s: short read", name);
        return nullptr;
    }
    JpegDecodeError error;
    QivImageContent* image = DecodeJpegImage(bytes.data(), bytes.size(), mask, &error);
    if (!image) g_DebugLog("[Basrel]get_jpg_image %s: %s", name, error.text);
    return image;
}

// Frees the memory as the byte array that NewImage allocated.
void release_image(QivImageContent* image) { delete[] reinterpret_cast<uint8_t*>(image); }
