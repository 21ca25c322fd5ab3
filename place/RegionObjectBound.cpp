/*
 * Decides which object records of a region fit its bound and maps each kept record back to its
 * index in the file. Records are handed out to points, segments, lines and flats in that order
 * until the room runs out.
 */
#include "place/RegionObjectBound.h"

#include <algorithm>

KKeptObjects KeepRegionObjects(const KRegionObjectHeader& header, uint32_t bound) {
    KKeptObjects kept;
    if (header.count <= bound) {
        kept.points = header.points, kept.segments = header.segments, kept.lines = header.lines;
        kept.flats = header.flats;
        return kept;
    }
    uint32_t room = bound;
    auto take = [&room](uint32_t wanted) {
        const uint32_t n = std::min(wanted, room);
        room -= n;
        return n;
    };
    kept.points = take(header.points);
    kept.segments = take(header.segments);
    kept.lines = take(header.lines);
    kept.flats = take(header.flats);
    kept.cut = true;
    return kept;
}

uint32_t KeptObjectSource(const KRegionObjectHeader& header, const KKeptObjects& kept, uint32_t i) {
    if (!kept.cut) return i;
    if (i < kept.points) return i;
    i -= kept.points;
    if (i < kept.segments) return header.points + i;
    i -= kept.segments;
    if (i < kept.lines) return uint32_t(header.points) + header.segments + i;
    i -= kept.lines;
    // Flats are read from the end of the file's records, so any records in no group are passed
    // over once a cut happens.
    return header.count - header.flats + i;
}
