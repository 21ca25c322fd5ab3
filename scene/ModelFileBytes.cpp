/*
 * Reads whole model files through the pak layer into a byte vector, and logs each refused file
 * once. KFileCursor then walks those bytes. Every read first checks its size against what is left,
 * so a failed read returns false and does not move the cursor. The one exception is Matrix, which
 * can fill part of the matrix before it fails. Integers are taken as little-endian, whatever the
 * host.
 */
#include "scene/ModelFileBytes.h"

#include <cstring>

#include "KPakFile.h"

bool ReadModelFile(const char* fileName, std::vector<uint8_t>* bytes) {
    KPakFile file;
    // A null name is refused before the pak layer is asked.
    if (!fileName || !file.Open(fileName)) return false;
    std::vector<uint8_t> data(file.Size());
    // On a short read the caller's vector is left as it was.
    if (file.Read(data.data(), uint32_t(data.size())) != data.size()) {
        LogRefusedModelFile(fileName, "short read");
        return false;
    }
    // The swap hands over the buffer without copying it, and whatever *bytes held before is freed
    // with data.
    bytes->swap(data);
    return true;
}

KDamagedFileNames& RefusedModelFiles() {
    // The function-local static is made on the first call, so logging works even before other
    // statics are ready.
    static KDamagedFileNames names;
    return names;
}

// A model asks for its files again on every load and play: each is named once.
void LogRefusedModelFile(const char* fileName, const char* why) {
    LogDamagedFileOnce(RefusedModelFiles(), "[Model]", fileName, why);
}

bool KFileCursor::Holds(uint64_t offset, uint64_t count, uint64_t each) const {
    if (offset > m_size) return false;
    const uint64_t room = m_size - offset;
    // Dividing the room instead of multiplying count by each cannot overflow. For example, with
    // size 100, offset 90 and each 4, room is 10 and 10/4 is 2, so count 2 fits and count 3 does
    // not.
    return each == 0 || count <= room / each;
}

bool KFileCursor::Seek(uint64_t at) {
    if (at > m_size) return false;
    m_at = at;
    return true;
}

bool KFileCursor::Skip(uint64_t count) {
    if (count > Left()) return false;
    m_at += count;
    return true;
}

bool KFileCursor::Bytes(void* out, uint64_t count) {
    if (count > Left()) return false;
    // The copy is skipped for zero bytes, so out may then be null.
    if (count) std::memcpy(out, m_data + m_at, size_t(count));
    m_at += count;
    return true;
}

bool KFileCursor::U32(uint32_t* out) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    return true;
}

bool KFileCursor::F32(float* out) {
    uint32_t bits;
    if (!U32(&bits)) return false;
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

bool KFileCursor::Matrix(D3DXMATRIX* out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!F32(&out->m[r][c])) return false;
    return true;
}

bool KFileCursor::Name(size_t width, char* out, size_t outSize) {
    if (width > Left() || outSize == 0) return false;
    const uint8_t* field = m_data + m_at;
    size_t n = 0;
    while (n < width && n + 1 < outSize && field[n] != 0) ++n;
    std::memcpy(out, field, n);
    out[n] = 0;
    // The cursor passes the whole field, however short the text was.
    m_at += width;
    return true;
}
