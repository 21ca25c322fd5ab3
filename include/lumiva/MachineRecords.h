// The records the shell fills for the host about the machine: the video
// policy (GetVideoPolicy) and the machine description (GetSystemInfo). Their
// layouts are fixed, byte for byte, so a host may keep them as it finds them.
#pragma once

#include <cstddef>
#include <cstdint>

// What GetVideoPolicy copies out: the policy chosen at device creation.
struct KVideoPolicy {
    int32_t VideoCardType;        // 0 other, 1 TNT2, 2 GeForce2, 3 GeForce4, 4 Radeon 7000, 5 Radeon 7200
    int32_t VideoMemory;          // available texture memory at creation, MB
    int32_t IsDesktop32BitColor;  // 1 for a 4-byte desktop format, 0 for 2
    int32_t Billboard_Low;
    int32_t Billboard_High;
    int32_t Force32BitScene;
    int32_t AnimationDelay;
    int32_t BackRefresh;        // MB, compared with available texture memory
    uint8_t RenderTargetAlpha;  // render-target texture format has alpha
    uint8_t SupportDXT;         // DXT1 and DXT5 textures both supported
    uint16_t Reserved;
};
static_assert(sizeof(KVideoPolicy) == 36);
static_assert(offsetof(KVideoPolicy, VideoCardType) == 0);
static_assert(offsetof(KVideoPolicy, VideoMemory) == 4);
static_assert(offsetof(KVideoPolicy, IsDesktop32BitColor) == 8);
static_assert(offsetof(KVideoPolicy, Billboard_Low) == 12);
static_assert(offsetof(KVideoPolicy, Billboard_High) == 16);
static_assert(offsetof(KVideoPolicy, Force32BitScene) == 20);
static_assert(offsetof(KVideoPolicy, AnimationDelay) == 24);
static_assert(offsetof(KVideoPolicy, BackRefresh) == 28);
static_assert(offsetof(KVideoPolicy, RenderTargetAlpha) == 32);
static_assert(offsetof(KVideoPolicy, SupportDXT) == 33);
static_assert(offsetof(KVideoPolicy, Reserved) == 34);

// What GetSystemInfo fills: 97 bytes, packed.
#pragma pack(push, 1)
struct KSystemInfo {
    uint32_t OSMajorVersion;
    uint32_t OSMinorVersion;
    uint16_t CpuClockMHz;  // 0 when not measurable
    char CpuVendor;        // 'A', 'I', 'X' or 'U'
    uint32_t CpuType;      // processor type, bits 12..13 of the signature
    uint16_t PhysicalMemoryMB;
    char AdapterDescription[64];
    uint16_t VideoMemoryMB;  // decimal MB, 0 without DirectDraw
    uint8_t LargeTextures;   // HAL textures of 1024 x 1024 and more
    uint16_t DriverProduct;
    uint16_t DriverVersion;
    uint16_t DriverSubVersion;
    uint16_t DriverBuild;
    // Render-target texture formats that work, a bit a (desktop, texture) pair:
    // 0x80 X8R8G8B8 desktop with R5G6B5, 0x40 with X8R8G8B8, 0x20 with
    // A4R4G4B4, 0x10 with A8R8G8B8; 0x08 to 0x01 the same for an R5G6B5 desktop.
    uint8_t RenderTargetFormats;
    uint32_t AvailableVirtualMB;
};
#pragma pack(pop)
static_assert(sizeof(KSystemInfo) == 97);
static_assert(offsetof(KSystemInfo, OSMajorVersion) == 0);
static_assert(offsetof(KSystemInfo, OSMinorVersion) == 4);
static_assert(offsetof(KSystemInfo, CpuClockMHz) == 8);
static_assert(offsetof(KSystemInfo, CpuVendor) == 10);
static_assert(offsetof(KSystemInfo, CpuType) == 11);
static_assert(offsetof(KSystemInfo, PhysicalMemoryMB) == 15);
static_assert(offsetof(KSystemInfo, AdapterDescription) == 17);
static_assert(offsetof(KSystemInfo, VideoMemoryMB) == 81);
static_assert(offsetof(KSystemInfo, LargeTextures) == 83);
static_assert(offsetof(KSystemInfo, DriverProduct) == 84);
static_assert(offsetof(KSystemInfo, DriverVersion) == 86);
static_assert(offsetof(KSystemInfo, DriverSubVersion) == 88);
static_assert(offsetof(KSystemInfo, DriverBuild) == 90);
static_assert(offsetof(KSystemInfo, RenderTargetFormats) == 92);
static_assert(offsetof(KSystemInfo, AvailableVirtualMB) == 93);
