/*
 * Saves a buffer of 32-bit pixels as a JPEG file through GDI+. KBmpFile24 first encodes the pixels
 * into a 24-bit BMP in memory, and that BMP is copied into an HGLOBAL stream. GDI+ loads the
 * stream as an image and writes it out through the "image/jpeg" encoder with a single quality
 * parameter. Nothing is written unless a GDI+ session is active, so StartupGdiplus must run before
 * SaveJpegFromPixels. The target path is resolved under the data root and then widened with the
 * ANSI code page.
 */
#include "shellcore/GdiplusJpeg.h"

#include <gdiplus.h>
#include <objidl.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumiva/basrel/DataRoot.h"
#include "lumiva/basrel/KBmpFile24.h"
#include "shellcore/ShellGlobals.h"

namespace {

constexpr int kMaxWidePathChars = 510;

// The host path of `path` under the data root, as GDI+ takes file names.
bool WideHostPath(const char* path, std::wstring* wide) {
    std::string hostPath;
    // The path is resolved for writing, so a name the data root refuses never reaches GDI+.
    if (!basrel::ResolveForWriting(path, hostPath)) return false;
    WCHAR buffer[kMaxWidePathChars + 1];
    // A length of -1 converts through the terminator, so count includes it. A path that needs more
    // than 511 wide characters, terminator included, fails and gives 0.
    int count = MultiByteToWideChar(CP_ACP, 0, hostPath.c_str(), -1, buffer, kMaxWidePathChars + 1);
    // A longer path is refused rather than cut to a different file name.
    if (count <= 0) return false;
    wide->assign(buffer);
    return true;
}

// The BMP bytes in a fresh stream that frees its memory on release.
IStream* BmpStream(const std::vector<uint8_t>& bmp) {
    IStream* stream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) || !stream) return nullptr;
    ULARGE_INTEGER size{};
    // The stream is sized to the whole BMP before the write, and the write must then report every
    // byte as written.
    size.QuadPart = bmp.size();
    ULONG written = 0;
    if (FAILED(stream->SetSize(size)) || FAILED(stream->Write(bmp.data(), ULONG(bmp.size()), &written)) ||
        written != bmp.size()) {
        stream->Release();
        return nullptr;
    }
    return stream;
}

// The JPEG encoder is looked up on every save. The single EncoderQuality parameter points at the
// local value, which lives until GdipSaveImageToFile returns, and quality is handed to GDI+
// unchecked.
bool SaveImageAsJpeg(Gdiplus::GpImage* image, const WCHAR* path, int quality) {
    CLSID jpeg{};
    if (FindImageEncoder(L"image/jpeg", &jpeg) < 0) return false;
    LONG value = quality;
    Gdiplus::EncoderParameters parameters{};
    parameters.Count = 1;
    parameters.Parameter[0].Guid = EncoderQuality;
    parameters.Parameter[0].NumberOfValues = 1;
    parameters.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
    parameters.Parameter[0].Value = &value;
    return Gdiplus::DllExports::GdipSaveImageToFile(image, path, &jpeg, &parameters) == Gdiplus::Ok;
}

}  // namespace

// This also returns true when an earlier call already started the session.
bool StartupGdiplus() {
    StartGdiplusSession();
    return GdiplusSessionActive();
}

void ShutdownGdiplus() { StopGdiplusSession(); }

int FindImageEncoder(const WCHAR* mimeType, CLSID* clsid) {
    if (!mimeType || !clsid) return -1;
    UINT count = 0, bytes = 0;
    // The first query gives the count and the total size of the encoder list, and an empty list is
    // treated as no match.
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0 || count == 0) return -1;
    // The list is one block: codec records first, their strings after them.
    std::vector<uint8_t> block(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.data());
    // The block must hold all count records before any of them is read through codecs.
    if (bytes < count * sizeof(Gdiplus::ImageCodecInfo) ||
        Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        // Entries without a MIME type are skipped, the comparison is exact and case-sensitive, and
        // the first match wins.
        if (codecs[i].MimeType && std::wcscmp(codecs[i].MimeType, mimeType) == 0) {
            *clsid = codecs[i].Clsid;
            return int(i);
        }
    }
    return -1;
}

// Each step runs in order and the first failure returns false: session, BMP, path, stream, load,
// save. The image is disposed before the stream is released, because a GDI+ image loaded from a
// stream reads from it while the image exists.
bool SaveJpegFromPixels(const char* path, const void* pixels, int pitch, int width, int height, int quality) {
    if (!GdiplusSessionActive() || !path || !*path) return false;
    std::vector<uint8_t> bmp = KBmpFile24::Encode(pixels, pitch, width, height);
    // An empty result means KBmpFile24 could not encode these dimensions or pixels.
    if (bmp.empty()) return false;
    std::wstring widePath;
    if (!WideHostPath(path, &widePath)) return false;
    IStream* stream = BmpStream(bmp);
    if (!stream) return false;
    Gdiplus::GpImage* image = nullptr;
    bool saved = false;
    if (Gdiplus::DllExports::GdipLoadImageFromStream(stream, &image) == Gdiplus::Ok && image) {
        saved = SaveImageAsJpeg(image, widePath.c_str(), quality);
        Gdiplus::DllExports::GdipDisposeImage(image);
    }
    stream->Release();
    return saved;
}
