/*
 * Compares two frames of equal size pixel by pixel. It measures how often both frames agree on
 * whether a pixel differs from the clear colour, the mean channel difference where both are
 * covered, and how many pixels have a channel off by more than the tolerance. Describe turns those
 * figures into one line of text. SaveFrame writes a frame as a PNG only when LUMIVA_PEER3D_FRAMES
 * names a folder.
 */
#include "FrameAgreement.h"

#include <cstdio>
#include <cstdlib>

#include "Peer3DScene.h"
#include "d3d9/Control.h"

namespace peer3d {

namespace {

// Shifts 0, 8 and 16 select the three low bytes; the loops stop before 24, so the top byte is
// never compared.
int ChannelDifference(uint32_t a, uint32_t b, int shift) { return std::abs(int(a >> shift & 255) - int(b >> shift & 255)); }

}  // namespace

Agreement Compare(const std::vector<uint32_t>& ours, const std::vector<uint32_t>& peer) {
    Agreement a;
    // Unequal or empty inputs return a default Agreement.
    if (ours.size() != peer.size() || ours.empty()) return a;
    size_t same = 0, both = 0, ourCovered = 0, peerCovered = 0;
    double difference = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        int largest = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = ChannelDifference(ours[i], peer[i], shift);
            if (d > largest) largest = d;
        }
        // Counted whether or not the pixel is covered; channel differences of 3, 10 and 2 give a
        // largest of 10.
        a.differing += largest > kChannelTolerance;
        // Covered means the whole 32-bit value, top byte included, differs from kClearColour.
        const bool o = ours[i] != kClearColour, p = peer[i] != kClearColour;
        ourCovered += o;
        peerCovered += p;
        same += o == p;
        if (!o || !p) continue;
        ++both;
        // Adds the mean of the three channel differences; 3, 10 and 2 add 5.0.
        for (int shift = 0; shift < 24; shift += 8) difference += ChannelDifference(ours[i], peer[i], shift) / 3.0;
    }
    a.coverage = double(same) / double(ours.size());
    a.colour = both ? difference / double(both) : 0;
    a.ours = double(ourCovered) / double(ours.size());
    a.peer = double(peerCovered) / double(peer.size());
    return a;
}

std::string Describe(const Agreement& a) {
    char text[200];
    std::snprintf(text, sizeof text, "coverage %.4f, channel difference %.2f, %lld pixels (%.2f%%) differ by more than %d",
                  a.coverage, a.colour, static_cast<long long>(a.differing),
                  100.0 * double(a.differing) / double(kWidth * kHeight), kChannelTolerance);
    return text;
}

void SaveFrame(const std::vector<uint32_t>& pixels, const char* name) {
    const char* folder = std::getenv("LUMIVA_PEER3D_FRAMES");
    // Frames of any other size are not saved.
    if (!folder || pixels.size() != size_t(kWidth) * kHeight) return;
    lumiva::d3d9::Image image;
    image.width = kWidth;
    image.height = kHeight;
    image.pixels.assign(pixels.begin(), pixels.end());
    lumiva::d3d9::SavePng(image, std::string(folder) + "/" + name);
}

}  // namespace peer3d
